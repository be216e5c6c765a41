#pragma once
// The program's one form on Windows: the saver window in the full-screen and preview modes
// (the slideshow's surface presented on it), and the owner of the configuration dialog. It
// owns the screen-saver host `scr`; the saver run (RunSaver and the input filter that ends the
// full-screen saver) lives here.
#include "platform/Geometry.h"
#include "saverhost/win32/ScreenSaverHost.h"

#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace lumadeck {

class Surface;
class TSlideShow;
class WindowMessageBridge;

class TSaverForm {
public:
    // Args: the run-mode arguments. Bridge: the worker's way to this thread; message boxes of
    // the show belong to the form.
    TSaverForm(std::vector<std::string> Args, std::shared_ptr<WindowMessageBridge> Bridge);
    ~TSaverForm();
    TSaverForm(const TSaverForm&) = delete;
    TSaverForm& operator=(const TSaverForm&) = delete;

    HWND Handle() const { return FWindow; }
    std::unique_ptr<TScreenSaverHost> scr;

    // The message loop: shows the form first, then runs until the form closes or the host
    // ends the program. Returns the exit status.
    int Run();

    void scrMainSaverActive(TScreenSaverHost& Sender);
    void scrPreviewActive(TScreenSaverHost& Sender);
    void scrConfigBoxActive(TScreenSaverHost& Sender);
    void RunSaver();
    // The full-screen input filter, for every message taken from the queue before it is
    // dispatched: closes the form on a key press (not WM_SYSKEYDOWN, not F10) and on a mouse
    // movement of more than 5 logical pixels from FStartPos along either axis. Never sets
    // Handled.
    void DeactivateScrnSaver(const MSG& Msg, bool& Handled);
    // The form's close operation: stops and releases the show, destroys the window and ends
    // the message loop. A second call does nothing.
    void Close();
    void FormClose();

    // Device pixels per logical pixel of the form's window.
    double PixelRatio() const;
    bool FilterInstalled() const { return FFilterInstalled; }
    TPoint FStartPos;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ReleaseSlideShow();
    // Preview: ends with its host window, and starts the show afresh when that window's size
    // has changed.
    void WatchPreviewParent();

    HWND FWindow = nullptr;
    std::shared_ptr<WindowMessageBridge> FBridge;
    std::shared_ptr<Surface> FSurface;
    std::unique_ptr<TSlideShow> FSlideShow;
    bool FFilterInstalled = false;
    bool FClosing = false;
};

} // namespace lumadeck
