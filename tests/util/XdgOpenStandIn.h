#pragma once
// A stand-in for the desktop's `xdg-open` for tests: a small shell script in a temporary folder
// put in front of PATH. Every call records its arguments, byte for byte, in a file of its own,
// so a test can see exactly what the program handed over and how many arguments it was.
// With Hold() the script, after recording, waits until Release() before it ends, which shows
// whether the caller waited for it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace lumadeck::testing {

class XdgOpenStandIn {
public:
    XdgOpenStandIn() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "lumadeck-xdg-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ / "bin");
        std::filesystem::create_directories(dir_ / "calls");
        const std::string d = dir_.string(); // mkdtemp names need no quoting
        std::ofstream script(dir_ / "bin" / "xdg-open");
        script << "#!/bin/sh\n"
               << "tmp='" << d << "/calls/.call.'$$\n"
               << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$tmp\"\n"
               << "mv \"$tmp\" '" << d << "/calls/call.'$$\n"
               << "if [ -e '" << d << "/hold' ]; then\n"
               << "  i=0\n"
               << "  while [ ! -e '" << d << "/release' ] && [ $i -lt 600 ]; do\n"
               << "    sleep 0.05; i=$((i+1))\n"
               << "  done\n"
               << "  touch '" << d << "/done'\n"
               << "fi\n";
        script.close();
        ::chmod((dir_ / "bin" / "xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        hadPath_ = path != nullptr;
        oldPath_ = path ? path : "";
        const std::string newPath = (dir_ / "bin").string() + (hadPath_ ? ":" + oldPath_ : "");
        ::setenv("PATH", newPath.c_str(), 1);
    }
    ~XdgOpenStandIn() {
        if (hadPath_)
            ::setenv("PATH", oldPath_.c_str(), 1);
        else
            ::unsetenv("PATH");
        Release();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    XdgOpenStandIn(const XdgOpenStandIn&) = delete;
    XdgOpenStandIn& operator=(const XdgOpenStandIn&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }

    // Takes the stand-in off PATH, so that no xdg-open is found at all.
    void Hide() { std::filesystem::remove(dir_ / "bin" / "xdg-open"); }

    void Hold() { std::ofstream(dir_ / "hold").put('1'); }
    void Release() {
        std::error_code ec;
        if (std::filesystem::exists(dir_ / "hold", ec)) std::ofstream(dir_ / "release").put('1');
    }
    bool Finished() const { return std::filesystem::exists(dir_ / "done"); }

    // The argument lists of the calls recorded so far.
    std::vector<std::vector<std::string>> Calls() const {
        std::vector<std::vector<std::string>> calls;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "calls")) {
            if (entry.path().filename().string().rfind("call.", 0) != 0) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            std::vector<std::string> args;
            std::string::size_type start = 0;
            for (auto end = bytes.find('\0'); end != std::string::npos;
                 end = bytes.find('\0', start)) {
                args.push_back(bytes.substr(start, end - start));
                start = end + 1;
            }
            calls.push_back(std::move(args));
        }
        return calls;
    }

    // Waits until at least `count` calls are recorded (the stand-in runs on its own, after the
    // caller has returned), at most a generous while; returns what is there then.
    std::vector<std::vector<std::string>> WaitForCalls(std::size_t count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto calls = Calls();
        while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            calls = Calls();
        }
        return calls;
    }

    // Waits for the held stand-in to end after Release().
    bool WaitFinished() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Finished();
    }

    void ClearCalls() {
        for (const auto& entry : std::filesystem::directory_iterator(dir_ / "calls"))
            std::filesystem::remove(entry.path());
    }

private:
    std::filesystem::path dir_;
    std::string oldPath_;
    bool hadPath_ = false;
};

} // namespace lumadeck::testing
