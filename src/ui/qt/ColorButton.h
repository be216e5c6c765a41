#pragma once
// The colour button: a button showing its colour as a swatch. A click drops down a palette
// window (below the button, or above it when the screen's work area has no room below) with
// 20 colours in 4 columns of 5, a swatch of the "other" colour and an "Other" button that opens
// the colour dialog. The colour dialog's 16 custom colours are shared by every colour button
// and kept for the rest of the run.
#include "platform/Color.h"
#include "ui/ColorPalette.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>

class QColorDialog;
class QToolButton;

namespace lumadeck {

class TColorButton;

// The drop-down window of a colour button; made for each click and closed after a choice.
class TColorPalette : public QFrame {
    Q_OBJECT
public:
    explicit TColorPalette(TColorButton* owner);

    // The swatch of column 0..3, row 0..4.
    QToolButton* Swatch(int column, int row) const { return FSwatches[column * 5 + row]; }
    QToolButton* OtherSwatch() const { return FOtherSwatch; }
    QPushButton* OtherButton() const { return FOtherButton; }

    // Places the window below the owner, or above it when there is no room below.
    void PlaceAt(const QRect& ownerOnScreen, const QRect& workArea);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QToolButton*, 20> FSwatches{};
    QToolButton* FOtherSwatch;
    QPushButton* FOtherButton;
};

class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);

    // The colour as stored (0x00BBGGRR); kept exactly as set.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // The button's caption: named in its tooltip and on the palette window.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // Caption of the palette's "Other" button; used from the next drop-down on.
    QString OtherBtnCaption() const { return FOtherBtnCaption; }
    void SetOtherBtnCaption(const QString& caption) { FOtherBtnCaption = caption; }
    // The colour of the "other" swatch; initially the button-face colour.
    TColor OtherColor() const { return FOtherColor; }

    // Drops the palette down; a click does the same.
    void DropDown();
    // The open palette window, or nullptr.
    TColorPalette* Palette() const { return FPalette.data(); }
    // The "Other" button's action: the colour dialog with the other colour preselected.
    void ChooseOtherColor();

    // The custom colours of the colour dialog (all white at first).
    static std::array<TColor, 16>& CustomColors() { return lumadeck::CustomColors(); }

    // Runs the prepared colour dialog; the default calls exec(). Tests replace it.
    std::function<int(QColorDialog&)> RunColorDialog;

signals:
    void ColorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TColorPalette;
    void Choose(TColor color);

    TColor FColor = 0x000000;
    TColor FOtherColor;
    QString FCaption;
    QString FOtherBtnCaption = QStringLiteral("&Other");
    QPointer<TColorPalette> FPalette; // cleared when the palette closes
};

} // namespace lumadeck
