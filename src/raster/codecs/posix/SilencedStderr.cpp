#include "raster/codecs/SilencedStderr.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace lumadeck {
namespace {

std::mutex g_lock;
int g_depth = 0;
int g_saved = -1; // the real stderr while silenced

} // namespace

SilencedStderr::SilencedStderr() {
    std::lock_guard guard(g_lock);
    if (g_depth++ > 0) return;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    g_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // dup2 replaces the descriptor in one step: fd 2 is never free for another open.
    if (g_saved >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
        ::close(g_saved);
        g_saved = -1;
    }
    ::close(null);
}

SilencedStderr::~SilencedStderr() {
    std::lock_guard guard(g_lock);
    if (--g_depth > 0 || g_saved < 0) return;
    ::dup2(g_saved, STDERR_FILENO);
    ::close(g_saved);
    g_saved = -1;
}

} // namespace lumadeck
