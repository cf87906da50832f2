#pragma once
// Opening a file for reading so that nothing outside a drive, and nothing but a regular
// file, is ever opened: the check is made on the opening itself, not on a path looked at
// earlier.
#include <string>

namespace kelp {

// Opens `hostPath` read-only when it names, through links that stay beneath `root`, a
// regular file beneath `root` (an absolute host directory). The links are worked out first
// and the open itself follows none; what it names is looked at before it is opened, so a
// fifo never blocks and a device is never opened. Returns the descriptor (close-on-exec),
// or -1 with errno set: EACCES for a file that leaves `root` or is not a regular file.
int OpenRegularBeneath(const std::string& root, const std::string& hostPath);

}  // namespace kelp
