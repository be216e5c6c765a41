// A small Windows program the end-to-end tests drive Lumadeck.scr with:
//   wine_probe host <file> <x> <y> <width> <height> [<title>]
//       Shows a top-level window whose client area (blue) is at x, y of the given size, titled
//       <title> (default "Preview host"), makes it the active window, and
//       writes "<hwnd> <left> <top> <width> <height>" (the handle in decimal, the client area
//       in screen coordinates) into <file>. Once <file>.resize exists it grows by 80 x 60
//       pixels; once <file>.close exists it destroys its window and goes on running until
//       <file>.quit exists (so the window goes, not the process).
//   wine_probe children <hwnd>
//       Prints "<visible> <left> <top> <right> <bottom> <class>" for each child window of
//       <hwnd> (decimal), the rectangle in the parent's client coordinates.
//   wine_probe enabled <hwnd>
//       Prints 1 when the window <hwnd> (decimal) takes input, 0 when it is disabled.
//   wine_probe close <title>
//       Asks the top-level window titled <title> to close (WM_CLOSE); status 1 when there is
//       no such window.
//   wine_probe box-text <title>
//       Prints the texts of the controls of the top-level window titled <title>, one a line;
//       status 1 when there is no such window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

int Host(const std::string& file, int x, int y, int width, int height, const char* title) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumadeckPreviewHost";
    windowClass.hbrBackground = CreateSolidBrush(RGB(0x20, 0x40, 0xC0));
    RegisterClassW(&windowClass);
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    HWND window = CreateWindowExA(0, "LumadeckPreviewHost", title, style, x, y, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) return 2;
    // It takes the activation, as a program the user switches to does.
    SetForegroundWindow(window);
    UpdateWindow(window);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const std::string temporary = file + ".part";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) return 2;
    std::fprintf(out, "%llu %ld %ld %ld %ld\n",
                 static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)),
                 origin.x, origin.y, client.right, client.bottom);
    std::fclose(out);
    MoveFileExA(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);

    const std::string resizeFile = file + ".resize";
    bool resized = false;
    const std::string closeFile = file + ".close";
    const std::string quitFile = file + ".quit";
    // A guard against a test that never says: at most two minutes.
    for (int tick = 0; tick < 1200 && !FileExists(quitFile); ++tick) {
        if (window && !resized && FileExists(resizeFile)) {
            SetWindowPos(window, nullptr, 0, 0, width + 80, height + 60,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            resized = true;
        }
        if (window && FileExists(closeFile)) {
            DestroyWindow(window);
            window = nullptr;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return 0;
}

BOOL CALLBACK PrintText(HWND control, LPARAM) {
    wchar_t text[1024] = {};
    GetWindowTextW(control, text, 1024);
    char utf8[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (utf8[0]) std::printf("%s\n", utf8);
    return TRUE;
}

HWND WindowArgument(const char* handle) {
    return reinterpret_cast<HWND>(std::strtoull(handle, nullptr, 10));
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
    if (GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(parent), reinterpret_cast<POINT*>(&r), 2);
    char name[256] = {};
    GetClassNameA(child, name, sizeof name);
    std::printf("%d %ld %ld %ld %ld %s\n", IsWindowVisible(child) ? 1 : 0, r.left, r.top, r.right,
                r.bottom, name);
    return TRUE;
}

int Children(const char* handle) {
    const HWND parent = WindowArgument(handle);
    if (!IsWindow(parent)) return 1;
    EnumChildWindows(parent, PrintChild, reinterpret_cast<LPARAM>(parent));
    return 0;
}

int Enabled(const char* handle) {
    const HWND window = WindowArgument(handle);
    if (!IsWindow(window)) return 1;
    std::printf("%d\n", IsWindowEnabled(window) ? 1 : 0);
    return 0;
}

int Close(const std::string& title) {
    const HWND window = FindWindowA(nullptr, title.c_str());
    if (!window) return 1;
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
}

int BoxText(const std::string& title) {
    const HWND box = FindWindowA(nullptr, title.c_str());
    if (!box) return 1;
    EnumChildWindows(box, PrintText, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "host" && (argc == 7 || argc == 8))
        return Host(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]), argc == 8 ? argv[7] : "Preview host");
    if (command == "enabled" && argc == 3) return Enabled(argv[2]);
    if (command == "children" && argc == 3) return Children(argv[2]);
    if (command == "close" && argc == 3) return Close(argv[2]);
    if (command == "box-text" && argc == 3) return BoxText(argv[2]);
    std::fprintf(stderr, "usage: wine_probe host <file> <x> <y> <width> <height> [<title>]\n"
                         "       wine_probe enabled <hwnd>\n"
                         "       wine_probe children <hwnd>\n"
                         "       wine_probe close <title>\n"
                         "       wine_probe box-text <title>\n");
    return 2;
}
