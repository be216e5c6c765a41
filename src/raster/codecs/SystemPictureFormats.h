#pragma once
// The picture formats beyond JPEG and GIF that the system itself decodes, added to the format
// table by the picture loader: none on POSIX systems; PNG and TIFF through the Windows Imaging
// Component on Windows.

namespace lumadeck {

void RegisterSystemPictureFormats();

} // namespace lumadeck
