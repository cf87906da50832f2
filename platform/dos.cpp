#include "platform/dos.h"

#include "platform/host_calls.h"

namespace kelp {

struct Dos::Impl {
    DosConfig config;
    RealHostCalls real;
    HostCalls* host;
};

DosConfig DosConfig::fromEnvironment() { return parse("", ""); }
DosConfig DosConfig::parse(const std::string&, const std::string&) {
    DosConfig c;
    c.drives.push_back({'C', "/"});
    return c;
}

Dos::Dos(DosConfig config, HostCalls* host) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->host = host ? host : &impl_->real;
}
Dos::~Dos() = default;
int Dos::CurrentDrive() const { return 2; }
int Dos::SelectDrive(int) { return 5; }
int Dos::FloppyCount() const { return impl_->config.floppies; }
std::optional<std::uint64_t> Dos::FreeSpace(int) { return std::nullopt; }
std::string Dos::CurrentDirectory(int) const { return ""; }
int Dos::ChangeDirectory(const std::string&) { return doscode::AccessDenied; }
int Dos::FindFirst(const std::string&, std::uint8_t, FindState&, DirEntry&) {
    return doscode::AccessDenied;
}
int Dos::FindNext(FindState&, DirEntry&) { return doscode::AccessDenied; }
int Dos::Open(const std::string&, AccessMode, int&) { return doscode::AccessDenied; }
int Dos::Create(const std::string&, std::uint8_t, int&) { return doscode::AccessDenied; }
int Dos::Read(int, void*, std::size_t, std::size_t&) { return doscode::AccessDenied; }
int Dos::Write(int, const void*, std::size_t, std::size_t&) { return doscode::AccessDenied; }
int Dos::Seek(int, std::int64_t, int, std::uint64_t&) { return doscode::AccessDenied; }
int Dos::Close(int) { return doscode::AccessDenied; }
int Dos::GetFileTime(int, std::uint16_t&, std::uint16_t&) { return doscode::AccessDenied; }
int Dos::SetFileTime(int, std::uint16_t, std::uint16_t) { return doscode::AccessDenied; }
int Dos::Delete(const std::string&) { return doscode::AccessDenied; }
int Dos::Rename(const std::string&, const std::string&) { return doscode::AccessDenied; }
int Dos::MakeDirectory(const std::string&) { return doscode::AccessDenied; }
int Dos::RemoveDirectory(const std::string&) { return doscode::AccessDenied; }
int Dos::GetAttributes(const std::string&, std::uint8_t&) { return doscode::AccessDenied; }
int Dos::HostPath(const std::string&, std::string&) { return doscode::AccessDenied; }
int Dos::Identity(const std::string&, FileId&) { return doscode::AccessDenied; }
HostCalls& Dos::host() { return *impl_->host; }

}  // namespace kelp
