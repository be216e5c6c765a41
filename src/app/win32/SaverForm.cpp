#include "app/win32/SaverForm.h"

#include "app/HiddenOptionsControls.h"
#include "app/SaverSettings.h"
#include "app/win32/ExceptionBox.h"
#include "platform/Surface.h"
#include "platform/win32/WindowMessageBridge.h"
#include "saverhost/ScreenSaver.h"
#include "saverhost/win32/SaverMessages.h"
#include "saverhost/win32/Win32HostForm.h"
#include "saverhost/win32/WindowsSaverSystem.h"
#include "slideshow/SlideShow.h"
#include "ui/win32/OptionsDialogEntry.h"
#include "util/Errors.h"
#include "util/Random.h"
#include "util/win32/WideText.h"

#include <algorithm>

namespace lumadeck {

namespace {

constexpr wchar_t kFormClass[] = L"LumadeckForm";
// A window being resized reports many sizes in a row: the show restarts once they have
// settled this long.
constexpr UINT_PTR kRestartTimer = 1;
constexpr UINT kRestartSettleMs = 150;
// The form as designed: a fixed dialog of this client size, black, centred.
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 460;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME;

void RegisterFormClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kFormClass;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassW(&windowClass);
}

SIZE ClientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// GetDpiForWindow exists from Windows 10 on; before, the screen's DPI applies everywhere.
UINT WindowDpi(HWND window) {
    using GetDpiForWindowProc = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<GetDpiForWindowProc>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi) {
        const UINT dpi = getDpi(window);
        if (dpi) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

} // namespace

TSaverForm::TSaverForm(std::vector<std::string> Args, std::shared_ptr<WindowMessageBridge> Bridge)
    : FBridge(std::move(Bridge)) {
    RegisterFormClass();
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kDialogStyle, FALSE, kDialogExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    FWindow = CreateWindowExW(kDialogExStyle, kFormClass, L"Lumadeck Options", kDialogStyle,
                              work.left + (work.right - work.left - width) / 2,
                              work.top + (work.bottom - work.top - height) / 2, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FWindow) throw Error("Das Fenster kann nicht erzeugt werden");
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    if (FBridge) FBridge->SetOwner(reinterpret_cast<std::uintptr_t>(FWindow));

    const auto form = reinterpret_cast<TWindowHandle>(FWindow);
    FHostForm = std::make_unique<TWin32HostForm>(form);
    FSystem = std::make_shared<WindowsSaverSystem>(form);
    // The options dialog, a window of its own, is the form's configuration panel.
    FOptionsPanel = FHostForm->AddPanel("Options", TSize{kClientWidth, kClientHeight});
    scr = std::make_unique<TScreenSaver>(FHostForm.get(), std::move(Args), FSystem);
    scr->ConfigurationBoxStyle = cbsPanel;
    scr->ConfigurationBoxPanel = FOptionsPanel;
    scr->ConfigurationBoxMessage = "Lumadeck";
    scr->OnPreviewActive = [this](TScreenSaver* s) { scrPreviewActive(s); };
    scr->OnMainSaverActive = [this](TScreenSaver* s) { scrMainSaverActive(s); };
    // The form is built: the host sets the run mode up.
    scr->Loaded();
}

TSaverForm::~TSaverForm() {
    ReleaseSlideShow();
    // The host restores the system before the window goes.
    scr.reset();
    if (FWindow) {
        SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
        DestroyWindow(FWindow);
    }
}

int TSaverForm::Run() {
    if (FHostForm->PanelVisible(FOptionsPanel)) {
        // Configuration: the options dialog is shown in the form's place and runs until OK,
        // Cancel or its close box ends it, which ends the program.
        ShowOptionsDialog(nullptr);
        return 0;
    }
    if (FWindow && !FClosing) {
        ShowWindow(FWindow, SW_SHOW);
        if (FFilter.Installed()) SetForegroundWindow(FWindow);
    }
    MSG message;
    int status = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            status = static_cast<int>(message.wParam);
            break;
        }
        if (got < 0) break;
        bool handled = false;
        if (FFilter.Installed()) DeactivateScrnSaver(message, handled);
        if (handled) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return status;
}

void TSaverForm::scrMainSaverActive(TScreenSaver* Sender) {
    POINT at{};
    GetCursorPos(&at);
    FStartPos = TPoint{at.x, at.y};
    // The filter counts the pointer's logical offset from FStartPos.
    FFilter.Install(TPoint{0, 0});
    RunSaver(Sender);
}

void TSaverForm::scrPreviewActive(TScreenSaver*) {
    RunSaver(nullptr);
}

double TSaverForm::PixelRatio() const {
    return WindowDpi(FWindow) / 96.0;
}

void TSaverForm::RunSaver(TScreenSaver*) {
    // Every show places its pictures afresh.
    Randomize();
    const SIZE size = ClientSize(FWindow);
    ReleaseSlideShow();
    FSurface = std::make_shared<Surface>(std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
    const HWND window = FWindow;
    // Called on the worker thread: the changed rectangle is painted by this thread's WM_PAINT.
    FSurface->SetChangeListener([window](const TRect& r) {
        const RECT area{r.Left, r.Top, r.Right, r.Bottom};
        InvalidateRect(window, &area, FALSE);
    });
    FSlideShow = std::make_unique<TSlideShow>(FSurface, nullptr, FBridge);
    HandOverSettings(LoadStoredValues(), *FSlideShow);
    ScaleToDevicePixels(*FSlideShow, PixelRatio());
    FSlideShow->Start();
}

void TSaverForm::DeactivateScrnSaver(const MSG& Msg, bool&) {
    if (MessageEndsSaver(FFilter, Msg, FStartPos, PixelRatio())) Close();
}

void TSaverForm::Close() {
    if (FClosing || !FWindow) return;
    FClosing = true;
    FormClose();
    // The main form: closing it ends the program.
    DestroyWindow(FWindow);
}

void TSaverForm::FormClose() {
    if (!FSlideShow) return;
    try {
        ReleaseSlideShow();
    } catch (...) {
        // Closing the saver drops every error.
    }
}

void TSaverForm::ReleaseSlideShow() {
    // The worker must not announce changes to a window that may be gone.
    if (FSurface) FSurface->SetChangeListener(nullptr);
    if (FSlideShow) FSlideShow->Stop();
    FSlideShow.reset();
    FSurface.reset();
}

void TSaverForm::FollowWindowSize() {
    if (FSlideShow) SetTimer(FWindow, kRestartTimer, kRestartSettleMs, nullptr);
}

void TSaverForm::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FWindow, &ps);
    const SIZE client = ClientSize(FWindow);
    if (!FSurface) {
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(FWindow, &ps);
        return;
    }
    const int32_t w = FSurface->Width();
    const int32_t h = FSurface->Height();
    FSurface->ReadPixels([&](const uint32_t* pixels, ptrdiff_t stride) {
        // Rows of 0x00RRGGBB are a top-down 32-bit DIB as they are.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(stride);
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        if (client.cx == w && client.cy == h) {
            // Only the rows of the area to paint: a top-down DIB starting at its first row.
            const LONG top = std::clamp<LONG>(ps.rcPaint.top, 0, h);
            const LONG bottom = std::clamp<LONG>(ps.rcPaint.bottom, top, h);
            const LONG left = std::clamp<LONG>(ps.rcPaint.left, 0, w);
            const LONG right = std::clamp<LONG>(ps.rcPaint.right, left, w);
            if (bottom > top && right > left) {
                info.bmiHeader.biHeight = -(bottom - top);
                SetDIBitsToDevice(dc, left, top, right - left, bottom - top, left, 0, 0,
                                  bottom - top, pixels + top * stride, &info, DIB_RGB_COLORS);
            }
        } else {
            // The window's size changes ahead of the show, which starts again once it settles.
            SetStretchBltMode(dc, COLORONCOLOR);
            StretchDIBits(dc, 0, 0, client.cx, client.cy, 0, 0, w, h, pixels, &info, DIB_RGB_COLORS,
                          SRCCOPY);
        }
    });
    EndPaint(FWindow, &ps);
}

LRESULT CALLBACK TSaverForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TSaverForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        // As the application does for errors in event handlers: shown, and the program goes
        // on (no exception may cross the system's code that called this procedure).
        ShowExceptionBox(error);
        return 0;
    }
}

LRESULT TSaverForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (FHostForm && !FHostForm->FormMessage(message, wParam, lParam)) return 0;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // The show paints every pixel; black only before it has a surface.
        if (FSurface) return 1;
        break;
    case WM_ACTIVATEAPP:
        // Another program's window took the activation from the full-screen saver.
        if (!wParam && FFilter.ActivationLost()) Close();
        return 0;
    case WM_SIZE:
        FollowWindowSize();
        break;
    case WM_TIMER:
        if (wParam == kRestartTimer) {
            KillTimer(FWindow, kRestartTimer);
            const SIZE size = ClientSize(FWindow);
            if (FSlideShow && size.cx > 0 && size.cy > 0 &&
                (FSlideShow->Width() != size.cx || FSlideShow->Height() != size.cy))
                RunSaver(nullptr);
            return 0;
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_DESTROY:
        // Also when the preview window is destroyed with the form inside it.
        KillTimer(FWindow, kRestartTimer);
        FormClose();
        FWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FWindow, message, wParam, lParam);
}

} // namespace lumadeck
