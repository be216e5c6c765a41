/*
 * Builds the info dialog, compares its captions, geometry, fonts, cursors and logo with expected
 * values, then clicks its labels and checks which address reaches the system's opener. Author, web
 * host and mail address are taken from the product constants, so a change there carries over to
 * the tests, while the title, version and pixel positions are literals to be kept in step by hand.
 * The link test sets up its XdgOpenStandIn before the first click and clears the recorded calls
 * before a new step, so that a call from an earlier click cannot satisfy the wait for the next
 * one.
 */
#include "ui/qt/InfoDialog.h"

#include "../../util/XdgOpenStandIn.h"
#include "ui/ProductInfo.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

// A left click in the middle of a widget, as the window system delivers it.
void Click(QWidget* widget) {
    // Press and release are both sent, as a click needs the pair. The release names the left
    // button as its cause but lists no button as still held, which is how Qt describes the state
    // once the button is up. sendEvent returns after the widget has handled the event, so no real
    // pointer is needed.
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST(InfoDialog, ShowsNameVersionAuthorLogoAndLinks) {
    TdlgInfo dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Info");
    EXPECT_EQ(dlg.size(), QSize(400, 248));
    EXPECT_EQ(dlg.Panel2->geometry(), QRect(0, 0, 400, 248));

    struct Row {
        QLabel* label;
        const char* text;
        QRect geometry;
    };
    // The rows stack without gaps from a margin of 10: 10 + 25 = 35, 35 + 25 = 60, and so on to
    // 213 + 25 = 238, which leaves 10 below in the 248 high dialog.
    const Row rows[] = {
        {dlg.lbl6, "Lumadeck", {10, 10, 380, 25}},
        {dlg.lblVersion, "Version 2.1", {10, 35, 380, 25}},
        {dlg.lbl4, product::Author, {10, 60, 380, 25}},
        {dlg.Image1, "", {10, 85, 380, 103}},
        {dlg.lblWeb, product::WebHost, {10, 188, 380, 25}},
        {dlg.lblMail, product::MailAddress, {10, 213, 380, 25}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.label->text(), QString::fromUtf8(r.text)) << r.text;
        EXPECT_EQ(r.label->geometry(), r.geometry) << r.text;
        EXPECT_TRUE(r.label->alignment() & Qt::AlignHCenter) << r.text;
    }
    for (QLabel* link : {dlg.lblWeb, dlg.lblMail}) {
        EXPECT_TRUE(link->font().bold());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->font().pixelSize(), 11);
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_TRUE(dlg.lbl6->font().bold());
    EXPECT_FALSE(dlg.lbl6->font().underline());
    EXPECT_EQ(dlg.Image1->cursor().shape(), Qt::PointingHandCursor);

    // The logo: 256 x 64, its background (the colour of the bottom-left pixel) see-through.
    const QPixmap logo = dlg.Image1->pixmap();
    ASSERT_EQ(logo.size(), QSize(256, 64));
    const QImage shown = logo.toImage();
    EXPECT_EQ(shown.pixelColor(0, 63).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(255, 0).alpha(), 0);
    // Catches a transparency that swallows the picture itself: 256 * 64 / 10 is 1638 in integer
    // arithmetic, so at least 1639 pixels must be fully opaque.
    int opaque = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            opaque += shown.pixelColor(x, y).alpha() == 255;
    EXPECT_GT(opaque, 256 * 64 / 10) << "the logo's drawing is gone";
}

TEST(InfoDialog, EveryDialogAppendsTheVersionOnce) {
    // A fresh dialog in each round: a version added to a text kept between dialogs would appear
    // twice from the second round on.
    for (int showing = 0; showing < 3; ++showing) {
        TdlgInfo dlg(nullptr);
        EXPECT_EQ(dlg.lblVersion->text(), "Version 2.1");
    }
}

TEST(InfoDialog, LinksOpenTheWebSiteAndANewMailAndTheDialogStaysOpen) {
    testing::XdgOpenStandIn xdg;
    TdlgInfo dlg(nullptr);
    dlg.show();
    const std::string web = std::string("http://") + product::WebHost;
    const std::string mail = std::string("mailto:") + product::MailAddress;
    struct Case {
        QWidget* target;
        std::string expected;
    };
    const Case cases[] = {
        {dlg.lblWeb, web},
        {dlg.Image1, web}, // the logo opens the web site too
        {dlg.lblMail, mail},
    };
    for (const auto& c : cases) {
        xdg.ClearCalls();
        Click(c.target);
        const auto calls = xdg.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1u) << c.expected;
        EXPECT_EQ(calls[0], std::vector<std::string>{c.expected});
        EXPECT_TRUE(dlg.isVisible());
    }
    // The address is built from the label's text at the moment of the click.
    xdg.ClearCalls();
    dlg.lblWeb->setText("andere.example.org");
    Click(dlg.lblWeb);
    const auto calls = xdg.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"http://andere.example.org"});
    // Clicks on the plain labels open nothing: the mail link clicked after them is the only call.
    xdg.ClearCalls();
    Click(dlg.lbl4);
    Click(dlg.lblVersion);
    Click(dlg.lbl6);
    Click(dlg.lblMail);
    dlg.close();
    const auto last = xdg.WaitForCalls(1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0], std::vector<std::string>{mail});
}

} // namespace
} // namespace lumadeck
