/*
 * Sets a path's access and modification times to the same moment, the given seconds before now;
 * false if that fails.
 */
#include "IndexTestTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace lumadeck::testing_support {

bool SetFolderTimeAgo(const std::string& path, int seconds) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace lumadeck::testing_support
