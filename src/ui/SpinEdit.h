#pragma once
// A box for whole numbers with up and down buttons. Only digits, "+" and "-" can be typed
// (anything else printable is refused with a beep); the buttons and the arrow keys step within
// the range; a value put in is clamped, and a number left outside the range when the box loses
// the focus becomes the nearest bound. Text that is not a number reads as the minimum.
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace lumadeck {

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return FMin; }
    int MaxValue() const { return FMax; }
    int Increment() const { return FIncrement; }
    void SetRange(int min, int max);
    void SetIncrement(int step) { FIncrement = step > 0 ? step : 1; }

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
    int FMin = 0;
    int FMax = 100;
    int FIncrement = 1;
};

} // namespace lumadeck
