#pragma once
// What the end-to-end tests need: an Xvfb of their own, a settings hive and picture folder in a
// temporary folder, the real program started as a child process, screenshots and input.
#include "PictureWriters.h"
#include "TempDir.h"

#include <X11/Xlib.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls pred every few milliseconds until it is true or timeout has passed.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// A temporary folder, removed with everything in it at the end.
using lumadeck::test_support::TempDir;

// An Xvfb server of its own (the display number chosen by the server, -displayfd).
class XServer {
public:
    // screens: "WxH" per screen; more than one are joined with Xinerama.
    explicit XServer(std::vector<std::string> screens = {"640x480"});
    ~XServer();
    const std::string& Name() const { return FName; } // ":N"
    Display* Dpy() const { return FDisplay; }
    Window Root() const { return DefaultRootWindow(FDisplay); }
    int Width() const;
    int Height() const;

private:
    int FPid = -1;
    std::string FName;
    Display* FDisplay = nullptr;
};

// Colours equal within 3 per channel: a picture blended in at the last fade level keeps 1/256
// of what was under it.
bool Near(uint32_t a, uint32_t b);

// A screenshot of a window (default: the root window), pixels 0xRRGGBB.
struct Shot {
    int W = 0, H = 0;
    std::vector<uint32_t> Px;
    uint32_t At(int x, int y) const { return Px[size_t(y) * W + x]; }
    // Pixels of (nearly, see Near) this colour in the rectangle (whole picture when w = 0).
    int Count(uint32_t rgb, int x = 0, int y = 0, int w = 0, int h = 0) const;
};
Shot Screenshot(Display* dpy, Window w);
// Writes the shot as a PPM file into $LUMADECK_E2E_SHOTS (when set), for looking at failures.
void KeepShot(const Shot& s, const std::string& name);

// The program, started with DISPLAY and XDG_CONFIG_HOME set (and nothing from the test's own
// Qt settings); killed with SIGKILL at the end if it still runs.
class Program {
public:
    Program(const XServer& x, const std::string& configHome, std::vector<std::string> args,
            std::map<std::string, std::string> extraEnv = {});
    ~Program();
    int Pid() const { return FPid; }
    // The exit status once it has ended (-1: killed by a signal), polled up to timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    bool Running();
    void Signal(int sig);

private:
    int FPid = -1;
    std::optional<int> FStatus;
};

// Settings hive: writes $configHome/lumadeck/user.reg with these values (numbers as dword).
struct HiveValue {
    std::string Name;
    std::string Text; // REG_SZ when IsNumber is false
    uint32_t Number = 0;
    bool IsNumber = false;
};
HiveValue Str(std::string name, std::string text);
HiveValue Num(std::string name, uint32_t number);
void WriteHive(const std::string& configHome, const std::vector<HiveValue>& values);

// Picture files, for example a 24-bit BMP filled with one colour (0xRRGGBB).
using lumadeck::test_support::WriteBmp;
using lumadeck::test_support::WriteJpeg;

// Input through the XTEST extension (xdotool), e.g. Keys("alt+x").
bool Keys(const XServer& x, const std::string& keys);
// Moves the pointer to (x, y) of the screen; the server reports it as a real movement.
void MovePointer(const XServer& x, int px, int py);

// Top-level window (root child, one level deep) with exactly this title; 0 when none.
Window FindWindowByTitle(Display* dpy, const std::string& title);
// Whether some other client holds the keyboard grab (tries to grab it and lets go at once).
bool KeyboardGrabbedByOther(Display* dpy);
// Divides the screen into RandR monitors (x, y, w, h each; the first is the primary one).
// False when the server cannot.
bool SplitIntoMonitors(Display* dpy, const std::vector<std::array<int, 4>>& monitors);
// A plain window (mapped, black background) at (x, y) of size w x h on the root.
Window CreateHostWindow(Display* dpy, int x, int y, int w, int h);

} // namespace e2e
