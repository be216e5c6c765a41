#pragma once
// Where the running executable lies, asked of the system (internal to the util library).
#include <string>

namespace lumadeck {

// The executable's folder as FolderOfFile gives it; the start-up folder when the system
// cannot tell.
std::string ExecutableFolder();

} // namespace lumadeck
