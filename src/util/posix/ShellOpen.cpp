#include "util/ShellOpen.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumadeck {
namespace {

bool HasZeroByte(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The full path of `program` as execvp would find it. Resolved here, before fork, because the
// child of a multi-threaded process may only make async-signal-safe calls, and execvp is not one.
std::string FindProgram(const std::string& program) {
    if (program.empty()) return {};
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string{};
    const char* pathEnv = std::getenv("PATH");
    const std::string path = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
    std::string::size_type start = 0;
    while (true) {
        const auto end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry is the current folder, as for execvp.
        const std::string candidate = (dir.empty() ? std::string(1, '.') : dir) + '/' + program;
        if (IsExecutableFile(candidate)) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

void WriteErrno(int fd, int error) {
    // Best effort: if this fails, the parent just sees success for a program that did not start.
    ssize_t ignored = ::write(fd, &error, sizeof error);
    (void)ignored;
}

// Runs in the grandchild, between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, char* const* envp, int errFd,
                              int maxFd) {
    // Signals this process ignores or blocks must not stay ignored or blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);
    // Its own session: a Ctrl+C in the terminal that started this program does not reach it.
    setsid();
    // Descriptors this process opened without close-on-exec (the X connection, the settings
    // lock, ...) must not leak into the started program.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) maxFd = 0; // done; else one by one
    for (int fd = 3; fd < maxFd; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    execve(path, argv, envp);
    WriteErrno(errFd, errno);
    _exit(127);
}

} // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& args) {
    if (HasZeroByte(program)) return false;
    for (const auto& a : args)
        if (HasZeroByte(a)) return false;
    const std::string path = FindProgram(program);
    if (path.empty()) return false;

    // Everything the children need is prepared before fork.
    std::vector<std::string> argStore;
    argStore.reserve(args.size() + 1);
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argStore.size() + 1);
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char* const* envp = environ;
    struct rlimit lim {};
    int maxFd = 1024;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        maxFd = static_cast<int>(lim.rlim_cur < 65536 ? lim.rlim_cur : 65536);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return false;

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return false;
    }
    if (child == 0) {
        ::close(errPipe[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            WriteErrno(errPipe[1], errno);
            _exit(1);
        }
        if (grandchild == 0) ExecProgram(path.c_str(), argv.data(), envp, errPipe[1], maxFd);
        // The intermediate child ends at once; the program is then adopted by init (or the
        // session's subreaper), which reaps it.
        _exit(0);
    }

    ::close(errPipe[1]);
    // Reap the intermediate child: only this pid, so other children of the process are left
    // alone. ECHILD means someone ignores SIGCHLD and it was reaped already.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(errPipe[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(errPipe[0]);
    return n == 0; // EOF without a report: exec succeeded
}

bool ShellOpen(const std::string& address, std::uintptr_t /*ownerWindow*/) {
    // xdg-open reads an argument starting with '-' as one of its options ("--help", "--manual"),
    // and it has no "--" to end them. No URL, mail address or absolute path starts with '-', so
    // such an address is refused rather than handed over.
    if (!address.empty() && address.front() == '-') return false;
    return StartDetached("xdg-open", {address});
}

} // namespace lumadeck
