#pragma once
// A box for whole numbers with up and down buttons, following the spin box rules of
// ui/SpinRules.h: only digits, "+" and "-" can be typed (anything else printable is refused with
// a beep), the buttons and arrow keys step within the range, a value put in is clamped, and a
// number left outside the range when the box loses the focus becomes the nearest bound.
#include "ui/SpinRules.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace lumadeck {

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return FRange.Min; }
    int MaxValue() const { return FRange.Max; }
    int Increment() const { return FRange.Increment; }
    void SetRange(int min, int max);
    void SetIncrement(int step) { FRange.Increment = step > 0 ? step : 1; }

    // The text as a number, within the range; the minimum when the text is not a number.
    int Value() const;
    // Shows the value brought into the range.
    void SetValue(int value);

    QString Text() const;
    QLineEdit* Edit() const { return FEdit; }
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    // The text as a whole 32-bit number ("+" or "-" in front allowed), or nothing.
    static std::optional<int> ParseNumber(const QString& text);

signals:
    void ValueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int direction);
    void ClampText();

    QLineEdit* FEdit;
    QToolButton* FUp;
    QToolButton* FDown;
    TSpinRange FRange;
};

} // namespace lumadeck
