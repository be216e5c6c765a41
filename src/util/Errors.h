#pragma once
// The program's error type. Every failure the program raises itself is an Error (or derives
// from it), so the few places that fall back can catch exactly what the program throws.
#include <stdexcept>
#include <string>

namespace lumadeck {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lumadeck
