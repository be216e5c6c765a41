#include "slideshow/Prefetch.h"

#include "platform/Clock.h"
#include "platform/WorkerThread.h"
#include "raster/PictureFormats.h"
#include "raster/WebImage.h"

#include <chrono>

namespace lumadeck {

namespace {

// Thrown from the decoder's progress event to give up a job; never leaves this file.
struct Abandoned {};

} // namespace

PicturePrefetcher::PicturePrefetcher(ComposeFn compose, int64_t decoderMemory)
    : FCompose(std::move(compose)), FDecoderMemory(decoderMemory), FThread([this] { Run(); }) {}

PicturePrefetcher::~PicturePrefetcher() {
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
        FJob.clear();
        ++FGeneration;
    }
    FChanged.notify_all();
    FThread.join();
}

void PicturePrefetcher::Prepare(const std::string& path) {
    // Only pictures whose codec decodes straight to the drawn size gain from it.
    const ImageCodec* codec = FindPictureFormat(PictureFileExtension(path));
    if (codec == nullptr || !codec->decodesScaled()) return;
    {
        std::lock_guard lock(FMutex);
        if (FActive == path || (FResult && FResult->Path == path)) return;
        FResult.reset();
        FJob = path;
        ++FGeneration;
    }
    FChanged.notify_all();
}

std::unique_ptr<PreparedPicture> PicturePrefetcher::Take(const std::string& path,
                                                         const StopSignal& stop, bool& stopped) {
    stopped = false;
    std::unique_lock lock(FMutex);
    for (;;) {
        if (FResult && FResult->Path == path) return std::move(FResult);
        if (FActive != path && FJob != path) return nullptr;
        if (stop.Requested()) {
            stopped = true;
            return nullptr;
        }
        // The stop signal has its own condition variable; look at it every few milliseconds
        // while the (uninterruptible) decode finishes.
        FChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void PicturePrefetcher::Run() {
    // The same lowered priority as the worker it serves.
    MakeBackgroundThread("lumadeck-decode");
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [&] { return FQuit || !FJob.empty(); });
        if (FQuit) return;
        FActive = std::move(FJob);
        FJob.clear();
        const std::string path = FActive;
        const uint64_t generation = FGeneration.load();
        lock.unlock();
        std::unique_ptr<PreparedPicture> result;
        try {
            result = PrepareNow(path, generation);
        } catch (const Abandoned&) {
            result.reset();
        }
        lock.lock();
        FActive.clear();
        // A newer job replaces this result unseen.
        if (result && FJob.empty() && !FQuit) FResult = std::move(result);
        FChanged.notify_all();
    }
}

std::unique_ptr<PreparedPicture> PicturePrefetcher::PrepareNow(const std::string& path,
                                                               uint64_t generation) {
    auto result = std::make_unique<PreparedPicture>();
    result->Path = path;
    // A loader of its own for each picture: once the picture is drawn, the file data and the
    // decoded pixels go with it and only the drawn picture stays.
    TWebImage loader;
    loader.DecoderMemory = FDecoderMemory;
    loader.OnProgress = [this, generation](TWebImage&, TProgressStage, uint8_t, bool, const TRect&,
                                           const std::string&) {
        if (FGeneration.load() != generation) throw Abandoned{};
    };
    try {
        loader.Picture.LoadFromFile(path);
    } catch (const Abandoned&) {
        throw;
    } catch (const std::exception&) {
        return result; // Loaded stays false
    }
    result->Loaded = true;
    result->Width = loader.Width();
    result->Height = loader.Height();
    try {
        FCompose(*loader.Picture.Graphic(), result->Width, result->Height, *result);
    } catch (const std::exception&) {
        result->Failure = std::current_exception();
        result->Composed = false;
        result->Composition.SetSize(0, 0);
        result->Weights.clear();
    }
    return result;
}

} // namespace lumadeck
