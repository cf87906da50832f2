/*
 * Answers an information option and exits with its code before the real machine is started;
 * otherwise runs the file manager there and returns that run's result.
 */
#include "filemanager/filemanager_program.h"
#include "platform/command_line.h"
#include "platform/real_machine.h"

constexpr kelp::ProgramUsage Usage{
    "kelpcopy", "[--help | --version]",
    "The file manager: copies, moves, erases, renames, shows and prints the files of\n"
    "a drive and makes and removes its directories. Other arguments are ignored.\n"};

int main(int argc, char** argv) {
    if (const auto answered = kelp::AnswerInformationOption(argc, argv, Usage)) return *answered;
    return kelp::RunOnRealMachine([](kelp::Machine& m) { kelp::KelpCopy(m).Run(); });
}
