#pragma once
// Permission tests: the test suites run as root (CI), whom no file permission stops. Such a
// test runs its body in a child process that has given up root for the user nobody.
#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace lumadeck::test {

// Exit code of RunAsOrdinaryUser when the child could not give up root: skip the test.
inline constexpr int CannotDropRoot = 77;

// Runs Body in a child process as an ordinary user (nobody when the caller is root, else the
// caller itself) and returns the child's exit code and what Body returned.
inline std::pair<int, std::string> RunAsOrdinaryUser(const std::function<std::string()>& Body) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return {-1, "pipe"};
    pid_t Pid = fork();
    if (Pid == 0) {
        close(Pipe[0]);
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                              setresuid(65534, 65534, 65534) != 0))
            _exit(CannotDropRoot);
        std::string Out = Body();
        if (write(Pipe[1], Out.data(), Out.size()) != static_cast<ssize_t>(Out.size())) _exit(2);
        _exit(0);
    }
    close(Pipe[1]);
    std::string Out;
    char Buffer[256];
    for (ssize_t N; (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Out.append(Buffer, static_cast<std::size_t>(N));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Out};
}

} // namespace lumadeck::test
