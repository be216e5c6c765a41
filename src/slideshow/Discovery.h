#pragma once
// Building and ordering the picture list: the folder scan and the name order with its
// resume point. Free functions, so the scan can also be measured on its own.
#include <cstdint>
#include <string>
#include <vector>

namespace lumadeck {

class StopSignal;

// Whether a file name is taken as a picture: .bmp, .jpg, .jpeg or .gif, or an extension the
// picture format table lists for the scan (.png, .webp, .heic, .avif, .tif, .jxl, ...), in
// any letter case.
bool IsPictureFileName(const std::string& name);

// Appends to pictures every picture file below folder, depth first: each folder's entries in
// the order the file system returns them, a subfolder scanned as soon as it is met. The path
// of each picture is the folder path (ending in '/') followed by the file name; an empty
// folder scans the current directory and yields bare names. Dot files are included; folders
// named "thumbs" or "pages" (any letter case) are skipped with everything below them. Links
// to folders are followed, but no folder (device and inode) is scanned twice, so link loops
// end. Folders that cannot be read add nothing. The stop signal (may be null) is looked at
// before each entry; a stop ends the scan at every depth and keeps what was found.
void FindPictureFiles(const std::string& folder, std::vector<std::string>& pictures,
                      const StopSignal* stop);

// Sorts by full path with letter case ignored, in the collation of the user's locale.
void SortPicturesByName(std::vector<std::string>& pictures);

// Position of the first entry equal to name with letter case ignored (the comparison of
// SortPicturesByName), or -1.
int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name);

} // namespace lumadeck
