#include "slideshow/PictureIndex.h"

#include "platform/Clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumadeck {

namespace {

// "LMDX": marks the file as this program's picture index.
constexpr int kApplicationId = 0x4C4D4458;
constexpr int kLayoutVersion = 1;
// How long a read may wait for a lock another process holds; after that the show goes on
// without the index. Writes run in the background and may wait longer.
constexpr int kReadWaitMs = 250;
constexpr int kWriteWaitMs = 2000;

const char* const kSchema = "CREATE TABLE folders(path BLOB PRIMARY KEY, device INTEGER, "
                            "inode INTEGER, modified INTEGER, entries BLOB);"
                            "CREATE TABLE roots(path BLOB PRIMARY KEY, pictures BLOB, "
                            "fingerprint INTEGER, sorted BLOB, collation BLOB);";

bool IsDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// A prepared statement, finalized on every path out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        FRc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(FStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return FRc == SQLITE_OK && FStmt != nullptr; }
    int Rc() const { return FRc; }
    sqlite3_stmt* operator*() const { return FStmt; }
    void Blob(int i, const std::string& s) {
        sqlite3_bind_blob(FStmt, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void Int(int i, int64_t v) { sqlite3_bind_int64(FStmt, i, v); }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() {
        FRc = sqlite3_step(FStmt);
        return FRc;
    }
    // Runs a statement that returns no rows, ready to be bound again.
    bool Run() {
        const int rc = Step();
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
        return rc == SQLITE_DONE;
    }
    std::string ColumnBlob(int i) const {
        const void* p = sqlite3_column_blob(FStmt, i);
        const int n = sqlite3_column_bytes(FStmt, i);
        return p == nullptr || n <= 0
                   ? std::string()
                   : std::string(static_cast<const char*>(p), static_cast<size_t>(n));
    }
    int64_t ColumnInt(int i) const { return sqlite3_column_int64(FStmt, i); }

private:
    sqlite3_stmt* FStmt = nullptr;
    int FRc = SQLITE_OK;
};

// Runs sql that returns no rows; the SQLite result code.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The single integer that a pragma or count query returns, or the error code in rc.
int64_t QueryInt(sqlite3* db, const char* sql, int& rc) {
    Statement s(db, sql);
    if (!s.Ok()) {
        rc = s.Rc();
        return 0;
    }
    rc = s.Step();
    if (rc != SQLITE_ROW) return 0;
    rc = SQLITE_OK;
    return s.ColumnInt(0);
}

// Takes the lock on the lock file, trying for a short while when another process holds an
// incompatible one.
bool LockFile(int fd, int kind) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (flock(fd, kind | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// The first path after every path that starts with root (which ends in '/').
std::string PastPrefix(const std::string& root) {
    std::string end = root;
    end.back() = static_cast<char>('/' + 1);
    return end;
}

} // namespace

std::string EncodeFolderEntries(const std::vector<TFolderEntry>& entries) {
    std::string out;
    for (const TFolderEntry& e : entries) {
        if (e.Kind == TEntryKind::Other) continue;
        out.push_back(e.Kind == TEntryKind::Folder ? 'd' : 'p');
        out += e.Name;
        out.push_back('\0');
    }
    return out;
}

bool DecodeFolderEntries(const std::string& encoded, std::vector<TFolderEntry>& entries) {
    entries.clear();
    size_t i = 0;
    while (i < encoded.size()) {
        const char kind = encoded[i];
        const size_t end = encoded.find('\0', i + 1);
        if ((kind != 'd' && kind != 'p') || end == std::string::npos || end == i + 1) {
            entries.clear();
            return false;
        }
        std::string name = encoded.substr(i + 1, end - i - 1);
        if (name.find('/') != std::string::npos || name == "." || name == "..") {
            entries.clear();
            return false;
        }
        entries.push_back(
            TFolderEntry{std::move(name), kind == 'd' ? TEntryKind::Folder : TEntryKind::File});
        i = end + 1;
    }
    return true;
}

std::string DefaultPictureIndexFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache != nullptr && cache[0] == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        base = std::string(home) + "/.cache";
    }
    if (base.back() != '/') base += '/';
    return base + "lumadeck/";
}

PictureIndex::PictureIndex(std::string folder, int lockFd)
    : FFolder(std::move(folder)), FPath(FFolder + FileName), FLockFd(lockFd) {}

PictureIndex::~PictureIndex() {
    Disconnect();
    if (FLockFd >= 0) close(FLockFd); // releases the lock
}

std::unique_ptr<PictureIndex> PictureIndex::Open(const std::string& folderIn) {
    if (folderIn.empty()) return nullptr;
    std::string folder = folderIn;
    if (folder.back() != '/') folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Users who read this folder could learn which pictures there are; keep it private.
    if (!ec) chmod(folder.c_str(), 0700);
    // Every process that uses the index holds a shared lock on this file; a damaged database
    // is removed only under the exclusive lock, so never while another process has it open.
    const int fd =
        open((folder + "picture-index.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (!LockFile(fd, LOCK_SH)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<PictureIndex> index(new PictureIndex(folder, fd));
    bool damaged = false;
    if (index->Connect(damaged)) return index;
    if (!damaged || !index->Rebuild()) return nullptr;
    return index;
}

bool PictureIndex::Rebuild() {
    // Made again from scratch: only with every other user gone.
    Disconnect();
    if (!LockFile(FLockFd, LOCK_EX)) return false;
    for (const char* suffix : {"", "-wal", "-shm"})
        unlink((FPath + suffix).c_str());
    bool damaged = false;
    const bool made = Connect(damaged);
    flock(FLockFd, LOCK_SH);
    return made;
}

bool PictureIndex::Connect(bool& damaged) {
    damaged = false;
    int rc =
        sqlite3_open_v2(FPath.c_str(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code) {
        damaged = IsDamage(code);
        Disconnect();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc);
    FWaitMs = kReadWaitMs;
    sqlite3_busy_handler(FDb, &PictureIndex::WaitWhileBusy, this);
    // Keep the -wal and -shm files when closing: removing them by name could hit the files of a
    // newer database if this one has been deleted and made again meanwhile.
    int persist = 1;
    sqlite3_file_control(FDb, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);

    const int64_t app = QueryInt(FDb, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return fail(rc);
    const int64_t version = QueryInt(FDb, "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return fail(rc);
    if (app == 0 && version == 0) {
        // A new (or foreign, empty-looking) file: lay it out, unless another process just did.
        rc = Exec(FDb, "PRAGMA journal_mode=WAL");
        if (rc != SQLITE_OK) return fail(rc);
        rc = Exec(FDb, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return fail(rc);
        const int64_t appNow = QueryInt(FDb, "PRAGMA application_id", rc);
        const int64_t tables =
            rc == SQLITE_OK ? QueryInt(FDb, "SELECT count(*) FROM sqlite_master", rc) : 0;
        if (rc == SQLITE_OK && appNow == 0) {
            if (tables != 0) {
                Exec(FDb, "ROLLBACK");
                return fail(SQLITE_NOTADB); // someone else's database
            }
            rc = Exec(FDb, kSchema);
            const std::string ids = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                    ";PRAGMA user_version=" + std::to_string(kLayoutVersion);
            if (rc == SQLITE_OK) rc = Exec(FDb, ids.c_str());
        }
        if (rc == SQLITE_OK) rc = Exec(FDb, "COMMIT");
        if (rc != SQLITE_OK) {
            Exec(FDb, "ROLLBACK");
            return fail(rc);
        }
    } else if (app != kApplicationId || version != kLayoutVersion) {
        return fail(SQLITE_NOTADB);
    } else {
        rc = Exec(FDb, "PRAGMA journal_mode=WAL");
        if (rc != SQLITE_OK) return fail(rc);
    }
    // Losing the last transactions at a power cut is fine for a cache; damage is not, and WAL
    // with NORMAL does not risk it. The log is cut back after use, so it never stays large.
    Exec(FDb, "PRAGMA synchronous=NORMAL");
    Exec(FDb, "PRAGMA journal_size_limit=4194304");
    struct stat st {};
    if (stat(FPath.c_str(), &st) != 0) return fail(SQLITE_CANTOPEN);
    FDevice = static_cast<uint64_t>(st.st_dev);
    FInode = static_cast<uint64_t>(st.st_ino);
    return true;
}

int PictureIndex::WaitWhileBusy(void* self, int attempts) {
    const auto* index = static_cast<const PictureIndex*>(self);
    constexpr int stepMs = 5;
    if (attempts * stepMs >= index->FWaitMs) return 0;
    if (index->FStop != nullptr && index->FStop->Requested()) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    return 1;
}

void PictureIndex::Disconnect() {
    if (FDb != nullptr) sqlite3_close_v2(FDb);
    FDb = nullptr;
}

bool PictureIndex::StillOurs() const {
    struct stat st {};
    return stat(FPath.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == FDevice &&
           static_cast<uint64_t>(st.st_ino) == FInode;
}

namespace {

// Paths below root, each ended by a zero byte, appended to pictures with root before them.
bool SplitList(const std::string& root, const void* data, int bytes,
               std::vector<std::string>& pictures) {
    const char* p = static_cast<const char*>(data);
    const size_t n = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    if (p == nullptr || n == 0 || p[n - 1] != '\0') return false;
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += p[i] == '\0';
    pictures.reserve(pictures.size() + count);
    for (const char* end = p + n; p < end;) {
        const size_t len = std::strlen(p);
        std::string path;
        path.reserve(root.size() + len);
        path.append(root).append(p, len);
        pictures.push_back(std::move(path));
        p += len + 1;
    }
    return true;
}

std::string JoinList(const std::string& root, const std::vector<std::string>& pictures) {
    std::string blob;
    for (const std::string& path : pictures) {
        if (path.compare(0, root.size(), root) != 0) continue;
        blob.append(path, root.size()).push_back('\0');
    }
    return blob;
}

} // namespace

bool PictureIndex::LoadList(const std::string& root, std::vector<std::string>& pictures,
                            uint64_t& fingerprint, const std::string& collation, bool& sorted) {
    sorted = false;
    if (FDb == nullptr || root.empty() || root.back() != '/') return false;
    FWaitMs = kReadWaitMs;
    Statement s(FDb, "SELECT pictures, fingerprint, sorted, collation FROM roots WHERE path = ?1");
    if (!s.Ok()) return Failed(s.Rc());
    s.Blob(1, root);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) return Failed(rc);
    fingerprint = static_cast<uint64_t>(s.ColumnInt(1));
    const size_t before = pictures.size();
    if (!collation.empty() && s.ColumnBlob(3) == collation &&
        SplitList(root, sqlite3_column_blob(*s, 2), sqlite3_column_bytes(*s, 2), pictures)) {
        sorted = true;
        return true;
    }
    pictures.resize(before);
    return SplitList(root, sqlite3_column_blob(*s, 0), sqlite3_column_bytes(*s, 0), pictures);
}

bool PictureIndex::Failed(int rc) {
    // A damaged file is made again, so this start's scan can fill it; otherwise (a lock held
    // too long, a read error) the index is left alone for this run.
    if (!IsDamage(rc) || !Rebuild()) Disconnect();
    return false;
}

bool PictureIndex::Load(const std::string& root, TFolderRecords& records) {
    records.clear();
    if (FDb == nullptr || root.empty() || root.back() != '/') return false;
    FWaitMs = kReadWaitMs;
    Statement s(FDb, "SELECT path, device, inode, modified, entries FROM folders "
                     "WHERE path >= ?1 AND path < ?2");
    if (!s.Ok()) return Failed(s.Rc());
    s.Blob(1, root);
    s.Blob(2, PastPrefix(root));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        TFolderRecord r;
        r.Identity.Device = static_cast<uint64_t>(s.ColumnInt(1));
        r.Identity.Inode = static_cast<uint64_t>(s.ColumnInt(2));
        r.ModifiedNs = s.ColumnInt(3);
        r.Entries = s.ColumnBlob(4);
        records.emplace(s.ColumnBlob(0), std::move(r));
    }
    if (rc != SQLITE_DONE) {
        records.clear();
        return Failed(rc);
    }
    return true;
}

bool PictureIndex::Store(const std::vector<std::pair<std::string, TFolderRecord>>& records,
                         const std::vector<std::string>& gone, const TRootList* list) {
    if (FDb == nullptr) return false;
    if (!StillOurs()) {
        // Deleted (or replaced) by hand while we ran: leave the new one to the next start.
        Disconnect();
        return false;
    }
    FWaitMs = kWriteWaitMs;
    bool ok = Exec(FDb, "BEGIN IMMEDIATE") == SQLITE_OK;
    if (ok && !records.empty()) {
        Statement put(FDb, "INSERT INTO folders(path, device, inode, modified, entries) "
                           "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(path) DO UPDATE SET "
                           "device = ?2, inode = ?3, modified = ?4, entries = ?5");
        ok = put.Ok();
        for (size_t i = 0; ok && i < records.size(); ++i) {
            const auto& [path, r] = records[i];
            put.Blob(1, path);
            put.Int(2, static_cast<int64_t>(r.Identity.Device));
            put.Int(3, static_cast<int64_t>(r.Identity.Inode));
            put.Int(4, r.ModifiedNs);
            put.Blob(5, r.Entries);
            ok = put.Run();
        }
    }
    if (ok && !gone.empty()) {
        Statement del(FDb, "DELETE FROM folders WHERE path = ?1");
        ok = del.Ok();
        for (size_t i = 0; ok && i < gone.size(); ++i) {
            del.Blob(1, gone[i]);
            ok = del.Run();
        }
    }
    if (ok && list != nullptr && list->Pictures != nullptr) {
        Statement root(FDb, "INSERT OR REPLACE INTO roots(path, pictures, fingerprint, sorted, "
                            "collation) VALUES(?1, ?2, ?3, ?4, ?5)");
        ok = root.Ok();
        if (ok) {
            root.Blob(1, list->Root);
            root.Blob(2, JoinList(list->Root, *list->Pictures));
            root.Int(3, static_cast<int64_t>(list->Fingerprint));
            if (list->Sorted != nullptr) {
                root.Blob(4, JoinList(list->Root, *list->Sorted));
                root.Blob(5, list->Collation);
            }
            ok = root.Run();
        }
    }
    if (ok) ok = Exec(FDb, "COMMIT") == SQLITE_OK;
    if (!ok) {
        Exec(FDb, "ROLLBACK");
        Disconnect();
    }
    return ok;
}

} // namespace lumadeck
