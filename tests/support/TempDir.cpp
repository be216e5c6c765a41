/*
 * Writes a test's file through WriteFile, which replaces an existing one and throws on failure.
 */
#include "TempDir.h"

#include "PictureWriters.h"

namespace lumadeck::test_support {

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& data) const {
    const std::string path = *this / name;
    WriteFile(path, data);
    return path;
}

} // namespace lumadeck::test_support
