/*
 * Starts kelpfind: an information option is answered at once and its result becomes the exit
 * status; otherwise the finder runs on the real machine.
 */
#include "finder/finder_program.h"
#include "platform/command_line.h"
#include "platform/real_machine.h"

constexpr kelp::ProgramUsage Usage{
    "kelpfind", "[--help | --version]",
    "Finds a file by name (wildcards allowed) in every directory of a drive.\n"
    "Other arguments are ignored.\n"};

int main(int argc, char** argv) {
    if (const auto answered = kelp::AnswerInformationOption(argc, argv, Usage)) return *answered;
    return kelp::RunOnRealMachine([](kelp::Machine& m) { kelp::KelpFind(m).Run(); });
}
