// Erase File(s), Rename File, and the name prompt on row 19.
#include <algorithm>
#include <optional>
#include <string_view>

#include "console/print_at.h"
#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/edit_field.h"
#include "helpers/right_trimmed.h"

namespace kelp {

namespace layout = copylayout;

namespace {

constexpr std::size_t BaseLength = 8;
constexpr std::size_t ExtensionLength = 3;
constexpr std::string_view Refused = " \"*+,/:;<=>?[\\]";

// The name the rules keep of a typed name (blanks around it already gone), or nothing
// when they refuse it: a refused character, or a dot where the name may have none, first,
// after more than 8 characters, before more than 3, or a second one. A name without a dot
// is cut to 8 characters.
std::optional<std::string> KeptName(const std::string& name, bool directory) {
    std::size_t kept = BaseLength;
    bool dotted = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (Refused.find(name[i]) != std::string_view::npos) return std::nullopt;
        if (name[i] != '.') continue;
        if (directory || dotted || i == 0 || i > BaseLength ||
            name.size() - i - 1 > ExtensionLength)
            return std::nullopt;
        dotted = true;
        kept = BaseLength + 1 + ExtensionLength;
    }
    return name.substr(0, kept);
}

}  // namespace

void KelpCopy::Erase() {
    for (int i = 0; i <= fileStep_.maxIndex; ++i)
        if (selection_.files.IsMarked(i)) files_.DeleteFiles(destination_.sourcePath + FileName(i));
    ShowFreeSpace(driveStep_.driveNumber);
}

void KelpCopy::Rename() {
    const std::string oldName = FileName(selection_.files.HighlightIndex());
    console_.SetCursor(layout::StatusRow, layout::StatusColumn);
    const std::string newName = NameEntry(copytext::NewNamePrompt, oldName, FileNameMaximum);
    if (newName == oldName) return;
    // The "No Files" line names no file: nothing of its name is renamed.
    if (!HasFiles()) Console::RaiseError(errnum::FileNotFound);
    files_.RenameFile(currentPath_ + oldName, currentPath_ + newName);
}

std::string KelpCopy::NameEntry(const std::string& prompt, const std::string& defaultName,
                                int maximum) {
    console_.SetColours(layout::Yellow);
    const int row = console_.CursorRow();
    const int column = console_.CursorColumn();
    const int field = column + static_cast<int>(prompt.size());
    const auto room = static_cast<std::size_t>(std::max(0, layout::StatusEnd + 1 - column));
    PrintAt(console_, row, column, prompt + std::string(room - std::min(room, prompt.size()), ' '));
    const auto width = static_cast<std::size_t>(maximum);
    std::string result;
    for (;;) {
        console_.SetColours(layout::Black, layout::White);
        console_.SetCursor(row, field, 0);
        console_.PrintText(defaultName +
                           std::string(width - std::min(width, defaultName.size()), ' '));
        const int start =
            maximum == DirectoryNameMaximum ? 0 : static_cast<int>(defaultName.size());
        std::string typed(width, ' ');
        console_.SetCursor(row, field, 1);
        EditField(console_, start, typed);
        console_.SetCursor({}, {}, 0);
        if (typed.find_first_not_of(' ') == std::string::npos) typed = defaultName;
        typed = RightTrimmed(typed);
        typed.erase(0, typed.find_first_not_of(' '));
        if (const auto kept = KeptName(typed, maximum == DirectoryNameMaximum)) {
            result = *kept;
            break;
        }
        console_.Beep();
    }
    console_.SetColours(layout::White, layout::Black);
    PrintAt(console_, row, field, std::string(width, ' '));
    return result;
}

}  // namespace kelp
