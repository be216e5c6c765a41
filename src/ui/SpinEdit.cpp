/*
 * Turns a line edit and two small arrow buttons into a whole-number box. The text in the line edit
 * is the only store of the value: Value parses it afresh on each call, and SetValue writes a
 * clamped number back. The buttons and the arrow keys both go through Step, the keys by way of the
 * event filter on the line edit. A number outside the range may stand while the user types; it is
 * corrected when the focus leaves or the range changes.
 */
#include "ui/SpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <charconv>

namespace lumadeck {

namespace {

bool IsAllowedChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-');
}

int Clamp(long long value, int min, int max) {
    return static_cast<int>(value < min ? min : value > max ? max : value);
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QWidget(parent) {
    FEdit = new QLineEdit(this);
    // Pasted text keeps to the same characters as typed text.
    FEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+\\-]*")), FEdit));
    FEdit->installEventFilter(this);
    FUp = new QToolButton(FEdit);
    FDown = new QToolButton(FEdit);
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {FUp, FDown}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setCursor(Qt::ArrowCursor);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(FEdit, &QLineEdit::textChanged, this, &TSpinEdit::ValueChanged);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    SetValue(FMin);
}

void TSpinEdit::SetRange(int min, int max) {
    // Both bounds must be stored before SetValue runs, since it clamps against them. A max below
    // min collapses the range to min alone. Text that is not a number is left as it stands.
    FMin = min;
    FMax = max < min ? min : max;
    if (auto n = ParseNumber(Text()); n && (*n < FMin || *n > FMax)) SetValue(*n);
}

std::optional<int> TSpinEdit::ParseNumber(const QString& text) {
    QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be used up: "12-" stops at the "-", a lone "+" leaves nothing to read,
    // and 3000000000 does not fit an int, so each gives nothing.
    if (first == last || error != std::errc() || end != last) return std::nullopt;
    return value;
}

int TSpinEdit::Value() const {
    auto n = ParseNumber(Text());
    return n ? Clamp(*n, FMin, FMax) : FMin;
}

void TSpinEdit::SetValue(int value) {
    const QString text = QString::number(Clamp(value, FMin, FMax));
    // Comparing texts, not numbers, turns "007" into "7". An equal text is not set again, because
    // setText would move the cursor and drop the undo history.
    if (text != FEdit->text()) FEdit->setText(text);
}

QString TSpinEdit::Text() const {
    return FEdit->text();
}

void TSpinEdit::Step(int direction) {
    // Counts from the clamped value, so with 0 to 100 a typed "250" steps up to 100 and an empty
    // box to 1. The sum is 64 bits wide so that it cannot overflow near the int limits.
    const long long next = static_cast<long long>(Value()) + direction * FIncrement;
    SetValue(Clamp(next, FMin, FMax));
    FEdit->selectAll();
}

void TSpinEdit::ClampText() {
    if (auto n = ParseNumber(Text()); n && (*n < FMin || *n > FMax)) SetValue(*n);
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
            // Backspace, Enter and the like carry no printable text, and Ctrl or Alt combinations
            // are commands, so these pass on to the line edit.
            if (!command && !text.isEmpty() && text.at(0).isPrint() && !IsAllowedChar(text.at(0))) {
                QApplication::beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The event is not consumed here, as the line edit must still handle its own loss of
            // focus.
            ClampText();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
    FEdit->setGeometry(rect());
    const int frame = 2;
    const int width = 15;
    const int inner = qMax(0, height() - 2 * frame);
    // An odd pixel goes to the lower button: a height of 21 gives inner 17, upper 8 and lower 9.
    const int upper = inner / 2;
    FUp->setGeometry(this->width() - frame - width, frame, width, upper);
    FDown->setGeometry(this->width() - frame - width, frame + upper, width, inner - upper);
    FEdit->setTextMargins(0, 0, width, 0);
}

} // namespace lumadeck
