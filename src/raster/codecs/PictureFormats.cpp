/*
 * Keeps one mutex-guarded list of lower-cased extensions and their codecs, built on first use;
 * registering and finding both search from the back, so later entries shadow earlier ones.
 */
#include "PictureFormats.h"

#include "AsciiCase.h"
#include "BmpCodec.h"

#include <mutex>
#include <utility>
#include <vector>

namespace lumadeck {
namespace {

struct FormatTable {
    std::mutex lock;
    // In registration order; lookups walk it backwards.
    std::vector<std::pair<std::string, const ImageCodec*>> entries{{"bmp", &BmpCodec::instance()}};
};

FormatTable& Table() {
    static FormatTable table;
    return table;
}

} // namespace

void RegisterPictureFormat(std::string_view extension, const ImageCodec& codec) {
    std::string key = LowerAscii(extension);
    FormatTable& t = Table();
    std::lock_guard guard(t.lock);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it) {
        if (it->first != key) continue;
        if (it->second == &codec) return;
        // A different codec is current; an older entry for this one further down is shadowed, so
        // it must be appended again to win.
        break;
    }
    // Stores only the address, so the codec must outlive the table.
    t.entries.emplace_back(std::move(key), &codec);
}

const ImageCodec* FindPictureFormat(std::string_view extension) {
    const std::string key = LowerAscii(extension);
    if (key.empty()) return nullptr;
    FormatTable& t = Table();
    std::lock_guard guard(t.lock);
    for (auto it = t.entries.rbegin(); it != t.entries.rend(); ++it)
        if (it->first == key) return it->second;
    return nullptr;
}

std::string PictureFileExtension(std::string_view fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot in a directory name does not count: "a.b/c" gives an empty result.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return LowerAscii(fileName.substr(dot + 1));
}

} // namespace lumadeck
