#include "menu/kelp_menu.h"
#include "platform/real_machine.h"

int main() {
    return kelp::RunOnRealMachine([](kelp::Machine& m) { kelp::KelpMenu(m).Run(); },
                                  kelp::StartIn::ADriveDirectory);
}
