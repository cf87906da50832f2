#pragma once
// The environment of batch files: the process environment (so a program started from a
// batch file sees it), its names compared without regard to case, as DOS has them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// The value of a variable: the exact spelling first, else a name that differs in case.
std::optional<std::string> GetVariable(std::string_view name);
// Sets a variable, replacing the one GetVariable finds (its spelling kept); a new name is
// stored in upper case, as DOS stores it. An empty value removes the variable.
void SetVariable(std::string_view name, std::string_view value);
// Every variable as NAME=value, in the environment's order.
std::vector<std::string> Variables();

}  // namespace kelp
