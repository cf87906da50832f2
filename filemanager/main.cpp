#include "filemanager/filemanager_program.h"
#include "platform/real_machine.h"

int main() {
    return kelp::RunOnRealMachine([](kelp::Machine& m) { kelp::KelpCopy(m).Run(); });
}
