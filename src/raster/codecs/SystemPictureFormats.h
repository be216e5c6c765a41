#pragma once
// The picture formats the system's own libraries decode, added to the format table by the
// picture loader: JPEG and GIF through libjpeg-turbo and giflib on POSIX systems; JPEG, GIF,
// PNG and TIFF through the Windows Imaging Component on Windows.

namespace lumadeck {

void RegisterSystemPictureFormats();

} // namespace lumadeck
