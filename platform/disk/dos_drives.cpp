// The drive table: letters over host directories, the current drive and directory of
// each, and the host working directory that follows the current one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/disk/dos_impl.h"
#include "platform/disk/dos_names.h"
#include "platform/dos_error.h"
#include "platform/setting_error.h"
#include "platform/text_parts.h"

namespace kelp {

namespace {

// File systems whose mount points are System entries, so that a walk never enters them.
constexpr std::array<std::string_view, 21> PseudoFileSystems = {
    "proc",      "sysfs",       "devtmpfs", "devpts",   "cgroup",    "cgroup2",    "securityfs",
    "debugfs",   "tracefs",     "pstore",   "bpf",      "configfs",  "fusectl",    "mqueue",
    "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs"};

// Ends with an open parenthesis on purpose: StartRefusal appends the drive table and then the
// closing parenthesis.
constexpr std::string_view OutsideDrivesText = "lies outside every drive of KELP_DRIVES (";
constexpr std::string_view DriveEntryForm = "each entry is LETTER=DIRECTORY, as C=/home/me";
constexpr std::string_view DriveTwiceText = "a drive letter mapped a second time";
constexpr std::string_view DirectoryGoneText =
    "the current directory is gone (deleted); nothing is written";

// Strips blanks and tabs from both ends, so " C " becomes "C"; a text of nothing else gives "",
// which the callers treat as not given.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Undoes the octal escapes (\040 for a blank ...) of a mount point in mountinfo.
std::string unescapeMountPoint(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash with fewer than three characters after it is copied as it stands. For "\040"
        // the digits 040 read as octal give 32, a blank; i then skips the three digits and the
        // loop's own step passes the backslash.
        if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The whole text of a file of the kernel's, read to its end (its size tells nothing); empty
// where it cannot be read.
std::string kernelText(HostCalls& host, const char* path) {
    std::string text;
    const UniqueFd fd(host.open(path, O_RDONLY, 0));
    if (!fd) return text;
    char buffer[16384];
    // Ends at the end of the file (0) and at an error (negative) alike; after an error the text
    // read so far is returned.
    for (ssize_t n; (n = host.read(fd.get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The mount points of pseudo file systems: in each line of mountinfo the fifth field is the
// mount point, and the field after the "-" that ends the optional ones the type.
std::unordered_set<std::string> pseudoMountPoints(HostCalls& host) {
    std::unordered_set<std::string> points;
    const std::string mounts = kernelText(host, "/proc/self/mountinfo");
    for (const std::string_view line : TextParts(mounts, '\n')) {
        std::vector<std::string_view> fields;
        for (const std::string_view field : TextParts(line, ' '))
            if (!field.empty()) fields.push_back(field);
        // With at least five fields, begin() + 5 below is a valid position, at worst the end.
        if (fields.size() < 5) continue;
        // In "25 30 0:23 / /sys rw shared:7 - sysfs sysfs rw" the mount point is fields[4],
        // "/sys". The number of optional fields varies, so the dash is searched for, and dash[1]
        // is the type, "sysfs".
        const auto dash = std::find(fields.begin() + 5, fields.end(), "-");
        if (dash == fields.end() || dash + 1 == fields.end()) continue;
        if (std::find(PseudoFileSystems.begin(), PseudoFileSystems.end(), dash[1]) !=
            PseudoFileSystems.end())
            points.insert(unescapeMountPoint(std::string(fields[4])));
    }
    return points;
}

}  // namespace

DosConfig DosConfig::parse(const std::string& drives, const std::string& floppies) {
    DosConfig config;
    // Indexed by letter, so the drives come out in letter order whatever order the table gives:
    // "D=/srv,C=/home" yields C, then D.
    std::array<std::string, DriveCount> roots;
    std::string cwd;
    RealHostCalls().getcwd(cwd);
    bool anyEntry = false;
    for (const std::string_view entry : TextParts(drives, ',')) {
        const std::string item = trim(std::string(entry));
        // Empty entries (",," or a final comma) map nothing and are passed over.
        if (item.empty()) continue;
        anyEntry = true;
        const std::size_t equals = item.find('=');
        // The first "=" divides the entry, so a later one belongs to the directory: "D=/x=y" maps
        // D to "/x=y". Without any "=" the whole item lands here.
        const std::string letter = trim(item.substr(0, equals));
        // The test for npos has to come first: npos + 1 wraps to 0, and substr(0) would pass the
        // whole item off as the directory.
        const std::string root = equals == std::string::npos ? "" : trim(item.substr(equals + 1));
        // A name of any length but one becomes '\0', which the range test below rejects;
        // upper-casing makes "c=/a" mean drive C.
        const char l = letter.size() == 1 ? UpperName(letter)[0] : '\0';
        if (equals == std::string::npos || l < 'A' || l > 'Z' || root.empty())
            throw SettingError("KELP_DRIVES", item, DriveEntryForm);
        // Empty directories were refused above, so a non-empty slot means the letter is taken;
        // "C=/a,c=/b" throws here.
        if (!roots[l - 'A'].empty()) throw SettingError("KELP_DRIVES", item, DriveTwiceText);
        roots[l - 'A'] = root;
    }
    // Only an unset or empty table gives the default; one of commas alone maps nothing.
    if (!anyEntry && !trim(drives).empty())
        throw SettingError("KELP_DRIVES", drives, DriveEntryForm);
    for (int i = 0; i < DriveCount; ++i) {
        if (roots[i].empty()) continue;
        std::string canonical;
        // A directory that realpath cannot resolve keeps its letter, with its path tidied as text
        // against the working directory. Its absence then shows when the drive is used, not while
        // the table is read.
        if (RealHostCalls().realpath(roots[i].c_str(), canonical) != 0)
            canonical = NormalHostPath(roots[i], cwd);
        config.drives.push_back({static_cast<char>('A' + i), canonical});
    }
    if (config.drives.empty()) config.drives.push_back({DefaultDrive, "/"});
    const std::string floppyCount = trim(floppies);
    if (floppyCount != "" && floppyCount != "1" && floppyCount != "2")
        throw SettingError("KELP_FLOPPIES", floppies, "1 or 2");
    config.floppies = floppyCount == "2" ? 2 : 1;
    return config;
}

DosConfig DosConfig::fromEnvironment() {
    // getenv gives null for an unset variable; it is passed on as "", so unset and empty mean the
    // same to parse.
    const char* drives = std::getenv("KELP_DRIVES");
    const char* floppies = std::getenv("KELP_FLOPPIES");
    return parse(drives ? drives : "", floppies ? floppies : "");
}

std::string Dos::Impl::hostOf(int drive, const std::vector<std::string>& parts) const {
    std::string out = drives[drive].root;
    for (const auto& p : parts) out = JoinHost(out, p);
    return out;
}

// The range test stands before the array access. The root is opened anew at each call, so a
// directory that comes or goes while the program runs is noticed.
bool Dos::Impl::rootPresent(int drive) {
    return drive >= 0 && drive < DriveCount && drives[drive].mapped && openRoot(drive);
}

void Dos::Impl::requireDisk(int drive) {
    if (!rootPresent(drive)) throw DosError(errnum::DiskNotReady);
}

// 0 = current, 1 = A; -1 when out of range.
int Dos::Impl::driveIndex(int drive) const {
    // Turns the services' numbering into an index into drives: 3 (C) becomes 2. Callers must test
    // for -1 before indexing.
    if (drive == 0) return current;
    return drive >= 1 && drive <= DriveCount ? drive - 1 : -1;
}

// Makes the directory `hostParts` of `drive` the host working directory, entered beneath
// the drive's root; false when it cannot enter.
bool Dos::Impl::enter(int drive, const std::vector<std::string>& hostParts) {
    const UniqueFd root = openRoot(drive);
    if (!root) return false;
    // fchdir on the descriptor enters the very directory that was resolved beneath the root; a
    // chdir by path would resolve the name a second time, without that bound.
    const UniqueFd directory =
        openBeneath(drive, root.get(), RelativeHostPath(hostParts), O_PATH | O_DIRECTORY, 0);
    return directory && host->fchdir(directory.get()) == 0;
}

void Dos::Impl::startIn(std::string directory) {
    std::string canonical;
    // getcwd fills in the directory when none was configured; if it fails, realpath is not tried.
    if ((directory.empty() && host->getcwd(directory) != 0) ||
        (host->realpath(directory.c_str(), canonical) != 0 && errno == ENOENT)) {
        start = Start::Gone;  // getcwd fails so once the directory is deleted
    } else if (!canonical.empty()) {
        directory = canonical;
    }
    startDirectory = directory;
    int best = -1;
    for (int i = 0; i < DriveCount; ++i) {
        if (start == Start::Gone || !drives[i].mapped || !rootPresent(i) ||
            !InsideRoot(directory, drives[i].root))
            continue;
        // The longest root that holds the directory wins: with C=/ and D=/home/me, a start in
        // /home/me/work is on D. Of equal roots the lower letter stays, as the comparison is
        // strict.
        if (best < 0 || drives[i].root.size() > drives[best].root.size()) best = i;
    }
    if (best < 0) {
        // Counting down leaves the lowest mapped letter current, at its root, since its directory
        // lists stay empty.
        for (int i = DriveCount - 1; i >= 0; --i)
            if (drives[i].mapped) current = i;
        if (start != Start::Gone) start = Start::OutsideDrives;
        return;
    }
    current = best;
    Drive& d = drives[best];
    UniqueFd parent = openRoot(best);
    // Cuts the root off the front: /home/me/work under /home/me leaves "/work". The root "/" is
    // itself the leading slash, so nothing is cut. The empty part before the first slash is
    // skipped in the loop.
    const std::string below = directory.substr(d.root == "/" ? 0 : d.root.size());
    for (const std::string_view name : TextParts(below, '/')) {
        if (name.empty()) continue;
        const std::string part(name);
        // The DOS name is looked up in the opened parent directory. Once a directory on the way
        // cannot be opened, the remaining names are shortened by themselves. Both lists grow
        // together, so equal positions name the same directory.
        d.dosDir.push_back(parent ? dosNameOf(parent.get(), part) : ShortNameAlone(part));
        d.hostDir.push_back(part);
        if (parent)
            parent = UniqueFd(
                host->openat(parent.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0));
    }
}

Dos::Dos(DosConfig config, HostCalls* host) : impl_(std::make_unique<Impl>(host)) {
    Impl& m = *impl_;
    if (config.drives.empty()) config.drives.push_back({DefaultDrive, "/"});
    std::string cwd;
    m.host->getcwd(cwd);
    int highest = 0;
    for (const auto& mapping : config.drives) {
        const char letter = UpperName(std::string(1, mapping.letter))[0];
        // Entries without a usable letter or directory are passed over here, while parse throws
        // for them.
        if (letter < 'A' || letter > 'Z' || mapping.hostRoot.empty()) continue;
        Impl::Drive& d = m.drives[letter - 'A'];
        d.mapped = true;
        // Roots are made canonical because startIn compares them as text with the canonical start
        // directory; a root spelled through a link would not match.
        if (m.host->realpath(mapping.hostRoot.c_str(), d.root) != 0)
            d.root = NormalHostPath(mapping.hostRoot, cwd);
        highest = std::max(highest, letter - 'A' + 1);
    }
    // With D as the highest letter the number is 4 and the minimum applies; with G it is 7.
    m.logicalDrives = std::max(highest, MinLogicalDrives);
    m.floppies = config.floppies == 2 ? 2 : 1;
    m.pseudoMounts = pseudoMountPoints(*m.host);
    for (const auto& point : m.pseudoMounts)
        m.pseudoMountParents.insert(NormalHostPath(point + "/..", "/"));
    // Comes last, as it reads the drives filled in above.
    m.startIn(config.startDirectory);
}

Dos::~Dos() {
    // Handles the program left open are closed through the host seam, while impl_ still exists.
    for (const auto& [number, h] : impl_->handles) impl_->host->close(h.fd);
}

int Dos::CurrentDrive() const { return impl_->current; }

int Dos::SelectDrive(int drive) {
    Impl& m = *impl_;
    // The drive becomes current after its directory was entered. On failure the current drive
    // stays, and the return value does not tell; a caller has to compare CurrentDrive.
    if (drive >= 0 && drive < DriveCount && m.drives[drive].mapped &&
        m.enter(drive, m.drives[drive].hostDir))
        m.current = drive;
    return m.logicalDrives;
}

int Dos::FloppyCount() const { return impl_->floppies; }

std::optional<std::uint64_t> Dos::FreeSpace(int drive) {
    Impl& m = *impl_;
    const int index = m.driveIndex(drive);
    if (index < 0 || index >= DriveCount || !m.drives[index].mapped) return std::nullopt;
    const UniqueFd root = m.openRoot(index);
    struct statvfs st {};
    if (!root || m.host->fstatvfs(root.get(), &st) != 0) return std::nullopt;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. The cast makes the product 64 bits wide.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Dos::CurrentDirectory(int drive) const {
    const int index = impl_->driveIndex(drive);
    // A number out of range gives "", the same answer as a drive at its root.
    if (index < 0) return "";
    std::string out;
    for (const auto& part : impl_->drives[index].dosDir) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

int Dos::ChangeDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r, true)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    // The host directory is changed before the drive's record, so a failure leaves both as they
    // were. For another drive just the record changes, and SelectDrive enters it later.
    if (r.drive == m.current && m.host->fchdir(r.directory.get()) != 0)
        return doscode::PathNotFound;
    m.drives[r.drive].hostDir = std::move(r.hostParts);
    m.drives[r.drive].dosDir = std::move(r.dosParts);
    return 0;
}

// The drives as KELP_DRIVES maps them: "C=/home/me/dos,D=/srv".
std::string Dos::Impl::driveTable() const {
    std::string table;
    for (int i = 0; i < DriveCount; ++i) {
        if (!drives[i].mapped) continue;
        if (!table.empty()) table += ',';
        table += std::string(1, static_cast<char>('A' + i)) + "=" + drives[i].root;
    }
    return table;
}

bool Dos::CurrentDirectoryGone() {
    Impl& m = *impl_;
    // After such a start the first drive's root stands in as current, and resolving it below could
    // succeed, so the recorded start decides first.
    if (m.start == Impl::Start::Gone) return true;
    try {
        Impl::Resolved r;
        return m.resolve("", r) != 0;
    } catch (const DosError&) {
        return true;  // the drive itself is gone
    }
}

std::string Dos::StartRefusal(const std::string& program) {
    Impl& m = *impl_;
    if (m.start == Impl::Start::OutsideDrives)
        return program + ": " + m.startDirectory + " " + std::string(OutsideDrivesText) +
               m.driveTable() + "); nothing is written";
    if (CurrentDirectoryGone()) return program + ": " + std::string(DirectoryGoneText);
    return "";
}

HostCalls& Dos::host() { return *impl_->host; }

}  // namespace kelp
