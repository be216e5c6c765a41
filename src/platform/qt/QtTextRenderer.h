#pragma once
// Canvas text through Qt: QPainter draws straight onto the canvas's pixels, which works on any
// thread once a QGuiApplication exists.
namespace lumadeck {

// Makes every canvas measure and draw text with Qt from now on (the platform's default UI
// font for a font without a name, the palette's button colour).
void InstallQtTextRenderer();

} // namespace lumadeck
