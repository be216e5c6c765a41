/*
 * Lays a tool button over the right end of a line edit and forwards the signals of both: a click
 * calls the virtual ButtonClick, and an edit, typed or made through SetText, emits TextChanged.
 */
#include "ButtonEdit.h"

#include <QLineEdit>
#include <QToolButton>

namespace lumadeck {

TButtonEdit::TButtonEdit(QWidget* parent) : QWidget(parent) {
    FEdit = new QLineEdit(this);
    FButton = new QToolButton(FEdit);
    FButton->setText(QStringLiteral("…"));
    FButton->setCursor(Qt::ArrowCursor);
    // The button is reached with the mouse; the keyboard stays in the text.
    FButton->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    connect(FButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
    connect(FEdit, &QLineEdit::textChanged, this, &TButtonEdit::TextChanged);
}

QString TButtonEdit::Text() const {
    return FEdit->text();
}

void TButtonEdit::SetText(const QString& text) {
    FEdit->setText(text);
}

void TButtonEdit::resizeEvent(QResizeEvent*) {
    FEdit->setGeometry(rect());
    const int frame = 2;
    // At 200 by 24 the button is 20 square at x 178, and the equal right margin keeps text from
    // running under it.
    const int side = qMax(0, height() - 2 * frame);
    FButton->setGeometry(width() - frame - side, frame, side, side);
    FEdit->setTextMargins(0, 0, side, 0);
}

} // namespace lumadeck
