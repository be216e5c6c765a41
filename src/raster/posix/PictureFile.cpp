#include "PictureFile.h"

#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {
namespace {

[[noreturn]] void CannotOpen(const std::string& fileName, int error) {
    throw Error("Datei " + fileName + " kann nicht geöffnet werden. " + std::strerror(error));
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

} // namespace

std::vector<uint8_t> ReadPictureFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) CannotOpen(fileName, errno);
    FileCloser closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) CannotOpen(fileName, errno);
    if (!S_ISREG(st.st_mode)) CannotOpen(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (static_cast<uint64_t>(st.st_size) > kMaxPictureFileSize) CannotOpen(fileName, EFBIG);
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) CannotOpen(fileName, errno);
        if (n == 0) break; // the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
}

} // namespace lumadeck
