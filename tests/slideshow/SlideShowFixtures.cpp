#include "SlideShowFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck::testing_support {

namespace {

struct Entry {
    std::string Name;
    bool IsFolder;
};

std::vector<Entry> ListFd(int fd) {
    std::vector<Entry> out;
    const int dup = ::dup(fd);
    DIR* d = fdopendir(dup);
    if (d == nullptr) {
        ::close(dup);
        return out;
    }
    // The duplicate shares the position of fd, which an earlier listing left at the end.
    rewinddir(d);
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st {};
        const bool folder =
            fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        out.push_back(Entry{n, folder});
    }
    closedir(d);
    return out;
}

// Removes everything inside the folder fd without recursion and with two descriptors at a
// time: the content of each subfolder is moved up a level before the subfolder goes, so trees
// of any depth (and paths far beyond PATH_MAX) are removed.
void EmptyFolder(int fd) {
    unsigned long counter = 0;
    for (;;) {
        const std::vector<Entry> entries = ListFd(fd);
        if (entries.empty()) return;
        for (const Entry& e : entries) {
            if (!e.IsFolder) {
                unlinkat(fd, e.Name.c_str(), 0);
                continue;
            }
            const int child = openat(fd, e.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                for (const Entry& ce : ListFd(child)) {
                    const std::string hoisted = ".hoisted-" + std::to_string(counter++);
                    renameat(child, ce.Name.c_str(), fd, hoisted.c_str());
                }
                ::close(child);
            }
            unlinkat(fd, e.Name.c_str(), AT_REMOVEDIR);
        }
    }
}

} // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/lumadeck-slideshow-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempDir::~TempDir() {
    const int fd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        EmptyFolder(fd);
        ::close(fd);
    }
    ::rmdir(FPath.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Numbered(const char* prefix, int n, const char* suffix) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s%d%s", prefix, n, suffix);
    return buffer;
}

void MakeFolders(const std::string& path) {
    std::filesystem::create_directories(path);
}

void WriteBmp(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel) {
    const int32_t stride = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    std::string b(54 + imageSize, '\0');
    auto put16 = [&b](size_t at, uint32_t v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height)); // bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, imageSize);
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = 54 + static_cast<size_t>(height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            b[row + x * 3] = static_cast<char>(p & 0xFF);
            b[row + x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
            b[row + x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    WriteFile(path, b);
}

void WriteBmp(const std::string& path, int32_t width, int32_t height, uint32_t color) {
    WriteBmp(path, width, height, [color](int32_t, int32_t) { return color; });
}

void WriteJpeg(const std::string& path, int32_t width, int32_t height, const PixelFn& pixel) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            row[x * 3] = static_cast<unsigned char>(Red(p));
            row[x * 3 + 1] = static_cast<unsigned char>(Green(p));
            row[x * 3 + 2] = static_cast<unsigned char>(Blue(p));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    WriteFile(path, std::string(reinterpret_cast<char*>(mem), size));
    jpeg_destroy_compress(&c);
    std::free(mem);
}

ChangeLog::ChangeLog(Surface& surface, const Clock& clock) : FClock(clock) {
    surface.SetChangeListener([this](const TRect& r) {
        std::lock_guard lock(FMutex);
        FEntries.push_back(Entry{FClock.Now(), r});
    });
}

std::vector<ChangeLog::Entry> ChangeLog::Entries() const {
    std::lock_guard lock(FMutex);
    return FEntries;
}

void ChangeLog::Clear() {
    std::lock_guard lock(FMutex);
    FEntries.clear();
}

std::vector<Clock::Tick> ChangeLog::TimesWithin(const TRect& r) const {
    std::vector<Clock::Tick> times;
    for (const Entry& e : Entries()) {
        const bool inside = e.Rect.Left >= r.Left && e.Rect.Top >= r.Top &&
                            e.Rect.Right <= r.Right && e.Rect.Bottom <= r.Bottom;
        if (!inside) continue;
        if (times.empty() || times.back() != e.Time) times.push_back(e.Time);
    }
    return times;
}

Rig::Rig(int32_t width, int32_t height, const TSlideShowProperties& props)
    : TheSurface(std::make_shared<Surface>(width, height)),
      TheClock(std::make_shared<VirtualClock>(10000)),
      Bridge(std::make_shared<ImmediateUiBridge>()), Stop(std::make_shared<StopSignal>()),
      Thread(std::make_unique<TSlideShowThread>(
          props, TSlideShowThread::Parts{TheSurface, TheClock, Bridge, Stop})) {}

void Rig::Prepare() {
    Thread->CopySettings();
    Thread->FLastTick = TheClock->Now();
    Thread->PaintBackground();
    if (Thread->FMode == "album") Thread->LayoutAlbumGrid();
}

TSlideShowProperties Props() {
    return TSlideShowProperties{};
}

} // namespace lumadeck::testing_support
