#pragma once
// Presenting the slideshow's surface. The worker reports each changed rectangle from its own
// thread; the reports are gathered and handed to the UI thread in one queued call, where the
// pixels are copied out of the surface under its lock and put on the screen. Nothing here
// ever draws into the surface.
#include "platform/Geometry.h"

#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>

namespace lumadeck {

class Surface;
class TForeignWindow;

// Gathers the changed rectangles of one surface and delivers them on the UI thread.
class SurfaceChangeRelay {
public:
    // deliver runs on the UI thread with the union of the rectangles reported since the last
    // delivery. Registers itself as the surface's change listener.
    static std::shared_ptr<SurfaceChangeRelay> Attach(const std::shared_ptr<Surface>& surface,
                                                      std::function<void(const QRegion&)> deliver);
    // Unregisters; a report already on its way is dropped. UI thread.
    void Detach();

    struct State;

private:
    std::shared_ptr<State> FState;
    std::weak_ptr<Surface> FSurface;
};

// A widget showing the surface at its top-left corner; outside the surface it is black.
class SurfaceView final : public QWidget {
public:
    SurfaceView(std::shared_ptr<Surface> surface, QWidget* parent);
    ~SurfaceView() override;

    const std::shared_ptr<Surface>& GetSurface() const { return FSurface; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Surface> FSurface;
    std::shared_ptr<SurfaceChangeRelay> FRelay;
    // Until the drawing thread first reports a change the surface is all black, and the window
    // is painted black without taking the surface's lock (the first paint of a full-screen
    // window would otherwise hold up the drawing of the background).
    bool FDrawnOn = false;
};

// The surface put straight into another program's window (the XScreenSaver host's, or the
// root window), redrawn where that window is exposed.
class ForeignSurfacePresenter {
public:
    ForeignSurfacePresenter(std::shared_ptr<Surface> surface, TForeignWindow& window);
    ~ForeignSurfacePresenter();

    // Puts the area (clipped to the surface) into the window now.
    void Present(const QRegion& area);

private:
    std::shared_ptr<Surface> FSurface;
    TForeignWindow& FWindow;
    std::shared_ptr<SurfaceChangeRelay> FRelay;
};

} // namespace lumadeck
