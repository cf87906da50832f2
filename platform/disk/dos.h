#pragma once
// The disk operating system of the programs over host directories: drive letters mapped
// to host directories, 8.3 names (aliases for host names that are not), attributes, find
// first / find next, handles, and the disk services the programs name.
//
// Two levels of failure, as on the PC: the services here return DOS error codes for
// ordinary failures (0 = success) and throw DosError at once for the faults that the PC
// turned into a critical error (71 drive not ready, 72 unreadable media, 57 other device
// failure). The program-level operations with run-time error numbers are in dos_files.h.
//
// DOS paths: optional drive letter and colon, then names separated by backslashes (a
// slash counts as a backslash); relative paths start at the drive's current directory.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelp {

namespace attr {
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t System = 0x04;
constexpr std::uint8_t Volume = 0x08;
constexpr std::uint8_t Directory = 0x10;
constexpr std::uint8_t Archive = 0x20;
}  // namespace attr

// DOS error codes of the services.
namespace doscode {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int InvalidDrive = 15;
constexpr int CurrentDirectory = 16;
constexpr int NotSameDevice = 17;
constexpr int NoMoreFiles = 18;
constexpr int WriteProtected = 19;
constexpr int DiskFull = 39;  // reported by writes that fall short; callers see done < count
constexpr int FileExists = 80;
}  // namespace doscode

struct DriveMapping {
    char letter;           // 'A'..'Z'
    std::string hostRoot;  // absolute host directory
};

struct DosConfig {
    std::vector<DriveMapping> drives;  // default: C=/
    int floppies = 1;                  // 1 or 2: what the equipment list reports
    // Host directory to start in instead of the process's working directory (tests).
    std::string startDirectory;
    // From KELP_DRIVES ("A=/media/usb,C=/,D=/home/me/work") and KELP_FLOPPIES; a value
    // that cannot be read throws SettingError (only an unset or empty table is C=/).
    static DosConfig fromEnvironment();
    static DosConfig parse(const std::string& drives, const std::string& floppies);
};

// One directory entry as find first / find next return it.
struct DirEntry {
    std::string name;  // 8.3 name: NAME.EXT, or NAME without extension; never a blank,
                       // wildcard, control character or separator
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;  // DOS time word: hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;  // DOS date word: (year - 1980) << 9 | month << 5 | day
    std::uint64_t size = 0;
};

// The state of one search (what the PC kept in the transfer area).
struct FindState {
    std::vector<DirEntry> entries;
    std::size_t next = 0;
};

// Identity of a host file or directory (device and inode), to tell the same one apart
// under other names.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

enum class AccessMode { Read, Write, ReadWrite };

// A directory resolved beneath its drive's root once and held open, for a batch of files
// reached by their single names in it (Dos::HoldParent, FindIn, OpenHostFileIn): its path
// is not resolved again for each. The caller lets it go when the batch ends, so that the
// next batch finds the directory anew.
class HeldDirectory {
public:
    HeldDirectory();
    ~HeldDirectory();
    HeldDirectory(HeldDirectory&&) noexcept;
    HeldDirectory& operator=(HeldDirectory&&) noexcept;
    // The host descriptor of the directory (O_PATH, or open for reading), -1 when none is
    // held; and its device and inode.
    int fd() const;
    FileId id() const;
    void release();

private:
    friend class Dos;
    struct State;
    std::unique_ptr<State> state_;
};

class HostCalls;
class DirectoryWalk;
class WalkPool;

class Dos {
public:
    // `host` is the seam at the host-call boundary (tests inject faults); null = the real one.
    explicit Dos(DosConfig config, HostCalls* host = nullptr);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Drives (0 = A): the current drive, and select disk, which makes `drive` current
    // when it is mapped (and moves the host working directory to that drive's current
    // directory) and returns the number of logical drives (highest mapped letter's
    // number, at least 5).
    int CurrentDrive() const;
    int SelectDrive(int drive);
    int FloppyCount() const;
    // Free bytes the user may still write; drive 0 = current, 1 = A. Nothing for a drive
    // without a disk (unmapped, or mapped to a missing directory).
    std::optional<std::uint64_t> FreeSpace(int drive);
    // Current directory of a drive (0 = current, 1 = A), without drive and leading
    // backslash: "" at the root, "MENU\TOOLS" below it.
    std::string CurrentDirectory(int drive = 0) const;
    // Changes the current directory of the path's drive; also the host working directory
    // when that drive is current. 3 when the path does not name a directory.
    int ChangeDirectory(const std::string& path);
    // True when the current directory of the current drive is gone: deleted (also before
    // the start), or no longer a directory beneath its drive's root.
    bool CurrentDirectoryGone();
    // For a program that writes into its current directory (kelpshell, kelpmenu): the one
    // line to show on standard error instead of starting when it was started outside every
    // mapped drive or in a directory that is gone (the first drive's root would be current
    // instead); empty when it was started in a drive.
    std::string StartRefusal(const std::string& program);

    // Find first / find next: entries of the pattern's directory in byte order of their
    // host names ("." and ".." first in a subdirectory), matched by the FCB wildcard rule
    // and selected by the search attribute as DOS selects. 18 when no (more) entry.
    // `exact`: only entries whose attribute, the archive bit aside, is the search attribute
    // itself (what a caller that keeps only such entries needs; cheaper, as fewer entries
    // need a look at the host).
    int FindFirst(const std::string& pattern, std::uint8_t searchAttribute, FindState& state,
                  DirEntry& entry, bool exact = false);
    int FindNext(FindState& state, DirEntry& entry);
    // The entries an exact FindFirst finds, each given to `take` as it is made and none
    // kept, so that a large directory's listing is never held twice; `expect` hears first
    // how many at most will come. What FindFirst answers: 0, 18 when none, or the error.
    int ForEachEntry(const std::string& pattern, std::uint8_t searchAttribute,
                     const std::function<void(std::size_t)>& expect,
                     const std::function<void(const DirEntry&)>& take);

    // Handles.
    int Open(const std::string& path, AccessMode mode, int& handle);
    int Create(const std::string& path, std::uint8_t attribute, int& handle);
    int Read(int handle, void* buffer, std::size_t count, std::size_t& done);
    int Write(int handle, const void* buffer, std::size_t count, std::size_t& done);
    // Moves a handle's file position: origin 0 from the start, 1 from the current
    // position, 2 from the end; the new position from the start in `position`.
    int Seek(int handle, std::int64_t offset, int origin, std::uint64_t& position);
    int Close(int handle);
    int GetFileTime(int handle, std::uint16_t& time, std::uint16_t& date);
    int SetFileTime(int handle, std::uint16_t time, std::uint16_t date);

    // Names.
    int Delete(const std::string& path);
    int Rename(const std::string& from, const std::string& to);
    int MakeDirectory(const std::string& path);
    int RemoveDirectory(const std::string& path);
    int GetAttributes(const std::string& path, std::uint8_t& attribute);

    // The host path of a DOS path: existing parts by their DOS names; a last part that
    // does not exist yet is kept as given. 3 when a directory on the way is missing, 5
    // for a link out of the drive. Only a name to show or to compare: an access by it
    // would not be resolved beneath the drive's root (OpenHostFile, OpenDirectory and
    // OpenParent and HoldParent are).
    int HostPath(const std::string& path, std::string& hostPath);
    // Device and inode of what a DOS path names. 2 or 3 when it does not exist.
    int Identity(const std::string& path, FileId& id);
    // The directory a DOS path names, opened for reading beneath its drive's root now
    // (see dos_paths.cpp); the caller closes `fd`. 3 when it names no directory.
    int OpenDirectory(const std::string& path, int& fd);
    // A host descriptor of the regular file a DOS path names, opened beneath its drive's
    // root now with `flags` (O_RDONLY, O_WRONLY or O_RDWR; O_CREAT, O_TRUNC, O_APPEND);
    // the caller closes `fd`. 2 or 3 when missing (without O_CREAT), 5 for anything but
    // a regular file, a link out of the drive or a read-only file opened for writing.
    int OpenHostFile(const std::string& path, int flags, int& fd);
    // The directory the last part of a DOS path is in, opened (O_PATH) beneath its drive's
    // root now, and the host name of that last part (as given when it does not exist yet);
    // the caller closes `dirFd`. A last part that is a link inside the drive gives its
    // target's directory and name instead. 3 when a directory on the way is missing, 5 for
    // a root or a link that leads out of the drive.
    int OpenParent(const std::string& path, int& dirFd, std::string& name);

    // For a batch of files in one directory: the directory the last part of a DOS path is
    // in, resolved beneath its drive's root now and held in `held`, unless `held` holds that
    // very directory of that drive already; the last part as typed in `name` ("NAME." is
    // NAME). 3 when a directory on the way is missing, 5 for a root, an empty last part,
    // "." or "..".
    int HoldParent(const std::string& path, HeldDirectory& held, std::string& name);
    // The entry that one DOS name (as HoldParent gives it) names in a held directory, found
    // as a path's last part is: 0 with its host name and lstat, 2 when there is none (the
    // name as given in `hostName`).
    int FindIn(const HeldDirectory& held, const std::string& name, std::string& hostName,
               struct stat& st);
    // OpenHostFile of one DOS name in a held directory (a link in it followed only within
    // the drive), with the host name of the entry opened (or made) in `hostName` and, of
    // one that existed, its stat as opened in `st`.
    int OpenHostFileIn(const HeldDirectory& held, const std::string& name, int flags, int& fd,
                       std::string& hostName, struct stat& st);
    // Removes the temporaries that processes no longer running left in the directory open
    // as `dirFd`, found in its kept table of names (read when it is not current).
    void RemoveLeftovers(int dirFd);

    HostCalls& host();

private:
    friend class DirectoryWalk;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<WalkPool> walkPool_;  // the walks' reader threads, made at the first walk
};

}  // namespace kelp
