/*
 * Small helpers between the program's settings and Qt's widgets: the dialog font, the look of
 * enabled and disabled edit boxes, and conversion between TColor and QColor.
 */
#include "UiUtils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace lumadeck {

QFont FormFont() {
    // Tahoma is narrow; where it is missing, a condensed face keeps the German texts inside
    // the fixed label sizes better than the wider default sans.
    static const char* const Faces[] = {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans",
                                        "DejaVu Sans"};
    const QStringList installed = QFontDatabase::families();
    QFont font;
    // The first installed face wins; if none is found, Qt's default family stays.
    for (const char* face : Faces) {
        if (installed.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) {
            font.setFamily(QString::fromLatin1(face));
            break;
        }
    }
    font.setPixelSize(11);
    return font;
}

void SetEditEnabled(QWidget* edit, bool enabled) {
    if (!edit) return;
    edit->setEnabled(enabled);
    // Colours come from the application's palette, since the edit's own Base was overwritten by
    // earlier calls and could not give the enabled colour back.
    const QPalette app = QApplication::palette(edit);
    const QColor colour = enabled ? app.color(QPalette::Active, QPalette::Base)
                                  : app.color(QPalette::Active, QPalette::Button);
    QPalette palette = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

// Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33. Higher bits are
// ignored.
QColor ToQColor(TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The reverse packing; alpha is dropped.
TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

} // namespace lumadeck
