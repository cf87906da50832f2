// kelpshell: the command interpreter that runs pick.bat, on the drives of KELP_DRIVES.
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/dos.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    try {
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        kelp::Dos dos(kelp::DosConfig::fromEnvironment());
        // It writes into its current directory (the menu's files): only in a drive.
        if (const std::string refusal = dos.StartRefusal("kelpshell"); !refusal.empty()) {
            std::cerr << refusal << '\n';
            return 1;
        }
        kelp::Shell shell(dos, kelp::ShellSetup{STDIN_FILENO, STDOUT_FILENO, self.string(),
                                                self.parent_path().string()});
        return shell.Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::cerr << "kelpshell: " << failure.what() << '\n';
    }
    return 0;
}
