#include "helpers/copy_one_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/disk/dos_errno.h"
#include "platform/disk/dos_names.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr std::size_t MaxName = 64;
constexpr int SourceBase = copycode::SourcePathNotFound;
constexpr int DestinationBase = copycode::DestinationPathNotFound;
constexpr std::size_t RangeBlock = 16 << 20;  // per kernel copy: progress about every 20 ms
// At least this much per read where the kernel cannot copy (another file system): what
// devices take best, larger blocks only wait longer for the writeback.
constexpr std::size_t ReadBlock = 128 << 10;
// Blocks written are sent to the disk in steps of this much while the copy runs, and the
// copy waits for the step this far behind: the dirty memory stays bounded and the final
// flush finds little left, and a slow disk is not left with all of it at the end.
constexpr std::uint64_t WriteBackStep = 8 << 20;
constexpr std::uint64_t WriteBackLag = 32 << 20;
constexpr std::uint64_t Unlimited = ~std::uint64_t{0};

bool IsDriveRoot(const std::string& name) {
    return name.size() == 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// The last name of a DOS path.
std::string LastName(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A write-protected disk is the PC's critical error 70, whichever call met it.
void RaiseIfWriteProtected(int dosCode) {
    if (dosCode == doscode::WriteProtected) throw DosError(errnum::PermissionDenied);
}

// The result code of a failed open (base 1) or create (base 6) from the DOS error.
int Classify(Dos& dos, const std::string& name, int error, int base) {
    RaiseIfWriteProtected(error);
    if (error == doscode::PathNotFound) return base;
    if (error == doscode::FileNotFound) return base + 1;
    const bool source = base == SourceBase;
    if (IsDriveRoot(name)) return base + 3;
    std::uint8_t attribute = 0;
    if (dos.GetAttributes(name, attribute) != 0) return source ? base + 3 : base + 2;
    if (attribute & attr::Directory) return base + 3;
    if (source || (attribute & attr::ReadOnly)) return base + 4;
    return base + 5;
}

bool SameFile(Dos& dos, const std::string& a, const std::string& b) {
    FileId first;
    FileId second;
    return dos.Identity(a, first) == 0 && dos.Identity(b, second) == 0 && first == second;
}

// A write, flush or close of the copy that failed: a full disk is result 12; a
// write-protected disk raises 70 and any other fault 57, as the PC's critical errors did.
int WriteFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) return copycode::DiskFull;
    // The mapping raises 71 or 72 for a drive gone or unreadable.
    RaiseIfWriteProtected(DosCodeFromErrno(DosCall::Write, error));
    throw DosError(errnum::DeviceIOError);
}

FileId IdOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Whether the destination is the source, `sourceId` (the file opened): by the entry that
// FindIn found (`st`, its lstat when `looked`), or where that is a link or could not be
// looked at, by resolving the destination again.
bool IsSource(Dos& dos, const std::string& destination, bool looked, const struct stat& st,
              const FileId& sourceId) {
    if (looked && !S_ISLNK(st.st_mode)) return IdOf(st) == sourceId;
    FileId id;
    return dos.Identity(destination, id) == 0 && id == sourceId;
}

// The entry the destination names, found before anything is opened: its directory, held
// (resolved beneath its drive's root once for a batch) in state.destinationDirectory, the
// host name in it into `name` and its lstat into `st`, with ENOENT in `lookError` when it
// has none (0 when it exists); or the DOS error that creating it gives.
int FindTarget(Dos& dos, const std::string& destination, CopyState& state, std::string& name,
               int& lookError, struct stat& st) {
    if (destination.size() > MaxName) return doscode::PathNotFound;
    if (IsDriveRoot(destination)) return doscode::AccessDenied;
    std::string typed;
    if (const int error = dos.HoldParent(destination, state.destinationDirectory, typed);
        error != 0)
        return error;
    lookError = dos.FindIn(state.destinationDirectory, typed, name, st) == 0 ? 0 : ENOENT;
    return 0;
}

// Where the copy is put, in the directory FindTarget opened: the destination is resolved
// once, and a new name, the usual case, needs nothing more. An existing entry of that name
// (`existing`) is the one replaced, unless it may not be (a directory, a read-only file, a
// device) or it is the source itself (`same`); a new one takes the source's host name when
// it is given the source's DOS name (`sourceHost` its host name). 0 or the DOS error that
// creating it gives.
int TargetName(Dos& dos, const std::string& destination, const std::string& source,
               const std::string& sourceHost, const FileId& sourceId, CopyState& state,
               std::string& name, int lookError, struct stat& st, bool& existing, bool& same) {
    HostCalls& host = dos.host();
    std::uint8_t attribute = 0;
    int found = doscode::FileNotFound;
    if (lookError != ENOENT) {
        same = IsSource(dos, destination, lookError == 0, st, sourceId);
        if (same) return 0;
        found = dos.GetAttributes(destination, attribute);
    }
    existing = found == 0;
    if (existing) {
        constexpr std::uint8_t refused =
            attr::Directory | attr::ReadOnly | attr::System | attr::Volume;
        return (attribute & refused) != 0 ? doscode::AccessDenied : 0;
    }
    if (found != doscode::FileNotFound) return found;
    const std::string typed = LastName(destination);
    if (!IsValidShortName(typed)) return doscode::FileNotFound;
    // The name looked for is free already; another spelling is looked at.
    if (UpperName(typed) == UpperName(LastName(source)) &&
        (sourceHost == name || host.fstatat(state.destinationDirectory.fd(), sourceHost.c_str(),
                                            &st, AT_SYMLINK_NOFOLLOW) != 0))
        name = sourceHost;
    return 0;
}

// Whether copy_file_range cannot copy between these two files, so that blocks are read.
bool RangeRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EBADF;
}

// The bytes of the source copied to the target at both files' positions, by the kernel
// where it can and else in blocks; `progress` is asked before each block.
class ByteCopy {
public:
    // `ranged`: whether to try the kernel's copy first.
    ByteCopy(HostCalls& host, const CopyState& state, std::string& buffer, std::uint64_t total,
             bool ranged, const CopyProgress& progress)
        : host_(host),
          state_(state),
          block_(buffer.data()),
          blockSize_(buffer.size()),
          ranged_(ranged),
          total_(total),
          progress_(progress) {}

    // Up to `count` bytes, fewer at the end of the source; `done` counts them on from
    // the offset of the first. A code of copycode.
    int copy(std::uint64_t count) {
        bool kernelCopied = false;  // by this call
        for (std::uint64_t left = count; left > 0;) {
            if (progress_ && !progress_(done, total_)) return copycode::Cancelled;
            const ssize_t got = ranged_
                                    ? host_.copyFileRange(state_.source, state_.target.fd(),
                                                          std::min<std::uint64_t>(left, RangeBlock))
                                    : -1;
            if (got > 0) {
                kernelCopied = true;
                done += static_cast<std::uint64_t>(got);
                left -= static_cast<std::uint64_t>(got);
                continue;
            }
            // 0 after bytes copied is the end.
            if (ranged_ && got == 0 && kernelCopied) break;
            if (ranged_) {
                // 0 at once is the end, or a file system that copies nothing this way:
                // reading tells.
                if (got < 0 && !RangeRefused(errno)) return WriteFailed(errno);
                refused = got < 0;
                ranged_ = false;
                if (blockSize_ < ReadBlock) {
                    large_.resize(ReadBlock);
                    block_ = large_.data();
                    blockSize_ = large_.size();
                }
            }
            const ssize_t read =
                host_.read(state_.source, block_, std::min<std::uint64_t>(left, blockSize_));
            if (read < 0) {
                DosCodeFromErrno(DosCall::Read, errno);  // raises 57 for a failing disk
                return copycode::SourceFailed;
            }
            if (read == 0) break;
            std::size_t written = 0;
            if (const int error = WriteAll(host_, state_.target.fd(), block_,
                                           static_cast<std::size_t>(read), written);
                error != 0)
                return WriteFailed(error);
            done += static_cast<std::uint64_t>(read);
            left -= static_cast<std::uint64_t>(read);
            if (const int code = writeBack(); code != copycode::Copied) return code;
        }
        return copycode::Copied;
    }

    std::uint64_t done = 0;
    bool refused = false;  // the kernel cannot copy between these two files

private:
    // The blocks written up to `done` sent on to the disk a step at a time, and the copy
    // held back until the step WriteBackLag behind is on it. Copied, or the code of a
    // failed writeback (the final flush would not report it again); a file system that
    // cannot do this leaves it all to the final flush.
    int writeBack() {
        if (!writingBack_ || done - startedAt_ < WriteBackStep) return copycode::Copied;
        const int fd = state_.target.fd();
        auto range = [&](std::uint64_t from, std::uint64_t to, unsigned flags) {
            return host_.syncFileRange(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                                       flags);
        };
        int failed = range(startedAt_, done, SYNC_FILE_RANGE_WRITE);
        startedAt_ = done;
        if (failed == 0 && startedAt_ - waitedAt_ >= WriteBackLag + WriteBackStep) {
            const std::uint64_t to = startedAt_ - WriteBackLag;
            failed = range(
                waitedAt_, to,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            waitedAt_ = to;
        }
        if (failed == 0) return copycode::Copied;
        if (errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            writingBack_ = false;
            return copycode::Copied;
        }
        return WriteFailed(errno);
    }

    HostCalls& host_;
    const CopyState& state_;
    std::vector<char> large_;
    bool writingBack_ = true;
    std::uint64_t startedAt_ = 0;  // the blocks before it are on their way to the disk
    std::uint64_t waitedAt_ = 0;   // the blocks before it are on the disk
    char* block_;
    std::size_t blockSize_;
    bool ranged_;
    std::uint64_t total_;
    const CopyProgress& progress_;
};

// Copies the open source into the open target. Of a source with fewer blocks than its
// length tells, only the stretches of data are copied, each at its own offset; the holes
// between them stay holes and the length is set at the end.
int CopyStretches(HostCalls& host, const CopyState& state, ByteCopy& bytes, const struct stat& st,
                  const CopyProgress& progress) {
    const auto total = static_cast<std::uint64_t>(st.st_size);
    constexpr std::uint64_t BlockUnit = 512;  // what st_blocks counts
    if (static_cast<std::uint64_t>(st.st_blocks) * BlockUnit >= total) return bytes.copy(Unlimited);
    while (bytes.done < total) {
        const off_t data = host.lseek(state.source, static_cast<off_t>(bytes.done), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        // A file system that cannot tell its holes: the rest is copied as it reads.
        if (data < 0) return bytes.copy(Unlimited);
        const off_t hole = host.lseek(state.source, data, SEEK_HOLE);
        if (hole < 0 || host.lseek(state.source, data, SEEK_SET) != data ||
            host.lseek(state.target.fd(), data, SEEK_SET) != data)
            return WriteFailed(errno);
        bytes.done = static_cast<std::uint64_t>(data);
        if (const int code = bytes.copy(static_cast<std::uint64_t>(hole - data));
            code != copycode::Copied)
            return code;
    }
    if (progress && !progress(total, total)) return copycode::Cancelled;
    if (host.ftruncate(state.target.fd(), st.st_size) != 0) return WriteFailed(errno);
    return copycode::Copied;
}

// Copies the open source into the open target, its holes kept.
int CopyBytes(HostCalls& host, CopyState& state, std::string& buffer, const struct stat& st,
              std::uint64_t targetDevice, const CopyProgress& progress) {
    const auto total = static_cast<std::uint64_t>(st.st_size);
    // Between two file systems that the kernel refused to copy between, blocks at once.
    const std::pair devices{static_cast<std::uint64_t>(st.st_dev), targetDevice};
    ByteCopy bytes(host, state, buffer, total, state.kernelRefused != devices, progress);
    const int code = CopyStretches(host, state, bytes, st, progress);
    if (bytes.refused) state.kernelRefused = devices;
    return code;
}

// How a move by rename went: the source renamed to `target` in the destination's
// directory (only within one file system, both ends held beneath their drive's root), not
// renamed (the copy goes on), or refused: the new name was made by another since the
// check, and renaming over it would lose that file.
enum class Rename { Done, NotDone, Taken };

Rename MovedByRename(HostCalls& host, const std::string& sourceName, const struct stat& sourceStat,
                     const CopyState& state, const std::string& target, bool existing) {
    if (state.destinationDirectory.id().device != static_cast<std::uint64_t>(sourceStat.st_dev))
        return Rename::NotDone;
    const int from = state.sourceDirectory.fd();
    const int to = state.destinationDirectory.fd();
    const int moved =
        existing ? host.renameat(from, sourceName.c_str(), to, target.c_str())
                 : RenameNoReplace(host, from, sourceName.c_str(), to, target.c_str());
    if (moved == 0) return Rename::Done;
    return errno == EEXIST ? Rename::Taken : Rename::NotDone;
}

// The directory part of a DOS path, to be opened anew: "C:\DST" of "C:\DST\A.TXT",
// "C:\" of "C:\A.TXT", "C:" of "C:A.TXT", "." of "A.TXT".
std::string DirectoryOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    if (cut == std::string::npos) return ".";
    const bool root = path[cut] == ':' || cut == 0 || (cut == 2 && path[1] == ':');
    return path.substr(0, root ? cut + 1 : cut);
}

// The destination's directory, opened beneath its drive's root now, for the copies put
// into place one after another (each opened once).
struct PlacedDirectory {
    std::string path;
    UniqueFd fd;
    FileId id;
};

// Puts a complete copy in place under `name` in the directory of `destination` as it is
// found beneath its drive's root now, which must be the directory written for: one that
// left the drive meanwhile (moved out, a link put in its place) gives 6 and the copy is
// thrown away, as it is at any other failure.
int Place(Dos& dos, PendingFile& file, const std::string& destination, const std::string& name,
          const FileId& written, PlacedDirectory& directory) {
    if (const std::string path = DirectoryOf(destination);
        !directory.fd || directory.path != path) {
        int fd = -1;
        directory = PlacedDirectory{};
        if (dos.OpenDirectory(path, fd) != 0) {
            file.drop();
            return copycode::DestinationPathNotFound;
        }
        directory.fd.reset(fd);
        struct stat st {};
        if (dos.host().fstat(fd, &st) == 0) directory.id = IdOf(st);
        directory.path = path;
    }
    if (!(directory.id == written)) {
        file.drop();
        return copycode::DestinationPathNotFound;
    }
    if (const int error = file.place(directory.fd.get(), name, true); error != 0) {
        file.drop();
        RaiseIfWriteProtected(DosCodeFromErrno(DosCall::Rename, error));  // or a failing disk
        return copycode::DestinationFailed;
    }
    return copycode::Copied;
}

// The copies waiting let go, and the flush run beside them waited for first.
void ForgetWaiting(CopyState& state) {
    state.flushing.reset();
    state.waiting.clear();
    state.flushedBeside = 0;
    state.besideError = 0;
}

// The flush beside the copying waited for: it counts for the copies it covers, or its
// error is kept for the batch.
void EndFlushBeside(CopyState& state) {
    if (const int error = state.flushing->wait(); error == 0)
        state.flushedBeside = state.flushingCovers;
    else if (state.besideError == 0)
        state.besideError = error;
    state.flushing.reset();
}

// The copies waiting flushed beside the copying of the next: first once FlushedBesideFrom
// wait, then each time as many more wait as are flushed (so that few flushes run however
// long the batch), while they are all on one file system.
void StartFlushBeside(HostCalls& host, CopyState& state) {
    if (state.flushing && state.flushing->done()) EndFlushBeside(state);
    const std::vector<WaitingCopy>& waiting = state.waiting;
    if (state.flushing || state.besideError != 0 ||
        waiting.size() - state.flushedBeside < std::max(FlushedBesideFrom, state.flushedBeside) ||
        std::any_of(waiting.begin() + static_cast<std::ptrdiff_t>(state.flushedBeside),
                    waiting.end(), [&](const WaitingCopy& w) {
                        return w.directory.device != waiting.front().directory.device;
                    }))
        return;
    state.flushing = host.flushBeside(waiting.back().file.fd());
    state.flushingCovers = waiting.size();
}

// Closes what the state holds for one copy (the directories too, unless they are held for
// a batch) and removes a copy that was not put in place; with `all`, the directories and
// the copies waiting too.
void Release(HostCalls& host, CopyState& state, bool all) {
    state.target.drop();
    if (state.source >= 0) host.close(state.source);
    state.source = -1;
    if (all || !state.batched) {
        state.sourceDirectory.release();
        state.destinationDirectory.release();
    }
    if (all) ForgetWaiting(state);
}

int Copy(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
         std::string& buffer, const CopyProgress& progress, bool* renamed) {
    HostCalls& host = dos.host();
    if (buffer.size() <= MaxName) return copycode::BufferTooShort;
    if (source.size() > MaxName) return copycode::SourcePathNotFound;
    std::string target;
    int lookError = 0;
    struct stat entry {};
    int error = FindTarget(dos, destination, state, target, lookError, entry);
    // Opened in its directory held beneath the source's drive root, and only a regular file.
    // Copying a file onto itself would empty it: refused before anything is written.
    std::string typedSource, sourceName;
    struct stat st {};
    int failed = dos.HoldParent(source, state.sourceDirectory, typedSource);
    if (failed == 0)
        failed = dos.OpenHostFileIn(state.sourceDirectory, typedSource, O_RDONLY, state.source,
                                    sourceName, st);
    if (failed != 0)
        return SameFile(dos, source, destination) ? copycode::SameFile
                                                  : Classify(dos, source, failed, SourceBase);
    bool existing = false;
    bool same = false;
    if (error == 0)
        error = TargetName(dos, destination, source, sourceName, IdOf(st), state, target,
                           lookError, entry, existing, same);
    if (same) return copycode::SameFile;
    // Read ahead far where it counts: the whole file is read.
    if (static_cast<std::uint64_t>(st.st_size) > ReadBlock) host.adviseSequential(state.source);
    // A move within one file system renames; where that fails, the copy tells why.
    if (error == 0 && renamed != nullptr) {
        const Rename moved = MovedByRename(host, sourceName, st, state, target, existing);
        if (moved == Rename::Taken) return copycode::DestinationTaken;
        if (moved == Rename::Done) {
            *renamed = true;
            return copycode::Copied;
        }
    }
    const FileId directory = state.destinationDirectory.id();
    if (error == 0 && !(state.swept == directory)) {
        dos.RemoveLeftovers(state.destinationDirectory.fd());
        state.swept = directory;
    }
    if (error == 0) {
        if (const int made = state.target.open(host, state.destinationDirectory.fd(), 0600);
            made != 0)
            error = DosCodeFromErrno(DosCall::Create, made);
    }
    if (error != 0) return Classify(dos, destination, error, DestinationBase);

    if (const int code = CopyBytes(host, state, buffer, st, directory.device, progress);
        code != copycode::Copied)
        return code;
    // Mode and times are kept where the file system can hold them; the data counts.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    host.fchmod(state.target.fd(), st.st_mode & 0777);
    host.futimens(state.target.fd(), times);
    if (state.batched && state.target.unnamed()) {
        // Nothing of it outlives the program until it is placed with its batch.
        state.waiting.push_back({std::move(state.target), destination, target, directory});
        StartFlushBeside(host, state);
        return copycode::Copied;
    }
    if (host.fdatasync(state.target.fd()) != 0) return WriteFailed(errno);
    PlacedDirectory placed;
    return Place(dos, state.target, destination, target, directory, placed);
}

// One copy or move, after releasing what a cut-off one left.
void Transfer(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
              std::string& buffer, int& result, const CopyProgress& progress, bool* renamed) {
    const bool cleanUp = result == copycode::CleanUp;
    Release(dos.host(), state, cleanUp);
    if (cleanUp) {
        result = copycode::Copied;
        return;
    }
    result = Copy(dos, state, source, destination, buffer, progress, renamed);
    Release(dos.host(), state, false);
}

}  // namespace

void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 const CopyProgress& progress) {
    Transfer(dos, state, source, destination, buffer, result, progress, nullptr);
}

void MoveOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result, bool& renamed,
                 const CopyProgress& progress) {
    renamed = false;
    Transfer(dos, state, source, destination, buffer, result, progress, &renamed);
}

int PlaceCopies(Dos& dos, CopyState& state, std::size_t& placed) {
    HostCalls& host = dos.host();
    placed = 0;
    // The next batch finds its directories anew.
    state.sourceDirectory.release();
    state.destinationDirectory.release();
    // One flush for the batch, of each file system the copies not yet flushed beside the
    // copying are on; a flush still running beside is waited for after it.
    std::vector<std::uint64_t> flushed;
    int error = 0;
    for (std::size_t i = state.flushedBeside; i < state.waiting.size() && error == 0; ++i) {
        const WaitingCopy& w = state.waiting[i];
        if (std::find(flushed.begin(), flushed.end(), w.directory.device) != flushed.end())
            continue;
        flushed.push_back(w.directory.device);
        const int fd = w.file.fd();
        if ((state.waiting.size() == 1 ? host.fdatasync(fd) : host.syncfs(fd)) != 0) error = errno;
    }
    if (state.flushing) EndFlushBeside(state);
    if (error == 0) error = state.besideError;
    if (error != 0) {
        ForgetWaiting(state);
        return WriteFailed(error);
    }
    PlacedDirectory directory;
    for (WaitingCopy& w : state.waiting) {
        if (const int code = Place(dos, w.file, w.destination, w.name, w.directory, directory);
            code != copycode::Copied) {
            ForgetWaiting(state);
            return code;
        }
        ++placed;
    }
    ForgetWaiting(state);
    return copycode::Copied;
}

}  // namespace kelp
