#include "platform/qt/SurfaceView.h"

#include "platform/DesktopWindows.h"
#include "platform/Surface.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <mutex>
#include <vector>

namespace lumadeck {

struct SurfaceChangeRelay::State {
    std::mutex Mutex;
    QRegion Pending;
    bool Posted = false;
    bool Detached = false;
    std::function<void(const QRegion&)> Deliver; // UI thread only
};

std::shared_ptr<SurfaceChangeRelay>
SurfaceChangeRelay::Attach(const std::shared_ptr<Surface>& surface,
                           std::function<void(const QRegion&)> deliver) {
    auto relay = std::make_shared<SurfaceChangeRelay>();
    relay->FState = std::make_shared<State>();
    relay->FState->Deliver = std::move(deliver);
    relay->FSurface = surface;
    std::weak_ptr<State> weak = relay->FState;
    surface->SetChangeListener([weak](const TRect& r) {
        auto state = weak.lock();
        if (!state) return;
        bool post = false;
        {
            std::lock_guard lock(state->Mutex);
            if (state->Detached) return;
            state->Pending += QRect(r.Left, r.Top, r.Width(), r.Height());
            if (!state->Posted) post = state->Posted = true;
        }
        if (!post) return;
        // One call on its way at a time: during a fade many small reports become one repaint.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [weak] {
                auto s = weak.lock();
                if (!s) return;
                QRegion area;
                {
                    std::lock_guard lock(s->Mutex);
                    if (s->Detached) return;
                    area = s->Pending;
                    s->Pending = QRegion();
                    s->Posted = false;
                }
                if (s->Deliver && !area.isEmpty()) s->Deliver(area);
            },
            Qt::QueuedConnection);
    });
    return relay;
}

void SurfaceChangeRelay::Detach() {
    if (!FState) return;
    {
        std::lock_guard lock(FState->Mutex);
        FState->Detached = true;
    }
    FState->Deliver = nullptr;
    if (auto surface = FSurface.lock()) surface->SetChangeListener(nullptr);
}

namespace {

// The smallest rectangle of whole pixels at the other scale that covers r (factor: device
// pixels per logical pixel to go to device pixels, its inverse to come back).
QRect ScaledOut(const QRect& r, double factor) {
    const int left = static_cast<int>(std::floor(r.left() * factor));
    const int top = static_cast<int>(std::floor(r.top() * factor));
    const int right = static_cast<int>(std::ceil((r.right() + 1) * factor));
    const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) * factor));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

SurfaceView::SurfaceView(std::shared_ptr<Surface> surface, QWidget* parent)
    : QWidget(parent), FSurface(std::move(surface)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The surface reports device pixels; the widget repaints in logical ones.
    FRelay = SurfaceChangeRelay::Attach(FSurface, [this](const QRegion& area) {
        FDrawnOn = true;
        const double toLogical = 1.0 / devicePixelRatioF();
        QRegion logical;
        for (const QRect& r : area)
            logical += ScaledOut(r, toLogical);
        update(logical);
    });
}

SurfaceView::~SurfaceView() {
    FRelay->Detach();
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    // The surface has the window's device pixels: each is put on one pixel of the screen,
    // nothing is stretched. They are drawn straight from the surface, under its lock (a
    // full-screen copy first would cost as much again).
    QPainter painter(this);
    if (!FDrawnOn) {
        for (const QRect& r : event->region())
            painter.fillRect(r, Qt::black);
        return;
    }
    const double ratio = devicePixelRatioF();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect surfaceRect(0, 0, FSurface->Width(), FSurface->Height());
    FSurface->ReadPixels([&](const uint32_t* pixels, ptrdiff_t stride) {
        // The top byte of the surface's pixels is not used; the Source mode copies them.
        const QImage whole(reinterpret_cast<const uchar*>(pixels), surfaceRect.width(),
                           surfaceRect.height(), static_cast<qsizetype>(stride * 4),
                           QImage::Format_RGB32);
        for (const QRect& r : event->region()) {
            const QRect inside = ScaledOut(r, ratio) & surfaceRect;
            if (inside.isEmpty()) continue;
            const QRectF target(inside.x() / ratio, inside.y() / ratio, inside.width() / ratio,
                                inside.height() / ratio);
            painter.drawImage(target, whole, QRectF(inside));
        }
    });
    const QRectF logicalSurface(0, 0, surfaceRect.width() / ratio, surfaceRect.height() / ratio);
    for (const QRect& r : event->region().subtracted(logicalSurface.toAlignedRect()))
        painter.fillRect(r, Qt::black);
}

ForeignSurfacePresenter::ForeignSurfacePresenter(std::shared_ptr<Surface> surface,
                                                 TForeignWindow& window)
    : FSurface(std::move(surface)), FWindow(window) {
    FRelay = SurfaceChangeRelay::Attach(FSurface, [this](const QRegion& area) { Present(area); });
    FWindow.OnExpose = [this](const TRect& r) {
        Present(QRegion(r.Left, r.Top, r.Width(), r.Height()));
    };
}

ForeignSurfacePresenter::~ForeignSurfacePresenter() {
    FRelay->Detach();
    FWindow.OnExpose = nullptr;
}

void ForeignSurfacePresenter::Present(const QRegion& area) {
    const QRect surfaceRect(0, 0, FSurface->Width(), FSurface->Height());
    std::vector<uint32_t> pixels;
    for (const QRect& r : area& surfaceRect) {
        pixels.resize(static_cast<size_t>(r.width()) * r.height());
        TRect got = FSurface->CopyOut(Bounds(r.x(), r.y(), r.width(), r.height()), pixels.data(),
                                      r.width());
        if (!got.IsEmpty())
            FWindow.PutPixels(pixels.data(), r.width(), got.Left, got.Top, got.Width(),
                              got.Height());
    }
    FWindow.Flush();
}

} // namespace lumadeck
