// Text on a canvas through Qt: QPainter draws straight onto the canvas's pixels, which works on
// any thread once a QGuiApplication exists.
#include "platform/Canvas.h"
#include "platform/CanvasOps.h"
#include "util/Errors.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <algorithm>
#include <cmath>

namespace lumadeck {

namespace {

// qobject_cast gives null both when no application exists and when it is only a QCoreApplication,
// so either case throws before a font is touched.
void RequireGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw Error("Text kann ohne Anwendungsobjekt nicht gezeichnet werden");
}

// Size 9 becomes 9 * 96 / 72 = 12 pixels; a size that rounds to zero or less becomes 1, because
// setPixelSize needs a positive value.
QFont MakeFont(const TFont& font) {
    QFont f =
        font.Name.empty() ? QGuiApplication::font() : QFont(QString::fromUtf8(font.Name.c_str()));
    // Points at 96 dots per inch, as the component library measures them on screen.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Size * 96.0 / 72.0))));
    f.setBold(font.Bold);
    return f;
}

QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

TColor SystemButtonFace() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 0xF0F0F0;
    QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
           static_cast<TColor>(c.blue()) << 16;
}

int32_t Canvas::TextWidth(const std::string& text) const {
    RequireGuiApplication();
    return QFontMetrics(MakeFont(Font)).horizontalAdvance(QString::fromUtf8(text.c_str()));
}

// The font's line height, whatever the text, so an empty string is as tall as any other.
int32_t Canvas::TextHeight(const std::string&) const {
    RequireGuiApplication();
    return QFontMetrics(MakeFont(Font)).height();
}

void Canvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    RequireGuiApplication();
    const QFont font = MakeFont(Font);
    const QFontMetrics metrics(font);
    const QString s = QString::fromUtf8(text.c_str());
    const TRect cell = Bounds(x, y, metrics.horizontalAdvance(s), metrics.height());
    // boundingRect is relative to the baseline, while y is the top of the cell; adding the ascent
    // brings the ink into the canvas's coordinates.
    const QRect ink = metrics.boundingRect(s).translated(x, y + metrics.ascent());

    CanvasOps::Operation op(*this, false);
    CanvasOps::Access acc(*this);
    const auto& a = *acc;
    if (a.Width <= 0 || a.Height <= 0) return;
    // The image wraps the canvas's memory without a copy; Stride counts pixels, so it is
    // multiplied by 4 for the bytes per line.
    QImage image(reinterpret_cast<uchar*>(a.Bits), a.Width, a.Height,
                 static_cast<qsizetype>(a.Stride * sizeof(uint32_t)), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        if (Brush.Style == TBrushStyle::bsSolid)
            painter.fillRect(QRect(cell.Left, cell.Top, cell.Width(), cell.Height()),
                             ToQColor(Brush.Color));
        painter.setFont(font);
        painter.setPen(ToQColor(Font.Color));
        painter.drawText(QPoint(x, y + metrics.ascent()), s);
    }
    // Glyphs can overhang the cell, so both rectangles are joined. QRect::right() is the last
    // pixel inside: ink from 10 with width 5 gives 14, and + 1 makes the exclusive edge 15.
    TRect touched{std::min(cell.Left, ink.left()), std::min(cell.Top, ink.top()),
                  std::max(cell.Right, ink.right() + 1), std::max(cell.Bottom, ink.bottom() + 1)};
    op.Touch(ClipRect(touched, a.Width, a.Height));
}

} // namespace lumadeck
