#pragma once
// Opening an address for the user: a web address, a mail address or a local HTML file goes to
// the desktop's opener (xdg-open), which starts the user's browser or mail program.
//
// A plain local path is turned into a file address first. Its prefix, "file://" or "file:",
// depends on the installed browser, which is looked up in the system part of the registry
// (HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE) and at the known install folders. Linux has neither:
// there the system registry reads as absent and the prefix is "file:".
#include <cstdint>
#include <memory>
#include <string>

namespace lumadeck {

// A native window handle (an X window id on Linux). Kept as a plain number so that this layer
// needs no window system header.
using WindowHandle = std::uintptr_t;

enum class SystemRegistryRoot { ClassesRoot, LocalMachine };

// Read access to the system roots of the registry. The base class is the Linux answer: no key
// exists and every value reads empty. A test, or a build for a system that has these roots,
// installs its own reader with SetSystemRegistryReader.
class SystemRegistryReader {
public:
    virtual ~SystemRegistryReader() = default;
    // Whether the key can be opened for reading (it is never created).
    virtual bool KeyExists(SystemRegistryRoot root, const std::string& key) const;
    // The string value `name` of the key (an empty name is the key's default value); empty when
    // the key or the value is missing. A value of another type than a string throws Error.
    virtual std::string ReadString(SystemRegistryRoot root, const std::string& key,
                                   const std::string& name) const;
};

// The reader in use. Setting nullptr puts the default reader back. Returns the previous reader.
std::shared_ptr<const SystemRegistryReader>
SetSystemRegistryReader(std::shared_ptr<const SystemRegistryReader> reader);
std::shared_ptr<const SystemRegistryReader> GetSystemRegistryReader();

// Opens Address for the user. An address that contains neither "//" nor "mailto" (exact case)
// is a local path and gets the browser's file prefix; nothing else about it changes. True when
// the opener was started; nothing is waited for. The address reaches xdg-open as one argument,
// never through a shell; one that would still start with '-' is refused (see ShellOpen).
// ParentWindow is the window the request comes from; xdg-open has no use for it. A registry
// value of the wrong type (Error) is not caught here.
bool OpenURL(const std::string& Address, WindowHandle ParentWindow);

// Path of the browser program: from the registered http open command, else Netscape's folder
// with "netscape.exe", else Internet Explorer's folder with "iexplorer.exe".
std::string GetDefaultBrowser();

// The program path of a registered open command: from the character in front of the first ':'
// up to the last ".exe" (any case). Without ".exe", the first three characters.
std::string ExtractExePath(std::string Command);

// Netscape's program folder ending in '/', or empty.
std::string GetNetscapeFolder();

// Internet Explorer's program folder ending in '/', or empty (or "/" when the registry names an
// empty install path).
std::string GetIEFolder();

// Path with every component replaced by the name the file system reports for it, from the last
// component to the first. A component that is not found becomes empty; a trailing '/' stays.
std::string LongPathOf(const std::string& Path);

// The name the file system reports for the last component of Path, or empty when there is no
// such entry (or the path ends in '/').
std::string LongNameOf(const std::string& Path);

} // namespace lumadeck
