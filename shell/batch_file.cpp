#include "shell/batch_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_open.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr char EndOfFileMark = '\x1a';

}  // namespace

BatchRead ReadBatchLine(const BatchSource& source, std::uint64_t& offset, std::string& line) {
    const UniqueFd file(OpenRegularBeneath(source.root, source.hostPath));
    if (!file) return BatchRead::Missing;
    const int fd = file.get();
    line.clear();
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return BatchRead::End;

    std::uint64_t position = offset;
    bool anything = false;
    auto finish = [&](BatchRead result) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > MaxBatchLine) return BatchRead::TooLong;
        offset = position;
        return result;
    };
    char buffer[512];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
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
