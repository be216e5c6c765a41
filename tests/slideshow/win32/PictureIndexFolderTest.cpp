// The picture index's folder on Windows: the user's local application data, and paths that name
// the same folder from everywhere.
#include "slideshow/IndexFiles.h"
#include "slideshow/PictureIndex.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace lumadeck {
namespace {

TEST(PictureIndexFolder, IsTheLumadeckFolderInTheLocalApplicationData) {
    const std::string folder = DefaultPictureIndexFolder();
    const char* local = std::getenv("LOCALAPPDATA");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(folder, std::string(local) + "\\Lumadeck\\");
}

TEST(PictureIndexFolder, OnlyDriveAndNetworkPathsAreIndexed) {
    const struct {
        const char* Path;
        bool Absolute;
    } cases[] = {{"C:\\Bilder\\", true}, {"z:/Bilder/", true},  {"\\\\nas\\fotos\\", true},
                 {"//nas/fotos/", true}, {"C:Bilder\\", false}, {"Bilder\\", false},
                 {"\\Bilder\\", false},  {"", false},           {"1:\\x\\", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsolutePath(c.Path), c.Absolute) << c.Path;
}

} // namespace
} // namespace lumadeck
