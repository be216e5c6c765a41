/*
 * Draws a push button that shows a stored colour and, on each click, builds a fresh popup palette
 * next to it. The palette keeps no result: its swatches call the button's Choose, which closes the
 * popup and hands the colour to SetColor, where the colour is replaced and ColorChanged is
 * emitted. The Other button goes through a modal colour dialog instead, which also updates the
 * remembered other colour before it ends in SetColor.
 */
#include "ui/qt/ColorButton.h"

#include "ui/qt/UiUtils.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>

namespace lumadeck {

namespace {

constexpr int SwatchSize = 18;

// Paints a 12 by 12 pixmap, the swatch size less 6, and uses it as the icon of a flat tool button.
// The tooltip masks off alpha and prints red first, so a stored 0x0000FF, which is red, reads
// #ff0000.
QToolButton* MakeSwatch(QWidget* parent, TColor color) {
    auto* swatch = new QToolButton(parent);
    swatch->setFixedSize(SwatchSize, SwatchSize);
    swatch->setAutoRaise(true);
    QPixmap pixmap(SwatchSize - 6, SwatchSize - 6);
    pixmap.fill(ToQColor(color));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    // The painter has to release the pixmap before the icon shares it.
    painter.end();
    swatch->setIcon(QIcon(pixmap));
    swatch->setIconSize(pixmap.size());
    swatch->setProperty("color", static_cast<uint>(color));
    swatch->setToolTip(
        QStringLiteral("#%1").arg(ToQColor(color).rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return swatch;
}

} // namespace

TColorPalette::TColorPalette(TColorButton* owner) : QFrame(owner, Qt::Popup) {
    // Closing deletes the window later, from the event loop, so a swatch's click handler can close
    // the palette it belongs to and still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAccessibleName(owner->Caption());
    setFont(owner->font());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    for (int column = 0; column < PaletteColumns; ++column) {
        for (int row = 0; row < PaletteRows; ++row) {
            const TColor color = PaletteColor(column, row);
            QToolButton* swatch = MakeSwatch(this, color);
            // Column by column, the order Swatch() reads back: column 2, row 3 is entry 13.
            FSwatches[column * PaletteRows + row] = swatch;
            grid->addWidget(swatch, row, column);
            connect(swatch, &QToolButton::clicked, owner, [owner, color] { owner->Choose(color); });
        }
    }
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    grid->addWidget(line, 5, 0, 1, 4);
    FOtherSwatch = MakeSwatch(this, owner->OtherColor());
    grid->addWidget(FOtherSwatch, 6, 0);
    // The other colour is read at the click, not captured when the palette is built.
    connect(FOtherSwatch, &QToolButton::clicked, owner,
            [owner] { owner->Choose(owner->OtherColor()); });
    FOtherButton = new QPushButton(owner->OtherBtnCaption(), this);
    FOtherButton->setAutoDefault(false);
    grid->addWidget(FOtherButton, 6, 1, 1, 3);
    // The popup closes before the modal dialog opens, because a popup holds on to mouse and
    // keyboard input.
    connect(FOtherButton, &QPushButton::clicked, owner, [owner] {
        if (owner->FPalette) owner->FPalette->close();
        owner->ChooseOtherColor();
    });
}

void TColorPalette::PlaceAt(const QRect& ownerOnScreen, const QRect& workArea) {
    // The size must be settled first, since width() and height() go into the position below.
    adjustSize();
    const auto toRect = [](const QRect& r) {
        return Bounds(r.left(), r.top(), r.width(), r.height());
    };
    const TPoint at = PalettePosition(toRect(ownerOnScreen), width(), height(), toRect(workArea));
    move(at.X, at.Y);
}

void TColorPalette::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent) {
    FOtherColor = FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Button));
    // Enter belongs to the dialog's default button, not to the colour buttons.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TColorButton::DropDown);
}

void TColorButton::SetColor(TColor color) {
    // Choosing the current colour again closes the palette but emits no ColorChanged.
    if (color == FColor) return;
    FColor = color;
    update();
    emit ColorChanged();
}

void TColorButton::SetCaption(const QString& caption) {
    FCaption = caption;
    setToolTip(caption);
    setAccessibleName(caption);
}

void TColorButton::DropDown() {
    if (FPalette) FPalette->close();
    auto* palette = new TColorPalette(this);
    FPalette = palette;
    // With no screen at all, a work area of 32768 by 32768 still lets the position be worked out.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    palette->PlaceAt(onScreen,
                     screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15));
    palette->show();
}

void TColorButton::Choose(TColor color) {
    if (FPalette) FPalette->close();
    SetColor(color);
}

void TColorButton::ChooseOtherColor() {
    // A reference to the shared array: the colours go into Qt's dialog before it runs and come
    // back afterwards even on Cancel, so edited custom colours are kept either way.
    auto& custom = CustomColors();
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, ToQColor(custom[i]));
    QColorDialog dialog(ToQColor(FOtherColor), window());
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    // The dialog runs an event loop in which this button may be destroyed. No member may be
    // touched after it until this pointer has been checked.
    const QPointer<TColorButton> self(this);
    const int result = RunColorDialog ? RunColorDialog(dialog) : dialog.exec();
    for (int i = 0; i < 16; ++i)
        custom[i] = FromQColor(QColorDialog::customColor(i));
    if (!self || result != QDialog::Accepted) return;
    FOtherColor = FromQColor(dialog.currentColor()); // the accepted colour
    SetColor(FOtherColor);
}

void TColorButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const int arrow = 9;
    // The right inset leaves room for the arrow: on a button 60 by 25 the swatch is 40 by 15 at
    // (5, 5) and the arrow covers x 46 to 54.
    QRect swatch = rect().adjusted(5, 5, -(6 + arrow), -5);
    if (isDown()) swatch.translate(1, 1);
    // A disabled button shows one third of its colour and two thirds of the button face: red 255
    // on a face of 240 becomes 245.
    QColor fill = ToQColor(FColor);
    if (!isEnabled())
        fill = QColor::fromRgb((fill.red() + 2 * palette().button().color().red()) / 3,
                               (fill.green() + 2 * palette().button().color().green()) / 3,
                               (fill.blue() + 2 * palette().button().color().blue()) / 3);
    painter.fillRect(swatch, fill);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));

    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = QRect(swatch.right() + 2, 0, arrow, height());
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrowOption);
}

} // namespace lumadeck
