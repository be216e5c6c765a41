/*
 * Gives the end-to-end tests a private Xvfb server, the saver as a child process with settings of
 * its own, and the means to send input and read the screen. A test writes the hive and starts the
 * XServer before it builds the Program, which needs the server's name and the hive's directory.
 * XServer and Program each own a child process and end it in their destructor, so a Program
 * declared after its server goes first. Waiting is done by polling through WaitFor.
 */
#include "E2eSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

// The condition is tested before the clock, so it runs at least once even with a timeout of 0;
// Program::Running relies on that.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (true) {
        if (pred()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(15ms);
    }
}

namespace {

// Starts a program found on the PATH and returns its pid without waiting. The pointer arrays
// borrow the strings of argv and env and are built before the fork, which leaves the child little
// to do before exec. A program that cannot be started shows up as exit status 127.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          int keepFd = -1, bool quiet = false) {
    std::vector<char*> a, e;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env)
        e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own, so a terminal's Ctrl+C reaches only the test.
        setpgid(0, 0);
        if (keepFd >= 0) {
            // Cleared in the child only: the descriptor survives exec there, while in the test it
            // stays closed to other children.
            int flags = fcntl(keepFd, F_GETFD);
            fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        execvpe(a[0], a.data(), e.data());
        // Leaves without the exit handlers and stdio buffers copied from the test, which exit()
        // would run and flush a second time.
        _exit(127);
    }
    return pid;
}

// The test's own environment without the variables that would steer the saver to another platform
// or window. Names in set are dropped from the copy first, so each of them appears once, with the
// new value.
std::vector<std::string> BaseEnvironment(const std::map<std::string, std::string>& set) {
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
        std::string entry = *p;
        std::string name = entry.substr(0, entry.find('='));
        if (name == "QT_QPA_PLATFORM" || name == "XSCREENSAVER_WINDOW" ||
            name == "WAYLAND_DISPLAY" || set.count(name))
            continue;
        env.push_back(entry);
    }
    for (const auto& [k, v] : set)
        env.push_back(k + "=" + v);
    return env;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older window name; the result is empty if
// there is neither. The 1024 counts 32-bit units, so up to 4096 bytes are read.
std::string WindowTitle(Display* dpy, Window w) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data && type == utf8) {
        title.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        return title;
    }
    // A property of another type may still have returned data, which has to be freed before the
    // fallback.
    if (data) XFree(data);
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Xlib's default handler ends the process on an error, and a window may vanish between being
// listed and being read.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// Xvfb picks a free display itself and writes its number to the pipe, so servers running side by
// side do not collide. Each entry of screens is a size such as "800x600", to which the depth is
// added.
XServer::XServer(std::vector<std::string> screens) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-br", "-noreset"};
    for (size_t i = 0; i < screens.size(); ++i) {
        argv.push_back("-screen");
        argv.push_back(std::to_string(i));
        argv.push_back(screens[i] + "x24");
    }
    if (screens.size() > 1) argv.push_back("+xinerama");
    FPid = Spawn(argv, BaseEnvironment({}), fds[1], true);
    // With the test's copy of the write end closed, read returns 0 as soon as Xvfb dies, and the
    // loop ends without using up its 20 seconds.
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    const auto end = Clock::now() + 20s;
    // The number may come in pieces, so only the newline completes it: "99\n" becomes the display
    // name ":99".
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
        if (poll(&pfd, 1, 100) > 0) {
            char buf[32];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, size_t(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) throw std::runtime_error("Xvfb did not start");
    FName = ':' + number.substr(0, number.find('\n'));
    FDisplay = XOpenDisplay(FName.c_str());
    if (!FDisplay) throw std::runtime_error("cannot open " + FName);
    XSetErrorHandler(IgnoreErrors);
}

// The connection is closed before its server is stopped. waitpid also collects the child, so no
// zombie is left, and SIGKILL follows if SIGTERM has not worked within 5 seconds.
XServer::~XServer() {
    if (FDisplay) XCloseDisplay(FDisplay);
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        int status;
        if (!WaitFor([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, 5s)) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
        }
    }
}

int XServer::Width() const {
    return DisplayWidth(FDisplay, DefaultScreen(FDisplay));
}
int XServer::Height() const {
    return DisplayHeight(FDisplay, DefaultScreen(FDisplay));
}

// Allows 3 steps per channel, as JPEG pictures do not keep colours exactly: 0x03FC02 matches
// 0x00FF00, 0x04FF00 does not. The top byte is ignored.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

// A width of 0 means the whole picture's size, whatever h is. Areas are cut at the right and
// bottom edges only, so x and y must not be negative.
int Shot::Count(uint32_t rgb, int x, int y, int w, int h) const {
    if (w == 0) w = W, h = H;
    int n = 0;
    for (int yy = y; yy < y + h && yy < H; ++yy)
        for (int xx = x; xx < x + w && xx < W; ++xx)
            if (Near(At(xx, yy), rgb)) ++n;
    return n;
}

// Returns the Shot as constructed, without pixels, if the window or its image cannot be read.
Shot Screenshot(Display* dpy, Window w) {
    XWindowAttributes a;
    Shot s;
    if (!XGetWindowAttributes(dpy, w, &a)) return s;
    XImage* img = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return s;
    s.W = a.width;
    s.H = a.height;
    s.Px.resize(size_t(s.W) * s.H);
    // When the image already holds 32-bit pixels in this layout, rows are read straight from
    // memory; otherwise the much slower XGetPixel handles the format. Both paths drop the unused
    // top byte.
    const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst &&
                        img->red_mask == 0xFF0000 && img->blue_mask == 0xFF;
    for (int y = 0; y < s.H; ++y) {
        uint32_t* out = &s.Px[size_t(y) * s.W];
        if (direct) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(img->data + size_t(y) * img->bytes_per_line);
            for (int x = 0; x < s.W; ++x)
                out[x] = row[x] & 0xFFFFFF;
        } else {
            for (int x = 0; x < s.W; ++x)
                out[x] = XGetPixel(img, x, y) & 0xFFFFFF;
        }
    }
    XDestroyImage(img);
    return s;
}

// Does nothing unless LUMADECK_E2E_SHOTS names a directory, which must exist. The file is a binary
// PPM, three bytes a pixel in the order red, green, blue.
void KeepShot(const Shot& s, const std::string& name) {
    const char* dir = std::getenv("LUMADECK_E2E_SHOTS");
    if (!dir) return;
    std::ofstream f(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    f << "P6\n" << s.W << " " << s.H << "\n255\n";
    for (uint32_t px : s.Px)
        f.put(char(px >> 16)).put(char(px >> 8)).put(char(px));
}

// These settings replace the caller's values of the same names, so the saver finds its display,
// settings and home in the test's own places.
Program::Program(const XServer& x, const std::string& configHome, std::vector<std::string> args,
                 std::map<std::string, std::string> extraEnv) {
    extraEnv["DISPLAY"] = x.Name();
    extraEnv["XDG_CONFIG_HOME"] = configHome;
    extraEnv["HOME"] = configHome;
    // System libraries hold some memory until the process ends; only our own leaks count.
    extraEnv["LSAN_OPTIONS"] = "suppressions=" LUMADECK_LSAN_SUPPRESSIONS;
    std::vector<std::string> argv = {LUMADECK_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    FPid = Spawn(argv, BaseEnvironment(extraEnv));
}

// A stored status means that the child has been collected; its pid may then belong to another
// process and must not be signalled.
Program::~Program() {
    if (FPid > 0 && !FStatus) {
        kill(FPid, SIGKILL);
        int status;
        waitpid(FPid, &status, 0);
    }
}

// Keeps the status once it is known, since waitpid can deliver it only once; later calls return
// the stored value. A death by signal gives -1, and a timeout an empty result.
std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
    WaitFor(
        [&] {
            if (FStatus) return true;
            int status;
            if (waitpid(FPid, &status, WNOHANG) == FPid)
                FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return FStatus.has_value();
        },
        timeout);
    return FStatus;
}

bool Program::Running() {
    return !WaitExit(0ms).has_value();
}

void Program::Signal(int sig) {
    if (FPid > 0 && !FStatus) kill(FPid, sig);
}

HiveValue Str(std::string name, std::string text) {
    return {std::move(name), std::move(text), 0, false};
}
HiveValue Num(std::string name, uint32_t number) {
    return {std::move(name), {}, number, true};
}

// Replaces an existing hive. A number is written as eight hex digits, so 300 becomes
// dword:0000012c.
void WriteHive(const std::string& configHome, const std::vector<HiveValue>& values) {
    std::filesystem::create_directories(configHome + "/lumadeck");
    std::ofstream out(configHome + "/lumadeck/user.reg", std::ios::binary);
    out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n";
    for (const auto& v : values) {
        out << '"' << v.Name << "\"=";
        if (v.IsNumber) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08x", v.Number);
            out << "dword:" << buf << "\n";
        } else {
            std::string escaped;
            for (char c : v.Text) {
                // Backslash and quote get a backslash in front, or a quote in the text would end
                // the value early.
                if (c == '\\' || c == '"') escaped += '\\';
                escaped += c;
            }
            out << '"' << escaped << "\"\n";
        }
    }
}

// Needs xdotool and waits for it to finish. A missing tool gives status 127 and so false.
bool Keys(const XServer& x, const std::string& keys) {
    int pid = Spawn({"xdotool", "key", keys}, BaseEnvironment({{"DISPLAY", x.Name()}}));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MovePointer(const XServer& x, int px, int py) {
    XWarpPointer(x.Dpy(), None, x.Root(), 0, 0, 0, 0, px, py);
    // Waits until the server has carried out the move, so it precedes whatever the test does next.
    XSync(x.Dpy(), False);
}

// Looks only at direct children of the root and wants the exact title; returns 0 if there is none.
Window FindWindowByTitle(Display* dpy, const std::string& title) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    XSync(dpy, False);
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        if (WindowTitle(dpy, children[i]) == title) found = children[i];
    if (children) XFree(children);
    return found;
}

// Finds out by trying: a successful grab means that no other client holds the keyboard, and it is
// released at once. Only AlreadyGrabbed counts as true, not other failures.
bool KeyboardGrabbedByOther(Display* dpy) {
    int r = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                          CurrentTime);
    if (r == GrabSuccess) {
        XUngrabKeyboard(dpy, CurrentTime);
        XSync(dpy, False);
        return false;
    }
    return r == AlreadyGrabbed;
}

Window CreateHostWindow(Display* dpy, int x, int y, int w, int h) {
    Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, unsigned(w), unsigned(h), 0,
                                     0, BlackPixel(dpy, DefaultScreen(dpy)));
    XMapWindow(dpy, win);
    // Once this returns, the server knows the window, so its id can be handed to another program.
    XSync(dpy, False);
    return win;
}

} // namespace e2e

namespace e2e {

bool SplitIntoMonitors(Display* dpy, const std::vector<std::array<int, 4>>& monitors) {
    int event, error, major = 0, minor = 0;
    // Monitors came with RandR 1.5, which counts as 105 here; 1.4 gives 104 and false.
    if (!XRRQueryExtension(dpy, &event, &error) || !XRRQueryVersion(dpy, &major, &minor) ||
        major * 100 + minor < 105)
        return false;
    Window root = DefaultRootWindow(dpy);
    for (size_t i = 0; i < monitors.size(); ++i) {
        XRRMonitorInfo* m = XRRAllocateMonitor(dpy, 0);
        std::string name = "E2E-" + std::to_string(i);
        m->name = XInternAtom(dpy, name.c_str(), False);
        // The first entry becomes the primary monitor.
        m->primary = i == 0;
        m->x = monitors[i][0];
        m->y = monitors[i][1];
        m->width = monitors[i][2];
        m->height = monitors[i][3];
        // The physical size is in millimetres; a quarter of the pixels gives about 100 dpi, as
        // with 800 pixels on 200 mm.
        m->mwidth = m->width / 4;
        m->mheight = m->height / 4;
        XRRSetMonitor(dpy, root, m);
        XRRFreeMonitors(m);
    }
    XSync(dpy, False);
    return true;
}

} // namespace e2e
