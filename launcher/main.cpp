// kelp: starts the menu loop (kelpshell) in the user's data directory for the suite.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "launcher/launcher.h"
#include "platform/command_line.h"
#include "platform/real_machine.h"
#include "platform/setting_error.h"

constexpr kelp::ProgramUsage Usage{
    "kelp", "[--help | --version]",
    "Starts the menu loop of the suite in ${XDG_DATA_HOME:-$HOME/.local/share}/kelp\n"
    "(made on first use, with its menu.lst and pick.bat), with C: over your home\n"
    "directory unless KELP_DRIVES says otherwise. Other arguments are ignored.\n"};

int main(int argc, char** argv) {
    if (const auto answered = kelp::AnswerInformationOption(argc, argv, Usage)) return *answered;
    const kelp::LoopPlace place = kelp::LoopPlaceOf(
        std::getenv("HOME"), std::getenv("XDG_DATA_HOME"), std::getenv("KELP_DRIVES"));
    if (!place.problem.empty()) {
        std::cerr << "kelp: " << place.problem << '\n';
        return 1;
    }
    ::setenv("KELP_DRIVES", place.drives.c_str(), 1);
    // Every setting is read before the directory is made: a refused one writes nothing.
    if (!kelp::ReadStartSettings("kelp")) return kelp::SettingRefusedStatus;
    std::error_code error;
    std::filesystem::create_directories(place.directory, error);
    if (error || ::chdir(place.directory.c_str()) != 0) {
        std::cerr << "kelp: cannot enter " << place.directory << " ("
                  << (error ? error.message() : std::strerror(errno)) << ")\n";
        return 1;
    }
    // The interpreter installed beside this program, never another one on the PATH.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string shell = (self.parent_path() / "kelpshell").string();
    ::execl(shell.c_str(), "kelpshell", static_cast<char*>(nullptr));
    std::cerr << "kelp: cannot run " << shell << " (" << std::strerror(errno) << ")\n";
    return 1;
}
