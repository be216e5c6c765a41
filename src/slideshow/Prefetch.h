#pragma once
// Decoding ahead: while one picture is on the screen, the next one is loaded and drawn at the
// size it will be shown at, on a thread of its own, so that decoding a large JPEG does not
// delay the first step of its fade-in. Only JPEG files are prepared: they have no transparent
// pixels, so a picture drawn ahead onto its own bitmap is exactly what drawing it into the
// composition would give. Everything else is loaded by the worker as usual.
//
// The result records what the worker's own load and draw would have met: a file that failed
// to load, or a picture that loaded but failed to draw; the worker acts on it exactly as if
// it had loaded the file itself.
#include "Bitmap.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lumadeck {

class StopSignal;

struct PreparedPicture {
    std::string Path;
    bool Loaded = false; // the file loaded; Width and Height are its size
    int32_t Width = 0;
    int32_t Height = 0;
    bool Drawn = false;         // Stretched holds the picture drawn at the size asked for
    TBitmap Stretched;          // the picture stretched to the size it is shown at
    std::exception_ptr Failure; // set when the picture loaded but failed to draw
};

class PicturePrefetcher {
public:
    // The size a picture of pw x ph is drawn at; false when it is not drawn ahead.
    using DrawSize = std::function<bool(int32_t pw, int32_t ph, int32_t& dw, int32_t& dh)>;

    explicit PicturePrefetcher(DrawSize drawSize);
    ~PicturePrefetcher(); // abandons any work and joins the thread
    PicturePrefetcher(const PicturePrefetcher&) = delete;
    PicturePrefetcher& operator=(const PicturePrefetcher&) = delete;

    // Starts preparing path (a JPEG file; others are ignored), replacing a result or a job
    // that has not been taken.
    void Prepare(const std::string& path);

    // The result for path: waits while it is being prepared. Null when path is not the one
    // prepared (the caller loads it itself). When stop is requested while waiting, returns
    // null and sets stopped.
    std::unique_ptr<PreparedPicture> Take(const std::string& path, const StopSignal& stop,
                                          bool& stopped);

private:
    void Run();
    std::unique_ptr<PreparedPicture> PrepareNow(const std::string& path);

    DrawSize FDrawSize;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::string FJob;    // path waiting to be prepared, or empty
    std::string FActive; // path being prepared now, or empty
    std::unique_ptr<PreparedPicture> FResult;
    bool FQuit = false;
    std::thread FThread;
};

} // namespace lumadeck
