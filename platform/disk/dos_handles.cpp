// Handles: open, create, read, write, seek and close files, and their date and time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk/dos_impl.h"
#include "platform/dos_error.h"

namespace kelp {

namespace {

// Numbers 0 to 4 are left free because DOS gives them to the standard devices.
constexpr int FirstHandle = 5;

}  // namespace

int Dos::Impl::addHandle(int fd, AccessMode mode, int& handle) {
    // Takes the lowest free number from FirstHandle up: with 5 and 7 open, the next file gets 6,
    // and a closed number is given out again. From here the table holds the descriptor, which
    // callers hand over with release(), until Close takes it out.
    int number = FirstHandle;
    while (handles.count(number)) ++number;
    handles[number] = {fd, mode};
    handle = number;
    return 0;
}

// The pointer leads into the map itself, so it must not be used once that handle is erased.
Dos::Impl::Handle* Dos::Impl::handleOf(int handle) {
    const auto it = handles.find(handle);
    return it == handles.end() ? nullptr : &it->second;
}

// The regular file `r` names opened with `flags` (an access mode, O_CREAT, O_TRUNC,
// O_APPEND). One that exists is opened without blocking (a fifo put in its place) and
// kept only when what opened is a regular file, writable when it is to be written, and
// only then cut; a missing one is made new. 0 or a DOS code.
int Dos::Impl::openFile(Resolved& r, int flags, mode_t mode, UniqueFd& fd) {
    const DosCall call = flags & O_CREAT ? DosCall::Create : DosCall::Open;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (!r.exists) {
        if (!(flags & O_CREAT) || r.badName) return doscode::FileNotFound;
        // O_EXCL makes this fail if an entry of that name has appeared since the path was
        // resolved, rather than open something unchecked. A new file is empty, so O_TRUNC has
        // nothing to do.
        fd = openEntry(r, (flags & ~O_TRUNC) | O_EXCL | O_NOCTTY, mode);
        return fd ? 0 : DosCodeFromErrno(call, errno);
    }
    if (r.leavesDrive || !S_ISREG(r.st.st_mode) || (writing && readOnlyFile(r)))
        return doscode::AccessDenied;
    // Without O_CREAT, a file that vanished after resolving gives an error instead of being made
    // anew. O_TRUNC waits until the checks below have passed, so a refused file keeps its data.
    fd = openEntry(r, (flags & ~(O_CREAT | O_TRUNC)) | O_NONBLOCK | O_NOCTTY, 0);
    // ENXIO is what a fifo without a reader answers to a non-blocking open for writing; it is
    // refused like other entries that are not regular files.
    if (!fd) return errno == ENXIO ? doscode::AccessDenied : DosCodeFromErrno(call, errno);
    // The file as opened: its stat from now on.
    struct stat& st = r.st;
    // The checks made before opening are repeated on the descriptor, since the entry may have been
    // replaced in between. The owner's write bit decides even where the host would let the process
    // write, as it does for root.
    if (host->fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (writing && !(st.st_mode & S_IWUSR))) {
        fd.reset();
        return doscode::AccessDenied;
    }
    ::fcntl(fd.get(), F_SETFL, flags & O_APPEND);  // the status asked for, blocking again
    if ((flags & O_TRUNC) && host->ftruncate(fd.get(), 0) != 0) {
        fd.reset();
        return DosCodeFromErrno(DosCall::Create, errno);
    }
    return 0;
}

int Dos::Open(const std::string& path, AccessMode mode, int& handle) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    const int flags = mode == AccessMode::Read    ? O_RDONLY
                      : mode == AccessMode::Write ? O_WRONLY
                                                  : O_RDWR;
    UniqueFd fd;
    if (const int code = m.openFile(r, flags, 0, fd)) return code;
    return m.addHandle(fd.release(), mode, handle);
}

int Dos::Create(const std::string& path, std::uint8_t attribute, int& handle) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    // Permissions are tested at opening, so a new file of mode 0444 can still be written through
    // the handle returned here. An existing file keeps its mode.
    const mode_t mode = attribute & attr::ReadOnly ? 0444 : 0666;
    UniqueFd fd;
    if (const int code = m.openFile(r, O_RDWR | O_CREAT | O_TRUNC, mode, fd)) return code;
    return m.addHandle(fd.release(), AccessMode::ReadWrite, handle);
}

int Dos::OpenHostFile(const std::string& path, int flags, int& fd) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    UniqueFd opened;
    if (const int code = m.openFile(r, flags, 0666, opened)) return code;
    // The caller now owns the descriptor and must close it; it gets no DOS handle, so Close
    // doesn't know it.
    fd = opened.release();
    return 0;
}

int Dos::Read(int handle, void* buffer, std::size_t count, std::size_t& done) {
    Impl& m = *impl_;
    done = 0;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    if (h->mode == AccessMode::Write) return doscode::AccessDenied;
    auto* bytes = static_cast<char*>(buffer);
    // One host read may give less than asked, so it goes on until the count is reached or the file
    // ends. Asked for 100 bytes of a 30-byte file, it reads 30, then 0, and returns success with
    // `done` at 30.
    while (done < count) {
        const ssize_t n = m.host->read(h->fd, bytes + done, count - done);
        if (n < 0) return DosCodeFromErrno(DosCall::Read, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int Dos::Write(int handle, const void* buffer, std::size_t count, std::size_t& done) {
    Impl& m = *impl_;
    done = 0;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    if (h->mode == AccessMode::Read) return doscode::AccessDenied;
    if (const int error = WriteAll(*m.host, h->fd, static_cast<const char*>(buffer), count, done)) {
        // Since a full disk returns 0 here, callers must compare `done` with `count` to notice it.
        const int code = DosCodeFromErrno(DosCall::Write, error);
        return code == doscode::DiskFull ? 0 : code;  // a short write tells disk full
    }
    return 0;
}

int Dos::Seek(int handle, std::int64_t offset, int origin, std::uint64_t& position) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    constexpr std::array<int, 3> whence = {SEEK_SET, SEEK_CUR, SEEK_END};
    // This check must come before `whence` is indexed: it keeps `origin` within the array's three
    // places.
    if (origin < 0 || origin > 2) return 1;  // invalid function
    const off_t at = m.host->lseek(h->fd, static_cast<off_t>(offset), whence[origin]);
    if (at < 0) return DosCodeFromErrno(DosCall::Read, errno);
    position = static_cast<std::uint64_t>(at);
    return 0;
}

int Dos::Close(int handle) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    // Copied first, because erasing the handle destroys what `h` points to.
    const int fd = h->fd;
    m.handles.erase(handle);
    // The handle is gone whatever the host's close answers; an I/O error is thrown rather than
    // returned as a code, and other failures are ignored.
    if (m.host->close(fd) != 0 && errno == EIO) throw DosError(errnum::DeviceIOError);
    return 0;
}

int Dos::GetFileTime(int handle, std::uint16_t& time, std::uint16_t& date) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    struct stat st {};
    if (m.host->fstat(h->fd, &st) != 0) return DosCodeFromErrno(DosCall::Read, errno);
    m.clock.dosTime(st.st_mtime, time, date);
    return 0;
}

int Dos::SetFileTime(int handle, std::uint16_t time, std::uint16_t date) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    const std::time_t when = HostTimeOf(time, date);
    // The -1 can't be mistaken for a real time: it would be a second before 1970, while DOS dates
    // begin in 1980.
    if (when == static_cast<std::time_t>(-1)) return 1;  // invalid function: not a date
    // The first element is the access time, left as it is; the second sets the modification time
    // to a whole second.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (m.host->futimens(h->fd, times) != 0) return DosCodeFromErrno(DosCall::Write, errno);
    return 0;
}

}  // namespace kelp
