#include "util/CoreUtils.h"

#include "util/ExecutableFolder.h"
#include "util/PathDelim.h"

namespace lumadeck {

namespace {

// Computed during static initialisation so the value is fixed before main runs.
const std::string& g_appPathAtStartup = AppPath();

} // namespace

const std::string& AppPath() {
    static const std::string path = ExecutableFolder(); // thread-safe one-time initialisation
    return path;
}

std::string FolderOfFile(std::string_view fileName) {
    const size_t cut = fileName.rfind(PathDelim);
    std::string folder(cut == std::string_view::npos ? std::string_view{}
                                                     : fileName.substr(0, cut + 1));
    if (folder.empty() || folder.back() != PathDelim) folder.push_back(PathDelim);
    return folder;
}

} // namespace lumadeck
