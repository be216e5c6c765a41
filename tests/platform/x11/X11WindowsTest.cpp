// The host's window services on X11, against an Xvfb of the test's own: finding a window by its
// title, following another program's window (size, going away) and drawing into it.
#include "platform/DesktopWindows.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lumadeck;

namespace {

// An Xvfb server of its own; the display number chosen by the server (-displayfd).
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // A hang guard only: the server answers within a second or two.
        while (poll(&p, 1, 20000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            FName = ":" + number;
            FDisplay = XOpenDisplay(FName.c_str());
        }
    }
    ~Xvfb() {
        if (FDisplay) XCloseDisplay(FDisplay);
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    Display* Dpy() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FName;
    Display* FDisplay = nullptr;
};

// Polls pred, pumping the window's events, until it holds (10 s hang guard).
bool PumpUntil(TForeignWindow& window, const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        window.Flush();
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

Window MakeWindow(Display* d, int w, int h) {
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 20, w, h, 0, 0, 0);
    XMapWindow(d, win);
    XSync(d, False);
    return win;
}

class X11Windows : public testing::Test {
protected:
    void SetUp() override {
        if (!X.Dpy()) GTEST_SKIP() << "no Xvfb";
        Desktop = OpenDesktopWindows(X.Dpy(), nullptr);
    }
    Xvfb X;
    std::unique_ptr<DesktopWindows> Desktop;
};

} // namespace

TEST_F(X11Windows, FindsATopLevelWindowByItsExactTitle) {
    Display* d = X.Dpy();
    EXPECT_EQ(Desktop->FindWindow("Display Properties"), 0u);
    Window plain = MakeWindow(d, 50, 40);
    XStoreName(d, plain, "Display Properties");
    // A UTF-8 title, as window managers' clients set it.
    Window utf8 = MakeWindow(d, 50, 40);
    const std::string german = "Anzeige \xE2\x80\x93 Eigenschaften";
    XChangeProperty(d, utf8, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(german.data()),
                    static_cast<int>(german.size()));
    XSync(d, False);
    EXPECT_EQ(Desktop->FindWindow("Display Properties"), static_cast<TWindowHandle>(plain));
    EXPECT_EQ(Desktop->FindWindow(german), static_cast<TWindowHandle>(utf8));
    EXPECT_EQ(Desktop->FindWindow("Display"), 0u);
    // Activating a window (or none) is harmless; one that is gone raises no error either.
    Desktop->ActivateWindow(plain);
    Desktop->ActivateWindow(0);
    XDestroyWindow(d, plain);
    XSync(d, False);
    Desktop->ActivateWindow(plain);
    EXPECT_EQ(Desktop->FindWindow("Display Properties"), 0u);
}

TEST_F(X11Windows, FollowsAForeignWindowsSizeDrawsIntoItAndNoticesItGoing) {
    Display* d = X.Dpy();
    Window win = MakeWindow(d, 100, 80);
    auto foreign = Desktop->OpenWindow(win);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(foreign->Id(), static_cast<TWindowHandle>(win));
    EXPECT_EQ(foreign->Width(), 100);
    EXPECT_EQ(foreign->Height(), 80);
    EXPECT_EQ(foreign->RootPosition(), (TPoint{10, 20}));

    int resized = 0, gone = 0;
    foreign->OnResize = [&](int32_t, int32_t) { ++resized; };
    foreign->OnGone = [&] { ++gone; };
    XResizeWindow(d, win, 120, 90);
    XSync(d, False);
    EXPECT_TRUE(PumpUntil(*foreign, [&] { return resized > 0; }));
    EXPECT_EQ(foreign->Width(), 120);
    EXPECT_EQ(foreign->Height(), 90);

    const uint32_t red[4] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    foreign->PutPixels(red, 2, 5, 6, 2, 2);
    foreign->Flush();
    XImage* image = nullptr;
    ASSERT_TRUE(PumpUntil(*foreign, [&] {
        if (image) XDestroyImage(image);
        image = XGetImage(d, win, 6, 7, 1, 1, AllPlanes, ZPixmap);
        return image && (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFF0000;
    }));
    XDestroyImage(image);

    XDestroyWindow(d, win);
    XSync(d, False);
    EXPECT_TRUE(PumpUntil(*foreign, [&] { return foreign->Gone(); }));
    EXPECT_EQ(gone, 1);
    foreign->PutPixels(red, 2, 0, 0, 2, 2); // nothing happens once it is gone
    foreign->Flush();
    EXPECT_EQ(gone, 1);
}

TEST_F(X11Windows, NoSuchWindowOpensNothingAndTheRootWindowIsWindowZero) {
    EXPECT_EQ(Desktop->OpenWindow(0x7ffffff0), nullptr);
    auto root = Desktop->OpenWindow(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Id(), static_cast<TWindowHandle>(DefaultRootWindow(X.Dpy())));
    EXPECT_EQ(root->Width(), 320);
    EXPECT_EQ(root->Height(), 240);
}
