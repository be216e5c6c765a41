#pragma once
// The error of a failed registry write, the same on every system.
#include "util/Errors.h"

#include <string>

namespace lumadeck {

// A failed registry write. The message is the one users see; Cause() says why, for logs.
class ERegistryException : public Error {
public:
    ERegistryException(const std::string& Message, std::string Cause)
        : Error(Message), FCause(std::move(Cause)) {}
    const std::string& Cause() const { return FCause; }

private:
    std::string FCause;
};

// The message users see when a value cannot be written.
inline std::string SetDataFailedMessage(const std::string& Name) {
    return "Konnte Daten für '" + Name + "' nicht setzen";
}

} // namespace lumadeck
