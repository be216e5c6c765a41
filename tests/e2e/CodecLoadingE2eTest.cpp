// The codec libraries with many dependencies (libheif, libjxl, libtiff, libwebp) are opened on
// the first picture of their format: a show of JPEGs never maps them, and a WebP picture maps
// libwebp (with libwebpdemux) alone. Neither loads an input method or Qt's OpenGL integration
// for X11: the saver takes no text and draws without OpenGL.
// clang-format off
// GoogleTest before Xlib: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>
#include "E2eSupport.h"
// clang-format on

#include "FormatWriters.h"
#include "PictureWriters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace e2e;
namespace writers = lumadeck::writers;

namespace {

constexpr uint32_t BackgroundColor = 0x805020; // stored as 0x00BBGGRR
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t Green = 0x00FF00;

// The process's mapped files whose names contain one of the library names.
std::vector<std::string> MappedLibraries(int pid, const std::vector<std::string>& names) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> found;
    std::string line;
    while (std::getline(maps, line))
        for (const std::string& name : names)
            if (line.find("/" + name) != std::string::npos &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.push_back(name);
    return found;
}

// Shows the pictures of the folder (sorted, one a second) until one of colour last is on the
// screen, and returns the codec libraries and the Qt plugins of those kinds the program has
// mapped then.
std::vector<std::string> MappedAfterShowing(const std::string& folder, uint32_t last) {
    TempDir home;
    WriteHive(home.Path(), {Str("Folder", folder), Num("UseColor", 1),
                            Num("Color", BackgroundColor), Num("UseShadow", 0), Num("FadeIn", 0),
                            Num("FadeOut", 0), Num("Seconds", 1), Num("Stack", 0), Num("Album", 1),
                            Num("Rows", 1), Num("Columns", 1), Num("RandomOrder", 0)});
    XServer x;
    MovePointer(x, 10, 10);
    Program p(x, home.Path(), {"/s"});
    EXPECT_TRUE(WaitFor([&] { return Screenshot(x.Dpy(), x.Root()).Count(last) > 20000; }, 20s))
        << "the last picture is not shown";
    const std::vector<std::string> mapped =
        MappedLibraries(p.Pid(), {"libheif.so", "libjxl.so", "libtiff.so", "libwebp.so",
                                  "platforminputcontexts", "xcbglintegrations"});
    MovePointer(x, 300, 300);
    EXPECT_EQ(p.WaitExit(10s), 0);
    return mapped;
}

} // namespace

TEST(CodecLibraries, AShowOfJpegsMapsNone) {
    TempDir dir;
    WriteJpeg(dir.Path() + "/a.jpg", 320, 240, Red);
    WriteJpeg(dir.Path() + "/b.jpg", 320, 240, Green);
    EXPECT_EQ(MappedAfterShowing(dir.Path(), Green), std::vector<std::string>{});
}

TEST(CodecLibraries, AWebpPictureMapsLibwebpAlone) {
    TempDir dir;
    std::vector<uint32_t> green(320 * 240, 0xFF000000u | Green);
    const writers::Bytes webp =
        writers::WriteWebp({.Width = 320, .Height = 240, .Argb = green}, {.Lossless = true});
    std::ofstream(dir.Path() + "/b.webp", std::ios::binary)
        .write(reinterpret_cast<const char*>(webp.data()), std::streamsize(webp.size()));
    EXPECT_EQ(MappedAfterShowing(dir.Path(), Green), std::vector<std::string>{"libwebp.so"});
}
