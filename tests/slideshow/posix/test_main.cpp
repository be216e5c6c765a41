// The settings store and the picture index go to a temporary folder, so no test touches the
// user's own settings or cache; it and the tests' picture folders are in memory where the system
// has a shared-memory folder. (Text, where the build has Qt, comes with its application object
// from the test support.)
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    // The slideshow stores its resume point with every picture; in memory (where the system
    // has a shared-memory folder) those flushed writes cost nothing in the long runs.
    char shm[] = "/dev/shm/lumadeck-slideshow-config-XXXXXX";
    char tmp[] = "/tmp/lumadeck-slideshow-config-XXXXXX";
    char* pattern = mkdtemp(shm);
    if (pattern == nullptr) pattern = mkdtemp(tmp);
    if (pattern == nullptr) return 2;
    const std::string config = pattern;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", (config + "/cache").c_str(), 1);
    // The picture folders too: the scan tests make and remove trees of thousands of folders,
    // which a busy disk turns from milliseconds into minutes.
    if (pattern == shm) setenv("TMPDIR", "/dev/shm", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
