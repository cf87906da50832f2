// Make Directory and Remove Directory.
#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"

namespace kelp {

namespace layout = copylayout;

namespace {

constexpr std::size_t LongestPath = 62;  // currentPath and the new name together

}  // namespace

KelpCopy::Step KelpCopy::MakeDirectory() {
    console_.SetCursor(layout::StatusRow, layout::StatusColumn);
    // Esc, like Enter on an empty field, gives no name.
    const std::string name =
        NameEntry(copytext::DirNamePrompt, std::string(), DirectoryNameMaximum);
    const std::string path = currentPath_ + name;
    if (path.size() > LongestPath) {
        console_.Beep();
    } else if (!name.empty()) {
        files_.MakeDirectory(path);
        return Step::Directory;
    }
    // Nothing made: the directory step would come straight back here without a list.
    return ListSubdirectories() > 0 ? Step::Directory : Step::SourceDrive;
}

void KelpCopy::RemoveDirectory() {
    std::string path = currentPath_;
    path.pop_back();  // C:\DOS\OLD\ names C:\DOS\OLD
    files_.RemoveDirectory(path);
    GoUpOneLevel();
}

}  // namespace kelp
