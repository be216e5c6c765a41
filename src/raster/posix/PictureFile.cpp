/*
 * Reads a picture file's size and first bytes at construction and the rest only when Open is
 * called. Open copies a file of up to kReadWhole bytes into FData and maps a larger one, and
 * FBytes views the content either way. The descriptor passes from the constructor to Open, which
 * clears FFile first, so a second call returns at once. Release then gives back mapped pages from
 * the front as reading advances.
 */
#include "raster/PictureFile.h"

#include "util/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {

namespace {

[[noreturn]] void CannotOpen(const std::string& fileName, int error) {
    throw Error("Datei " + fileName + " kann nicht geöffnet werden. " + std::strerror(error));
}

// Reads up to size bytes at offset; fewer only at the end of the file.
size_t ReadAt(int fd, const std::string& fileName, uint8_t* buffer, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) CannotOpen(fileName, errno);
        if (n == 0) break; // the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t PageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

PictureFile::PictureFile(const std::string& fileName) : FName(fileName) {
    // O_NONBLOCK keeps open from waiting for a writer when the name is a FIFO, so the regular-file
    // check below is reached.
    FFile = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (FFile < 0) CannotOpen(fileName, errno);
    struct stat st;
    if (::fstat(FFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(FFile);
        FFile = -1;
        CannotOpen(fileName, error);
    }
    FSize = static_cast<uint64_t>(st.st_size);
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    try {
        FHead.resize(64);
        // Trims the buffer to what was read: a 10-byte file leaves 10 bytes.
        FHead.resize(ReadAt(FFile, FName, FHead.data(), FHead.size(), 0));
    } catch (...) {
        ::close(FFile);
        FFile = -1;
        throw;
    }
}

PictureFile::~PictureFile() {
    if (FMapping != nullptr) ::munmap(FMapping, FBytes.size());
    if (FFile >= 0) ::close(FFile);
}

void PictureFile::Open() {
    if (FFile < 0) return;
    const int fd = FFile;
    FFile = -1;
    // Closes the descriptor on every way out; a mapping stays valid without it.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (FSize > SIZE_MAX / 2) CannotOpen(FName, EFBIG);
    if (FSize <= kReadWhole) {
        FData.resize(static_cast<size_t>(FSize));
        FData.resize(ReadAt(fd, FName, FData.data(), FData.size(), 0));
        FBytes = FData;
        return;
    }
    void* mapping = ::mmap(nullptr, static_cast<size_t>(FSize), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) CannotOpen(FName, errno);
    (void)::madvise(mapping, static_cast<size_t>(FSize), MADV_SEQUENTIAL);
    FMapping = mapping;
    FBytes =
        std::span<const uint8_t>(static_cast<const uint8_t*>(mapping), static_cast<size_t>(FSize));
}

void PictureFile::Release(size_t offset) {
    if (FMapping == nullptr) return;
    // Rounds down to whole pages, keeping a partly read page: with 4096-byte pages, 10000 becomes
    // 8192.
    offset = std::min(offset, FBytes.size()) / PageSize() * PageSize();
    if (offset <= FReleased) return;
    (void)::madvise(static_cast<uint8_t*>(FMapping) + FReleased, offset - FReleased, MADV_DONTNEED);
    FReleased = offset;
}

} // namespace lumadeck
