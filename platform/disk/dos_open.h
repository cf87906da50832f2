#pragma once
// The boundary check of the disk layer: a path below a drive's root opened from the
// root's own handle so that nothing outside the drive is ever reached, the check made on
// the opening itself, not on a path looked at earlier. Resolution (dos_paths.cpp) reaches
// everything through OpenBeneath.
#include <string>

#include "platform/host_calls.h"

namespace kelp {

// `relative` (host names below the root, '/' between them; "" for the root itself)
// opened with `flags` from `rootFd`, the open root whose canonical host path is `root`,
// following links only while they stay beneath it: by the kernel (openat2 with
// RESOLVE_BENEATH) or, for an absolute link back into the root and where the kernel has
// no openat2, one name at a time. A way out fails with EACCES.
UniqueFd OpenBeneath(HostCalls& host, int rootFd, const std::string& root,
                     const std::string& relative, int flags, mode_t mode);

// Opens `hostPath` read-only when it names, through links that stay beneath `root`, a
// regular file beneath `root` (an absolute host directory). The links are worked out first
// and the open itself follows none; what it names is looked at before it is opened, so a
// fifo never blocks and a device is never opened. Returns the descriptor (close-on-exec),
// or -1 with errno set: EACCES for a file that leaves `root` or is not a regular file.
int OpenRegularBeneath(const std::string& root, const std::string& hostPath);

}  // namespace kelp
