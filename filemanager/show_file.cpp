// Display File and Print File: the highlighted file cut into lines of at most 80
// characters (a line ends at a carriage return, which takes the character after it
// along), shown page by page on the whole screen or sent to the printer. The file is
// opened for reading only and read through a small window, so a file of any size opens
// at once; the table of line starts grows with the lines paged through.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "helpers/scroll_window.h"
#include "helpers/write_screen_text.h"
#include "platform/disk/dos_errno.h"

namespace kelp {

namespace layout = copylayout;

namespace {

constexpr std::size_t LineWidth = 80;
constexpr int PageLines = 25;
constexpr std::size_t WindowSize = 64 * 1024;
constexpr char CarriageReturn = '\r';
const std::string LineEnd = "\r\n";

void Check(int dosCode) {
    if (dosCode != 0) Console::RaiseError(RunTimeError(FileOperation::Open, dosCode));
}

// A file opened for reading only, read through a window of the bytes around the last
// read. A file that is not there is an empty one: it is never created.
class TextFile {
public:
    TextFile(Dos& dos, const std::string& path, bool exists) : dos_(dos) {
        if (!exists) return;
        const int code = dos_.Open(path, AccessMode::Read, handle_);
        if (code == doscode::FileNotFound) return;
        Check(code);
        open_ = true;
        Check(dos_.Seek(handle_, 0, 2, length_));
    }
    ~TextFile() {
        if (open_) dos_.Close(handle_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    std::uint64_t length() const { return length_; }

    // Up to `count` bytes from `offset` (0-based).
    std::string Read(std::uint64_t offset, std::size_t count) {
        if (offset >= length_) return std::string();
        if (offset < windowStart_ || offset + count > windowStart_ + window_.size()) {
            std::uint64_t at = 0;
            Check(dos_.Seek(handle_, static_cast<std::int64_t>(offset), 0, at));
            window_.resize(WindowSize);
            std::size_t done = 0;
            Check(dos_.Read(handle_, window_.data(), window_.size(), done));
            window_.resize(done);
            windowStart_ = offset;
        }
        const auto from = static_cast<std::size_t>(offset - windowStart_);
        return window_.substr(from, std::min(count, window_.size() - from));
    }

private:
    Dos& dos_;
    int handle_ = 0;
    bool open_ = false;
    std::uint64_t length_ = 0;
    std::string window_;
    std::uint64_t windowStart_ = 0;
};

// The reading state of ShowFile: the next line's position, its number, and where every
// line read so far starts (entry k is the 0-based offset of line k; entry 0 unused).
class LineReader {
public:
    explicit LineReader(TextFile& file) : file_(file), starts_{0, 0} {}

    // The next line would start past the end of the file.
    bool ended() const { return position_ >= file_.length(); }
    int lineNumber() const { return lineNumber_; }
    // Goes back to line `lineNumber`, read before.
    void Restart(int lineNumber) {
        lineNumber_ = lineNumber;
        position_ = starts_[static_cast<std::size_t>(lineNumber)];
    }

    // The next display line: up to a carriage return (which skips it and the character
    // after it) or 80 characters; blanks past the end of the file.
    std::string ReadTextLine() {
        std::string bytes = file_.Read(position_, LineWidth);
        std::uint64_t next = position_ + bytes.size();
        if (const std::size_t cr = bytes.find(CarriageReturn); cr != std::string::npos) {
            bytes.resize(cr);
            next = position_ + cr + 2;
        }
        position_ = next;
        ++lineNumber_;
        const auto number = static_cast<std::size_t>(lineNumber_);
        if (starts_.size() <= number) starts_.resize(number + 1);
        starts_[number] = position_;
        return bytes;
    }

private:
    TextFile& file_;
    std::vector<std::uint64_t> starts_;
    std::uint64_t position_ = 0;
    int lineNumber_ = 1;
};

// Sends every line, each with CR LF, then a blank line; the job ends either way.
void PrintLines(Printer& printer, LineReader& reader) {
    try {
        // Every byte is printed, the last line too, whether or not it has an end.
        while (!reader.ended()) printer.Print(reader.ReadTextLine() + LineEnd);
        printer.Print(LineEnd + LineEnd);
        printer.EndJob();
    } catch (const DosError&) {
        try {
            printer.EndJob();
        } catch (const DosError&) {
            // The first error is the one reported.
        }
        throw;
    }
}

// The pages on the whole screen and the keys that move through them, until Esc.
void DisplayLines(Console& console, LineReader& reader) {
    Screen& screen = console.screen();
    std::vector<std::string> lines(PageLines);
    const auto show = [&](int row, const std::string& line) {
        screen.setCursor(row - 1, 0);
        WriteScreenText(screen, line, layout::White, layout::Black);
    };
    const auto scroll = [&](ScrollDirection direction, int count) {
        ScrollWindow(screen, direction, count, 0, 0, PageLines - 1, LineWidth - 1, layout::White,
                     layout::Black);
    };
    const auto readPage = [&] {
        for (std::string& line : lines) line = reader.ReadTextLine();
        scroll(ScrollDirection::Up, 0);
        for (int row = 1; row <= PageLines; ++row)
            show(row, lines[static_cast<std::size_t>(row - 1)]);
    };
    readPage();
    for (std::string key; key != keys::Esc;) {
        key = console.WaitKey();
        const int number = reader.lineNumber();
        if (key == keys::PgDn && !reader.ended()) {
            readPage();
        } else if (key == keys::PgUp && number > PageLines + 1) {
            reader.Restart(number > 2 * PageLines ? number - 2 * PageLines : 1);
            readPage();
        } else if (key == keys::Down && !reader.ended()) {
            reader.Restart(number);
            std::rotate(lines.begin(), lines.begin() + 1, lines.end());
            lines.back() = reader.ReadTextLine();
            scroll(ScrollDirection::Up, 1);
            show(PageLines, lines.back());
        } else if (key == keys::Up && number > PageLines + 1) {
            reader.Restart(number - PageLines - 1);
            std::rotate(lines.rbegin(), lines.rbegin() + 1, lines.rend());
            lines.front() = reader.ReadTextLine();
            scroll(ScrollDirection::Down, 1);
            show(1, lines.front());
            reader.Restart(number - 1);
        }
    }
}

}  // namespace

void KelpCopy::ShowFile() {
    files_.CloseAllFiles();
    // The "No Files" line names no file: it shows an empty page, prints a blank line.
    const int index = selection_.files.HighlightIndex();
    TextFile file(machine_.dos, currentPath_ + FileName(index), HasFiles());
    LineReader reader(file);
    if (selection_.CurrentFunction() == Function::Print) {
        PrintLines(machine_.printer, reader);
        return;
    }
    try {
        DisplayLines(console_, reader);
    } catch (const DosError&) {
        DrawFrame();  // the error's message belongs on the main screen
        throw;
    }
}

}  // namespace kelp
