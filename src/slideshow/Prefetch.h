#pragma once
// Decoding ahead: while one picture is on the screen, the next one is loaded, decoded and
// composed (frame, shadow and the picture at the size it will be shown at, with its blending
// mask) on a thread of its own, so that a large JPEG does not delay the first step of its
// fade-in (or a HEIC, a PNG, ...). The size of a box depends only on the picture and the settings,
// never on the random place it lands at, so the composition made ahead is the one the worker would
// make. Only files whose codec decodes straight to the drawn size are prepared (JPEG and the
// formats beyond the classic three); BMP and GIF are loaded by the worker as usual.
//
// The result records what the worker's own load and draw would have met: a file that failed
// to load, or a picture that loaded but failed to draw; the worker acts on it exactly as if
// it had loaded the file itself.
#include "platform/Bitmap.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumadeck {

class StopSignal;

struct PreparedPicture {
    std::string Path;
    bool Loaded = false; // the file loaded; Width and Height are its size
    int32_t Width = 0;
    int32_t Height = 0;
    bool Composed = false;        // Composition and Weights are ready
    TBitmap Composition;          // as the worker's FComposition would be
    std::vector<uint8_t> Weights; // the blending mask of Composition
    std::exception_ptr Failure;   // set when the picture loaded but failed to draw
};

class PicturePrefetcher {
public:
    // Composes a loaded picture of pw x ph into out (Composition, Weights, Composed); may leave
    // it uncomposed, and may throw when the picture fails to draw. Runs on the prefetch thread.
    using ComposeFn =
        std::function<void(const TGraphic& picture, int32_t pw, int32_t ph, PreparedPicture& out)>;

    // decoderMemory: what a decoder may take for one picture (TWebImage::DecoderMemory).
    explicit PicturePrefetcher(ComposeFn compose, int64_t decoderMemory = 0);
    ~PicturePrefetcher(); // abandons any work and joins the thread
    PicturePrefetcher(const PicturePrefetcher&) = delete;
    PicturePrefetcher& operator=(const PicturePrefetcher&) = delete;

    // Starts preparing path (see above; other files are ignored), replacing a result or a job
    // that has not been taken.
    void Prepare(const std::string& path);

    // The result for path: waits while it is being prepared. Null when path is not the one
    // prepared (the caller loads it itself). When stop is requested while waiting, returns
    // null and sets stopped.
    std::unique_ptr<PreparedPicture> Take(const std::string& path, const StopSignal& stop,
                                          bool& stopped);

private:
    void Run();
    std::unique_ptr<PreparedPicture> PrepareNow(const std::string& path, uint64_t generation);

    ComposeFn FCompose;
    int64_t FDecoderMemory;
    // Counts the jobs given and the quit: a decode in progress gives up (through the decoder's
    // progress event) once it no longer matches, so neither a new job nor the end of the show
    // waits for a large picture that nobody will take.
    std::atomic<uint64_t> FGeneration{0};
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::string FJob;    // path waiting to be prepared, or empty
    std::string FActive; // path being prepared now, or empty
    std::unique_ptr<PreparedPicture> FResult;
    bool FQuit = false;
    std::thread FThread;
};

} // namespace lumadeck
