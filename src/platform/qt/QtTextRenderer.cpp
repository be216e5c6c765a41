/*
 * Measures and draws text straight into pixel memory handed in by the caller. Measure and Draw
 * build the same QFont from a TFont, so a measured size matches the cell Draw fills, and Draw
 * returns the rectangle it may have changed. The renderer holds no state between calls; text calls
 * throw without a QGuiApplication, and InstallQtTextRenderer hands over one shared instance.
 */
#include "platform/qt/QtTextRenderer.h"

#include "platform/Canvas.h"
#include "platform/TextRenderer.h"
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

void RequireGuiApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        throw Error("Text kann ohne Anwendungsobjekt nicht gezeichnet werden");
}

QFont MakeFont(const TFont& font) {
    QFont f =
        font.Name.empty() ? QGuiApplication::font() : QFont(QString::fromUtf8(font.Name.c_str()));
    // Points at 96 dots per inch, as the component library measures them on screen.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Size * 96.0 / 72.0))));
    f.setBold(font.Bold);
    return f;
}

// Red is in the lowest byte, so 0x0000FF is pure red.
QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

class QtTextRenderer final : public TextRenderer {
public:
    TSize Measure(const TFont& font, const std::string& text) override {
        RequireGuiApplication();
        const QFontMetrics metrics(MakeFont(font));
        return TSize{metrics.horizontalAdvance(QString::fromUtf8(text.c_str())), metrics.height()};
    }

    TRect Draw(const TPixelView& pixels, int32_t x, int32_t y, const std::string& text,
               const TFont& font, std::optional<TColor> background) override {
        RequireGuiApplication();
        const QFont qfont = MakeFont(font);
        const QFontMetrics metrics(qfont);
        const QString s = QString::fromUtf8(text.c_str());
        // The cell spans the advance width and line height with (x, y) at its top left; ink is
        // where the glyphs land, which may reach outside it.
        const TRect cell = Bounds(x, y, metrics.horizontalAdvance(s), metrics.height());
        const QRect ink = metrics.boundingRect(s).translated(x, y + metrics.ascent());
        QImage image(reinterpret_cast<uchar*>(pixels.Bits), pixels.Width, pixels.Height,
                     static_cast<qsizetype>(pixels.Stride * sizeof(uint32_t)),
                     QImage::Format_RGB32);
        {
            QPainter painter(&image);
            if (background)
                painter.fillRect(QRect(cell.Left, cell.Top, cell.Width(), cell.Height()),
                                 ToQColor(*background));
            painter.setFont(qfont);
            painter.setPen(ToQColor(font.Color));
            painter.drawText(QPoint(x, y + metrics.ascent()), s);
        }
        // Not clipped to the pixel view: text at x = -5 gives a negative Left, which the caller
        // has to expect.
        return TRect{std::min(cell.Left, ink.left()), std::min(cell.Top, ink.top()),
                     std::max(cell.Right, ink.right() + 1),
                     std::max(cell.Bottom, ink.bottom() + 1)};
    }

    // Falls back to a light grey instead of throwing. Red 240, green 200, blue 16 are packed as
    // 0x10C8F0.
    TColor ButtonFace() override {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
            return 0xF0F0F0;
        QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
        return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
               static_cast<TColor>(c.blue()) << 16;
    }
};

} // namespace

// No application is needed yet, as creating the renderer uses nothing of Qt.
void InstallQtTextRenderer() {
    SetTextRenderer(std::make_shared<QtTextRenderer>());
}

} // namespace lumadeck
