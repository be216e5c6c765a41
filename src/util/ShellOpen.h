#pragma once
// Starting a program for the user without waiting for it, the way a desktop shell does: the
// program is looked up on PATH, gets its arguments exactly as given (no shell ever reads them)
// and runs detached from this process, so nothing of it has to be waited for or reaped later.
#include <cstdint>
#include <string>
#include <vector>

namespace lumadeck {

#ifndef _WIN32
// Starts `program` with `args`. A program name without '/' is looked up on PATH. The child
// runs in its own session, with default signal handling and without this process's file
// descriptors other than 0, 1 and 2. It is started through an intermediate child that ends at
// once and is reaped here, so the program itself is never a child of this process: no zombie
// remains and no SIGCHLD handling of the program is touched.
// True when the program was started (it was found and exec succeeded); what it does after that
// is not waited for. False when it was not found, could not be executed, or a name or
// argument contains a zero byte.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);
#endif

// Hands an address (a URL, a mail address or a file) to the desktop's opener: on Windows the
// shell's "open" verb (ShellExecuteW, owned by ownerWindow, true when the shell accepted it);
// elsewhere `xdg-open`, as its one argument, with the result of StartDetached. An address
// starting with '-' is refused there (false, nothing started): xdg-open would take it for one
// of its options, and no address or absolute path starts that way.
bool ShellOpen(const std::string& address, std::uintptr_t ownerWindow = 0);

} // namespace lumadeck
