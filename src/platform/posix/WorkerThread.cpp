#include "platform/WorkerThread.h"

#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumadeck {

void MakeBackgroundThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
    // On Linux the nice value of the calling thread alone.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (nice == -1 && errno != 0) return;
    // Failing to lower it is harmless: the thread only competes a little more for the CPU.
    (void)setpriority(PRIO_PROCESS, tid, nice + 1);
}

} // namespace lumadeck
