/*
 * Runs the menu once on the real machine, from the directory of a drive; when an information
 * option has been answered, its status ends the program before any menu is made.
 */
#include "menu/menu_program.h"
#include "platform/command_line.h"
#include "platform/real_machine.h"

constexpr kelp::ProgramUsage Usage{
    "kelpmenu", "[--help | --version]",
    "Shows the menu of the batch loop; choosing an item writes pick.bat and ends.\n"
    "Start it through kelpshell, which runs the command and brings the menu back.\n"
    "Other arguments are ignored.\n"};

int main(int argc, char** argv) {
    if (const auto answered = kelp::AnswerInformationOption(argc, argv, Usage)) return *answered;
    return kelp::RunOnRealMachine([](kelp::Machine& m) { kelp::KelpMenu(m).Run(); },
                                  kelp::StartIn::ADriveDirectory);
}
