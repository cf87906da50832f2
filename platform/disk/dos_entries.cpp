// Changes of directory entries: delete, rename, make and remove directories, and the
// temporaries left by programs no longer running.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ranges>

#include "platform/disk/dos_impl.h"
#include "platform/disk/pending_file.h"

namespace kelp {

int Dos::Delete(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    if (r.isRoot() || (!r.leavesDrive && S_ISDIR(r.st.st_mode)) || m.readOnlyFile(r))
        return doscode::AccessDenied;
    if (m.host->unlinkat(m.parentOf(r), r.hostParts.back().c_str(), 0) != 0)
        return DosCodeFromErrno(DosCall::Delete, errno);
    return 0;
}

int Dos::Rename(const std::string& from, const std::string& to) {
    Impl& m = *impl_;
    Impl::Resolved source, target;
    if (const int code = m.resolveExisting(from, source)) return code;
    if (const int code = m.resolve(to, target)) return code;
    if (source.drive != target.drive) return doscode::NotSameDevice;
    if (source.isRoot() || target.isRoot() || target.badName) return doscode::AccessDenied;
    const int sourceParent = m.parentOf(source), targetParent = m.parentOf(target);
    std::string name = target.hostParts.back();
    if (target.exists) {
        struct stat a {
        }, b{};
        const bool same =
            m.host->fstatat(sourceParent, source.hostParts.back().c_str(), &a,
                            AT_SYMLINK_NOFOLLOW) == 0 &&
            m.host->fstatat(targetParent, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) return doscode::AccessDenied;  // never over an existing name
        // Another spelling of the same entry: take the new spelling as typed.
        name = to.substr(to.find_last_of("\\/:") + 1);
        if (target.host == source.host && name == source.hostParts.back()) return 0;
    }
    // A name that was free at the check and was made since is never replaced (EEXIST,
    // access denied); the same entry under another spelling is renamed over itself.
    const char* oldName = source.hostParts.back().c_str();
    const int renamed =
        target.exists ? m.host->renameat(sourceParent, oldName, targetParent, name.c_str())
                      : RenameNoReplace(*m.host, sourceParent, oldName, targetParent, name.c_str());
    if (renamed != 0) return DosCodeFromErrno(DosCall::Rename, errno);
    return 0;
}

int Dos::MakeDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (r.badName || r.isRoot()) return doscode::PathNotFound;
    if (r.exists) return doscode::AccessDenied;
    if (m.host->mkdirat(m.parentOf(r), r.hostParts.back().c_str(), 0777) != 0)
        return DosCodeFromErrno(DosCall::MakeDirectory, errno);
    return 0;
}

int Dos::RemoveDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    if (r.isRoot()) return doscode::CurrentDirectory;
    for (int i = 0; i < DriveCount; ++i)
        if (m.drives[i].mapped && m.hostOf(i, m.drives[i].hostDir) == r.host)
            return doscode::CurrentDirectory;
    if (m.host->unlinkat(m.parentOf(r), r.hostParts.back().c_str(), AT_REMOVEDIR) != 0)
        return DosCodeFromErrno(DosCall::RemoveDirectory, errno);
    return 0;
}

void Dos::RemoveLeftovers(int dirFd) {
    Impl& m = *impl_;
    const Impl::DirectoryTable* table = m.namesOf(dirFd);
    if (!table) return;
    // Found first, then removed: each removal is noted in the table being read. They sort
    // together in byte order, from the first name of their prefix on.
    std::vector<std::string> leftovers;
    const NameTable& names = table->names;
    const auto positions = std::views::iota(std::size_t{0}, names.size());
    for (std::size_t k = *std::ranges::partition_point(
             positions, [&](std::size_t at) { return names.name(at) < TemporaryPrefix; });
         k < names.size() && names.name(k).starts_with(TemporaryPrefix); ++k)
        if (IsLeftover(names.name(k))) leftovers.emplace_back(names.name(k));
    for (const std::string& name : leftovers) m.host->unlinkat(dirFd, name.c_str(), 0);
}

}  // namespace kelp
