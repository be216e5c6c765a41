/*
 * Wraps a line edit and two arrow buttons in one widget whose number exists only as the edit's
 * text. Buttons and arrow keys go through Step, callers through SetValue, and leaving the edit
 * through ClampText; each hands its input and FRange to the spin rules and writes the result back.
 * A changed text, typed or set, is announced by ValueChanged.
 */
#include "ui/qt/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace lumadeck {

TSpinEdit::TSpinEdit(QWidget* parent) : QWidget(parent) {
    FEdit = new QLineEdit(this);
    // Pasted text keeps to the same characters as typed text.
    FEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-]*")), FEdit));
    // Keys and focus changes arrive at the edit, not at this widget, so a filter has to catch
    // them.
    FEdit->installEventFilter(this);
    FUp = new QToolButton(FEdit);
    FDown = new QToolButton(FEdit);
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        // The focus stays in the edit during a click, so stepping does not set off the FocusOut
        // clamping.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setCursor(Qt::ArrowCursor);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(FEdit, &QLineEdit::textChanged, this, &TSpinEdit::ValueChanged);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    SetValue(FRange.Min);
}

// A maximum below the minimum is raised to it: SetRange(5, 3) gives 5 to 5. The text already shown
// is then checked against the new bounds.
void TSpinEdit::SetRange(int min, int max) {
    FRange.Min = min;
    FRange.Max = max < min ? min : max;
    ClampText();
}

std::optional<int> TSpinEdit::ParseNumber(const QString& text) {
    return ParseSpinNumber(text.toStdString());
}

int TSpinEdit::Value() const {
    return SpinValue(Text().toStdString(), FRange);
}

void TSpinEdit::SetValue(int value) {
    const QString text = QString::fromStdString(SpinText(value, FRange));
    // Setting an equal text would still move the cursor and drop the undo history.
    if (text != FEdit->text()) FEdit->setText(text);
}

QString TSpinEdit::Text() const {
    return FEdit->text();
}

void TSpinEdit::Step(int direction) {
    const QString text = QString::fromStdString(SpinStep(Text().toStdString(), direction, FRange));
    if (text != FEdit->text()) FEdit->setText(text);
    FEdit->selectAll();
}

void TSpinEdit::ClampText() {
    if (const auto text = SpinTextOnLeave(Text().toStdString(), FRange))
        FEdit->setText(QString::fromStdString(*text));
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEdit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                if (FEdit->isReadOnly()) return false;
                Step(key->key() == Qt::Key_Up ? +1 : -1);
                return true;
            }
            const QString text = key->text();
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            // Ctrl or Alt shortcuts and keys without printable text, such as Backspace, pass on to
            // the edit.
            if (!command && !text.isEmpty() && text.at(0).isPrint() &&
                !IsSpinCharacter(text.at(0).unicode())) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            ClampText();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
    FEdit->setGeometry(rect());
    const int frame = 2;
    const int width = 15;
    // At a height of 21, inner is 17: the up button gets 8 pixels, the down button the other 9.
    const int inner = qMax(0, height() - 2 * frame);
    const int upper = inner / 2;
    FUp->setGeometry(this->width() - frame - width, frame, width, upper);
    FDown->setGeometry(this->width() - frame - width, frame + upper, width, inner - upper);
    FEdit->setTextMargins(0, 0, width, 0);
}

} // namespace lumadeck
