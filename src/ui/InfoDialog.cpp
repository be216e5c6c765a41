/*
 * Builds the fixed-size Info dialog in code and opens its web and mail links. The constructor
 * stacks the labels and the logo on one panel, attaches click handlers to the links, and calls
 * FormCreate last to complete the version text. A click travels from TClickLabel's release event
 * through OnClick to lblWebClick or lblMailClick, which build the address from the label's current
 * text. Each show event centres the dialog again.
 */
#include "ui/InfoDialog.h"

#include "ui/ProductInfo.h"
#include "ui/UiUtils.h"
#include "util/WebUtils.h"

#include <QApplication>
#include <QBitmap>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <functional>

namespace lumadeck {
namespace {

// A label that runs a handler when it is clicked (pressed and released over it with the left
// button), as the link labels and the logo do.
class TClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    // While this is empty the label treats the mouse like a plain QLabel.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (OnClick && event->button() == Qt::LeftButton)
            event->accept(); // keeps the release for this label
        else
            QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the label that took the press, even when the pointer has since
        // left it, so the position is checked: dragging off the label cancels the click.
        if (OnClick && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint())) {
            event->accept();
            OnClick();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
};

// Creates a TClickLabel even for plain text, because MakeLink casts to that type. The parent owns
// the label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new TClickLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(10, top, 380, 25);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// Only bold and underline are set here; the family and size are those of FormFont().
QFont TahomaFont(bool underline) {
    QFont font = FormFont();
    font.setBold(true);
    font.setUnderline(underline);
    return font;
}

// The label must really be a TClickLabel, as the static_cast does not check it.
void MakeLink(QLabel* label, std::function<void()> onClick) {
    label->setCursor(Qt::PointingHandCursor);
    static_cast<TClickLabel*>(label)->OnClick = std::move(onClick);
}

// The logo with its background see-through: the colour of its bottom-left pixel marks the
// background, as for a transparent bitmap.
QPixmap TransparentLogo() {
    const QImage logo(QString::fromLatin1(product::LogoResource));
    // Without an image there is no corner pixel to read; the empty pixmap leaves the logo area
    // blank.
    if (logo.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(logo);
    const QColor background = logo.pixelColor(0, logo.height() - 1);
    // MaskInColor makes the matching pixels transparent. Only exact matches count, so slightly
    // different shades around the logo stay visible.
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    return pixmap;
}

} // namespace

TdlgInfo::TdlgInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("dlgInfo"));
    setWindowTitle(QStringLiteral("Info"));
    setFixedSize(400, 248);
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    Panel2->setGeometry(0, 0, 400, 248);

    lbl6 = MakeLabel(Panel2, "lbl6", QString::fromUtf8(product::Name), 10);
    lbl6->setFont(TahomaFont(false));
    lblVersion = MakeLabel(Panel2, "lblVersion", QStringLiteral("Version "), 35);
    lbl4 = MakeLabel(Panel2, "lbl4", QString::fromUtf8(product::Author), 60);

    Image1 = new TClickLabel(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The logo fills the gap between the text rows: 85 + 103 = 188, where the web label starts.
    Image1->setGeometry(10, 85, 380, 103);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setPixmap(TransparentLogo());
    MakeLink(Image1, [this] { lblWebClick(Image1); });

    lblWeb = MakeLabel(Panel2, "lblWeb", QString::fromUtf8(product::WebHost), 188);
    lblWeb->setFont(TahomaFont(true));
    MakeLink(lblWeb, [this] { lblWebClick(lblWeb); });
    lblMail = MakeLabel(Panel2, "lblMail", QString::fromUtf8(product::MailAddress), 213);
    lblMail->setFont(TahomaFont(true));
    MakeLink(lblMail, [this] { lblMailClick(lblMail); });

    FormCreate(this);
}

// Needs lblVersion to exist and must run once per dialog, since it appends: "Version " becomes
// "Version 2.1", and a second run would add the number again.
void TdlgInfo::FormCreate(QObject*) {
    lblVersion->setText(lblVersion->text() + QString::fromLatin1(product::Version));
}

// The logo's click ends here too, so the address comes from lblWeb whichever of the two was
// clicked.
void TdlgInfo::lblWebClick(QObject*) {
    // The result is not looked at: with no browser the user simply sees nothing happen.
    OpenURL("http://" + lblWeb->text().toStdString(), static_cast<WindowHandle>(winId()));
}

void TdlgInfo::lblMailClick(QObject*) {
    OpenURL("mailto:" + lblMail->text().toStdString(), static_cast<WindowHandle>(winId()));
}

void TdlgInfo::showEvent(QShowEvent* event) {
    // Centred on the screen it appears on.
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
    // On a 1920 x 1080 screen at the origin the centres are (959, 539) and (199, 123), so the
    // dialog moves to (760, 416).
    QDialog::showEvent(event);
}

} // namespace lumadeck
