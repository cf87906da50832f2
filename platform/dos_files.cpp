/*
 * Gives the program numbered files for text and random access, and whole-file and directory
 * operations, on top of a Dos object, turning its DOS codes into DosError exceptions. OpenFile
 * enters a handle in the shared table under a number, and the reading, writing and closing methods
 * look it up there, so a number is good from OpenFile until CloseFile. Text input runs through a
 * buffer that EndOfFile fills and LineInput consumes. WriteWholeFile goes past the table and works
 * with host calls, building the new contents in a temporary file that takes the final name only
 * when complete.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string_view>
#include <vector>

#include "platform/dos_errno.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr char EndOfText = 26;  // Ctrl-Z ends a text file
constexpr std::size_t ReadChunk = 4096;
constexpr int TemporaryAttempts = 100;
// Prefix and suffix serve both to make a temporary's name and to recognise it later, so
// temporaryName and temporaryOwner must keep to the same form.
constexpr std::string_view TemporaryPrefix = ".kelp-";
constexpr std::string_view TemporarySuffix = ".tmp";
// The slashes are absent because they separate directories; the colon is listed, and checkName
// makes the exception for a drive.
constexpr std::string_view ForbiddenInName = "*?\"+,:;<=>[]|";

void fail(FileOperation operation, int dosCode) {
    if (dosCode != 0) throw DosError(RunTimeError(operation, dosCode));
}

// A name to open or rename: no wildcard, control or forbidden character; a colon only
// as the drive's.
void checkName(const std::string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        // The cast matters where char is signed: a byte of 128 or more would be negative and
        // wrongly count as a control character.
        if (static_cast<unsigned char>(c) < 32) throw DosError(errnum::BadFileName);
        // Only index 1 may hold a colon: "C:A.TXT" passes, "AB:C" is refused.
        if (c == ':' && i == 1) continue;
        if (ForbiddenInName.find(c) != std::string_view::npos)
            throw DosError(errnum::BadFileName);
    }
    // A path that ends in a separator or colon names a directory or drive and leaves no file name
    // to work on.
    if (path.empty() || path.back() == '\\' || path.back() == '/' || path.back() == ':')
        throw DosError(errnum::BadFileName);
}

// The hidden name of a temporary file of this process: .kelp-PID-N.tmp.
std::string temporaryName(unsigned number) {
    return std::string(TemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(number) + std::string(TemporarySuffix);
}

// The process that made a temporary of that form, or 0 for any other name.
pid_t temporaryOwner(std::string_view name) {
    if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix)) return 0;
    name.remove_prefix(TemporaryPrefix.size());
    name.remove_suffix(TemporarySuffix.size());
    const std::size_t dash = name.find('-');
    const auto digits = [](std::string_view text) {
        // At most nine digits keep the value within a 32-bit pid_t, so the conversion below cannot
        // overflow.
        return !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(name.substr(0, dash)) ||
        !digits(name.substr(dash + 1)))
        return 0;
    // ".kelp-1234-7.tmp" has been cut to "1234-7" by now and gives 1234.
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// Removes the temporaries that processes no longer running left in a directory (where
// the file system has no unnamed ones, or a run was cut off while naming one).
void removeLeftovers(HostCalls& host, int directory) {
    const UniqueFd readable(host.openat(directory, ".", O_RDONLY | O_DIRECTORY, 0));
    std::vector<std::string> names;
    if (!readable || host.listNames(readable.get(), names) != 0) return;
    for (const auto& name : names) {
        const pid_t owner = temporaryOwner(name);
        // Signal 0 sends nothing and only tests for the process. ESRCH alone proves it gone; EPERM
        // means it runs under another user, and its file stays. The test for a positive owner also
        // keeps kill from addressing a whole process group with 0.
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            host.unlinkat(directory, name.c_str(), 0);
    }
}

// Gives an unnamed temporary (O_TMPFILE) the name `name` in `directory`; 0 or -1.
int linkUnnamed(HostCalls& host, int fd, int directory, const std::string& name) {
    // Linking by descriptor alone can need a privilege on Linux, so a refusal leads to the second
    // way, through the descriptor's link in /proc.
    if (host.linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return host.linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

// The directory part of a pattern or path, with its separator ("C:\DIR\", "C:", "").
std::string directoryPart(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

}  // namespace

struct DosFiles::State {
    struct File {
        int handle;
        FileMode mode;
        FileId id;
        std::string buffer;  // input read ahead
        std::size_t position = 0;
        bool ended = false;  // no more bytes, or a Ctrl-Z was reached
    };
    std::map<int, File> files;
    unsigned temporaryCount = 0;

    // Throws error 52 for a number not in the table. The reference stays good while other files
    // are opened or closed, since map entries do not move.
    File& file(int number) {
        const auto it = files.find(number);
        if (it == files.end()) throw DosError(errnum::BadFileNumber);
        return it->second;
    }
};

DosFiles::DosFiles(Dos& dos) : dos_(dos), state_(std::make_unique<State>()) {}

DosFiles::~DosFiles() {
    // Each close has its own try, so one failure does not keep the remaining files open, and no
    // DosError leaves the destructor, which would end the program.
    for (const auto& [number, f] : state_->files) {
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
    const bool existed = dos_.Identity(path, id) == 0;
    // Files are compared by identity, so another spelling of the same path is caught too. Opening
    // for input skips the test: a file already open may be read under a second number.
    if (existed && mode != FileMode::Input) {
        for (const auto& [number, f] : state_->files)
            if (f.id == id) throw DosError(errnum::FileAlreadyOpen);
    }
    int handle = 0;
    int code = 0;
    switch (mode) {
    case FileMode::Input:
        code = dos_.Open(path, AccessMode::Read, handle);
        break;
    case FileMode::Output:
        code = dos_.Create(path, 0, handle);
        break;
    case FileMode::Append:
    case FileMode::Random:
        code = existed ? dos_.Open(path, AccessMode::ReadWrite, handle) : dos_.Create(path, 0, handle);
        // The handle is then read-only but the table still says Random, so ReadBytes works on it.
        if (mode == FileMode::Random && code == doscode::AccessDenied) {
            std::uint8_t attribute = 0;
            // A read-only file can still be read.
            if (dos_.GetAttributes(path, attribute) == 0 && (attribute & attr::ReadOnly))
                code = dos_.Open(path, AccessMode::Read, handle);
        }
        break;
    }
    fail(FileOperation::Open, code);
    if (mode == FileMode::Append) {
        std::uint64_t end = 0;
        dos_.Seek(handle, 0, 2, end);
    }
    // A file just created had no identity before; it is needed for the comparison at later opens.
    if (!existed) dos_.Identity(path, id);
    // Takes the lowest free number: with 1 and 3 open, the next file is 2.
    int number = 1;
    while (state_->files.count(number)) ++number;
    state_->files[number] = State::File{handle, mode, id, {}, 0, false};
    return number;
}

// Also the one place that fills the input buffer: when it returns false, the byte at `position` is
// there to be taken. LineInput relies on this.
bool DosFiles::EndOfFile(int file) {
    State::File& f = state_->file(file);
    if (f.mode != FileMode::Input) throw DosError(errnum::BadFileMode);
    if (f.ended) return true;
    if (f.position == f.buffer.size()) {
        f.buffer.resize(ReadChunk);
        std::size_t done = 0;
        const int code = dos_.Read(f.handle, f.buffer.data(), ReadChunk, done);
        // Buffer and position are put in order before a failure is thrown, so no stale bytes are
        // left to be read.
        f.buffer.resize(done);
        f.position = 0;
        fail(FileOperation::Open, code);
        if (done == 0) f.ended = true;
    }
    // The Ctrl-Z is not consumed, and `ended` stays set, so nothing behind it is ever delivered.
    if (!f.ended && f.buffer[f.position] == EndOfText) f.ended = true;
    return f.ended;
}

std::string DosFiles::LineInput(int file) {
    if (EndOfFile(file)) throw DosError(errnum::InputPastEnd);
    State::File& f = state_->file(file);
    std::string line;
    // Asking before each byte carries a line across buffer refills and stops it at a Ctrl-Z. A
    // last line without a line feed is still returned; the next call throws error 62.
    while (!EndOfFile(file)) {
        const char c = f.buffer[f.position++];
        if (c == '\n') break;
        line += c;
    }
    // Drops one carriage return, so "AB\r\n" gives "AB"; a carriage return inside the line stays.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void DosFiles::PrintToFile(int file, const std::string& text, bool lineEnd) {
    State::File& f = state_->file(file);
    if (f.mode == FileMode::Input) throw DosError(errnum::BadFileMode);
    const std::string bytes = lineEnd ? text + "\r\n" : text;
    std::size_t done = 0;
    fail(FileOperation::Write, dos_.Write(f.handle, bytes.data(), bytes.size(), done));
    // A write that reports success but took fewer bytes than given means the disk is full.
    if (done < bytes.size()) throw DosError(errnum::DiskFull);
}

std::uint64_t DosFiles::FileLength(int file) {
    const State::File& f = state_->file(file);
    std::uint64_t here = 0, end = 0;
    fail(FileOperation::Open, dos_.Seek(f.handle, 0, 1, here));
    fail(FileOperation::Open, dos_.Seek(f.handle, 0, 2, end));
    // The handle goes back to where it stood, or the next buffered read or write would start at
    // the end.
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
    // Near the end of the file the result is shorter than asked: 20 bytes at offset 90 of a
    // 100-byte file give 10.
    bytes.resize(done);
    return bytes;
}

void DosFiles::CloseFile(int file) {
    const auto it = state_->files.find(file);
    if (it == state_->files.end()) return;
    const int handle = it->second.handle;
    // The entry goes first, so the number is free even if Close throws. An unknown number was
    // ignored above.
    state_->files.erase(it);
    dos_.Close(handle);
}

void DosFiles::CloseAllFiles() {
    while (!state_->files.empty()) CloseFile(state_->files.begin()->first);
}

void DosFiles::WriteWholeFile(const std::string& path, const std::string& bytes) {
    checkName(path);
    std::uint8_t attribute = 0;
    const bool exists = dos_.GetAttributes(path, attribute) == 0;
    // System here covers links that leave the drive, devices and pseudo mounts; it has no host
    // cause, so the message carries the number alone.
    if (exists && (attribute & (attr::ReadOnly | attr::Directory | attr::System)))
        throw DosError(errnum::PathFileAccessError, attribute & attr::ReadOnly    ? EACCES
                                                    : attribute & attr::Directory ? EISDIR
                                                                                  : 0);
    // A link inside the drive is written at its target and stays a link.
    int parent = -1;
    std::string name;
    if (const int code = dos_.OpenParent(path, true, parent, name))
        throw DosError(code == doscode::AccessDenied ? errnum::PathFileAccessError
                                                     : errnum::PathNotFound);
    const UniqueFd directory(parent);
    HostCalls& host = dos_.host();
    removeLeftovers(host, parent);
    struct stat old {};
    const bool present = host.fstatat(parent, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;

    // Unnamed where the file system has it: a crash leaves nothing behind.
    int fd = host.openat(parent, ".", O_TMPFILE | O_WRONLY, 0666);
    const bool unnamed = fd >= 0;
    std::string temporary;
    // Runs only when no unnamed file could be had.
    for (int attempt = 0; fd < 0 && attempt < TemporaryAttempts; ++attempt) {
        // A name taken (left by a cut-off run under the same process number) moves on.
        temporary = temporaryName(++state_->temporaryCount);
        fd = host.openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int cause = errno;
        throw DosError(RunTimeError(FileOperation::Open, DosCodeFromErrno(DosCall::Create, cause)),
                       cause);
    }
    // Any failure from here on removes the temporary file and keeps the old one.
    int error = 0;
    int cause = 0;
    // Must be called straight after the failing call, because it reads errno first. A nonzero
    // `error` then makes the later steps skip themselves.
    auto failure = [&](DosCall call) {
        cause = errno;
        try {
            error = RunTimeError(FileOperation::Write, DosCodeFromErrno(call, cause));
        } catch (const DosError& e) {
            // The mapping can itself throw; its number is kept so that the cleanup below still
            // runs.
            error = e.number();
        }
    };
    // The rename brings in a new file, so the old permissions are copied to it beforehand.
    if (present && host.fchmod(fd, old.st_mode & 07777) != 0) failure(DosCall::Write);
    std::size_t done = 0;
    if (error == 0) {
        if (const int failed = WriteAll(host, fd, bytes.data(), bytes.size(), done)) {
            errno = failed;
            failure(DosCall::Write);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (error == 0 && host.fdatasync(fd) != 0) failure(DosCall::Write);
    if (unnamed) {
        // Given a name only now: the file's own when it has none yet, else one that the
        // rename then puts in the old one's place.
        if (error == 0 && !present && linkUnnamed(host, fd, parent, name) == 0) {
            // No rename is needed here. If the link failed, say because the name has appeared
            // meanwhile, the way through a temporary name follows.
            host.close(fd);
            return;
        }
        bool named = false;
        for (int attempt = 0; error == 0 && !named && attempt < TemporaryAttempts; ++attempt) {
            temporary = temporaryName(++state_->temporaryCount);
            named = linkUnnamed(host, fd, parent, temporary) == 0;
            if (!named && errno != EEXIST) break;
        }
        if (!named) {
            // An empty name tells the cleanup that there is nothing to unlink; the last name tried
            // may belong to another file.
            temporary.clear();
            if (error == 0) failure(DosCall::Create);
        }
        host.close(fd);
    } else if (host.close(fd) != 0 && error == 0) {
        // Some file systems report a delayed write error only at close, so this stops the rename.
        failure(DosCall::Write);
    }
    // Within one directory the rename replaces the old file in a single step: a reader finds
    // either the old contents or the new.
    if (error == 0 && host.renameat(parent, temporary.c_str(), parent, name.c_str()) != 0)
        failure(DosCall::Rename);
    if (error != 0) {
        if (!temporary.empty()) host.unlinkat(parent, temporary.c_str(), 0);
        throw DosError(error, cause);
    }
}

void DosFiles::DeleteFiles(const std::string& pattern) {
    FindState search;
    DirEntry entry;
    // FindFirst collects the matches in `search.entries` before anything is deleted. Attribute 0
    // leaves out hidden and system entries and directories; no match at all is an error.
    fail(FileOperation::Delete, dos_.FindFirst(pattern, 0, search, entry));
    const std::string directory = directoryPart(pattern);
    // The first failure ends the loop, and files deleted before it stay deleted.
    for (const auto& e : search.entries)
        fail(FileOperation::Delete, dos_.Delete(directory + e.name));
}

void DosFiles::RenameFile(const std::string& from, const std::string& to) {
    checkName(from);
    checkName(to);
    fail(FileOperation::Rename, dos_.Rename(from, to));
}

// The directory calls do without checkName, which would refuse a path such as "C:\" for its last
// character; a refusal by Dos arrives as a code.
void DosFiles::MakeDirectory(const std::string& path) {
    fail(FileOperation::MakeDirectory, dos_.MakeDirectory(path));
}

void DosFiles::RemoveDirectory(const std::string& path) {
    fail(FileOperation::RemoveDirectory, dos_.RemoveDirectory(path));
}

void DosFiles::ChangeDirectory(const std::string& path) {
    fail(FileOperation::ChangeDirectory, dos_.ChangeDirectory(path));
}

}  // namespace kelp
