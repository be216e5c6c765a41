#pragma once
// A picture file opened for decoding. Only regular files are opened (a named pipe or a device
// in a picture folder must not block or stream forever), and only their first bytes are read
// at first, so the format can be checked before anything else. The bytes are then read whole
// when the file is small, and mapped when it is large: only the pages a decoder touches come
// into memory, and those it is done with are given back (Release).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumadeck {

class PictureFile {
public:
    // Opens the file and reads its first bytes. Throws lumadeck::Error when it cannot be
    // opened or is no regular file.
    explicit PictureFile(const std::string& fileName);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Up to the first 64 bytes of the file.
    std::span<const uint8_t> Head() const { return FHead; }
    // Makes all bytes available (reads or maps them) and closes the file. Throws Error.
    void Open();
    // All bytes, once Open has run.
    std::span<const uint8_t> Bytes() const { return FBytes; }
    // The bytes before offset are not needed for now: their pages leave memory (mapped files
    // only; they are read again from the file when touched later).
    void Release(size_t offset);
    // A new pass over the bytes begins (pages given back so far may come in again).
    void Rewind() { FReleased = 0; }

    // Files up to this size are read; larger ones are mapped.
    static constexpr size_t kReadWhole = size_t{16} << 20;

private:
    std::string FName;
    intptr_t FFile = -1; // the open file until Open: a descriptor, or a HANDLE
    uint64_t FSize = 0;
    std::vector<uint8_t> FHead;
    std::vector<uint8_t> FData; // a file read whole
    void* FMapping = nullptr;   // or mapped
    std::span<const uint8_t> FBytes;
    size_t FReleased = 0; // pages below this are given back
};

} // namespace lumadeck
