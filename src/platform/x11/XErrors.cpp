/*
 * Keeps two sets of displays under one mutex: those registered, and those with a window error not
 * yet taken. OnXError fills the second and TakeWindowFailure empties it.
 */
#include "platform/x11/XErrors.h"

#include <mutex>
#include <set>

namespace lumadeck::x11 {

namespace {

std::mutex GErrorMutex;
std::set<Display*> GOwnDisplays;
std::set<Display*> GFailedDisplays;
XErrorHandler GPreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(GErrorMutex);
        if (GOwnDisplays.count(display)) {
            if (error->error_code == BadWindow || error->error_code == BadDrawable)
                GFailedDisplays.insert(display);
            // Other errors on our own connections are dropped without a note.
            return 0;
        }
    }
    return GPreviousHandler ? GPreviousHandler(display, error) : 0;
}

} // namespace

void RegisterConnection(Display* display) {
    std::lock_guard lock(GErrorMutex);
    if (GOwnDisplays.empty()) {
        XErrorHandler previous = XSetErrorHandler(OnXError);
        // OnXError stays installed after the last display leaves, so a later registration may get
        // it back; storing it would make it call itself endlessly.
        if (previous != OnXError) GPreviousHandler = previous;
    }
    GOwnDisplays.insert(display);
}

void UnregisterConnection(Display* display) {
    std::lock_guard lock(GErrorMutex);
    GOwnDisplays.erase(display);
    GFailedDisplays.erase(display);
}

bool TakeWindowFailure(Display* display) {
    std::lock_guard lock(GErrorMutex);
    return GFailedDisplays.erase(display) > 0;
}

} // namespace lumadeck::x11
