#include "shell/batch_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/disk/dos_open.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr char EndOfFileMark = '\x1a';

bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The descriptor of the batch file: the one held while the path still shows it (one look
// at the path), else the file opened again beneath its root; -1 when it cannot be opened.
int BatchDescriptor(const BatchSource& source) {
    HeldBatchFile& held = *source.held;
    struct stat now {};
    if (held.file && ::stat(source.hostPath.c_str(), &now) == 0 && SameState(now, held.seen))
        return held.file.get();
    held.file.reset(OpenRegularBeneath(source.root, source.hostPath));
    if (held.file && ::fstat(held.file.get(), &held.seen) != 0) held.file.reset();
    return held.file.get();
}

}  // namespace

BatchRead ReadBatchLine(const BatchSource& source, std::uint64_t& offset, std::string& line) {
    const int fd = BatchDescriptor(source);
    if (fd < 0) return BatchRead::Missing;
    line.clear();

    std::uint64_t position = offset;
    bool anything = false;
    auto finish = [&](BatchRead result) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > MaxBatchLine) return BatchRead::TooLong;
        offset = position;
        return result;
    };
    char buffer[512];
    for (std::uint64_t at = offset;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(at));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        at += static_cast<std::uint64_t>(count);
        for (ssize_t i = 0; i < count; ++i) {
            const char c = buffer[i];
            // Left in place: the next reading stops at it again.
            if (c == EndOfFileMark) return finish(anything ? BatchRead::Line : BatchRead::End);
            ++position;
            if (c == '\n') return finish(BatchRead::Line);
            if (line.size() > MaxBatchLine) return BatchRead::TooLong;  // room for its CR
            line += c;
            anything = true;
        }
    }
    return finish(anything ? BatchRead::Line : BatchRead::End);
}

}  // namespace kelp
