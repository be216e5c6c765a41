#pragma once
// Building and ordering the picture list: the folder scan and the name order with its
// resume point. Free functions, so the scan can also be measured on its own.
#include "platform/FolderListing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumadeck {

class StopSignal;

// Whether a file name is taken as a picture: its extension is one the picture format table
// lists for the scan (.bmp, .jpg, .jpeg, .gif and .png, .webp, .heic, .avif, .tif, .jxl, ...;
// not .jpe), in any letter case.
bool IsPictureFileName(const std::string& name);

// Appends to pictures every picture file below folder, depth first: each folder's entries in
// the order the file system returns them, a subfolder scanned as soon as it is met. The path
// of each picture is the folder path (ending in the path delimiter) followed by the file name; an
// empty folder scans the current directory and yields bare names. Dot files are included; folders
// named "thumbs" or "pages" (any letter case) are skipped with everything below them. Links
// to folders are followed, but no folder (device and inode) is scanned twice, so link loops
// end. Folders that cannot be read add nothing. The stop signal (may be null) is looked at
// before each entry; a stop ends the scan at every depth and keeps what was found.
void FindPictureFiles(const std::string& folder, std::vector<std::string>& pictures,
                      const StopSignal* stop);

// How a scan lists one folder (path ends in '/', or is empty): like ListFolder, true with the
// folder's identity and entries, or false when it cannot be read.
using TFolderLister = std::function<bool(const std::string& path, TFolderIdentity& identity,
                                         std::vector<TFolderEntry>& entries)>;

// The same scan with the listings taken from list (for example from a stored copy).
void FindPictureFiles(const std::string& folder, std::vector<std::string>& pictures,
                      const StopSignal* stop, const TFolderLister& list);

// Sorts by full path with letter case ignored, in the collation of the user's locale. The stop
// signal (may be null) is looked at all along; a stop leaves the entries in some order.
void SortPicturesByName(std::vector<std::string>& pictures, const StopSignal* stop = nullptr);

// Makes sorted (a list in the order of SortPicturesByName) hold the pictures of current in
// that order: those it no longer finds in current leave, those of current it lacks are sorted
// and merged in. As SortPicturesByName(current) would order them, but the work grows with the
// pictures added rather than with the list. Names that compare equal may come in either order.
void ResortPictures(std::vector<std::string>& sorted, const std::vector<std::string>& current);

// Makes sorted (a list in the order of SortPicturesByName) lose the pictures of removed and gain
// those of added, in that order: the work grows with the changes (and a move of the list), not
// with sorting it. False, with sorted as it was, when a picture of removed is not in it.
bool PatchSortedPictures(std::vector<std::string>& sorted, const std::vector<std::string>& removed,
                         std::vector<std::string> added);

// Position of the first entry equal to name with letter case ignored (the comparison of
// SortPicturesByName), or -1 (also when a stop comes first).
int32_t FindPictureByName(const std::vector<std::string>& pictures, const std::string& name,
                          const StopSignal* stop = nullptr);

// The same for a list in the order of SortPicturesByName, by halving (a few comparisons
// instead of one per entry).
int32_t FindPictureInSortedList(const std::vector<std::string>& sorted, const std::string& name);

// Names what the order of SortPicturesByName depends on (the user's collation and character
// classes, the C library; on Windows the user's locale and the version of its sorting tables): a
// list sorted under the same identity is sorted now. For the picture index
// (posix/, win32/ CollationKey.cpp).
std::string CollationIdentity();

} // namespace lumadeck
