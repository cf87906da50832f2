/*
 * Gives a program numbered files on top of Dos handles and turns DOS codes into thrown DosErrors.
 * Opening a file stores its handle, mode, identity and read-ahead buffer in a table, and the later
 * calls look it up there by number. Text input is pulled through the end-of-file test, which also
 * refills the buffer, so line reading depends on it. Replacing a whole file bypasses the table and
 * works on the host directory through a temporary file. The Dos object is held by reference and
 * must outlive this one, since the destructor still closes handles through it.
 */
#include "platform/disk/dos_files.h"

#include <fcntl.h>

#include <cerrno>
#include <map>
#include <string_view>

#include "platform/disk/dos_errno.h"
#include "platform/disk/pending_file.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr char EndOfText = 26;  // Ctrl-Z ends a text file
constexpr std::size_t ReadChunk = 4096;
// Path separators are missing from this set because whole paths are checked, not single names.
constexpr std::string_view ForbiddenInName = "*?\"+,:;<=>[]|";

void fail(FileOperation operation, int dosCode) {
    if (dosCode != 0) throw DosError(RunTimeError(operation, dosCode));
}

// A name to open or rename: no wildcard, control or forbidden character; a colon only
// as the drive's.
void checkName(const std::string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (static_cast<unsigned char>(c) < 32) throw DosError(errnum::BadFileName);
        // "C:A.TXT" passes here, while "AB:C" has its colon at index 2 and is refused by the next
        // test.
        if (c == ':' && i == 1) continue;
        if (ForbiddenInName.find(c) != std::string_view::npos) throw DosError(errnum::BadFileName);
    }
    // "C:" and "DIR\" get through the loop but name no file, so they are refused here.
    if (path.empty() || path.back() == '\\' || path.back() == '/' || path.back() == ':')
        throw DosError(errnum::BadFileName);
}

// The directory part of a pattern or path, with its separator ("C:\DIR\", "C:", "").
std::string directoryPart(const std::string& path) {
    // The separator is kept so that a found name can be appended directly.
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

}  // namespace

struct DosFiles::State {
    struct File {
        int handle;
        FileMode mode;
        // Compared when a file is opened, so another spelling of an open file's path is still
        // recognised.
        FileId id;
        std::string buffer;  // input read ahead
        // Index of the next unread byte in the buffer; when it equals the buffer's size, a refill
        // is due.
        std::size_t position = 0;
        bool ended = false;  // no more bytes, or a Ctrl-Z was reached
    };
    std::map<int, File> files;

    File& file(int number) {
        const auto it = files.find(number);
        if (it == files.end()) throw DosError(errnum::BadFileNumber);
        return it->second;
    }
};

DosFiles::DosFiles(Dos& dos) : dos_(dos), state_(std::make_unique<State>()) {}

DosFiles::~DosFiles() {
    for (const auto& [number, f] : state_->files) {
        // Each close has its own try, so one DosError neither leaves the destructor nor keeps the
        // remaining files open.
        try {
            dos_.Close(f.handle);
        } catch (const DosError&) {
            // Nothing is left to report to at the end of the program.
        }
    }
}

int DosFiles::OpenFile(const std::string& path, FileMode mode) {
    checkName(path);
    FileId id;
    // Looked up before anything is opened or created, because it decides both the clash test and
    // whether Append and Random open or create.
    const bool existed = dos_.Identity(path, id) == 0;
    // Input may share a file that is already open; the other modes refuse it, whatever mode it was
    // opened in.
    if (existed && mode != FileMode::Input) {
        for (const auto& [number, f] : state_->files)
            if (f.id == id) throw DosError(errnum::FileAlreadyOpen);
    }
    int handle = 0;
    int code = 0;
    switch (mode) {
        case FileMode::Input: code = dos_.Open(path, AccessMode::Read, handle); break;
        case FileMode::Output: code = dos_.Create(path, 0, handle); break;
        case FileMode::Append:
        case FileMode::Random:
            code = existed ? dos_.Open(path, AccessMode::ReadWrite, handle)
                           : dos_.Create(path, 0, handle);
            // Append gets no such fallback, since it has to write.
            if (mode == FileMode::Random && code == doscode::AccessDenied) {
                std::uint8_t attribute = 0;
                // A read-only file can still be read.
                if (dos_.GetAttributes(path, attribute) == 0 && (attribute & attr::ReadOnly))
                    code = dos_.Open(path, AccessMode::Read, handle);
            }
            break;
    }
    // Thrown before the table is touched, so a failed open uses up no number.
    fail(FileOperation::Open, code);
    if (mode == FileMode::Append) {
        std::uint64_t end = 0;
        dos_.Seek(handle, 0, 2, end);
    }
    // A file just created had no identity at the first lookup; it is fetched now so that later
    // opens can be compared with it.
    if (!existed) dos_.Identity(path, id);
    // The lowest free number is taken: with 1 and 3 open, the next file is 2.
    int number = 1;
    while (state_->files.count(number)) ++number;
    state_->files[number] = State::File{handle, mode, id, {}, 0, false};
    return number;
}

// Besides answering, this refills the used-up buffer. After false, the buffer holds an unread byte
// at position, which LineInput takes without a further check.
bool DosFiles::EndOfFile(int file) {
    State::File& f = state_->file(file);
    if (f.mode != FileMode::Input) throw DosError(errnum::BadFileMode);
    if (f.ended) return true;
    if (f.position == f.buffer.size()) {
        f.buffer.resize(ReadChunk);
        std::size_t done = 0;
        const int code = dos_.Read(f.handle, f.buffer.data(), ReadChunk, done);
        // Cut to what was delivered: after a read of 100 bytes the size is 100, not 4096, and no
        // filler is taken for text.
        f.buffer.resize(done);
        f.position = 0;
        fail(FileOperation::Open, code);
        if (done == 0) f.ended = true;
    }
    // The Ctrl-Z is not consumed and ended stays set, so bytes after it are never delivered.
    // Testing ended first avoids indexing an empty buffer.
    if (!f.ended && f.buffer[f.position] == EndOfText) f.ended = true;
    return f.ended;
}

std::string DosFiles::LineInput(int file) {
    if (EndOfFile(file)) throw DosError(errnum::InputPastEnd);
    State::File& f = state_->file(file);
    std::string line;
    // Asking before each byte lets a line run across refills and stops it at a Ctrl-Z. A last line
    // without LF is returned as it stands.
    while (!EndOfFile(file)) {
        const char c = f.buffer[f.position++];
        if (c == '\n') break;
        line += c;
    }
    // Only one CR at the end is dropped; a CR inside the line is kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void DosFiles::PrintToFile(int file, const std::string& text, bool lineEnd) {
    State::File& f = state_->file(file);
    if (f.mode == FileMode::Input) throw DosError(errnum::BadFileMode);
    const std::string bytes = lineEnd ? text + "\r\n" : text;
    std::size_t done = 0;
    fail(FileOperation::Write, dos_.Write(f.handle, bytes.data(), bytes.size(), done));
    // A write can succeed and still be short, which means the disk is full.
    if (done < bytes.size()) throw DosError(errnum::DiskFull);
}

std::uint64_t DosFiles::FileLength(int file) {
    const State::File& f = state_->file(file);
    std::uint64_t here = 0, end = 0;
    fail(FileOperation::Open, dos_.Seek(f.handle, 0, 1, here));
    fail(FileOperation::Open, dos_.Seek(f.handle, 0, 2, end));
    // The old position is restored, so a following read or write continues where it was. At byte
    // 20 of 100, here is 20 and the result is 100.
    fail(FileOperation::Open, dos_.Seek(f.handle, static_cast<std::int64_t>(here), 0, here));
    return end;
}

std::string DosFiles::ReadBytes(int file, std::uint64_t position, std::size_t count) {
    const State::File& f = state_->file(file);
    if (f.mode != FileMode::Random) throw DosError(errnum::BadFileMode);
    std::uint64_t at = 0;
    fail(FileOperation::Open, dos_.Seek(f.handle, static_cast<std::int64_t>(position), 0, at));
    std::string bytes(count, '\0');
    std::size_t done = 0;
    fail(FileOperation::Open, dos_.Read(f.handle, bytes.data(), count, done));
    // Near the end the result is shorter: 4 bytes asked at position 8 of a 10-byte file give 2.
    bytes.resize(done);
    return bytes;
}

void DosFiles::CloseFile(int file) {
    const auto it = state_->files.find(file);
    if (it == state_->files.end()) return;
    const int handle = it->second.handle;
    // Erased before closing, so if Close throws, the handle is no longer listed and is not closed
    // a second time.
    state_->files.erase(it);
    dos_.Close(handle);
}

// Takes the first entry each time, because CloseFile erases it from the map.
void DosFiles::CloseAllFiles() {
    while (!state_->files.empty()) CloseFile(state_->files.begin()->first);
}

void DosFiles::WriteWholeFile(const std::string& path, const std::string& bytes) {
    checkName(path);
    std::uint8_t attribute = 0;
    const bool exists = dos_.GetAttributes(path, attribute) == 0;
    if (exists && (attribute & (attr::ReadOnly | attr::Directory | attr::System)))
        throw DosError(errnum::PathFileAccessError, attribute & attr::ReadOnly    ? EACCES
                                                    : attribute & attr::Directory ? EISDIR
                                                                                  : 0);
    // A link inside the drive is written at its target and stays a link.
    int parent = -1;
    std::string name;
    if (const int code = dos_.OpenParent(path, parent, name))
        throw DosError(code == doscode::AccessDenied ? errnum::PathFileAccessError
                                                     : errnum::PathNotFound);
    // Owns the directory descriptor from here on, so each return or throw below closes it.
    const UniqueFd directory(parent);
    HostCalls& host = dos_.host();
    dos_.RemoveLeftovers(parent);
    struct stat old {};
    const bool present = host.fstatat(parent, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;

    // Any failure removes the new file and keeps the old one.
    int cause = 0;  // the host's errno, told beside the number
    // Turns both returned codes and thrown critical errors into a number, so the steps below share
    // one throw at the end. ENOSPC, for example, gives errnum::DiskFull with ENOSPC as the cause.
    const auto fault = [&cause](DosCall call, int error) {
        cause = error;
        try {
            return RunTimeError(FileOperation::Write, DosCodeFromErrno(call, error));
        } catch (const DosError& e) {
            return e.number();
        }
    };
    PendingFile file;
    if (const int error = file.open(host, parent, 0666); error != 0)
        throw DosError(RunTimeError(FileOperation::Open, DosCodeFromErrno(DosCall::Create, error)),
                       error);
    // Each later step runs only while this is 0, so the first failure is the one reported.
    int error = 0;
    // The replacement takes over the old file's permission bits; the mask strips the file type
    // from the mode.
    if (present && host.fchmod(file.fd(), old.st_mode & 07777) != 0)
        error = fault(DosCall::Write, errno);
    std::size_t done = 0;
    if (error == 0) {
        if (const int failed = WriteAll(host, file.fd(), bytes.data(), bytes.size(), done))
            error = fault(DosCall::Write, failed);
    }
    // The data is flushed before the file gets its final name, so the name does not come to stand
    // for unwritten contents.
    if (error == 0 && host.fdatasync(file.fd()) != 0) error = fault(DosCall::Write, errno);
    if (error == 0) {
        if (const int failed = file.place(parent, name, true))
            error = fault(DosCall::Rename, failed);
    }
    if (error != 0) throw DosError(error, cause);
}

void DosFiles::DeleteFiles(const std::string& pattern) {
    FindState search;
    DirEntry entry;
    fail(FileOperation::Delete, dos_.FindFirst(pattern, 0, search, entry));
    const std::string directory = directoryPart(pattern);
    // Entries carry bare names, so the pattern's directory is put in front: "C:\TMP\*.BAK" and
    // A.BAK give "C:\TMP\A.BAK". The first failure stops the loop, and files already deleted stay
    // deleted.
    for (const auto& e : search.entries)
        fail(FileOperation::Delete, dos_.Delete(directory + e.name));
}

void DosFiles::RenameFile(const std::string& from, const std::string& to) {
    checkName(from);
    checkName(to);
    fail(FileOperation::Rename, dos_.Rename(from, to));
}

// The name is not run through checkName; Dos answers a bad one with PathNotFound.
void DosFiles::MakeDirectory(const std::string& path) {
    fail(FileOperation::MakeDirectory, dos_.MakeDirectory(path));
}

// The root or a drive's current directory is refused with the CurrentDirectory code, which is
// thrown as errnum::PathNotFound.
void DosFiles::RemoveDirectory(const std::string& path) {
    fail(FileOperation::RemoveDirectory, dos_.RemoveDirectory(path));
}

void DosFiles::ChangeDirectory(const std::string& path) {
    fail(FileOperation::ChangeDirectory, dos_.ChangeDirectory(path));
}

}  // namespace kelp
