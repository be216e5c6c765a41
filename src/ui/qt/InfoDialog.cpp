/*
 * Builds the Info dialog from the InfoLayout table, one label per row, and makes the rows with a
 * link clickable. A click reads the target label's current text and passes it to OpenInfoLink with
 * the dialog's window handle, so the displayed text is also the address. The version label is
 * completed last, once all labels exist.
 */
#include "ui/qt/InfoDialog.h"

#include "ui/InfoDialogRules.h"
#include "ui/ProductInfo.h"
#include "ui/qt/UiUtils.h"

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
    std::function<void()> OnClick;

protected:
    // A press that is ignored would go on to the parent, which would then receive the release as
    // well. Without a handler the label behaves as a plain QLabel.
    void mousePressEvent(QMouseEvent* event) override {
        if (OnClick && event->button() == Qt::LeftButton)
            event->accept(); // keeps the release for this label
        else
            QLabel::mousePressEvent(event);
    }
    // Releasing outside the label cancels the click, as on a button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (OnClick && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint())) {
            event->accept();
            OnClick();
            return;
        }
        QLabel::mouseReleaseEvent(event);
    }
};

QFont TahomaFont(bool underline) {
    QFont font = FormFont();
    font.setBold(true);
    font.setUnderline(underline);
    return font;
}

// The logo with its background see-through: the colour of its bottom-left pixel marks the
// background, as for a transparent bitmap.
QPixmap TransparentLogo() {
    // A logo that cannot be loaded gives an empty pixmap, and the label stays blank.
    const QImage logo(QStringLiteral(":/lumadeck/") + QString::fromLatin1(product::LogoFile));
    if (logo.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(logo);
    const QColor background = logo.pixelColor(0, logo.height() - 1);
    // MaskInColor makes the matching pixels transparent, including any inside the drawing that
    // have exactly the background colour.
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    return pixmap;
}

} // namespace

TdlgInfo::TdlgInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("dlgInfo"));
    setWindowTitle(QString::fromUtf8(InfoFormCaption));
    setFixedSize(InfoFormWidth, InfoFormHeight);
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
    Panel2->setGeometry(0, 0, InfoFormWidth, InfoFormHeight);

    // Indexed by the row's Id, so the order here must match the values of that enumeration. A
    // mismatch would put labels behind the wrong members without any error.
    QLabel** members[] = {&lbl6, &lblVersion, &lbl4, &Image1, &lblWeb, &lblMail};
    for (const TInfoLayout& row : InfoLayout) {
        // A row without text is the picture: it starts empty and is centred both ways, while text
        // rows sit at the top.
        auto* label = new TClickLabel(QString::fromUtf8(row.Text ? row.Text : ""), Panel2);
        label->setObjectName(QString::fromLatin1(row.Name));
        label->setGeometry(row.Left, row.Top, row.Width, row.Height);
        label->setAlignment(row.Text ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
        label->setAttribute(Qt::WA_TranslucentBackground);
        if (row.Tahoma) label->setFont(TahomaFont(row.Underline));
        if (row.Link != TInfoLink::None) {
            label->setCursor(Qt::PointingHandCursor);
            // The logo opens the web label's address, as the web label does.
            label->OnClick = [this, link = row.Link] {
                if (link == TInfoLink::Web)
                    lblWebClick(lblWeb);
                else
                    lblMailClick(lblMail);
            };
        }
        *members[static_cast<int>(row.Id)] = label;
    }
    Image1->setPixmap(TransparentLogo());

    // Needs lblVersion with its text from the table. The version is built from that text, so a
    // second run would start from the finished text.
    FormCreate(this);
}

void TdlgInfo::FormCreate(QObject*) {
    lblVersion->setText(QString::fromStdString(InfoVersionText(lblVersion->text().toStdString())));
}

void TdlgInfo::lblWebClick(QObject*) {
    OpenInfoLink(TInfoLink::Web, lblWeb->text().toStdString(), static_cast<WindowHandle>(winId()));
}

void TdlgInfo::lblMailClick(QObject*) {
    OpenInfoLink(TInfoLink::Mail, lblMail->text().toStdString(),
                 static_cast<WindowHandle>(winId()));
}

// Uses the whole screen, not just its free work area. On a 1920 by 1080 screen at the origin, a
// 300 by 200 dialog goes to (959 - 149, 539 - 99), which is (810, 440).
void TdlgInfo::showEvent(QShowEvent* event) {
    // Centred on the screen it appears on.
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

} // namespace lumadeck
