// The real program under Xvfb: full-screen saver, input that ends it or not, preview inside a
// host window, XScreenSaver hosting, signals, the empty-folder message and the dialog modes.
// clang-format off
// GoogleTest before Xlib: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
#include "E2eSupport.h"
// clang-format on

#include "FormatWriters.h"
#include "PictureWriters.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

using namespace e2e;
namespace writers = lumadeck::writers;

namespace {

constexpr uint32_t Background = 0x205080;      // as a pixel 0xRRGGBB
constexpr uint32_t BackgroundColor = 0x805020; // the same as a stored colour 0x00BBGGRR
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t White = 0xFFFFFF;
const std::string OptionsTitle = "Lumadeck 2.1 Optionen";

std::string Hex(unsigned long v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// One X server, a settings hive and a folder with one red picture.
class SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture = Dir.Path() + "/pictures/";
        std::filesystem::create_directories(Fixture);
    }

    void Settings(std::vector<HiveValue> extra = {}, bool withPicture = true) {
        if (withPicture) WriteBmp(Fixture + "red.bmp", 160, 120, Red);
        std::vector<HiveValue> values = {
            Str("Folder", Fixture), Num("UseColor", 1),   Num("Color", BackgroundColor),
            Num("UseFrame", 1),     Num("FrameWidth", 4), Num("FrameColor", 0xFFFFFF),
            Num("UseShadow", 0),    Num("FadeIn", 0),     Num("FadeOut", 0),
            Num("Seconds", 300),    Num("Stack", 1),      Num("Album", 0),
            Num("UseSize", 1),      Num("Size", 200),     Num("RandomOrder", 0),
        };
        values.insert(values.end(), extra.begin(), extra.end());
        WriteHive(Dir.Path(), values);
    }

    std::unique_ptr<Program> Start(std::vector<std::string> args,
                                   std::map<std::string, std::string> env = {}) {
        return std::make_unique<Program>(*X, Dir.Path(), std::move(args), std::move(env));
    }

    // Waits until the window shows the framed red picture on the background.
    bool WaitForPicture(Window w, int minRed = 10000) {
        Shot s;
        bool ok = WaitFor(
            [&] {
                s = Screenshot(X->Dpy(), w);
                return s.Count(Red) >= minRed && s.Count(Background) > 0;
            },
            20s);
        if (!ok) KeepShot(s, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        return ok;
    }

    TempDir Dir;
    std::string Fixture;
    std::unique_ptr<XServer> X = std::make_unique<XServer>();
};

// The bounding box of the pixels of one colour.
struct Box {
    int L = 1 << 30, T = 1 << 30, R = -1, B = -1;
};
Box BoxOf(const Shot& s, uint32_t rgb) {
    Box b;
    for (int y = 0; y < s.H; ++y)
        for (int x = 0; x < s.W; ++x)
            if (Near(s.At(x, y), rgb)) {
                b.L = std::min(b.L, x), b.T = std::min(b.T, y);
                b.R = std::max(b.R, x), b.B = std::max(b.B, y);
            }
    return b;
}

} // namespace

TEST_F(SaverTest, FullScreenShowsFramedPictureAndEndsOnlyBeyondFivePixels) {
    Settings();
    MovePointer(*X, 100, 100);
    auto p = Start({"/s"});
    ASSERT_TRUE(WaitForPicture(X->Root())) << "no framed picture on the background";

    Shot s = Screenshot(X->Dpy(), X->Root());
    // Background in every corner, the picture framed in white (4 pixels) on it.
    for (auto [x, y] : {std::pair{0, 0}, {s.W - 1, 0}, {0, s.H - 1}, {s.W - 1, s.H - 1}})
        EXPECT_TRUE(Near(s.At(x, y), Background)) << x << "," << y;
    Box red = BoxOf(s, Red);
    int midY = (red.T + red.B) / 2, midX = (red.L + red.R) / 2;
    EXPECT_TRUE(Near(s.At(red.L - 1, midY), White));
    EXPECT_TRUE(Near(s.At(red.L - 4, midY), White));
    EXPECT_TRUE(Near(s.At(red.L - 5, midY), Background));
    EXPECT_TRUE(Near(s.At(red.R + 4, midY), White));
    EXPECT_TRUE(Near(s.At(midX, red.T - 4), White));
    EXPECT_TRUE(Near(s.At(midX, red.B + 5), Background));
    EXPECT_NEAR(std::max(red.R - red.L + 1, red.B - red.T + 1) + 8, 200, 3); // scaled to Size

    // The system keys are taken while it runs.
    EXPECT_TRUE(WaitFor([&] { return KeyboardGrabbedByOther(X->Dpy()); }, 10s));

    MovePointer(*X, 103, 100);
    MovePointer(*X, 105, 105);
    EXPECT_FALSE(p->WaitExit(700ms)) << "a move of 5 pixels ended the saver";
    MovePointer(*X, 105, 106);
    EXPECT_EQ(p->WaitExit(10s), 0);
    EXPECT_FALSE(KeyboardGrabbedByOther(X->Dpy()));
}

TEST_F(SaverTest, KeyPressEndsTheSaverButAltCombinationsAndF10DoNot) {
    Settings();
    auto p = Start({"-S"});
    ASSERT_TRUE(WaitForPicture(X->Root()));
    ASSERT_TRUE(WaitFor([&] { return KeyboardGrabbedByOther(X->Dpy()); }, 10s));
    ASSERT_TRUE(Keys(*X, "alt+x"));
    ASSERT_TRUE(Keys(*X, "F10"));
    EXPECT_FALSE(p->WaitExit(700ms)) << "Alt+x or F10 ended the saver";
    ASSERT_TRUE(Keys(*X, "a"));
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, PreviewDrawsInsideTheHostWindowAndEndsWithIt) {
    Settings({Num("Size", 50)});
    Window host = CreateHostWindow(X->Dpy(), 50, 60, 200, 150);
    auto p = Start({"/p", std::to_string(host)});
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Background) > 1000; }, 20s));
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 100; }, 20s));
    Shot s = Screenshot(X->Dpy(), X->Root());
    EXPECT_EQ(s.Count(Background, 50, 60, 200, 150) + s.Count(Red, 50, 60, 200, 150) +
                  s.Count(White, 50, 60, 200, 150),
              200 * 150 - Screenshot(X->Dpy(), host).Count(0x000000));
    // Nothing outside the host window.
    EXPECT_EQ(s.Count(Background), s.Count(Background, 50, 60, 200, 150));
    EXPECT_EQ(s.Count(Red), s.Count(Red, 50, 60, 200, 150));
    EXPECT_EQ(FindWindowByTitle(X->Dpy(), OptionsTitle), 0u);
    EXPECT_FALSE(KeyboardGrabbedByOther(X->Dpy()));

    // The preview follows the host window's size: the show starts again on the whole area.
    XResizeWindow(X->Dpy(), host, 300, 200);
    XSync(X->Dpy(), False);
    EXPECT_TRUE(WaitFor(
        [&] {
            Shot grown = Screenshot(X->Dpy(), host);
            return grown.W == 300 && grown.Count(0x000000) == 0 &&
                   Near(grown.At(299, 199), Background);
        },
        20s))
        << "the grown area is not part of the slideshow";

    XDestroyWindow(X->Dpy(), host);
    XSync(X->Dpy(), False);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, PreviewWithHandleGluedToSwitchRunsInItsOwnWindow) {
    Settings({Num("Size", 50)});
    auto p = Start({"/p:1234"});
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = FindWindowByTitle(X->Dpy(), OptionsTitle)) != 0; }, 20s));
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), w).Count(Background) > 1000; }, 20s));
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, WindowIdOptionDrawsIntoThatWindowAndLeavesInputToTheHost) {
    Settings({Num("Size", 50)});
    Window host = CreateHostWindow(X->Dpy(), 300, 200, 240, 180);
    auto p = Start({"--window-id", Hex(host), "--root"}, {{"XSCREENSAVER_WINDOW", "0x1"}});
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 100; }, 20s));
    Shot s = Screenshot(X->Dpy(), X->Root());
    EXPECT_EQ(s.Count(Background), s.Count(Background, 300, 200, 240, 180));
    EXPECT_FALSE(KeyboardGrabbedByOther(X->Dpy()));
    MovePointer(*X, 10, 10);
    MovePointer(*X, 400, 300);
    ASSERT_TRUE(Keys(*X, "a"));
    EXPECT_FALSE(p->WaitExit(500ms)) << "input ended a hosted saver";
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, RootOptionDrawsIntoXScreenSaverWindow) {
    Settings({Num("Size", 50)});
    Window host = CreateHostWindow(X->Dpy(), 20, 20, 200, 200);
    auto p = Start({"-root"}, {{"XSCREENSAVER_WINDOW", std::to_string(host)}});
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 100; }, 20s));
    Shot s = Screenshot(X->Dpy(), X->Root());
    EXPECT_EQ(s.Count(Background), s.Count(Background, 20, 20, 200, 200));
    // The host's window goes away: the saver ends with it.
    XDestroyWindow(X->Dpy(), host);
    XSync(X->Dpy(), False);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, NoArgumentWithXScreenSaverWindowDrawsIntoThatWindow) {
    // As xsecurelock starts its savers: no argument at all, the window in the environment.
    Settings({Num("Size", 50)});
    Window host = CreateHostWindow(X->Dpy(), 100, 80, 240, 180);
    auto p = Start({}, {{"XSCREENSAVER_WINDOW", Hex(host)}});
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 100; }, 20s));
    Shot s = Screenshot(X->Dpy(), X->Root());
    EXPECT_EQ(s.Count(Background), s.Count(Background, 100, 80, 240, 180));
    EXPECT_EQ(FindWindowByTitle(X->Dpy(), OptionsTitle), 0u) << "the options dialog opened";
    // Input belongs to the host.
    MovePointer(*X, 10, 10);
    ASSERT_TRUE(Keys(*X, "a"));
    EXPECT_FALSE(p->WaitExit(500ms)) << "input ended a hosted saver";
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);

    // An explicit run mode keeps its meaning beside the variable.
    auto dialog = Start({"/c"}, {{"XSCREENSAVER_WINDOW", Hex(host)}});
    Window w = 0;
    EXPECT_TRUE(WaitFor([&] { return (w = FindWindowByTitle(X->Dpy(), OptionsTitle)) != 0; }, 20s));
    dialog->Signal(SIGTERM);
    EXPECT_EQ(dialog->WaitExit(10s), 0);

    // A variable that names no window is said, not guessed.
    auto wrong = Start({}, {{"XSCREENSAVER_WINDOW", "nowindow"}});
    EXPECT_EQ(wrong->WaitExit(10s), 1);
}

TEST_F(SaverTest, RootOptionWithoutXScreenSaverWindowDrawsOnTheRootWindow) {
    Settings();
    auto p = Start({"--root"});
    ASSERT_TRUE(WaitForPicture(X->Root()));
    EXPECT_TRUE(Near(Screenshot(X->Dpy(), X->Root()).At(0, 0), Background));
    p->Signal(SIGINT);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, SigtermOrSighupDuringASlowFadeEndsTheSaver) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
        Settings({Num("FadeIn", 1), Num("FadeOut", 1), Num("Seconds", 300)});
        auto p = Start({"/s"});
        // The banner is gone and the first picture is fading in (for minutes at this setting).
        ASSERT_TRUE(WaitFor(
            [&] {
                return Screenshot(X->Dpy(), X->Root()).Count(Background) >= 640 * 480 - 202 * 152;
            },
            20s));
        p->Signal(sig);
        EXPECT_EQ(p->WaitExit(10s), 0);
        EXPECT_FALSE(KeyboardGrabbedByOther(X->Dpy()));
    }
}

// Whether the process has a handler for sig yet (SigCgt of /proc/<pid>/status).
bool CatchesSignal(int pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// A signal in the middle of start-up (Qt's start, a settings hive of many megabytes being
// read) ends the program as cleanly as later: status 0, nothing left grabbed.
TEST_F(SaverTest, SignalsDuringStartUpEndTheProgram) {
    Settings({Num("FadeIn", 1), Num("Seconds", 300)});
    {
        std::ofstream hive(Dir.Path() + "/lumadeck/user.reg", std::ios::app);
        for (int i = 0; i < 200000; ++i)
            hive << "[HKEY_CURRENT_USER\\Software\\Other" << i % 100 << "]\n\"Junk" << i
                 << "\"=\"left behind by something else\"\n";
    }
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto p = Start({"/s"});
        // As soon as the program can take the signal at all (before that, it is the system's
        // default action that ends it).
        ASSERT_TRUE(WaitFor([&] { return CatchesSignal(p->Pid(), sig) || !p->Running(); }, 10s));
        p->Signal(sig);
        EXPECT_EQ(p->WaitExit(10s), 0); // a hang guard, not a time limit
        EXPECT_FALSE(KeyboardGrabbedByOther(X->Dpy()));
    }
}

TEST_F(SaverTest, EmptyFolderShowsTheMessageBoxAndInputStillEnds) {
    // The pointer starts and ends over the saver's own window, well away from the box, so it
    // is the saver window's input rule that ends the run, not the box's.
    Settings({}, false);
    MovePointer(*X, 20, 20);
    auto p = Start({"/s"});
    Window box = 0;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindowByTitle(X->Dpy(), "Fehler")) != 0; }, 20s));
    XWindowAttributes a;
    ASSERT_TRUE(WaitFor(
        [&] { return XGetWindowAttributes(X->Dpy(), box, &a) && a.map_state == IsViewable; }, 10s));
    int boxX = 0, boxY = 0;
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(X->Dpy(), box, X->Root(), 0, 0, &boxX, &boxY, &child));
    auto insideBox = [&](int x, int y) {
        return x >= boxX && x < boxX + a.width && y >= boxY && y < boxY + a.height;
    };
    ASSERT_FALSE(insideBox(20, 20));
    ASSERT_FALSE(insideBox(80, 20));
    // What lies under the pointer is the full-screen saver window, not the box.
    Window rootReturn = 0, under = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    ASSERT_TRUE(
        XQueryPointer(X->Dpy(), X->Root(), &rootReturn, &under, &rx, &ry, &wx, &wy, &buttons));
    ASSERT_NE(under, 0u);
    ASSERT_NE(under, box);
    XWindowAttributes u;
    ASSERT_TRUE(XGetWindowAttributes(X->Dpy(), under, &u));
    EXPECT_EQ(u.width, X->Width());
    EXPECT_EQ(u.height, X->Height());
    EXPECT_TRUE(p->Running());
    MovePointer(*X, 80, 20);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, DialogModesShowTheOptionsPanel) {
    Settings();
    for (std::vector<std::string> args :
         {std::vector<std::string>{"/c"}, std::vector<std::string>{},
          std::vector<std::string>{"/c:1234"}}) {
        auto p = Start(args);
        Window w = 0;
        ASSERT_TRUE(
            WaitFor([&] { return (w = FindWindowByTitle(X->Dpy(), OptionsTitle)) != 0; }, 20s));
        XWindowAttributes a{};
        ASSERT_TRUE(WaitFor(
            [&] { return XGetWindowAttributes(X->Dpy(), w, &a) && a.map_state == IsViewable; },
            10s));
        EXPECT_EQ(a.width, 400);
        EXPECT_EQ(a.height, 460);
        // The panel's face, not the form's black.
        EXPECT_TRUE(
            WaitFor([&] { return Screenshot(X->Dpy(), w).Count(0x000000) < 400 * 460 / 4; }, 10s));
        p->Signal(SIGTERM);
        EXPECT_EQ(p->WaitExit(10s), 0);
    }
}

TEST_F(SaverTest, PasswordModeShowsTheFormAsCreated) {
    Settings();
    auto p = Start({"/a", "1234"});
    Window w = 0;
    ASSERT_TRUE(WaitFor([&] { return (w = FindWindowByTitle(X->Dpy(), OptionsTitle)) != 0; }, 20s));
    XWindowAttributes a{};
    ASSERT_TRUE(WaitFor(
        [&] { return XGetWindowAttributes(X->Dpy(), w, &a) && a.map_state == IsViewable; }, 10s));
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 460);
    EXPECT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), w).Count(0x000000) == 400 * 460; }, 10s));
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, DefaultSettingsShowTheSamplePictures) {
    // No hive: the picture folder is the program's own, with the samples beside it.
    MovePointer(*X, 300, 300);
    auto p = Start({"/s"});
    ASSERT_TRUE(WaitFor(
        [&] {
            Shot s = Screenshot(X->Dpy(), X->Root());
            return s.Count(0x444444) > 1000 && s.W * s.H - s.Count(0x444444) > 60000;
        },
        30s))
        << "no sample picture on the default background";
    MovePointer(*X, 320, 300);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST(SaverMonitors, FullScreenCoversEveryMonitor) {
    TempDir dir;
    // One screen of 1040 x 480 split into two monitors: 640 x 480 (primary) and 400 x 300.
    XServer x({"1040x480"});
    if (!SplitIntoMonitors(x.Dpy(), {{0, 0, 640, 480}, {640, 0, 400, 300}}))
        GTEST_SKIP() << "the X server has no RandR monitors";
    std::string pictures = dir.Path() + "/p/";
    std::filesystem::create_directories(pictures);
    WriteBmp(pictures + "red.bmp", 160, 120, Red);
    WriteHive(dir.Path(), {Str("Folder", pictures), Num("Color", BackgroundColor), Num("FadeIn", 0),
                           Num("Seconds", 300), Num("UseShadow", 0)});
    // Something of the desktop on the second monitor that must not show.
    Window desktop = XCreateSimpleWindow(x.Dpy(), x.Root(), 640, 0, 400, 300, 0, 0,
                                         WhitePixel(x.Dpy(), DefaultScreen(x.Dpy())));
    XMapWindow(x.Dpy(), desktop);
    XSync(x.Dpy(), False);
    MovePointer(x, 100, 100);
    Program p(x, dir.Path(), {"/s"});
    Shot s;
    bool covered = WaitFor(
        [&] {
            s = Screenshot(x.Dpy(), x.Root());
            return s.Count(Red, 0, 0, 640, 480) > 1000 &&
                   s.Count(0x000000, 640, 0, 400, 300) == 400 * 300;
        },
        20s);
    if (!covered) KeepShot(s, "monitors");
    ASSERT_TRUE(covered) << "the slideshow on the primary monitor and black on the other";
    EXPECT_EQ(s.Count(Background, 640, 0, 400, 300), 0);
    EXPECT_GT(s.Count(Background, 0, 0, 640, 480), 20000);
    MovePointer(x, 800, 100); // over the second monitor
    EXPECT_EQ(p.WaitExit(10s), 0);
}

namespace {

// A 24-bit BMP whose column x is the grey (3 x) mod 256: no two neighbouring columns alike.
void WriteGreyColumnsBmp(const std::string& path, int w, int h) {
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> file(54 + size_t(stride) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                file[54 + size_t(y) * stride + size_t(x) * 3 + c] =
                    static_cast<unsigned char>((3 * x) % 256);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

const std::map<std::string, std::string> RatioTwo = {{"QT_SCALE_FACTOR", "2"}};

} // namespace

TEST_F(SaverTest, AtDevicePixelRatioTwoTheBoxIsTwiceAsLargeAndDrawnInDevicePixels) {
    Settings();
    Box framed[2], red[2];
    for (int i = 0; i < 2; ++i) {
        MovePointer(*X, 100, 100);
        auto p = Start({"/s"}, i == 0 ? std::map<std::string, std::string>{} : RatioTwo);
        ASSERT_TRUE(WaitForPicture(X->Root())) << "ratio " << i + 1;
        Shot s = Screenshot(X->Dpy(), X->Root());
        framed[i] = BoxOf(s, White);
        red[i] = BoxOf(s, Red);
        p->Signal(SIGTERM);
        EXPECT_EQ(p->WaitExit(10s), 0);
    }
    auto twice = [](const Box& one, const Box& two, const char* what) {
        const int w1 = one.R - one.L + 1, h1 = one.B - one.T + 1;
        const int w2 = two.R - two.L + 1, h2 = two.B - two.T + 1;
        EXPECT_NEAR(w2, 2 * w1, 0.01 * 2 * w1) << what << " width " << w1 << " -> " << w2;
        EXPECT_NEAR(h2, 2 * h1, 0.01 * 2 * h1) << what << " height " << h1 << " -> " << h2;
    };
    twice(framed[0], framed[1], "framed box");
    twice(red[0], red[1], "picture");
    // The frame (4 logical pixels) is 8 device pixels wide.
    EXPECT_NEAR(red[1].L - framed[1].L, 8, 1);

    // A picture of 640 distinct columns, fitted into 300 logical = 600 device pixels: every
    // device column shows its own column of the picture (a surface of half the size, doubled
    // by the window system, would repeat every column).
    std::filesystem::remove(Fixture + "red.bmp");
    WriteGreyColumnsBmp(Fixture + "columns.bmp", 640, 60);
    Settings({Num("UseFrame", 0), Num("Size", 300)}, false);
    auto p = Start({"/s"}, RatioTwo);
    Shot s;
    auto greyRow = [&](int y, int& from, int& to) {
        from = s.W, to = -1;
        for (int x = 0; x < s.W; ++x) {
            // Grey within the little the blend keeps of the background.
            const uint32_t v = s.At(x, y);
            const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (std::max({r, g, b}) - std::min({r, g, b}) <= 3)
                from = std::min(from, x), to = std::max(to, x);
        }
        return to - from + 1;
    };
    int row = -1, from = 0, to = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            s = Screenshot(X->Dpy(), X->Root());
            if (!Near(s.At(0, 0), Background)) return false; // the show has begun
            for (int y = 0; y < s.H; y += 4)
                if (greyRow(y, from, to) > 500) {
                    row = y;
                    return true;
                }
            return false;
        },
        20s))
        << "no picture of grey columns";
    s = Screenshot(X->Dpy(), X->Root());
    ASSERT_GT(greyRow(row, from, to), 500);
    EXPECT_NEAR(to - from + 1, 600, 6);
    int equalNeighbours = 0;
    for (int x = from; x < to; ++x)
        equalNeighbours += s.At(x, row) == s.At(x + 1, row);
    EXPECT_EQ(equalNeighbours, 0);
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, HostedAndPreviewShowsAtDevicePixelRatioTwoUseTheWindowsDevicePixels) {
    Settings({Num("Size", 60)});
    // The host's window reports device pixels; the box grows with the ratio inside it.
    Window host = CreateHostWindow(X->Dpy(), 10, 10, 400, 300);
    for (const char* mode : {"--window-id", "/p"}) {
        Box red[2];
        for (int i = 0; i < 2; ++i) {
            XClearWindow(X->Dpy(), host);
            XSync(X->Dpy(), False);
            auto p =
                Start({mode, Hex(host)}, i == 0 ? std::map<std::string, std::string>{} : RatioTwo);
            Shot s;
            ASSERT_TRUE(WaitFor(
                [&] {
                    s = Screenshot(X->Dpy(), host);
                    return s.Count(Red) > 1000 && s.Count(0x000000) == 0;
                },
                20s))
                << mode << " ratio " << i + 1;
            red[i] = BoxOf(s, Red);
            p->Signal(SIGTERM);
            EXPECT_EQ(p->WaitExit(10s), 0);
        }
        const int w1 = red[0].R - red[0].L + 1, w2 = red[1].R - red[1].L + 1;
        EXPECT_NEAR(w2, 2 * w1, 0.01 * 2 * w1 + 1) << mode << ": " << w1 << " -> " << w2;
    }
}

TEST_F(SaverTest, AtDevicePixelRatioTwoTheMouseRuleCountsLogicalPixels) {
    Settings();
    MovePointer(*X, 100, 100);
    auto p = Start({"/s"}, RatioTwo);
    ASSERT_TRUE(WaitForPicture(X->Root()));
    MovePointer(*X, 108, 108); // 4 logical pixels
    MovePointer(*X, 90, 92);   // 5 logical pixels
    EXPECT_FALSE(p->WaitExit(700ms)) << "a move of 5 logical pixels ended the saver";
    MovePointer(*X, 114, 100); // 7 logical pixels
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, HostedStartsInSortedOrderPlaceTheFirstPictureAfresh) {
    Settings({Num("Size", 50), Num("RandomOrder", 0)});
    Window host = CreateHostWindow(X->Dpy(), 100, 100, 240, 180);
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < 3; ++i) {
        // The window is cleared, so each start is seen on its own.
        XClearWindow(X->Dpy(), host);
        XSync(X->Dpy(), False);
        auto p = Start({"--window-id", Hex(host)});
        ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 1000; }, 20s));
        Box b = BoxOf(Screenshot(X->Dpy(), host), Red);
        places.emplace_back(b.L, b.T);
        p->Signal(SIGTERM);
        EXPECT_EQ(p->WaitExit(10s), 0);
    }
    EXPECT_FALSE(places[0] == places[1] && places[1] == places[2])
        << "the first picture lands at " << places[0].first << "," << places[0].second
        << " every time";
}

TEST_F(SaverTest, HostedShowRestartsAtTheNewSizeWhenTheHostWindowIsResized) {
    Settings({Num("Size", 50)});
    Window host = CreateHostWindow(X->Dpy(), 20, 20, 200, 150);
    auto p = Start({"--window-id", Hex(host)});
    ASSERT_TRUE(WaitFor([&] { return Screenshot(X->Dpy(), host).Count(Red) > 100; }, 20s));
    XResizeWindow(X->Dpy(), host, 320, 240);
    XSync(X->Dpy(), False);
    Shot s;
    EXPECT_TRUE(WaitFor(
        [&] {
            s = Screenshot(X->Dpy(), host);
            return s.W == 320 && s.Count(0x000000) == 0 && s.Count(Red) > 100 &&
                   Near(s.At(319, 239), Background);
        },
        20s))
        << "the show does not fill the grown window";
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

TEST_F(SaverTest, AltGrAndCtrlAltKeysEndTheSaver) {
    Settings();
    for (const char* keys : {"ISO_Level3_Shift", "alt+ctrl+x"}) {
        auto p = Start({"/s"});
        ASSERT_TRUE(WaitForPicture(X->Root())) << keys;
        ASSERT_TRUE(WaitFor([&] { return KeyboardGrabbedByOther(X->Dpy()); }, 10s));
        ASSERT_TRUE(Keys(*X, keys));
        EXPECT_EQ(p->WaitExit(10s), 0) << keys << " kept the saver running";
    }
}

TEST(SaverWithoutDisplay, SaysSoAndEndsWithStatusOne) {
    // A display that no server serves (the test's own servers count up from 0 on their own).
    const std::string command = "env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:4711 "
                                "'" LUMADECK_EXECUTABLE "' /s 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out))
        text += buffer;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("lumadeck: cannot open the X display \":4711\""), std::string::npos)
        << text;
}

namespace {

// Processes of this name whose environment holds this entry (the programs a test's program
// started inherit its own settings folder).
int ProcessesWith(const std::string& name, const std::string& entry) {
    int found = 0;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(process.path() / "comm");
        std::string command;
        if (!comm || !std::getline(comm, command) || command != name) continue;
        std::ifstream environ(process.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(environ, variable, '\0'))
            if (variable == entry) ++found;
    }
    return found;
}

} // namespace

TEST_F(SaverTest, WithoutASessionBusTheSaverStartsNone) {
    Settings();
    // No session bus known: a runtime folder without the per-user socket (and no address,
    // unless the test itself runs with one).
    const std::string runtime = Dir.Path() + "/runtime";
    std::filesystem::create_directories(runtime);
    auto p = Start({"/s"}, {{"XDG_RUNTIME_DIR", runtime}});
    ASSERT_TRUE(WaitForPicture(X->Root()));
    const std::string ours = "XDG_CONFIG_HOME=" + Dir.Path();
    EXPECT_EQ(ProcessesWith("dbus-launch", ours), 0);
    EXPECT_EQ(ProcessesWith("dbus-daemon", ours), 0);
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}

// A folder with one picture of each format beyond JPEG, GIF and BMP, each stored on its side
// or upside down with the orientation that turns it upright again (EXIF in PNG and WebP, the
// TIFF tag, the JPEG XL codestream, HEIF's rotation and mirror boxes). Album mode shows all of
// them at once; each must be there, with its top colour above its bottom colour.
TEST_F(SaverTest, EveryFormatIsShownUpright) {
    struct Picture {
        const char* name;
        // 0xRRGGBB, far apart from each other, from the background and from the magenta
        // that the compositing keys out
        uint32_t top, bottom;
        int orientation;
        std::function<writers::Bytes(const writers::Pixels&, int)> write;
    };
    const Picture pictures[] = {
        {"a.png", 0xFF0000, 0x0000FF, 6,
         [](const writers::Pixels& p, int o) { return writers::WritePng(p, {.Orientation = o}); }},
        {"b.WEBP", 0x00FF00, 0x80FF80, 8,
         [](const writers::Pixels& p, int o) {
             return writers::WriteWebp(p, {.Lossless = true, .Orientation = o});
         }},
        {"c.heic", 0xFFFF00, 0x008000, 6,
         [](const writers::Pixels& p, int o) { return writers::WriteHeif(p, {.Orientation = o}); }},
        {"d.avif", 0x00FFFF, 0x800000, 3,
         [](const writers::Pixels& p, int o) {
             return writers::WriteHeif(p, {.Av1 = true, .Orientation = o});
         }},
        {"e.tif", 0xFF8000, 0x000080, 8,
         [](const writers::Pixels& p, int o) { return writers::WriteTiff(p, {.Orientation = o}); }},
        {"f.jxl", 0xFF8080, 0x808080, 6,
         [](const writers::Pixels& p, int o) {
             return writers::WriteJxl(p, {.Lossless = true, .Orientation = o});
         }},
    };
    // 120 x 80 upright: the top half one colour, the bottom half the other; stored so that the
    // orientation shows it that way (6: turn right to view, 8: turn left, 3: half round).
    for (const Picture& pic : pictures) {
        const int w = 120, h = 80;
        const bool sideways = pic.orientation != 3;
        const int sw = sideways ? h : w, sh = sideways ? w : h;
        std::vector<uint32_t> stored(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sx = x, sy = y; // where upright (x, y) is stored
                if (pic.orientation == 6) sx = y, sy = w - 1 - x;
                if (pic.orientation == 8) sx = h - 1 - y, sy = x;
                if (pic.orientation == 3) sx = w - 1 - x, sy = h - 1 - y;
                stored[size_t(sy) * sw + sx] = 0xFF000000u | (y < h / 2 ? pic.top : pic.bottom);
            }
        const writers::Bytes file = pic.write({sw, sh, stored}, pic.orientation);
        std::ofstream(Fixture + pic.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    Settings({Num("Stack", 0), Num("Album", 1), Num("Rows", 2), Num("Columns", 3),
              Num("Seconds", 1), Num("RandomPos", 0), Num("UseFrame", 0)},
             false);
    MovePointer(*X, 100, 100);
    auto p = Start({"/s"});

    // Lossy formats change colours a little: count pixels within 48 of a colour, and take the
    // rows and columns where at least 20 of them lie as the colour's area.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) return false;
        return true;
    };
    auto area = [&](const Shot& s, uint32_t rgb) {
        std::vector<int> rows(s.H), columns(s.W);
        for (int y = 0; y < s.H; ++y)
            for (int x = 0; x < s.W; ++x)
                if (near(s.At(x, y), rgb)) ++rows[y], ++columns[x];
        Box b;
        for (int y = 0; y < s.H; ++y)
            if (rows[y] >= 20) b.T = std::min(b.T, y), b.B = std::max(b.B, y);
        for (int x = 0; x < s.W; ++x)
            if (columns[x] >= 20) b.L = std::min(b.L, x), b.R = std::max(b.R, x);
        return b;
    };
    Shot s;
    const bool all = WaitFor(
        [&] {
            s = Screenshot(X->Dpy(), X->Root());
            for (const Picture& pic : pictures)
                if (area(s, pic.top).B < 0 || area(s, pic.bottom).B < 0) return false;
            return true;
        },
        30s);
    if (!all) KeepShot(s, "EveryFormatIsShownUpright");
    ASSERT_TRUE(all) << "not every picture is shown";
    for (const Picture& pic : pictures) {
        SCOPED_TRACE(pic.name);
        const Box top = area(s, pic.top), bottom = area(s, pic.bottom);
        // Upright: the halves lie one above the other, as wide as each other, the picture
        // landscape (turned pictures would show them side by side, or the wrong way up).
        EXPECT_LE(top.B, bottom.T + 2);
        EXPECT_NEAR(top.L, bottom.L, 4);
        EXPECT_NEAR(top.R, bottom.R, 4);
        EXPECT_GT(top.R - top.L, (bottom.B - top.T) * 5 / 4);
    }
    p->Signal(SIGTERM);
    EXPECT_EQ(p->WaitExit(10s), 0);
}
