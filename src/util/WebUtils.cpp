/*
 * Opens an address with the desktop, first turning a plain local path into a file address. OpenURL
 * asks GetDefaultBrowser for a program path only to choose between two file prefixes; ShellOpen
 * receives the address, not that path. The path comes from the first source that yields one: the
 * registered http command cut down by ExtractExePath, then GetNetscapeFolder, then GetIEFolder.
 * The registry lookups go through one shared reader, which SetSystemRegistryReader can replace and
 * readerMutex guards.
 */
#include "util/WebUtils.h"

#include "util/AsciiCase.h"
#include "util/FileUtils.h"
#include "util/FolderEntries.h"
#include "util/PathDelim.h"
#include "util/ShellOpen.h"
#include "util/StrUtilsEx.h"
#include "util/SystemRegistry.h"

#include <mutex>
#include <vector>

namespace lumadeck {
namespace {

// Guards the pointer in ReaderSlot, not the reads made through the reader.
std::mutex readerMutex;
// The default reader is made on first use. The result refers to the shared slot itself, so callers
// hold readerMutex for as long as they use the reference.
std::shared_ptr<const SystemRegistryReader>& ReaderSlot() {
    static std::shared_ptr<const SystemRegistryReader> reader = MakeSystemRegistryReader();
    return reader;
}

// The first folder of the list that exists, or empty.
std::string FirstExistingFolder(const std::vector<std::string>& folders) {
    // The order of the list decides when several of the folders exist.
    for (const auto& folder : folders)
        if (FolderExists(folder)) return folder;
    return {};
}

// Where the browsers install themselves on Windows. Linux has no such fixed folders.
const std::vector<std::string>& NetscapeFolders() {
    static const std::vector<std::string> folders = {
#ifdef _WIN32
        "C:\\Program Files\\Netscape Communicator\\",
        "C:\\Program Files\\Netscape\\Communicator\\",
        "C:\\Programme\\Netscape Communicator\\",
        "C:\\Programme\\Netscape\\Communicator\\",
        "C:\\Program Files\\Netscape Navigator\\",
        "C:\\Program Files\\Netscape\\Navigator\\",
        "C:\\Program Files\\Netscape\\",
        "C:\\Programme\\Netscape Navigator\\",
        "C:\\Programme\\Netscape\\Navigator\\",
        "C:\\Programme\\Netscape\\",
#endif
    };
    return folders;
}

const std::vector<std::string>& IEFolders() {
    static const std::vector<std::string> folders = {
#ifdef _WIN32
        "C:\\Programme\\Internet Explorer\\",
        "C:\\Programme\\Plus!\\Microsoft Internet\\",
        "C:\\Program Files\\Internet Explorer\\",
        "C:\\Program Files\\Plus!\\Microsoft Internet\\",
#endif
    };
    return folders;
}

} // namespace

bool SystemRegistryReader::KeyExists(SystemRegistryRoot, const std::string&) const {
    return false;
}

std::string SystemRegistryReader::ReadString(SystemRegistryRoot, const std::string&,
                                             const std::string&) const {
    return {};
}

std::shared_ptr<const SystemRegistryReader>
SetSystemRegistryReader(std::shared_ptr<const SystemRegistryReader> reader) {
    if (!reader) reader = MakeSystemRegistryReader();
    std::lock_guard lock(readerMutex);
    // After the swap the parameter holds the previous reader, which goes back to the caller.
    std::swap(ReaderSlot(), reader);
    return reader;
}

// Hands out a shared pointer of its own, so a lookup keeps its reader alive even if another thread
// replaces the slot meanwhile.
std::shared_ptr<const SystemRegistryReader> GetSystemRegistryReader() {
    std::lock_guard lock(readerMutex);
    return ReaderSlot();
}

bool OpenURL(const std::string& Address, WindowHandle ParentWindow) {
    const std::string browser = GetDefaultBrowser();
    const std::string prefix =
        StrFind("netscape", LowerAscii(browser), true, 0) > 0 ? "file://" : "file:";
    std::string address = Address;
    if (StrFind("//", address, true, 0) == 0 && StrFind("mailto", address, true, 0) == 0)
        address = prefix + address;
    return ShellOpen(address, ParentWindow);
}

std::string GetDefaultBrowser() {
    const auto reader = GetSystemRegistryReader();
    const std::string key = "http\\shell\\open\\command";
    std::string command;
    if (reader->KeyExists(SystemRegistryRoot::ClassesRoot, key))
        command = reader->ReadString(SystemRegistryRoot::ClassesRoot, key, "");
    // Without a registered command this stays empty, and the folder lookups below take over.
    std::string path = ExtractExePath(command);
    if (path.empty()) {
        const std::string folder = GetNetscapeFolder();
        if (!folder.empty()) path = folder + "netscape.exe";
    }
    // The last resort always yields a path, whether or not such a program exists, so the result is
    // never empty.
    if (path.empty()) path = GetIEFolder() + "iexplorer.exe";
    return path;
}

std::string ExtractExePath(std::string Command) {
    // Start at the drive letter in front of the first colon (past an opening quote).
    const int colon = StrFind(":", Command, true, 0);
    if (colon > 2) Command.erase(0, static_cast<std::size_t>(colon - 2));
    // The last ".exe", in any letter case.
    int last = 0;
    // Each hit is the start of the next search, so the loop moves forward until no match is left.
    for (int hit = StrFind(".exe", Command, false, 0); hit > 0;
         hit = StrFind(".exe", Command, false, hit))
        last = hit;
    // Everything behind it goes; without one, all from the fourth character on.
    const std::size_t keep = static_cast<std::size_t>(last + 3);
    // In C:\App\b.exe" "%1" the dot is character 9, so 12 characters stay: C:\App\b.exe. An empty
    // command is shorter than the limit and stays empty.
    if (Command.size() > keep) Command.erase(keep);
    return Command;
}

std::string GetNetscapeFolder() {
    const auto reader = GetSystemRegistryReader();
    const auto root = SystemRegistryRoot::LocalMachine;
    const std::string key = "SOFTWARE\\Netscape\\Netscape Navigator";
    std::string folder;
    if (reader->KeyExists(root, key)) {
        const std::string version = reader->ReadString(root, key, "CurrentVersion");
        if (!version.empty()) {
            // A sub-key that does not open leaves the first key current.
            const std::string sub = key + "\\" + version + "\\main";
            // For version 4.7 the sub-key ends in Netscape Navigator\4.7\main.
            const std::string current = reader->KeyExists(root, sub) ? sub : key;
            folder = reader->ReadString(root, current, "Install Directory") + PathDelim;
        }
    }
    // A registered folder that is not found as written is tried again under the names the file
    // system reports; only after that do the fixed folders count.
    if (!FolderExists(folder)) folder = LongPathOf(folder);
    if (!FolderExists(folder)) folder = FirstExistingFolder(NetscapeFolders());
    return folder;
}

std::string GetIEFolder() {
    // Unlike in GetNetscapeFolder, the fixed folders come before the registry here.
    std::string folder = FirstExistingFolder(IEFolders());
    if (!folder.empty()) return folder;
    const auto reader = GetSystemRegistryReader();
    const auto root = SystemRegistryRoot::LocalMachine;
    std::string cache;
    const std::string mainKey = "Software\\Microsoft\\Internet Explorer\\Main";
    if (reader->KeyExists(root, mainKey))
        cache = reader->ReadString(root, mainKey, "Cache_Directory");
    // C:\Win\Cache is cut back to C:\Win\. A value that already ends in the delimiter is returned
    // whole, and one without any delimiter becomes empty.
    if (!cache.empty()) {
        // The folder that holds the cache folder.
        while (!cache.empty() && cache.back() != PathDelim)
            cache.pop_back();
        return cache;
    }
    const std::string setupKey = "Software\\Microsoft\\IE4\\Setup";
    std::string path;
    if (reader->KeyExists(root, setupKey)) path = reader->ReadString(root, setupKey, "Path");
    return path + PathDelim;
}

// Works from the end because each lookup needs the path in front of the component still intact.
// For /a/b it first looks up /a/b and collects /b, then looks up /a and collects /a/b. Whatever
// stands before the first delimiter, such as a drive, is kept as it was.
std::string LongPathOf(const std::string& Path) {
    std::string copy = Path;
    std::string result;
    for (auto slash = copy.rfind(PathDelim); slash != std::string::npos;
         slash = copy.rfind(PathDelim)) {
        result = PathDelim + LongNameOf(copy) + result;
        copy.erase(slash);
    }
    return copy + result;
}

std::string LongNameOf(const std::string& Path) {
    return EntryNameOf(Path);
}

} // namespace lumadeck
