#pragma once
// File-name and folder helpers. Picture files are recognised by their extension alone; the
// extension tests run once per file of a folder scan and allocate nothing.
#include <string_view>

namespace lumadeck {

// Whether path names an existing folder, decided by listing its parent folder (every entry,
// dot files included) and comparing names with ASCII letter case ignored. "/" exists; a path
// shorter than 2 characters otherwise does not; a parent that cannot be listed gives false.
// A relative path is looked up from the current folder. Symbolic links to folders count.
bool FolderExists(std::string_view path);

// The extension of a file name: from its last '.' to the end, provided that '.' comes after
// the last '/'; empty otherwise. Letter case is kept.
std::string_view FileExtension(std::string_view fileName);

// Extension tests, ASCII letter case ignored.
bool IsBitmapFile(std::string_view fileName); // .bmp
bool IsJpegFile(std::string_view fileName);   // .jpg, .jpeg
bool IsGifFile(std::string_view fileName);    // .gif

} // namespace lumadeck
