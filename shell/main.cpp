// kelpshell: the command interpreter that runs pick.bat, on the drives of KELP_DRIVES.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/command_line.h"
#include "platform/disk/dos.h"
#include "platform/real_machine.h"
#include "platform/setting_error.h"
#include "shell/shell.h"

constexpr kelp::ProgramUsage Usage{
    "kelpshell", "[FILE.BAT [ARGS] | /c LINE | --help | --version]",
    "The command interpreter of the suite. Alone it runs pick.bat of the current\n"
    "directory (starting kelpmenu first when there is none); FILE.BAT runs a batch\n"
    "file with ARGS as its parameters; /c LINE runs one command line.\n"};

int main(int argc, char** argv) {
    if (const auto answered = kelp::AnswerInformationOption(argc, argv, Usage)) return *answered;
    // The menu's settings too: refused here, before the loop writes anything.
    const auto settings = kelp::ReadStartSettings("kelpshell");
    if (!settings) return kelp::SettingRefusedStatus;
    try {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        std::setlocale(LC_CTYPE, "");
        const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        kelp::Dos dos(settings->drives);
        // It writes into its current directory (the menu's files): only in a drive.
        if (const std::string refusal = dos.StartRefusal("kelpshell"); !refusal.empty()) {
            std::cerr << refusal << '\n';
            return 1;
        }
        kelp::Shell shell(dos, kelp::ShellSetup{STDIN_FILENO, STDOUT_FILENO, self.string(),
                                                self.parent_path().string(), utf8});
        return shell.Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::cerr << "kelpshell: " << failure.what() << '\n';
    }
    return 0;
}
