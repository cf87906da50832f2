#include "platform/dos_files.h"

#include "platform/dos_error.h"

namespace kelp {

struct DosFiles::State {};

DosFiles::DosFiles(Dos& dos) : dos_(dos), state_(std::make_unique<State>()) {}
DosFiles::~DosFiles() = default;
int DosFiles::OpenFile(const std::string&, FileMode) { throw DosError(53); }
bool DosFiles::EndOfFile(int) { return true; }
std::string DosFiles::LineInput(int) { throw DosError(62); }
void DosFiles::PrintToFile(int, const std::string&, bool) { throw DosError(52); }
std::uint64_t DosFiles::FileLength(int) { throw DosError(52); }
std::string DosFiles::ReadBytes(int, std::uint64_t, std::size_t) { throw DosError(52); }
void DosFiles::CloseFile(int) {}
void DosFiles::CloseAllFiles() {}
void DosFiles::WriteWholeFile(const std::string&, const std::string&) { throw DosError(75); }
void DosFiles::DeleteFiles(const std::string&) { throw DosError(53); }
void DosFiles::RenameFile(const std::string&, const std::string&) { throw DosError(53); }
void DosFiles::MakeDirectory(const std::string&) { throw DosError(76); }
void DosFiles::RemoveDirectory(const std::string&) { throw DosError(76); }
void DosFiles::ChangeDirectory(const std::string&) { throw DosError(76); }

}  // namespace kelp
