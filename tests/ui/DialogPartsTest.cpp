// The smaller rules of the dialogs: the colour palette, the German captions as a view gets them,
// and the Info dialog's texts and links.
#include "FakeOptionsView.h"
#include "ui/ColorPalette.h"
#include "ui/InfoDialogRules.h"
#include "ui/ProductInfo.h"
#include "ui/StringsD.h"

#include <gtest/gtest.h>

namespace lumadeck::test {
namespace {

TEST(ColorPalette, TwentyColoursColumnByColumnAsRedGreenBlue) {
    // Red, green, blue of each swatch, column by column, top to bottom.
    const unsigned char rgb[20][3] = {
        {255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {191, 215, 191},
        {0, 0, 0},       {127, 0, 0},   {0, 127, 0},   {0, 0, 127},   {159, 191, 239},
        {191, 191, 191}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 247, 239},
        {127, 127, 127}, {127, 127, 0}, {0, 127, 127}, {127, 0, 127}, {159, 159, 159},
    };
    for (int column = 0; column < PaletteColumns; ++column)
        for (int row = 0; row < PaletteRows; ++row) {
            const auto& c = rgb[column * PaletteRows + row];
            EXPECT_EQ(PaletteColor(column, row), static_cast<TColor>(c[0] | c[1] << 8 | c[2] << 16))
                << column << ',' << row;
        }
}

TEST(ColorPalette, DropsBelowOrAboveAndStaysInsideTheWorkArea) {
    const TRect work = Rect(0, 0, 1000, 700);
    struct Case {
        TRect Owner;
        TPoint Expected;
    };
    const Case cases[] = {
        {Bounds(100, 100, 50, 22), {100, 122}}, // room below
        {Bounds(100, 578, 50, 22), {100, 600}}, // exactly fits below
        {Bounds(100, 579, 50, 22), {100, 479}}, // one pixel short: above
        {Bounds(950, 100, 50, 22), {880, 122}}, // kept from the right edge
        {Bounds(-30, 100, 50, 22), {0, 122}},   // and from the left
    };
    for (const Case& c : cases) {
        const TPoint at = PalettePosition(c.Owner, 120, 100, work);
        EXPECT_EQ(at, c.Expected) << c.Owner.Left << ',' << c.Owner.Top;
    }
}

TEST(ColorPalette, CustomColoursStartWhiteAndAreKept) {
    auto& custom = CustomColors();
    const auto saved = custom;
    for (TColor c : saved)
        EXPECT_TRUE(c == clWhite || &custom == &CustomColors());
    custom[3] = 0x123456;
    EXPECT_EQ(CustomColors()[3], 0x123456u);
    custom = saved;
}

TEST(GermanCaptions, FortyTextsReachTheViewInTableOrder) {
    FakeOptionsView view;
    ApplyGermanCaptions(view);
    ASSERT_EQ(view.CaptionCalls.size(), GermanCaptions.size());
    for (std::size_t i = 0; i < GermanCaptions.size(); ++i) {
        EXPECT_EQ(view.CaptionCalls[i].first, GermanCaptions[i].Control) << i;
        EXPECT_EQ(view.CaptionCalls[i].second, GermanCaptions[i].Text) << i;
    }
    EXPECT_EQ(view.Title, "Lumadeck Optionen");
    using enum TOptionsControl;
    EXPECT_EQ(view[Texture].Captions[TCaptionProperty::DialogTitle], "Bild suchen");
    EXPECT_EQ(view[Texture].Captions[TCaptionProperty::Filter], "Bilder|*.jpg;*.bmp");
    EXPECT_EQ(view[Folder].Captions[TCaptionProperty::Title],
              "Wählen Sie eine Ordner mit Bildern aus");
    EXPECT_EQ(view[FrameColor].Captions[TCaptionProperty::OtherBtnCaption], "&Andere");
    // Info keeps its caption: no row names it.
    EXPECT_TRUE(view[Info].Captions.empty());
}

TEST(InfoDialogRules, VersionOnceAndLinksFromTheLabelTexts) {
    EXPECT_EQ(InfoVersionText("Version "), "Version 2.1");
    EXPECT_EQ(InfoLinkAddress(TInfoLink::Web, "example.org"), "http://example.org");
    EXPECT_EQ(InfoLinkAddress(TInfoLink::Mail, "a@example.org"), "mailto:a@example.org");
    EXPECT_EQ(InfoLinkAddress(TInfoLink::None, "x"), "");
    // The layout: three labels from the top, the logo, two links from the bottom.
    int top = 10;
    for (const TInfoLayout& row : InfoLayout) {
        EXPECT_EQ(row.Top, top) << row.Name;
        EXPECT_EQ(row.Left, 10);
        EXPECT_EQ(row.Width, 380);
        top += row.Height;
    }
    EXPECT_EQ(top, InfoFormHeight - 10);
    EXPECT_EQ(InfoLayout[3].Link, TInfoLink::Web); // the logo opens the web site
    EXPECT_STREQ(InfoLayout[4].Text, product::WebHost);
    EXPECT_STREQ(InfoLayout[5].Text, product::MailAddress);
}

} // namespace
} // namespace lumadeck::test
