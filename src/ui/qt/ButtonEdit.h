#pragma once
// A text box with a browse button at its right end inside the frame: the common base of the
// file-name box and the directory box. Disabling the box disables its button too. From the
// keyboard, Tab moves from the text to the button and Space presses it; Alt+Down or F4 in the
// text opens the browser as well, as in a drop-down box.
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace lumadeck {

class TButtonEdit : public QWidget {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);

    QLineEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }

    // What the browse button does.
    virtual void ButtonClick() {}

    // Alt+Down or F4 (without other modifiers): the keys that open the browser from the text.
    static bool IsBrowseKey(const QKeyEvent& key);

signals:
    void TextChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FEdit;
    QToolButton* FButton;
};

} // namespace lumadeck
