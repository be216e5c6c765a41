#include "ui/qt/UiUtils.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace lumadeck {

namespace {

// Tahoma itself where fontconfig knows it; else Wine's free Tahoma (package fonts-wine) when it
// is on the system, which fontconfig does not index, so it is added for this program alone.
// Only its regular face: Wine's bold face is barely heavier at 11 pixels, while the bold that
// the font engine makes from the regular one reads like Tahoma Bold.
QString TahomaFamily() {
    static const QString family = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
            return QStringLiteral("Tahoma");
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

QFont FormFont() {
    QFont font;
    const QString tahoma = TahomaFamily();
    if (!tahoma.isEmpty()) {
        font.setFamily(tahoma);
    } else if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) {
        // Narrow like Tahoma, so the German texts keep inside the fixed label sizes.
        font.setFamily(QStringLiteral("DejaVu Sans"));
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(11);
    return font;
}

void SetEditEnabled(QWidget* edit, bool enabled) {
    if (!edit) return;
    edit->setEnabled(enabled);
    const QPalette app = QApplication::palette(edit);
    const QColor colour = enabled ? app.color(QPalette::Active, QPalette::Base)
                                  : app.color(QPalette::Active, QPalette::Button);
    QPalette palette = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    edit->setPalette(palette);
}

QColor ToQColor(TColor color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

} // namespace lumadeck
