#pragma once
// The screen-saver command line: the run-mode letter, the window-handle argument, and the
// XScreenSaver-style hosting options that may stand in front of them.
#include "platform/WindowHandle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumadeck {

// A window handle as the command line gives it: decimal, or hexadecimal with "0x" (as X tools
// print ids). nullopt when the text is not such a number or does not fit 32 bits (X window ids
// and Win32 window handles both do).
std::optional<TWindowHandle> ParseWindowId(std::string_view text);

// The upper-cased second character of the first argument; empty when there is no first
// argument or it is shorter than two characters. "/s", "-S" and "xs" all give "S"; "/c:1234"
// gives "C".
std::string RunModeLetter(const std::vector<std::string>& args);

// The second argument as a window id. Absent when there is no second argument, when it does
// not parse, when it is -1, and when it cannot name a window (0 or negative).
std::optional<TWindowHandle> WindowHandleArgument(const std::vector<std::string>& args);

// The program's arguments with the hosting options taken off the front.
struct TSaverCommandLine {
    std::vector<std::string> Args;         // what is left: the run-mode arguments
    bool Root = false;                     // -root / --root
    std::optional<TWindowHandle> WindowId; // -window-id / --window-id <id>
    // XSCREENSAVER_WINDOW is set and nothing else names a run mode or a window: the host
    // starts its savers with no argument (xsecurelock, wrappers).
    bool HostedByEnvironment = false;
    std::string Error; // non-empty when a hosting option was malformed

    // The program draws into a window a host gives it, instead of running a run mode.
    bool Hosted() const { return Root || WindowId.has_value() || HostedByEnvironment; }
    // Preview and hosted modes draw into X windows of other programs: they need X11.
    bool NeedsX11() const;
};

// Takes -root, --root, -window-id <id> and --window-id <id> (also written --window-id=<id>)
// off the front of args, in any order and any number; the first other argument ends them.
// xscreensaverWindow is the value of XSCREENSAVER_WINDOW (null or empty: not set): when it is
// set and what is left has no run-mode letter, the program is hosted in that window (an
// explicit /c, /p, /a or /s keeps its meaning); a value that is no window id is an error then.
TSaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& args,
                                        const char* xscreensaverWindow = nullptr);

// The window a hosted saver draws into: the -window-id one; else, with -root or when hosted by
// the environment, the window named by XSCREENSAVER_WINDOW (passed in as xscreensaverWindow,
// may be null) when it parses; else 0, which stands for the root window.
TWindowHandle HostedWindow(const TSaverCommandLine& cmd, const char* xscreensaverWindow);

} // namespace lumadeck
