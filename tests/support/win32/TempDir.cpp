/*
 * Creates a folder under a random name and deletes it with its content on destruction. The path is
 * kept as UTF-8 in FPath and turned into a native path wherever the system or the filesystem
 * library needs one.
 */
#include "TempDir.h"

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <windows.h>

namespace lumadeck::test_support {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
    // The char8_t string makes the library read the bytes as UTF-8; a plain string would be read
    // in the system's code page.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

TempDir::TempDir(const std::string& prefix, const std::string& parent) {
    const fs::path base = parent.empty() ? fs::temp_directory_path() : PathOf(parent);
    // CreateDirectoryW fails on a name that exists, so a taken name is simply tried again.
    std::random_device seed;
    std::mt19937 random(seed() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = std::to_string(random() % 1000000);
        const fs::path candidate = base / PathOf(prefix + "-" + suffix);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            FPath = Utf8Of(candidate.lexically_normal());
            // Trailing separators go, but three characters are kept so that a drive root such as
            // "C:\" stays a root.
            while (FPath.size() > 3 && (FPath.back() == '\\' || FPath.back() == '/'))
                FPath.pop_back();
            return;
        }
        // Another name cures only a collision; after a different error the loop stops and the
        // constructor throws.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + Utf8Of(base));
}

TempDir::~TempDir() {
    // Read-only files would stop remove_all: give every entry its write access back first.
    std::error_code ignored;
    const fs::path root = PathOf(FPath);
    for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
         it.increment(ignored))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    // The error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root, ignored);
}

} // namespace lumadeck::test_support
