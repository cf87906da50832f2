#pragma once
// The one exception of the suite: a failing operation carries its error number (1-255)
// to the program's one error handler.
#include <stdexcept>
#include <string>

namespace kelp {

class DosError : public std::runtime_error {
public:
    explicit DosError(int number)
        : std::runtime_error("error " + std::to_string(number)), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

}  // namespace kelp
