#include "slideshow/PictureIndex.h"

#include "platform/Clock.h"
#include "slideshow/IndexFiles.h"
#include "util/PathDelim.h"

#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <thread>
#include <unordered_set>

namespace lumadeck {

namespace {

// "LMDX": marks the file as this program's picture index.
constexpr int kApplicationId = 0x4C4D4458;
constexpr int kLayoutVersion = 2;
// The files of earlier layouts, removed when no other process uses the index.
const char* const kEarlierFiles[] = {"picture-index-1.sqlite", "picture-index-1.sqlite-wal",
                                     "picture-index-1.sqlite-shm"};
// How long a read may wait for a lock another process holds; after that the show goes on
// without the index. Writes run in the background and may wait longer.
constexpr int kReadWaitMs = 250;
constexpr int kWriteWaitMs = 2000;

// A root's lists are kept in parts (see SplitIntoParts), each stored once per root under the
// hash of its contents; roots holds, per list, the hashes of its parts in order. A rescan that
// changes a few folders then writes only the few parts around them, not the whole list.
const char* const kSchema = "CREATE TABLE folders(path BLOB PRIMARY KEY, device INTEGER, "
                            "inode INTEGER, modified INTEGER, entries BLOB);"
                            "CREATE TABLE roots(path BLOB PRIMARY KEY, parts BLOB, "
                            "fingerprint INTEGER, sorted BLOB, collation BLOB);"
                            "CREATE TABLE parts(root BLOB, hash INTEGER, pictures BLOB, "
                            "PRIMARY KEY(root, hash));";

// A folder path as the scan makes them: ending in the path delimiter (or in '/', which
// Windows takes as well).
bool IsFolderPath(const std::string& path) {
    return !path.empty() && (path.back() == PathDelim || path.back() == '/');
}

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

// The first path after every path that starts with root (which ends in the path delimiter).
std::string PastPrefix(const std::string& root) {
    std::string end = root;
    end.back() = static_cast<char>(end.back() + 1);
    return end;
}

// An index of an earlier layout is of no use to this program; it goes when no other process
// (maybe a saver of the earlier version) has the index open. lock holds the shared lock.
void RemoveEarlierLayouts(const std::string& folder, IndexLockFile& lock) {
    if (!FileExists(folder + kEarlierFiles[0])) return;
    if (!lock.TryLock(IndexLockFile::Kind::Exclusive)) return;
    for (const char* name : kEarlierFiles)
        RemoveFile(folder + name);
    lock.Lock(IndexLockFile::Kind::Shared);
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
        if (name.find('/') != std::string::npos || name.find(PathDelim) != std::string::npos ||
            name == "." || name == "..") {
            entries.clear();
            return false;
        }
        entries.push_back(
            TFolderEntry{std::move(name), kind == 'd' ? TEntryKind::Folder : TEntryKind::File});
        i = end + 1;
    }
    return true;
}

PictureIndex::PictureIndex(std::string folder, std::unique_ptr<IndexLockFile> lock)
    : FFolder(std::move(folder)), FPath(FFolder + FileName), FLock(std::move(lock)) {}

PictureIndex::~PictureIndex() {
    Disconnect();
    // FLock goes last, and its lock with it.
}

std::unique_ptr<PictureIndex> PictureIndex::Open(const std::string& folderIn) {
    if (folderIn.empty()) return nullptr;
    std::string folder = folderIn;
    if (folder.back() != '/' && folder.back() != PathDelim) folder += PathDelim;
    if (!MakePrivateFolder(folder)) return nullptr;
    // Every process that uses the index holds a shared lock on this file; a damaged database
    // is removed only under the exclusive lock, so never while another process has it open.
    auto lock = std::make_unique<IndexLockFile>(folder + "picture-index.lock");
    if (!lock->Lock(IndexLockFile::Kind::Shared)) return nullptr;
    RemoveEarlierLayouts(folder, *lock);
    std::unique_ptr<PictureIndex> index(new PictureIndex(folder, std::move(lock)));
    bool damaged = false;
    if (index->Connect(damaged)) return index;
    if (!damaged || !index->Rebuild()) return nullptr;
    return index;
}

bool PictureIndex::Rebuild() {
    // Made again from scratch: only with every other user gone.
    Disconnect();
    if (!FLock->Lock(IndexLockFile::Kind::Exclusive)) return false;
    for (const char* suffix : {"", "-wal", "-shm"})
        RemoveFile(FPath + suffix);
    bool damaged = false;
    // A file that stays (Windows removes no file still open) would be opened again as it is.
    const bool made = !FileExists(FPath) && Connect(damaged);
    // Without the shared lock again, another process could remove the database under this one.
    if (!FLock->Lock(IndexLockFile::Kind::Shared)) {
        Disconnect();
        return false;
    }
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
    if (!FileIdentityOf(FPath, FIdentity)) return fail(SQLITE_CANTOPEN);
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
    TFolderIdentity now;
    return FileIdentityOf(FPath, now) && now == FIdentity;
}

namespace {

// A part of a list ends after a path whose hash has these bits all set (one path in 128 on
// average), or after kMaxPartPaths paths: where the parts end depends only on the paths around
// each end, so a change at one place of a list changes the part there and no other.
constexpr uint64_t kPartEndBits = 127;
constexpr size_t kMaxPartPaths = 1024;

uint64_t HashBytes(const char* p, size_t n) {
    // Eight bytes at a time: the lists are tens of megabytes, read at every start.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    h = (h ^ tail) * 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// One part of a list: the paths below the root, each ended by a zero byte, and the hash of
// those bytes, under which the part is stored.
struct TPart {
    uint64_t Hash = 0;
    std::string Paths;
};

// The paths of pictures that start with root, without it, in parts.
std::vector<TPart> SplitIntoParts(const std::string& root,
                                  const std::vector<std::string>& pictures) {
    std::vector<TPart> parts;
    TPart part;
    size_t count = 0;
    auto close = [&]() {
        part.Hash = HashBytes(part.Paths.data(), part.Paths.size());
        parts.push_back(std::move(part));
        part = TPart{};
        count = 0;
    };
    for (const std::string& path : pictures) {
        if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0) continue;
        const char* name = path.data() + root.size();
        const size_t length = path.size() - root.size();
        part.Paths.append(name, length).push_back('\0');
        if ((HashBytes(name, length) & kPartEndBits) == kPartEndBits || ++count >= kMaxPartPaths)
            close();
    }
    if (!part.Paths.empty()) close();
    return parts;
}

// The hashes of parts in order, as stored: 8 bytes each, least significant first.
std::string PartHashes(const std::vector<TPart>& parts) {
    std::string out;
    out.reserve(parts.size() * 8);
    for (const TPart& p : parts) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((p.Hash >> (8 * i)) & 0xFF));
    }
    return out;
}

std::vector<uint64_t> ReadPartHashes(const std::string& stored) {
    std::vector<uint64_t> hashes(stored.size() / 8);
    for (size_t k = 0; k < hashes.size(); ++k) {
        uint64_t h = 0;
        for (int i = 7; i >= 0; --i)
            h = (h << 8) | static_cast<unsigned char>(stored[k * 8 + static_cast<size_t>(i)]);
        hashes[k] = h;
    }
    return hashes;
}

// Appends the paths of one stored part (ending in a zero byte) to pictures, with root before
// each.
void AppendPart(const std::string& root, const char* paths, size_t size,
                std::vector<std::string>& pictures) {
    for (const char* end = paths + size; paths < end;) {
        const size_t length = std::strlen(paths);
        std::string path;
        path.reserve(root.size() + length);
        path.append(root).append(paths, length);
        pictures.push_back(std::move(path));
        paths += length + 1;
    }
}

} // namespace

bool PictureIndex::LoadList(const std::string& root, std::vector<std::string>& pictures,
                            uint64_t& fingerprint, const std::string& collation, bool& sorted) {
    sorted = false;
    if (FDb == nullptr || !IsFolderPath(root)) return false;
    FWaitMs = kReadWaitMs;
    const size_t before = pictures.size();
    // SQLITE_OK with the list read, SQLITE_DONE when there is none, or the error. The
    // statements end before a failure is handled: a connection closes its file only once they
    // have (and Windows removes no open file).
    auto read = [&]() -> int {
        std::string hashes;
        {
            Statement s(FDb,
                        "SELECT parts, fingerprint, sorted, collation FROM roots WHERE path = ?1");
            if (!s.Ok()) return s.Rc();
            s.Blob(1, root);
            const int rc = s.Step();
            if (rc != SQLITE_ROW) return rc;
            fingerprint = static_cast<uint64_t>(s.ColumnInt(1));
            hashes = s.ColumnBlob(0);
            if (!collation.empty() && s.ColumnBlob(3) == collation && !s.ColumnBlob(2).empty()) {
                hashes = s.ColumnBlob(2);
                sorted = true;
            }
        }
        if (hashes.empty() || hashes.size() % 8 != 0) return SQLITE_DONE;
        pictures.reserve(before + hashes.size() / 8 * (kPartEndBits + 1)); // about as many
        Statement part(FDb, "SELECT pictures FROM parts WHERE root = ?1 AND hash = ?2");
        if (!part.Ok()) return part.Rc();
        for (const uint64_t hash : ReadPartHashes(hashes)) {
            part.Blob(1, root);
            part.Int(2, static_cast<int64_t>(hash));
            const int rc = part.Step();
            const auto* paths = rc == SQLITE_ROW
                                    ? static_cast<const char*>(sqlite3_column_blob(*part, 0))
                                    : nullptr;
            const int bytes = rc == SQLITE_ROW ? sqlite3_column_bytes(*part, 0) : 0;
            const size_t size = bytes > 0 ? static_cast<size_t>(bytes) : 0;
            // A part that is missing or not what its hash says: the index is damaged.
            const bool whole = paths != nullptr && size > 0 && paths[size - 1] == '\0' &&
                               HashBytes(paths, size) == hash;
            if (whole) AppendPart(root, paths, size, pictures);
            sqlite3_reset(*part);
            if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
            if (!whole) return SQLITE_CORRUPT;
        }
        return SQLITE_OK;
    };
    const int rc = read();
    if (rc == SQLITE_OK) return true;
    pictures.resize(before);
    sorted = false;
    return rc == SQLITE_DONE ? false : Failed(rc);
}

bool PictureIndex::StoreList(const TRootList& list) {
    const std::vector<TPart> scan = SplitIntoParts(list.Root, *list.Pictures);
    std::vector<TPart> sorted;
    if (list.Sorted != nullptr) sorted = SplitIntoParts(list.Root, *list.Sorted);
    // Only the parts not stored yet are written, and only those no list uses any more removed.
    std::unordered_set<uint64_t> present;
    {
        Statement s(FDb, "SELECT hash FROM parts WHERE root = ?1");
        if (!s.Ok()) return false;
        s.Blob(1, list.Root);
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW)
            present.insert(static_cast<uint64_t>(s.ColumnInt(0)));
        if (rc != SQLITE_DONE) return false;
    }
    std::unordered_set<uint64_t> wanted;
    Statement put(FDb, "INSERT INTO parts(root, hash, pictures) VALUES(?1, ?2, ?3)");
    if (!put.Ok()) return false;
    const std::vector<TPart>* const lists[] = {&scan, &sorted};
    for (const std::vector<TPart>* parts : lists) {
        for (const TPart& p : *parts) {
            if (!wanted.insert(p.Hash).second || present.count(p.Hash) != 0) continue;
            put.Blob(1, list.Root);
            put.Int(2, static_cast<int64_t>(p.Hash));
            put.Blob(3, p.Paths);
            if (!put.Run()) return false;
        }
    }
    Statement drop(FDb, "DELETE FROM parts WHERE root = ?1 AND hash = ?2");
    if (!drop.Ok()) return false;
    for (const uint64_t hash : present) {
        if (wanted.count(hash) != 0) continue;
        drop.Blob(1, list.Root);
        drop.Int(2, static_cast<int64_t>(hash));
        if (!drop.Run()) return false;
    }
    Statement root(FDb, "INSERT OR REPLACE INTO roots(path, parts, fingerprint, sorted, "
                        "collation) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!root.Ok()) return false;
    root.Blob(1, list.Root);
    root.Blob(2, PartHashes(scan));
    root.Int(3, static_cast<int64_t>(list.Fingerprint));
    if (list.Sorted != nullptr) {
        root.Blob(4, PartHashes(sorted));
        root.Blob(5, list.Collation);
    }
    return root.Run();
}

bool PictureIndex::Failed(int rc) {
    // A damaged file is made again, so this start's scan can fill it; otherwise (a lock held
    // too long, a read error) the index is left alone for this run.
    if (!IsDamage(rc) || !Rebuild()) Disconnect();
    return false;
}

bool PictureIndex::Load(const std::string& root, TFolderRecords& records) {
    records.clear();
    if (FDb == nullptr || !IsFolderPath(root)) return false;
    FWaitMs = kReadWaitMs;
    // The statement ends before a failure is handled (see LoadList).
    auto read = [&]() -> int {
        Statement s(FDb, "SELECT path, device, inode, modified, entries FROM folders "
                         "WHERE path >= ?1 AND path < ?2");
        if (!s.Ok()) return s.Rc();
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
        return rc;
    };
    const int rc = read();
    if (rc == SQLITE_DONE) return true;
    records.clear();
    return Failed(rc);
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
    if (ok && list != nullptr && list->Pictures != nullptr) ok = StoreList(*list);
    if (ok) ok = Exec(FDb, "COMMIT") == SQLITE_OK;
    if (!ok) {
        Exec(FDb, "ROLLBACK");
        Disconnect();
    }
    return ok;
}

} // namespace lumadeck
