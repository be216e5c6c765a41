// The child is a fork, its address space limited to what it has plus 2 GiB (room to map a large
// file; not under the address sanitizer, which reserves terabytes).
#include "ChildLoad.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumadeck::fixtures {

namespace {

// Matches the field name with its colon at the start of a line, so a longer name sharing the
// prefix can't match. atol then skips the blanks and stops before the unit: "VmHWM:  5120 kB"
// gives 5120. A field that isn't found gives -1.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

} // namespace

// VmHWM is the high-water mark of resident memory, so it never falls after a large load; that is
// why a load is measured in its own process.
long PeakMemoryKb() {
    return StatusKb("VmHWM");
}

Outcome LoadInChild(const std::string& path, int32_t boxWidth, int32_t boxHeight,
                    int64_t decoderMemory) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!kSanitized) {
            // Both terms are in KiB, and the last shift turns the sum into bytes: a VmSize of
            // 100000 gives (100000 + 2097152) * 1024.
            const rlim_t limit = static_cast<rlim_t>(StatusKb("VmSize") + (2048 << 10)) << 10;
            const rlimit rl{limit, limit};
            setrlimit(RLIMIT_AS, &rl);
        }
        const Outcome o = LoadAndDraw(path, boxWidth, boxHeight, decoderMemory);
        // The result crosses the pipe as raw bytes, so Outcome must hold no pointers or owning
        // members.
        ssize_t ignored = write(fds[1], &o, sizeof o);
        (void)ignored;
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(0);
    }
    // Without this close the parent would hold a write end itself, and read would wait forever if
    // the child died before writing.
    close(fds[1]);
    Outcome o;
    const ssize_t n = read(fds[0], &o, sizeof o);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof o)) return {};
    return o;
}

// The file must already exist. The added range reads as zeros and normally takes no disk blocks.
void ExtendSparse(const std::string& path, uint64_t size) {
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("cannot extend " + path);
}

} // namespace lumadeck::fixtures
