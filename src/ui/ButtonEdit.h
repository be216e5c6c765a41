#pragma once
// A text box with a browse button at its right end inside the frame: the common base of the
// file-name box and the directory box. Disabling the box disables its button too.
#include <QWidget>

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

signals:
    void TextChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* FEdit;
    QToolButton* FButton;
};

} // namespace lumadeck
