#pragma once
// A fresh folder under the system's temporary folder (or another one), removed with everything
// in it at the end (also trees deeper than PATH_MAX, and folders the test made unreadable).
// Paths are UTF-8 with the system's separator ('\' on Windows, as the program's own paths).
#include <cstdint>
#include <string>
#include <vector>

namespace lumadeck::test_support {

class TempDir {
public:
    // The folder is named <prefix>-XXXXXX, inside parent (empty: the temporary folder).
    explicit TempDir(const std::string& prefix = "lumadeck", const std::string& parent = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; } // without a trailing separator
    std::string operator/(const std::string& name) const { return FPath + kSeparator + name; }

#ifdef _WIN32
    static constexpr char kSeparator = '\\';
#else
    static constexpr char kSeparator = '/';
#endif
    // Writes data to name inside the folder and returns the full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& data) const;

private:
    std::string FPath;
};

} // namespace lumadeck::test_support
