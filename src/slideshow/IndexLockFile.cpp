// The lock changes of the index's lock file; taking and dropping a lock is the system's part
// (posix/, win32/ IndexFiles.cpp).
#include "slideshow/IndexFiles.h"

namespace lumadeck {

bool IndexLockFile::Lock(Kind kind) {
    return Change(kind, true);
}

bool IndexLockFile::TryLock(Kind kind) {
    return Change(kind, false);
}

bool IndexLockFile::Change(Kind kind, bool wait) {
    if (!IsOpen()) return false;
    if (FHeld && FKind == kind) return true;
    const bool heldBefore = FHeld;
    const Kind before = FKind;
    if (Take(kind, wait)) {
        FHeld = true;
        FKind = kind;
        return true;
    }
    // The change gave up the lock held before; without it another process could make the
    // database again under this one.
    FHeld = heldBefore && Take(before, true);
    FKind = before;
    return false;
}

} // namespace lumadeck
