#pragma once
// Background threads of the program (the slideshow worker and its decoder) run one step below
// normal priority, so the user's own work comes first, and carry a name for debuggers.

namespace lumadeck {

// Names the calling thread (up to 15 characters are kept) and lowers its priority one step:
// on POSIX systems its nice value goes up by one, on Windows it runs below normal priority.
// Failing to do either is harmless and not reported.
void MakeBackgroundThread(const char* name);

} // namespace lumadeck
