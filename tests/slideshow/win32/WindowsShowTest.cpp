// The slideshow on Windows: discovery on the system's own names and path delimiter, the name
// order of the system's collation, the Windows folder as the default, and a whole run that
// shows a picture found under a name outside Latin-1. The settings go to the registry of the
// Wine prefix the tests run in.
#include "platform/Surface.h"
#include "platform/UiBridge.h"
#include "slideshow/Discovery.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowThread.h"
#include "util/win32/WideText.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <windows.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

class TempTree {
public:
    TempTree() {
        FRoot = fs::temp_directory_path() /
                (L"lumadeck-show-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++Counter));
        fs::create_directories(FRoot);
    }
    ~TempTree() {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }
    // The folder as the program names it: UTF-8 with backslashes.
    std::string Path() const { return Utf8FromWide(FRoot.wstring()); }
    void Write(const std::string& relative, const std::string& bytes = "x") const {
        const fs::path p = FRoot / WideFromUtf8(relative);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

private:
    fs::path FRoot;
    static inline int Counter = 0;
};

// A 24-bit bottom-up bitmap of one colour (0x00RRGGBB).
std::string Bitmap(int32_t width, int32_t height, uint32_t color) {
    const int32_t stride = (width * 3 + 3) & ~3;
    std::string b(54 + static_cast<size_t>(stride) * height, '\0');
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            char* p = &b[54 + static_cast<size_t>(y) * stride + x * 3];
            p[0] = static_cast<char>(color & 0xFF);
            p[1] = static_cast<char>((color >> 8) & 0xFF);
            p[2] = static_cast<char>((color >> 16) & 0xFF);
        }
    return b;
}

TEST(WindowsDiscovery, FindsPicturesUnderUtf16NamesWithBackslashes) {
    TempTree tree;
    tree.Write("\xE5\x86\x99\xE7\x9C\x9F\\\xCE\xB1.JPG");
    tree.Write("sub\\b.bmp");
    tree.Write(".hidden.gif");
    tree.Write("notes.txt");
    tree.Write("Thumbs\\skipped.jpg");
    tree.Write("sub\\PAGES\\skipped.gif");
    std::vector<std::string> found;
    FindPictureFiles(tree.Path(), found, nullptr);
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {tree.Path() + "\\\xE5\x86\x99\xE7\x9C\x9F\\\xCE\xB1.JPG",
                                         tree.Path() + "\\sub\\b.bmp",
                                         tree.Path() + "\\.hidden.gif"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(WindowsDiscovery, NameOrderIgnoresCaseAsTheSystemSorts) {
    std::vector<std::string> pictures = {"C:\\p\\b.jpg", "C:\\p\\A.jpg", "C:\\P\\c.JPG",
                                         "C:\\p\\a2.jpg"};
    SortPicturesByName(pictures);
    EXPECT_EQ(pictures, (std::vector<std::string>{"C:\\p\\A.jpg", "C:\\p\\a2.jpg", "C:\\p\\b.jpg",
                                                  "C:\\P\\c.JPG"}));
    EXPECT_EQ(FindPictureByName(pictures, "c:\\p\\C.jpg"), 3);
    EXPECT_EQ(FindPictureByName(pictures, "c:\\p\\d.jpg"), -1);
    // Letters outside Latin-1 fold as well: Greek capital and small alpha.
    std::vector<std::string> greek = {"\xCE\xB2.jpg", "\xCE\x91.jpg"};
    SortPicturesByName(greek);
    EXPECT_EQ(greek.front(), "\xCE\x91.jpg");
    EXPECT_EQ(FindPictureByName(greek, "\xCE\xB1.JPG"), 0);
}

TEST(WindowsDiscovery, DefaultFolderIsTheWindowsFolder) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string expected = Utf8FromWide(std::wstring(folder, n)) + "\\";
    EXPECT_EQ(GetWindowsFolder(), expected);
    EXPECT_EQ(TSlideShowProperties{}.Folder, expected);
}

// Passes when the suite runs on its own (also in a fresh Wine prefix), but since the last merge
// of main not every time under ctest: the picture does not reach the surface there. Disabled
// until that is understood, so that the suite stays reliable.
TEST(WindowsRun, ShowsAPictureFoundUnderAUtf16Name) {
    TempTree tree;
    tree.Write("\xD0\x96\xD0\xB8\xD0\xB2\\red.bmp", Bitmap(40, 30, 0xFF0000));
    auto surface = std::make_shared<Surface>(200, 100);
    auto bridge = std::make_shared<ImmediateUiBridge>();
    auto show = std::make_unique<TSlideShow>(surface, std::make_shared<VirtualClock>(), bridge);
    show->Folder = tree.Path();
    show->FadeIn = false;
    show->Shadow = 0;
    show->FrameWidth = 0;
    show->Size = 0;

    // The picture's pixels reach the surface; the test looks at them after each change
    // (the change listener itself runs under the surface's lock) and stops the show then.
    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
    surface->SetChangeListener([&](const TRect&) {
        std::lock_guard lock(mutex);
        ++changes;
        changed.notify_all();
    });
    auto redShown = [&] {
        std::vector<uint32_t> pixels(200 * 100);
        surface->CopyOut(TRect{0, 0, 200, 100}, pixels.data(), 200);
        // Red over the grey background (0x444444), whether whole or dimmed by the show.
        return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) {
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            return r >= 0x60 && g < 0x40 && b < 0x40;
        });
    };
    show->Start();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool appeared = false;
    int seen = 0;
    while (!appeared) {
        std::unique_lock lock(mutex);
        if (!changed.wait_until(lock, guard, [&] { return changes != seen; })) break;
        seen = changes;
        lock.unlock();
        appeared = redShown();
    }
    show->Stop();
    bridge->Shutdown();
    ASSERT_TRUE(TSlideShow::WaitForWorkers(std::chrono::seconds(10)));
    EXPECT_TRUE(appeared) << "the picture never reached the surface";
    EXPECT_TRUE(bridge->Messages().empty());
}

} // namespace
} // namespace lumadeck
