// Libraries opened on first use: found, missing, or lacking a function.
#include "raster/codecs/posix/LoadedLibrary.h"

#include "util/Errors.h"

#include <gtest/gtest.h>
#include <string>

using namespace lumadeck;

namespace {

// The error Require throws, or "" when it passes.
std::string RequireError(LoadedLibrary& library) {
    try {
        library.Require();
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

} // namespace

// Function runs before Require here, so the lookup itself has to open the library. Indices follow
// the order of the name list: 0 is zlibVersion, 1 is crc32.
TEST(LoadedLibrary, ResolvesEveryFunctionOnFirstUse) {
    LoadedLibrary zlib("ZIP", {"libz.so.1"}, {"zlibVersion", "crc32"});
    using Version = const char* (*)();
    // The pointer comes back untyped, so the cast must match the C signature exactly.
    auto version = reinterpret_cast<Version>(zlib.Function(0));
    // An assertion that ends the test, because the next line calls through the pointer.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
    EXPECT_NE(zlib.Function(1), nullptr);
    EXPECT_EQ(RequireError(zlib), "");
}

// cos is in libm and zlibVersion in libz, so neither file alone can satisfy both indices.
TEST(LoadedLibrary, FunctionsAreLookedUpInEachFileInTurn) {
    LoadedLibrary both("ZIP", {"libm.so.6", "libz.so.1"}, {"cos", "zlibVersion"});
    EXPECT_NE(both.Function(0), nullptr);
    EXPECT_NE(both.Function(1), nullptr);
}

TEST(LoadedLibrary, AMissingLibraryOrFunctionIsAnErrorOnEveryCall) {
    const struct {
        const char* file;
        const char* function;
        const char* named; // what the message names
    } cases[] = {
        {"liblumadeck-not-installed.so.0", "anything", "liblumadeck-not-installed.so.0"},
        {"libz.so.1", "lumadeck_no_such_function", "lumadeck_no_such_function"},
    };
    // The first case fails on opening the file, the second on finding a function in a file that
    // does open.
    for (const auto& c : cases) {
        LoadedLibrary library("TEST", {c.file}, {c.function});
        // The second round checks that a failed attempt isn't remembered as done, which would let
        // later calls pass or return null.
        for (int call = 0; call < 2; ++call) {
            const std::string message = RequireError(library);
            // rfind with position 0 tests for a prefix; it begins with the name given as the first
            // constructor argument.
            EXPECT_EQ(message.rfind("TEST-Fehler: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_THROW(library.Function(0), Error);
        }
    }
}
