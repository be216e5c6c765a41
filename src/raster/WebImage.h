#pragma once
// The slideshow's picture loader: an image control that is never shown. It loads a picture
// file by name into Picture, takes the picture's size as its own Width and Height (AutoSize)
// and hands out the decoded picture as Picture.Graphic() for drawing onto canvases.
//
// The decoder is chosen by the file name's extension through the picture format table (bmp;
// jpg, jpeg, jpe; gif; png; webp; heic, heif, hif, avif; tif, tiff; jxl; letter case ignored)
// and the file's first bytes must be that format's. Every failure (unknown extension,
// unreadable file, another format, damaged data) throws lumadeck::Error and leaves the
// previously loaded picture in place. Small bitmaps and GIFs are decoded whole at load. JPEG
// pictures, those of the formats beyond the classic three, and bitmaps and GIFs of more than
// 4 megapixels keep their file (mapped when it is large, never read whole) and decode when
// drawn, only as large as the part of the destination on the canvas needs; their headers are
// checked at load, damage in their data shows when they are first drawn.
//
// Not thread-aware: create it on one thread, then use it from one thread at a time.
#include "platform/Geometry.h"
#include "platform/Graphic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumadeck {

class TWebImage;

enum class TProgressStage { psStarting, psRunning, psEnding };

// Fired synchronously by the decoders while they decode a picture: stage, percentage done,
// whether the caller should redraw now, the area of the picture concerned and a message.
// Pictures that decode when drawn fire it during drawing. Between two percentages it fires
// again with the last one at every row, so a handler that throws (to give the decode up)
// ends any decode within a row's time.
using TProgressEvent =
    std::function<void(TWebImage& Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                       const TRect& R, const std::string& Msg)>;

// The picture held by a TWebImage: at most one decoded picture at a time.
class TPicture {
public:
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    ~TPicture();

    // Loads FileName, choosing the decoder by its extension. Throws lumadeck::Error on an
    // unknown or missing extension, a file that cannot be read or damaged data; the picture
    // loaded before then stays in place.
    void LoadFromFile(const std::string& FileName);

    // The decoded picture, or nullptr while nothing has been loaded. It stays valid until the
    // next successful load or until the TWebImage is destroyed.
    const TGraphic* Graphic() const { return FGraphic.get(); }

    // The size of the loaded picture (0 x 0 while there is none).
    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

private:
    friend class TWebImage;
    explicit TPicture(TWebImage& Owner);

    TWebImage& FOwner;
    std::unique_ptr<TGraphic> FGraphic;
};

class TWebImage {
public:
    // Makes sure the JPEG and GIF decoders are registered for jpg, jpeg, jpe and gif, and
    // switches AutoSize on.
    TWebImage();
    ~TWebImage();
    TWebImage(const TWebImage&) = delete;
    TWebImage& operator=(const TWebImage&) = delete;

    TPicture Picture;

    // When true, every successful load sets Width and Height to the picture's size.
    bool AutoSize = true;

    // See TProgressEvent; may be set or changed at any time.
    TProgressEvent OnProgress;

    // The memory a decoder may take for a picture it can only decode whole
    // (DecodeOptions::DecoderMemory; 0: only the pixel limits). Pictures that would need more
    // fail to load. Applies to the loads after it is set.
    int64_t DecoderMemory = 0;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetWidth(int32_t Value) { FWidth = Value; }
    void SetHeight(int32_t Value) { FHeight = Value; }

private:
    friend class TPicture;
    void PictureChanged();
    void Progress(TProgressStage Stage, uint8_t PercentDone, const TRect& R);

    // The component library's default size of an image control.
    int32_t FWidth = 105;
    int32_t FHeight = 105;
};

} // namespace lumadeck
