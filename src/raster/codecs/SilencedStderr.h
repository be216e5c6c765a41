#pragma once
// While one of these exists, whatever the process writes to its standard error goes to
// /dev/null. Some decoding libraries print their complaints about damaged files straight to
// stderr with no way to turn that off (libjxl's failure traces, dav1d's log); their calls are
// wrapped in one of these so that a damaged picture prints nothing. Process-wide and counted:
// the first of several overlapping scopes (on any thread) silences, the last one restores.
// Other threads' messages in that window are lost too, so the scopes are kept to the calls
// into such a library.
namespace lumadeck {

class SilencedStderr {
public:
    SilencedStderr();
    ~SilencedStderr();
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;
};

} // namespace lumadeck
