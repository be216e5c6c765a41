#include "platform/RegistryHive.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {

namespace {

// A hive this large is not a settings file; only its start is read.
constexpr std::size_t MaxHiveSize = 16u << 20;

[[noreturn]] void Fail(const std::string& What, int Err) {
    throw Error(What + ": " + std::strerror(Err));
}

class TFd {
public:
    explicit TFd(int Fd = -1) : FFd(Fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Reset(); }
    int Get() const { return FFd; }
    void Reset() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }
    // close() can report a failed write-back; callers that wrote must check it.
    int Close() {
        int R = ::close(FFd);
        FFd = -1;
        return R;
    }

private:
    int FFd;
};

std::string HomeFolder() {
    const char* Home = std::getenv("HOME");
    if (Home && Home[0] == '/') return Home;
    struct passwd Pw;
    struct passwd* Found = nullptr;
    char Buffer[4096];
    if (getpwuid_r(getuid(), &Pw, Buffer, sizeof Buffer, &Found) == 0 && Found && Found->pw_dir &&
        Found->pw_dir[0] == '/')
        return Found->pw_dir;
    return {};
}

std::string Parent(const std::string& Path) {
    std::size_t Slash = Path.rfind('/');
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Reads a regular file, at most MaxHiveSize bytes. False when it does not exist.
bool ReadFile(int Fd, std::string& Out, bool& Truncated) {
    struct stat St;
    if (fstat(Fd, &St) != 0) Fail("stat", errno);
    if (!S_ISREG(St.st_mode)) throw Error("the hive is not a regular file");
    Out.clear();
    Truncated = false;
    char Buffer[65536];
    while (true) {
        ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0) {
            if (errno == EINTR) continue;
            Fail("read", errno);
        }
        if (N == 0) return true;
        std::size_t Room = MaxHiveSize - Out.size();
        if (static_cast<std::size_t>(N) > Room) {
            Out.append(Buffer, Room);
            Truncated = true;
            return true;
        }
        Out.append(Buffer, static_cast<std::size_t>(N));
    }
}

// Opens the hive for reading; -1 when it does not exist. O_NONBLOCK keeps a FIFO put in its
// place from blocking the open; ReadFile then refuses anything but a regular file.
int OpenForReading(const std::string& Path) {
    int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0 && errno != ENOENT && errno != ENOTDIR) Fail("open " + Path, errno);
    return Fd;
}

void WriteAll(int Fd, const char* Data, std::size_t Size) {
    while (Size > 0) {
        ssize_t N = ::write(Fd, Data, Size);
        if (N < 0) {
            if (errno == EINTR) continue;
            Fail("write", errno);
        }
        Data += N;
        Size -= static_cast<std::size_t>(N);
    }
}

// Creates the missing folders of Path, new ones only for the user (0700).
void MakeFolders(const std::string& Path) {
    for (std::size_t Slash = Path.find('/', 1);; Slash = Path.find('/', Slash + 1)) {
        std::string Part = Path.substr(0, Slash);
        if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) {
            int Err = errno;
            struct stat St;
            if (::stat(Part.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) Fail("mkdir " + Part, Err);
        }
        if (Slash == std::string::npos) return;
    }
}

// Replaces Path with a file written by Fill: a fresh temporary file in the same folder, flushed
// to disk, renamed over Path, and the folder flushed so that the rename itself is on disk.
// Path is either the old or the new file at every instant.
template <class F> void ReplaceFile(const std::string& Path, mode_t Mode, F&& Fill) {
    std::string Temp = Path + ".tmp";
    ::unlink(Temp.c_str()); // left over by a writer that was killed
    TFd Fd(::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (Fd.Get() < 0) Fail("create " + Temp, errno);
    try {
        if (::fchmod(Fd.Get(), Mode) != 0) Fail("chmod " + Temp, errno);
        Fill(Fd.Get());
        if (::fsync(Fd.Get()) != 0) Fail("fsync " + Temp, errno);
        if (Fd.Close() != 0) Fail("close " + Temp, errno);
        if (::rename(Temp.c_str(), Path.c_str()) != 0) Fail("rename " + Temp, errno);
    } catch (...) {
        ::unlink(Temp.c_str());
        throw;
    }
    // The new file is in place; a folder that cannot be flushed (some file systems refuse)
    // does not make the write a failure.
    TFd Dir(::open(Parent(Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Dir.Get() >= 0) ::fsync(Dir.Get());
}

// The file to replace: the hive itself, or the file it links to, so that a hive kept elsewhere
// and linked into the folder stays linked.
std::string WriteTarget(const std::string& Path) {
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Path;
    char Resolved[PATH_MAX];
    if (!::realpath(Path.c_str(), Resolved)) Fail("resolve " + Path, errno);
    return Resolved;
}

class TLock {
public:
    explicit TLock(const std::string& Path)
        : FFd(::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (FFd.Get() < 0) Fail("open " + Path, errno);
        while (::flock(FFd.Get(), LOCK_EX) != 0)
            if (errno != EINTR) Fail("flock " + Path, errno);
    }
    // Closing the file releases the lock.

private:
    TFd FFd;
};

std::string RootName(TRegRoot Root) {
    switch (Root) {
    case TRegRoot::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case TRegRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case TRegRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case TRegRoot::Users:
        return "HKEY_USERS";
    case TRegRoot::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    }
    return {};
}

// The full path of a key given relative to the root; nothing for a path with an empty part.
std::optional<std::string> FullKey(TRegRoot Root, std::string Key) {
    if (Key.starts_with('\\')) Key.erase(0, 1);
    if (Key.ends_with('\\')) Key.pop_back();
    std::string Full = RootName(Root);
    if (Key.empty()) return Full;
    if (Key.starts_with('\\') || Key.ends_with('\\') || Key.find("\\\\") != std::string::npos)
        return std::nullopt;
    return Full + "\\" + Key;
}

std::string SetDataFailed(const std::string& Name) {
    return SetDataFailedMessage(Name);
}

} // namespace

std::string HiveFilePath() {
    std::string Base;
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    if (Config && Config[0] == '/') {
        Base = Config;
    } else {
        Base = HomeFolder();
        if (Base.empty()) return {};
        Base += "/.config";
    }
    while (Base.size() > 1 && Base.back() == '/')
        Base.pop_back();
    if (Base == "/") Base.clear();
    return Base + "/lumadeck/user.reg";
}

THiveDocument LoadHive() {
    std::string Path = HiveFilePath();
    if (Path.empty()) return THiveDocument::Parse("");
    TFd Fd(OpenForReading(Path));
    if (Fd.Get() < 0) return THiveDocument::Parse("");
    std::string Text;
    bool Truncated;
    ReadFile(Fd.Get(), Text, Truncated);
    return THiveDocument::Parse(Text);
}

void UpdateHive(const std::function<bool(THiveDocument&)>& Change) {
    std::string Path = HiveFilePath();
    if (Path.empty()) throw Error("no home folder for the registry hive");
    MakeFolders(Parent(Path));
    TLock Lock(Path + ".lock");

    std::string Target = WriteTarget(Path);
    TFd Old(OpenForReading(Target));
    std::string Text;
    bool Truncated = false;
    mode_t Mode = 0600;
    if (Old.Get() >= 0) {
        ReadFile(Old.Get(), Text, Truncated);
        struct stat St;
        if (::fstat(Old.Get(), &St) == 0) Mode = St.st_mode & 07777;
    }
    THiveDocument Doc = THiveDocument::Parse(Text);
    if (!Change(Doc)) return;
    if (Old.Get() >= 0 && (Truncated || !Doc.ParsedWhole())) {
        // Keep what the user had, all of it, before the unreadable parts are dropped.
        ReplaceFile(Target + ".bad", Mode, [&](int Fd) {
            if (::lseek(Old.Get(), 0, SEEK_SET) != 0) Fail("seek", errno);
            char Buffer[65536];
            while (true) {
                ssize_t N = ::read(Old.Get(), Buffer, sizeof Buffer);
                if (N < 0 && errno == EINTR) continue;
                if (N < 0) Fail("read", errno);
                if (N == 0) break;
                WriteAll(Fd, Buffer, static_cast<std::size_t>(N));
            }
        });
    }
    std::string NewText = Doc.Text();
    ReplaceFile(Target, Mode, [&](int Fd) { WriteAll(Fd, NewText.data(), NewText.size()); });
}

TRegistry TRegistry::Snapshot(TRegRoot Root) {
    TRegistry Reg(Root);
    Reg.FFromSnapshot = true;
    if (Root != HKEY_CURRENT_USER) return Reg;
    try {
        Reg.FSnapshot = std::make_shared<const THiveDocument>(LoadHive());
    } catch (const std::exception&) {
        // Unreadable: every read gives what a failed read gives.
    }
    return Reg;
}

const THiveDocument& TRegistry::Hive(std::optional<THiveDocument>& Fresh) const {
    if (!FFromSnapshot) return Fresh.emplace(LoadHive());
    if (!FSnapshot) throw Error("the hive could not be read");
    return *FSnapshot;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    CloseKey();
    if (FRoot != HKEY_CURRENT_USER) return false; // no hive for the other roots
    std::optional<std::string> Full = FullKey(FRoot, Key);
    if (!Full) return false;
    try {
        std::optional<THiveDocument> Fresh;
        if (!Hive(Fresh).KeyExists(*Full)) {
            if (!CanCreate) return false;
            UpdateHive([&](THiveDocument& Doc) {
                if (Doc.KeyExists(*Full)) return false;
                Doc.CreateKey(*Full);
                return true;
            });
        }
    } catch (const std::exception&) {
        return false;
    }
    FKey = *Full;
    FOpen = true;
    return true;
}

void TRegistry::CloseKey() {
    FKey.clear();
    FOpen = false;
}

std::optional<TRegValue> TRegistry::ReadValue(const std::string& Name) const {
    if (!FOpen) return std::nullopt;
    try {
        std::optional<THiveDocument> Fresh;
        return Hive(Fresh).Value(FKey, Name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TRegistry::WriteValue(const std::string& Name, const TRegValue& Value) {
    if (!FOpen) throw ERegistryException(SetDataFailed(Name), "no key open");
    try {
        UpdateHive([&](THiveDocument& Doc) {
            if (Doc.Value(FKey, Name) == Value && Doc.KeyExists(FKey)) return false;
            Doc.SetValue(FKey, Name, Value);
            return true;
        });
    } catch (const std::exception& E) {
        throw ERegistryException(SetDataFailed(Name), E.what());
    }
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
    WriteValue(Name, TRegValue::Dword(static_cast<uint32_t>(Value)));
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    WriteValue(Name, TRegValue::String(Value));
}

} // namespace lumadeck
