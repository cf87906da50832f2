#pragma once
// The program-level file operations: every failure throws DosError with the run-time
// error number (53 file not found, 58 file already exists, 61 disk full, 62 input past
// end, 64 bad file name, 70 permission denied, 71 disk not ready, 75 path/file access
// error, 76 path not found, ...). A program owns one DosFiles; its files are numbered.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk/dos.h"

namespace kelp {

enum class FileMode { Input, Output, Append, Random };

class DosFiles {
public:
    explicit DosFiles(Dos& dos);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // Opens a file and returns its file number. Input: 53 when missing. Random (raw bytes)
    // creates the file empty when it does not exist.
    int OpenFile(const std::string& path, FileMode mode);
    // True when an input file has no more bytes.
    bool EndOfFile(int file);
    // The next line of an input file without its CR LF (or LF); 62 past the end.
    std::string LineInput(int file);
    // Writes text to an output file (and CR LF when `lineEnd`).
    void PrintToFile(int file, const std::string& text, bool lineEnd);
    std::uint64_t FileLength(int file);
    // Up to `count` bytes of a raw file from byte `position` (0-based).
    std::string ReadBytes(int file, std::uint64_t position, std::size_t count);
    void CloseFile(int file);
    void CloseAllFiles();

    // Writes a whole file that the program owns (menu.lst, pick.bat) through a temporary
    // file in the same directory that replaces the old one only when complete.
    void WriteWholeFile(const std::string& path, const std::string& bytes);

    // Deletes every plain file matching a pattern (wildcards allowed): 53 when none.
    void DeleteFiles(const std::string& pattern);
    // Renames: 53 source missing, 58 target exists, 64 bad name, 74 across drives.
    void RenameFile(const std::string& from, const std::string& to);
    void MakeDirectory(const std::string& path);    // 75 when it exists
    void RemoveDirectory(const std::string& path);  // 75 when not empty
    void ChangeDirectory(const std::string& path);  // 76 when missing

private:
    struct State;
    Dos& dos_;
    std::unique_ptr<State> state_;
};

}  // namespace kelp
