/*
 * Places a browse button inside the right end of a line edit and sends both the click and the
 * browse keys to the virtual ButtonClick, which derived classes override. The button is a child of
 * the line edit, so it is disabled along with it.
 */
#include "ui/qt/ButtonEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace lumadeck {

TButtonEdit::TButtonEdit(QWidget* parent) : QWidget(parent) {
    FEdit = new QLineEdit(this);
    FButton = new QToolButton(FEdit);
    FButton->setText(QStringLiteral("…"));
    FButton->setCursor(Qt::ArrowCursor);
    // Tab goes from the text to the button (Space presses it) and on; a click on the button
    // leaves the focus where it was.
    FButton->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    FEdit->installEventFilter(this);
    connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
    connect(FEdit, &QLineEdit::textChanged, this, &TButtonEdit::TextChanged);
}

QString TButtonEdit::Text() const {
    return FEdit->text();
}

void TButtonEdit::SetText(const QString& text) {
    FEdit->setText(text);
}

bool TButtonEdit::IsBrowseKey(const QKeyEvent& key) {
    // Keeps only the modifiers that matter; the keypad flag, which arrow keys carry on some
    // platforms, would otherwise break the comparison.
    const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                          Qt::AltModifier | Qt::MetaModifier);
    return (key.key() == Qt::Key_Down && mods == Qt::AltModifier) ||
           (key.key() == Qt::Key_F4 && mods == Qt::NoModifier);
}

bool TButtonEdit::eventFilter(QObject* watched, QEvent* event) {
    // With the button disabled the keys go on to the line edit as usual.
    if (watched == FEdit && event->type() == QEvent::KeyPress &&
        IsBrowseKey(*static_cast<QKeyEvent*>(event)) && FButton->isEnabled()) {
        ButtonClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TButtonEdit::resizeEvent(QResizeEvent*) {
    FEdit->setGeometry(rect());
    const int frame = 2;
    const int side = qMax(0, height() - 2 * frame);
    FButton->setGeometry(width() - frame - side, frame, side, side);
    // Keeps the text from running under the button, which is 17 pixels wide at a height of 21.
    FEdit->setTextMargins(0, 0, side, 0);
}

} // namespace lumadeck
