// pick.bat, the loop that runs the chosen command and starts the menu again, and the end
// of a run that writes it.
#include <cctype>

#include "menu/menu_program.h"
#include "menu/menu_texts.h"

namespace kelp {

namespace {

// Whether a program word ends in the letters bat, in either case.
bool EndsInBat(const std::string& word) {
    if (word.size() < 3) return false;
    std::string last = word.substr(word.size() - 3);
    for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return last == "bat";
}

// A directory as pick.bat names it: each percent sign doubled, which the interpreter
// reads back as one, so that no part of the name is taken for a parameter or a variable.
std::string BatchDirectory(const std::string& directory) {
    std::string text;
    for (char c : directory) text += c == '%' ? std::string("%%") : std::string(1, c);
    return text;
}

}  // namespace

std::string OneLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == menutext::EndOfText; });
    return text;
}

CommandParts AnalyseCommand(const std::string& runLine) {
    CommandParts parts;
    parts.runLine = runLine;
    if (!parts.runLine.empty() && parts.runLine.back() == '/') {
        parts.pauseLine = menutext::PauseLine;
        parts.runLine.pop_back();
    }
    const std::size_t blank = parts.runLine.find(' ');
    parts.programWord =
        blank != std::string::npos && blank > 0 ? parts.runLine.substr(0, blank) : parts.runLine;
    const std::string& word = parts.programWord;
    if (EndsInBat(word)) parts.batchPrefix = menutext::BatchPrefix;
    if (word.size() >= 2 && word[1] == ':') parts.driveLine = word.substr(0, 2);
    const std::size_t first = word.find('\\');
    const std::size_t last = word.rfind('\\');
    if (first != std::string::npos && last != first)
        parts.directory = word.substr(first + 1, last - first - 1);
    return parts;
}

bool HoldsCommand(const CommandParts& command) {
    return command.runLine.find_first_not_of(' ') != std::string::npos;
}

std::string LoopBatchText(const CommandParts& command, const std::string& homeDrive,
                          const std::string& homeDirectory) {
    std::string text;
    auto line = [&text](const std::string& content) {
        text += OneLine(content) + menutext::LineEnd;
    };
    line(menutext::EchoOff);
    line(menutext::LoopLabel);
    line(menutext::MenuProgram);
    if (!command.driveLine.empty()) line(command.driveLine);
    line(menutext::ChangeDirectory + BatchDirectory(command.directory));
    line(command.batchPrefix + command.runLine);
    if (!command.pauseLine.empty()) line(command.pauseLine);
    line(homeDrive);
    line(menutext::ChangeDirectory + BatchDirectory(homeDirectory));
    line(menutext::RepeatLoop);
    line(menutext::EndLabel);
    line(menutext::ClearLine);
    return text;
}

void KelpMenu::WriteLoopBatch(const CommandParts& command) {
    files_.WriteWholeFile(menutext::LoopBatchFile,
                          LoopBatchText(command, homeDrive_, homeDirectory_));
}

// A failure of the end is shown once and the menu comes back. The next end (and the end
// of Ctrl-C) cannot hold the user in the menu: it goes on without a menu.lst that cannot
// be written, and a pick.bat that cannot be written ends the program with a failure, on
// which the interpreter ends the loop instead of running the old command again.
void KelpMenu::EndRun(const CommandParts& command) {
    console_.ClearScreen();
    frameShown_ = false;
    const bool lastTry = endTried_;
    endTried_ = true;
    try {
        SaveMenuFile();
    } catch (DosError&) {
        if (!lastTry) throw;
        files_.CloseAllFiles();
    }
    try {
        WriteLoopBatch(command);
    } catch (DosError& error) {
        if (!lastTry) throw;
        files_.CloseAllFiles();
        throw std::runtime_error(menutext::LoopBatchFailed + error.what() + menutext::LoopEnds);
    }
    console_.SetColours(15, 0);
    console_.ClearScreen();
    // A command starts on a clear terminal, as on the PC; leaving keeps it for the loop's cls.
    if (!command.runLine.empty() && command.runLine != menutext::LeaveLoop)
        machine_.terminal.clearOnLeave();
    ended_ = true;
}

CommandParts KelpMenu::LeaveLoopCommand() const {
    CommandParts leave;
    leave.runLine = menutext::LeaveLoop;
    leave.directory = homeDirectory_;
    return leave;
}

}  // namespace kelp
