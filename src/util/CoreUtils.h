#pragma once
// Application globals computed once at start-up.
#include <string>
#include <string_view>

namespace lumadeck {

// The folder of the running executable (symbolic links resolved), ending in exactly one path
// delimiter ('/' on POSIX systems, '\' on Windows); "/" when the executable lies in the root.
// Computed once, before main runs; any thread may read it.
const std::string& AppPath();

// The folder part of a file name: everything up to and including the last path delimiter, with
// one appended when that does not end in one (so "/lumadeck" gives "/", and a bare name "/").
std::string FolderOfFile(std::string_view fileName);

#ifndef _WIN32
// The folder of the file that `link` names once every symbolic link is resolved, as
// FolderOfFile gives it; empty when the name cannot be resolved.
std::string ResolvedFolderOf(const std::string& link);
#endif

} // namespace lumadeck
