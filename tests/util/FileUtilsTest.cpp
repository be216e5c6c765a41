/*
 * Checks how a file name yields its extension and how a name is told to be a bitmap, JPEG or GIF.
 * Both tests walk a table of names and print the failing one in quotes, so an empty name or a
 * trailing space shows up. The first table pins the exact text, dot and letter case included; the
 * second pins three yes-or-no answers for each name.
 */
#include "util/FileUtils.h"

#include <gtest/gtest.h>
#include <string>

namespace lumadeck {
namespace {

TEST(FileExtension, TakesTheTextFromTheLastDotAfterTheLastSlash) {
    // Rows outside the platform branches must hold everywhere: "c:.gif" gives ".gif" whether or
    // not the colon ends a drive name.
    const std::pair<const char*, const char*> cases[] = {
        {"foto.jpg", ".jpg"},
        {"/a/b/FOTO.JPEG", ".JPEG"},
        {".bmp", ".bmp"},
        {"a.tar.gz", ".gz"},
        {"gif", ""},
#ifdef _WIN32
        // Windows separates folders with '\\' and ends drive names with ':'.
        {"C:\\a.bmp\\readme", ""},
        {"C:.gif", ".gif"},
        {"a.b:c", ""},
#else
        {"/a.bmp/readme", ""},
        {"/dir.x/", ""},
#endif
        {"/a.b/c.gif", ".gif"},
        {"name.", "."},
        {"", ""},
        {"a:b.gif", ".gif"},
        {"c:.gif", ".gif"},
        {"a\\b.bmp", ".bmp"},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(FileExtension(name), ext) << "'" << name << "'";
}

TEST(PictureExtensions, Table) {
    struct Case {
        const char* name;
        bool bitmap, jpeg, gif;
    };
    // The whole last extension has to match: "x.gif.txt" ends in ".txt", "x.gif " keeps its space
    // and "photo.jpg." ends in a bare dot, so none counts as a picture.
    const Case cases[] = {
        {"FOTO.JPEG", false, true, false},
        {"foto.jpg", false, true, false},
        {"/pics/Urlaub/IMG_001.JpG", false, true, false},
        {"foto.jpe", false, false, false}, // not a JPEG extension here
        {"foto.jfif", false, false, false},
        {".bmp", true, false, false},
        {"bild.BMP", true, false, false},
        {"bild.dib", false, false, false},
        {"/a.bmp/readme", false, false, false},
        {"gif", false, false, false},
        {"anim.gif", false, false, true},
        {"anim.GIF", false, false, true},
        {"x.gif.txt", false, false, false},
        {"x.gif ", false, false, false},
        {"c:pic.gif", false, false, true}, // ':' is an ordinary character
        {"photo.jpg.", false, false, false},
        {"", false, false, false},
        {"/", false, false, false},
        {"x.\xC3\x84gif", false, false, false},
    };
    for (const Case& c : cases) {
        // Every name goes through all three checks, so one accepted as a GIF must also be refused
        // as bitmap and JPEG.
        EXPECT_EQ(IsBitmapFile(c.name), c.bitmap) << "'" << c.name << "'";
        EXPECT_EQ(IsJpegFile(c.name), c.jpeg) << "'" << c.name << "'";
        EXPECT_EQ(IsGifFile(c.name), c.gif) << "'" << c.name << "'";
    }
}

} // namespace
} // namespace lumadeck
