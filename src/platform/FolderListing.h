#pragma once
// Listing one folder: every entry the file system returns (dot files included, "." and ".."
// left out), in the order it returns them, each with its kind. The kind comes from the entry
// type that readdir delivers; only symbolic links (and file systems that give no type) cost a
// stat, to see what the link points to. A link to a folder counts as a folder, a link to a
// regular file as a file; broken links, devices, pipes and sockets are Other.
//
// The folder's identity (device and inode, taken from the open folder itself) lets a scan
// that follows links to folders recognise a folder it has seen before.
//
// On Windows (win32/FolderListing.cpp) the listing is FindFirstFileExW's, names converted from
// UTF-16; junctions and symbolic links are opened to see what they lead to, and the identity is
// the volume serial number and file index.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lumadeck {

class StopSignal;

enum class TEntryKind : uint8_t { File, Folder, Other };

struct TFolderEntry {
    std::string Name;
    TEntryKind Kind = TEntryKind::Other;
};

struct TFolderIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    friend bool operator==(const TFolderIdentity&, const TFolderIdentity&) = default;
};

struct TFolderIdentityHash {
    size_t operator()(const TFolderIdentity& id) const noexcept {
        return static_cast<size_t>(id.Inode * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

// Lists the folder at path (an empty path is the current directory). Returns false, with
// entries empty, when the folder cannot be opened or read (missing, not a folder, no access,
// path too long) or lies on a pseudo file system such as /proc or /sys (PseudoFileSystem.h),
// so a scan neither enters them nor reaches real folders by their names. Otherwise fills
// identity and entries, and modifiedNs (when given) with the folder's modification time as it
// was before the entries were read. When stop is given and becomes requested while reading,
// the listing ends early with the entries read so far.
bool ListFolder(const std::string& path, TFolderIdentity& identity,
                std::vector<TFolderEntry>& entries, const StopSignal* stop = nullptr,
                int64_t* modifiedNs = nullptr);

// The identity and modification time (nanoseconds since the epoch) of the folder at path,
// links followed, without listing it. False when it is not a folder that can be looked at.
bool StatFolder(const std::string& path, TFolderIdentity& identity, int64_t& modifiedNs);

// Latency added to every folder listing and folder look-up of the process, as a slow network
// share has it: for benchmarks and tests of the picture index; zero (none) by default. POSIX
// only, as the index is.
struct TFolderListingLatency {
    std::chrono::microseconds PerFolderOpened{0};    // each ListFolder that opens a folder
    std::chrono::microseconds PerThousandEntries{0}; // 1,000 entries read, pro rata
    std::chrono::microseconds PerFolderStat{0};      // each StatFolder
};
void SetFolderListingLatency(const TFolderListingLatency& latency);

} // namespace lumadeck
