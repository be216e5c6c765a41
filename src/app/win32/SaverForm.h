#pragma once
// The program's one form on Windows: the saver window in the full-screen and preview modes
// (the slideshow's surface presented on it); in configuration mode the options dialog takes
// its place. It owns the screen-saver host `scr`, which it
// drives as its host form; the saver run (RunSaver and the input filter that ends the
// full-screen saver) lives here.
#include "platform/Geometry.h"
#include "saverhost/HostForm.h"
#include "saverhost/SaverInput.h"

#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace lumadeck {

class Surface;
class TScreenSaver;
class TSlideShow;
class TWin32HostForm;
class WindowMessageBridge;
class WindowsSaverSystem;

class TSaverForm {
public:
    // Args: the run-mode arguments. Bridge: the worker's way to this thread; message boxes of
    // the show belong to the form.
    TSaverForm(std::vector<std::string> Args, std::shared_ptr<WindowMessageBridge> Bridge);
    ~TSaverForm();
    TSaverForm(const TSaverForm&) = delete;
    TSaverForm& operator=(const TSaverForm&) = delete;

    HWND Handle() const { return FWindow; }
    std::unique_ptr<TScreenSaver> scr;

    // The message loop: shows the form first, then runs until the form closes or the host
    // ends the program. Returns the exit status.
    int Run();

    void scrMainSaverActive(TScreenSaver* Sender);
    void scrPreviewActive(TScreenSaver* Sender);
    void RunSaver(TScreenSaver* Sender);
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
    bool FilterInstalled() const { return FFilter.Installed(); }
    // Where the pointer was when the full-screen saver started (screen, device pixels).
    TPoint FStartPos;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ReleaseSlideShow();
    // The window's size has changed (a preview follows its host's window): the show starts
    // again at the new size once it has settled.
    void FollowWindowSize();

    HWND FWindow = nullptr;
    std::shared_ptr<WindowMessageBridge> FBridge;
    std::unique_ptr<TWin32HostForm> FHostForm;
    TPanelHandle FOptionsPanel = 0;
    std::shared_ptr<WindowsSaverSystem> FSystem;
    std::shared_ptr<Surface> FSurface;
    std::unique_ptr<TSlideShow> FSlideShow;
    TSaverInputFilter FFilter;
    bool FClosing = false;
};

} // namespace lumadeck
