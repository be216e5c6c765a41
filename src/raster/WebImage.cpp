#include "WebImage.h"

#include "Errors.h"
#include "PictureGraphics.h"
#include "codecs/GifCodec.h"
#include "codecs/JpegCodec.h"
#include "codecs/PictureFormats.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumadeck {
namespace {

// Larger than any picture file within the size limits (a 32-bit bitmap of 2^28 pixels).
constexpr uint64_t kMaxFileSize = uint64_t{3} << 29;

[[noreturn]] void CannotOpen(const std::string& fileName, int error) {
    throw Error("Datei " + fileName + " kann nicht geöffnet werden. " + std::strerror(error));
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// The whole file. Only regular files are read: a named pipe or a device in a picture folder
// must not block or stream forever.
std::vector<uint8_t> ReadPictureFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) CannotOpen(fileName, errno);
    FileCloser closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) CannotOpen(fileName, errno);
    if (!S_ISREG(st.st_mode)) CannotOpen(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (static_cast<uint64_t>(st.st_size) > kMaxFileSize) CannotOpen(fileName, EFBIG);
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

TProgressStage StageOf(DecodeStage stage) {
    switch (stage) {
    case DecodeStage::Starting:
        return TProgressStage::psStarting;
    case DecodeStage::Running:
        return TProgressStage::psRunning;
    case DecodeStage::Ending:
        break;
    }
    return TProgressStage::psEnding;
}

} // namespace

TPicture::TPicture(TWebImage& Owner) : FOwner(Owner) {}

TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& FileName) {
    const std::string extension = PictureFileExtension(FileName);
    const ImageCodec* codec = FindPictureFormat(extension);
    if (codec == nullptr) throw Error("Unbekannte Bilddateierweiterung (." + extension + ")");
    std::vector<uint8_t> data = ReadPictureFile(FileName);

    // The progress event reaches whatever handler the control has when the decoder runs.
    TWebImage* owner = &FOwner;
    std::unique_ptr<TGraphic> graphic;
    if (codec->decodesScaled()) {
        const ImageInfo info = codec->probe(data);
        DecodeProgress progress = [owner](DecodeStage stage, int percent, const ImageInfo& size) {
            owner->Progress(StageOf(stage), static_cast<uint8_t>(percent),
                            Rect(0, 0, size.Width, size.Height));
        };
        graphic =
            std::make_unique<ScaledGraphic>(*codec, std::move(data), info, std::move(progress));
    } else {
        DecodeOptions options;
        options.Progress = [owner](DecodeStage stage, int percent, const ImageInfo& size) {
            owner->Progress(StageOf(stage), static_cast<uint8_t>(percent),
                            Rect(0, 0, size.Width, size.Height));
        };
        graphic = std::make_unique<PixelGraphic>(codec->decode(data, options));
    }
    FGraphic = std::move(graphic);
    FOwner.PictureChanged();
}

TWebImage::TWebImage() : Picture(*this) {
    RegisterPictureFormat("jpg", JpegCodec::instance());
    RegisterPictureFormat("jpeg", JpegCodec::instance());
    RegisterPictureFormat("jpe", JpegCodec::instance());
    RegisterPictureFormat("gif", GifCodec::instance());
}

TWebImage::~TWebImage() = default;

void TWebImage::PictureChanged() {
    if (!AutoSize) return;
    const int32_t w = Picture.Width(), h = Picture.Height();
    if (w > 0 && h > 0) {
        FWidth = w;
        FHeight = h;
    }
}

void TWebImage::Progress(TProgressStage Stage, uint8_t PercentDone, const TRect& R) {
    if (OnProgress) OnProgress(*this, Stage, PercentDone, false, R, std::string());
}

} // namespace lumadeck
