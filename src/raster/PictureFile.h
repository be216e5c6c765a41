#pragma once
// Reading a picture file whole. Only regular files are read: a named pipe or a device in a
// picture folder must not block or stream forever, and a file larger than any picture within
// the size limits is refused before anything is allocated. Throws lumadeck::Error
// "Datei <name> kann nicht geöffnet werden. <reason>" when the file cannot be read.
#include <cstdint>
#include <string>
#include <vector>

namespace lumadeck {

// Larger than any picture file within the size limits (a 32-bit bitmap of 2^28 pixels).
constexpr uint64_t kMaxPictureFileSize = uint64_t{3} << 29;

std::vector<uint8_t> ReadPictureFile(const std::string& fileName);

} // namespace lumadeck
