// The child is this test program started again for one test, BoundedMemoryChild, which finds
// its picture, box and result file in the environment. Its memory is the peak of its private
// bytes: the pages of a mapped picture file belong to the system's file cache, which takes them
// back as it needs.
#include "ChildLoad.h"

#include "util/win32/WideText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

namespace lumadeck::fixtures {

namespace {

constexpr const wchar_t* kPathVariable = L"LUMADECK_CHILD_PICTURE";
constexpr const wchar_t* kBoxVariable = L"LUMADECK_CHILD_BOX";
constexpr const wchar_t* kResultVariable = L"LUMADECK_CHILD_RESULT";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

} // namespace

long PeakMemoryKb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
    return static_cast<long>(counters.PeakPagefileUsage >> 10);
}

Outcome LoadInChild(const std::string& path, int32_t boxWidth, int32_t boxHeight,
                    int64_t decoderMemory) {
    // The Windows decoders take no decoder budget; the child loads with none.
    (void)decoderMemory;
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return {};
    wchar_t folder[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0) return {};
    const std::wstring result = std::wstring(folder) + L"lumadeck-child-" +
                                std::to_wstring(GetCurrentProcessId()) + L".bin";
    DeleteFileW(result.c_str());
    // The child inherits the variables; they name this one picture only while it runs.
    SetEnvironmentVariableW(kPathVariable, WideFromUtf8(path).c_str());
    SetEnvironmentVariableW(
        kBoxVariable, (std::to_wstring(boxWidth) + L"x" + std::to_wstring(boxHeight)).c_str());
    SetEnvironmentVariableW(kResultVariable, result.c_str());
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_filter=BoundedMemoryChild.DISABLED_LoadsThePictureItIsGiven"
                           L" --gtest_also_run_disabled_tests";
    // The child's own test report would only repeat in the parent's: it goes to NUL.
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    Handle nul{CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr)};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = nul.h;
    startup.hStdError = nul.h;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    SetEnvironmentVariableW(kPathVariable, nullptr);
    SetEnvironmentVariableW(kBoxVariable, nullptr);
    SetEnvironmentVariableW(kResultVariable, nullptr);
    if (!started) return {};
    Handle processHandle{process.hProcess}, threadHandle{process.hThread};
    // A hang guard only.
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        return {};
    }
    Outcome o;
    std::ifstream in(std::filesystem::path(result), std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(&o), sizeof o)) o = Outcome{};
    in.close();
    DeleteFileW(result.c_str());
    return o;
}

void ExtendSparse(const std::string& path, uint64_t size) {
    Handle file{CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    DWORD ignored = 0;
    DeviceIoControl(file.h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file.h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.h))
        throw std::runtime_error("cannot extend " + path);
}

namespace {

// The child's side: does nothing when the program runs as the test suite.
TEST(BoundedMemoryChild, DISABLED_LoadsThePictureItIsGiven) {
    const std::wstring path = Variable(kPathVariable), box = Variable(kBoxVariable),
                       result = Variable(kResultVariable);
    if (path.empty() || result.empty()) GTEST_SKIP() << "only as a child of LoadInChild";
    int width = 0, height = 0;
    ASSERT_EQ(swscanf(box.c_str(), L"%dx%d", &width, &height), 2);
    const Outcome o = LoadAndDraw(Utf8FromWide(path), width, height);
    std::ofstream out(std::filesystem::path(result), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&o), sizeof o);
}

} // namespace

} // namespace lumadeck::fixtures
