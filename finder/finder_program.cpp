#include "finder/finder_program.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "helpers/list_directory.h"
#include "helpers/read_screen_text.h"
#include "helpers/scroll_window.h"

namespace kelp {

namespace {

// Screen texts of the finder.
namespace text {
constexpr std::string_view Title = "*** KELP FIND ***";
constexpr std::string_view MakerLine = "A Kelp Suite program";
constexpr std::array<std::string_view, 7> Notice = {
    "Looks for a file name in every directory of a drive, level by level.",
    "The name may hold the wildcards * and ?; upper and lower case match alike.",
    "",
    "Up, Down ....... choose the drive",
    "Type the name .. Enter starts the search",
    "Each place ..... any key shows the next",
    "Esc ............ stop the search, or leave",
};
constexpr std::string_view DriveLabel = "Drive";
constexpr std::string_view FilenamePrompt = "Filename to find.. ";
constexpr std::string_view EscToExit = "ESC to Exit                             ";
constexpr std::string_view EscToStop = "ESC to Stop, Any Other Key to Continue  ";
constexpr std::string_view NoFilesFound = "No Files Found!...Press Any Key         ";
constexpr std::string_view DriveNotReady = "Disk Drive Not Ready                    ";
constexpr std::string_view ErrorPrefix = "Error #";
constexpr std::string_view FoundFile = "Found file.. ";
constexpr std::string_view Location = "Location.... ";
constexpr std::string_view Searching = "Searching... ";
constexpr std::string_view DirectoriesRead = " directories read";
}  // namespace text

// The status line's texts cover one another: each is exactly this long.
constexpr std::size_t StatusWidth = 40;
static_assert(text::EscToExit.size() == StatusWidth && text::EscToStop.size() == StatusWidth &&
              text::NoFilesFound.size() == StatusWidth &&
              text::DriveNotReady.size() == StatusWidth);

// Colours.
constexpr int Black = 0;
constexpr int White = 15;
constexpr int Yellow = 14;
constexpr int BlinkingYellow = Yellow + 16;

// Screen places, 1-based.
constexpr int ListRow = 13;
constexpr int ListColumn = 75;
constexpr int ListRows = 10;
constexpr int FieldRow = 15;
constexpr int FieldColumn = 22;
constexpr int FieldWidth = 12;
constexpr int FoundRow = 17;
constexpr int LocationRow = 19;
constexpr int LocationWidth = 68;
constexpr std::size_t LocationPathLength = 55;
constexpr int StatusRow = 24;
constexpr int TextColumn = 3;  // the prompt, the work area and the status line

// A hit's listing record: 39 characters.
constexpr std::size_t RecordLength = 39;
const std::string BlankRecord(RecordLength, ' ');

constexpr auto ProgressInterval = std::chrono::milliseconds(200);
// How often a running search looks for Esc (and how long it waits for the next directory
// at a time): well within the 50 ms in which Esc must stop it.
constexpr auto KeyInterval = std::chrono::milliseconds(10);

// Error numbers that mean the drive itself cannot be read.
bool IsDriveFault(int number) {
    return number >= errnum::DeviceUnavailable && number <= errnum::DiskMediaError;
}

// Characters the name field takes: the 8.3 name characters and the wildcards.
bool IsNameCharacter(unsigned char c) {
    return c == 33 || (c >= 35 && c <= 42) || c == 45 || c == 46 || (c >= 48 && c <= 57) ||
           (c >= 63 && c <= 90) || (c >= 94 && c <= 122);
}

std::string Str(std::string_view view) { return std::string(view); }

// A status text cut or padded with blanks to the status line's width.
std::string StatusText(std::string text) {
    text.resize(StatusWidth, ' ');
    return text;
}

}  // namespace

KelpFind::KelpFind(Machine& machine, std::chrono::milliseconds progressAfter)
    : machine_(machine), console_(machine), progressAfter_(progressAfter) {}

void KelpFind::Run() {
    console_.StartConsole();
    DetectDrives();
    console_.SetColours(White, Black);
    DrawFinderScreen();
    DrawTitleAndNotice();
    console_.SetBreakCheck(true);
    try {
        for (;;) {
            try {
                console_.SetColours(White, Black);
                DrawDriveList();
                PutText(FieldRow, TextColumn, Str(text::FilenamePrompt));
                InputLoop();
                return;
            } catch (DosError& error) {
                ErrorTrap(Console::ErrorNumber(error));
            }
        }
    } catch (const BreakPressed&) {
        // Ctrl-C leaves the program at once, from wherever it waited, a search too.
        console_.SetColours(White, Black);
        console_.ClearScreen();
    }
}

void KelpFind::DetectDrives() {
    Dos& dos = machine_.dos;
    const int current = dos.CurrentDrive();
    singleFloppy_ = dos.FloppyCount() <= 1 ? 1 : 0;
    // Probe downwards from two past the number of logical drives (1 = A:) to the highest
    // drive that answers; A: is the last one asked.
    int drive = dos.SelectDrive(current) + 2;
    while (drive > 1 && !dos.FreeSpace(drive)) --drive;
    highestDrive_ = std::max(0, drive - 1 - singleFloppy_);
}

void KelpFind::PutText(int row, int column, const std::string& text) {
    console_.SetCursor(row, column);
    console_.PrintText(text);
}

void KelpFind::DrawFinderScreen() {
    console_.ClearScreen();
    const auto rule = [this](int row, char left, char fill, char right) {
        PutText(row, 1, left + std::string(78, fill) + right);
    };
    rule(1, '\xC9', '\xCD', '\xBB');
    for (int row = 2; row <= 24; ++row) {
        PutText(row, 1, "\xBA");
        PutText(row, 80, "\xBA");
    }
    for (int row : {4, 12, 23}) rule(row, '\xC7', '\xC4', '\xB6');
    rule(25, '\xC8', '\xCD', '\xBC');
    PutText(12, 71, "\xC2");
    for (int row = 13; row <= 24; ++row) PutText(row, 71, "\xB3");
    PutText(23, 71, "\xC5");
    PutText(25, 71, "\xCF");
}

void KelpFind::DrawTitleAndNotice() {
    console_.SetColours(Yellow);
    console_.SetCursor({}, {}, 0);
    PutText(2, 32, Str(text::Title));
    PutText(3, 31, Str(text::MakerLine));
    PutText(StatusRow, 73, Str(text::DriveLabel));
    for (std::size_t line = 0; line < text::Notice.size(); ++line)
        PutText(5 + static_cast<int>(line), line < 3 ? 5 : 30, Str(text::Notice[line]));
}

std::string KelpFind::DriveText(int index) const {
    const int skipB = singleFloppy_ == 1 && index > 0 ? 1 : 0;
    return {static_cast<char>('A' + index + skipB), ':'};
}

void KelpFind::DrawDriveList() {
    for (int row = 0; row < ListRows && listTop_ + row <= highestDrive_; ++row)
        DrawDrive(row, false);
}

void KelpFind::DrawDrive(int row, bool chosen) {
    console_.SetCursor(ListRow + row, ListColumn, 0);
    console_.SetColours(chosen ? Black : White, chosen ? White : Black);
    console_.PrintText(DriveText(listTop_ + row));
    console_.SetColours(White, Black);
}

void KelpFind::InputLoop() {
    for (;;) {  // one input cycle
        std::string key;
        previousRow_ = chosenRow_;
        cursorOffset_ = 0;
        ShowStatus(Str(text::EscToExit), Yellow);
        bool drawHighlight = true;
        for (;;) {
            if (key == keys::Enter) {
                const std::string name = CheckName();
                if (!name.empty()) {
                    // Keys typed after the Enter must not answer the search's screens.
                    console_.DrainKeys();
                    SearchAndShow(DriveText(listTop_ + chosenRow_), name);
                    break;
                }
                console_.Beep();
                drawHighlight = false;
            }
            if (drawHighlight) {
                DrawDrive(previousRow_, false);
                DrawDrive(chosenRow_, true);
            }
            drawHighlight = true;
            console_.SetCursor(FieldRow, FieldColumn + cursorOffset_, 1);
            // Every key counts here, however fast they come: typing and pasting keep all.
            key = console_.WaitKey();
            console_.SetCursor({}, {}, 0);
            if (key == keys::Esc) {
                console_.ClearScreen();
                return;
            }
            if (key == keys::Up || key == keys::Down) {
                MoveDriveChoice(key == keys::Up);
                key = keys::Handled;
            } else {
                EditName(key);
            }
            textLength_ = std::max(textLength_, cursorOffset_);
            if (cursorOffset_ == FieldWidth) {
                cursorOffset_ = 0;
                textLength_ = FieldWidth;
            }
        }
    }
}

void KelpFind::MoveDriveChoice(bool up) {
    constexpr int lastRow = ListRows - 1;
    if (up) {
        if (chosenRow_ > 0) {
            previousRow_ = chosenRow_--;
        } else if (listTop_ > 0) {
            previousRow_ = chosenRow_ + 1;
            --listTop_;
            ScrollDriveList(7);
        }
    } else {
        if (chosenRow_ < lastRow && chosenRow_ + listTop_ < highestDrive_) {
            previousRow_ = chosenRow_++;
        } else if (listTop_ < highestDrive_ - lastRow) {
            previousRow_ = chosenRow_ - 1;
            ++listTop_;
            ScrollDriveList(6);
        }
    }
}

void KelpFind::ScrollDriveList(int function) {
    ScrollWindow(machine_.screen, static_cast<ScrollDirection>(function), 1, ListRow - 1,
                 ListColumn - 1, ListRow + ListRows - 2, ListColumn + 2, White, Black);
}

void KelpFind::EditName(const std::string& key) {
    std::string field = FieldText();
    const bool backspace = key == keys::Backspace && cursorOffset_ > 0;
    if (key == keys::Left) {
        cursorOffset_ = std::max(0, cursorOffset_ - 1);
    } else if (key == keys::Right) {
        if (cursorOffset_ < textLength_) ++cursorOffset_;
    } else if (key == keys::Home) {
        cursorOffset_ = 0;
    } else if (key == keys::End) {
        cursorOffset_ = textLength_ == FieldWidth ? FieldWidth - 1 : textLength_;
    } else if (key == keys::Del || backspace) {
        if (backspace) --cursorOffset_;
        field.erase(static_cast<std::size_t>(cursorOffset_), 1);
        field += ' ';
        textLength_ = std::max(0, textLength_ - 1);
    } else if (key == keys::Ins && textLength_ < FieldWidth) {
        field.insert(static_cast<std::size_t>(cursorOffset_), 1, ' ');
        field.pop_back();
        ++textLength_;
    } else if (key.size() == 1 && IsNameCharacter(static_cast<unsigned char>(key[0])) &&
               cursorOffset_ < FieldWidth) {
        field[static_cast<std::size_t>(cursorOffset_++)] = key[0];
    }
    WriteField(field);
}

std::string KelpFind::FieldText() {
    console_.SetCursor(FieldRow, FieldColumn);
    std::string field(FieldWidth, ' ');
    ReadScreenText(machine_.screen, field);
    return field;
}

void KelpFind::WriteField(const std::string& field) {
    // Characters only: the cells keep their colours.
    for (int i = 0; i < FieldWidth; ++i)
        machine_.screen.at(FieldRow - 1, FieldColumn - 1 + i).character =
            static_cast<std::uint8_t>(field[static_cast<std::size_t>(i)]);
}

std::string KelpFind::CheckName() {
    std::string name = FieldText();
    name.erase(name.find_last_not_of(' ') + 1);  // all blanks: npos + 1 erases everything
    const std::size_t dot = name.find('.');
    const bool refused = dot == std::string::npos
                             ? name.size() > 8
                             : dot == 0 || dot > 8 || name.size() - dot - 1 > 3;
    return refused ? std::string() : name;
}

void KelpFind::SearchAndShow(const std::string& driveText, const std::string& fileName) {
    StartTiming();
    bool found = false;
    bool stopped = false;
    DirectoryWalk walk(machine_.dos, driveText[0] - 'A', fileName);
    DirEntry hit;
    for (;;) {
        const DirectoryWalk::Step step = walk.Next(KeyInterval);
        if (step == DirectoryWalk::Step::Done) break;
        if (SearchStopped(walk.DirectoriesSearched())) {
            stopped = true;
            break;
        }
        if (step == DirectoryWalk::Step::Waiting || !walk.NextHit(hit)) continue;
        found = true;
        if (!ShowHits(walk, hit)) {
            stopped = true;
            break;
        }
    }
    if (!found && !stopped) {
        ShowStatus(Str(text::NoFilesFound), Yellow);
        std::string key;
        WaitAndDrain(key);
    }
    ClearWorkArea();
}

bool KelpFind::ShowHits(DirectoryWalk& walk, DirEntry hit) {
    ShowStatus(Str(text::EscToStop), Yellow);
    const std::string path = walk.Path();
    PutText(LocationRow, TextColumn, std::string(LocationWidth, ' '));
    const std::size_t from = path.size() > LocationPathLength ? path.size() - LocationPathLength : 0;
    PutText(LocationRow, TextColumn, Str(text::Location) + path.substr(from));
    do {
        std::string record = BlankRecord;
        WriteListingRecord(record, hit, false);
        PutText(FoundRow, TextColumn, Str(text::FoundFile) + record);
        std::string key;
        WaitAndDrain(key);
        if (key == keys::Esc) return false;
    } while (walk.NextHit(hit));
    StartTiming();
    return true;
}

void KelpFind::ClearWorkArea() {
    ScrollWindow(machine_.screen, ScrollDirection::Up, 0, 16, 2, 21, 68, White, Black);
}

void KelpFind::StartTiming() {
    searchStart_ = SteadyClock::now();
    lastKeyCheck_ = {};  // the first look comes at once
    progressShown_ = false;
}

bool KelpFind::SearchStopped(std::size_t directoriesSearched) {
    const auto now = SteadyClock::now();
    if (now - lastKeyCheck_ < KeyInterval) return false;
    lastKeyCheck_ = now;
    if (now - searchStart_ >= progressAfter_ &&
        (!progressShown_ || now - lastProgress_ >= ProgressInterval)) {
        progressShown_ = true;
        lastProgress_ = now;
        ShowStatus(StatusText(Str(text::Searching) + std::to_string(directoriesSearched) +
                              Str(text::DirectoriesRead)),
                   Yellow);
        machine_.refresh();
    }
    // Keys typed while the search runs are used up here; only Esc means something.
    bool esc = false;
    for (std::string key = console_.ReadKey(); !key.empty(); key = console_.ReadKey())
        esc = esc || key == keys::Esc;
    return esc;
}

void KelpFind::ShowStatus(const std::string& status, int foreground) {
    console_.SetCursor(StatusRow, TextColumn);
    console_.SetColours(foreground);
    console_.PrintText(status);
    console_.SetColours(White);
}

void KelpFind::WaitAndDrain(std::string& key) {
    key = console_.WaitKey();
    console_.DrainKeys();
}

void KelpFind::ErrorTrap(int number) {
    console_.SetCursor(StatusRow, TextColumn);
    console_.SetColours(BlinkingYellow);
    if (IsDriveFault(number)) {
        console_.PrintText(Str(text::DriveNotReady));
    } else {
        console_.PrintText(Str(text::ErrorPrefix));
        console_.PrintNumber(number);
        console_.PrintText(std::string(30, ' '));
    }
    console_.SetColours(White);
    std::string key;
    WaitAndDrain(key);
    PutText(StatusRow, TextColumn, std::string(21, ' '));
}

}  // namespace kelp
