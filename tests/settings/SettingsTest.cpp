// The settings table and the record that carries its values.
#include "settings/Settings.h"

#include "settings/Registry.h"
#include "util/CoreUtils.h"
#include "util/PathDelim.h"
#ifndef _WIN32
#include "HiveFixture.h"
#endif

#include <gtest/gtest.h>
#include <set>
#include <type_traits>

namespace lumadeck {
namespace {

// Checks that the Settings table, the lookups by name and the TSettingsValues record agree with
// one another. VisitSettings joins table and record: it hands a row to a callback together with
// the field for that row, and the field's C++ type then picks the comparison or the registry
// helper. Row order matters, since the table is compared by position and the visitor covers just
// the first StoredSettingsCount rows. Outside Windows, a final test sends a whole record to the
// hive file and back.
TEST(Settings, TableHasEveryValueOnceInLoadOrder) {
    const char* Order[] = {"Folder",   "UseTexture",  "Texture",    "UseColor",   "Color",
                           "UseFrame", "FrameWidth",  "FrameColor", "UseShadow",  "Shadow",
                           "Seconds",  "RandomOrder", "FadeIn",     "FadeOut",    "Stack",
                           "Album",    "UseSize",     "Size",       "UseClear",   "Clear",
                           "Rows",     "Columns",     "RandomPos",  "LastPicture"};
    ASSERT_EQ(std::size(Order), Settings.size());
    std::set<std::string> Controls;
    for (std::size_t I = 0; I < Settings.size(); ++I) {
        const TSettingRow& Row = Settings[I];
        EXPECT_STREQ(Row.Name, Order[I]);
        // Comparing addresses also rules out duplicates: of two rows with the same name, the
        // lookup could return only one, and the other would fail here.
        EXPECT_EQ(FindSetting(Row.Name), &Row);
        // Rows the dialog holds are held by the control of the same name.
        if (I < StoredSettingsCount) {
            ASSERT_NE(Row.Control, nullptr) << Row.Name;
            EXPECT_STREQ(Row.Control, Row.Name);
            EXPECT_TRUE(Controls.insert(Row.Control).second);
        } else {
            EXPECT_EQ(Row.Control, nullptr);
        }
        // Only integers carry limits; booleans, colours and strings must leave HasRange unset.
        EXPECT_EQ(Row.HasRange, Row.Kind == TSettingKind::Integer) << Row.Name;
        if (Row.HasRange) {
            // A default outside its own range would be changed by the first clamp.
            EXPECT_LE(Row.Min, Row.Default);
            EXPECT_LE(Row.Default, Row.Max);
        }
        // Folder may lack a default text because its default is the program path, known only at
        // run time. Any other string row needs one, and rows of other kinds must have none.
        EXPECT_EQ(Row.Kind == TSettingKind::String,
                  Row.Name == std::string("Folder") || Row.DefaultText != nullptr);
    }
    EXPECT_EQ(FindSetting("NoSuchValue"), nullptr);
    EXPECT_EQ(std::string(LastPictureName), Settings.back().Name);
    EXPECT_EQ(std::string(SettingsKey), "Software\\Lumadeck");
}

TEST(Settings, RangesAndClamping) {
    struct Case {
        const char* Name;
        int32_t Min, Max;
    } Ranges[] = {{"FrameWidth", 1, 100}, {"Shadow", 1, 50}, {"Seconds", 1, 300},
                  {"Size", 50, 1000},     {"Clear", 1, 50},  {"Rows", 1, 10},
                  {"Columns", 1, 10}};
    for (const Case& C : Ranges) {
        const TSettingRow* Row = FindSetting(C.Name);
        ASSERT_NE(Row, nullptr);
        EXPECT_EQ(Row->Min, C.Min) << C.Name;
        EXPECT_EQ(Row->Max, C.Max) << C.Name;
        // The extremes of int32_t must land exactly on the bounds, so for Rows INT32_MIN gives 1
        // and INT32_MAX gives 10.
        EXPECT_EQ(ClampSetting(*Row, INT32_MIN), C.Min);
        EXPECT_EQ(ClampSetting(*Row, INT32_MAX), C.Max);
    }
    EXPECT_EQ(ClampSetting(SettingRow("Rows"), 0), 1);
    EXPECT_EQ(ClampSetting(SettingRow("Columns"), 25), 10);
    // A row without a range passes its value through unchanged, even a negative one.
    EXPECT_EQ(ClampSetting(SettingRow("Color"), -1), -1);
}

TEST(Settings, FreshRecordHoldsTheDefaults) {
    TSettingsValues V;
    EXPECT_EQ(V.Folder, AppPath());
    // The empty check comes first because back() on an empty string is undefined.
    EXPECT_TRUE(!V.Folder.empty() && V.Folder.back() == PathDelim);
    EXPECT_FALSE(V.UseTexture);
    EXPECT_EQ(V.Texture, "");
    EXPECT_TRUE(V.UseColor);
    EXPECT_EQ(V.Color, 0x444444u);
    EXPECT_TRUE(V.UseFrame);
    EXPECT_EQ(V.FrameWidth, 1);
    EXPECT_EQ(V.FrameColor, 0xFFFFFFu);
    EXPECT_TRUE(V.UseShadow);
    EXPECT_EQ(V.Shadow, 5);
    EXPECT_EQ(V.Seconds, 1);
    EXPECT_TRUE(V.RandomOrder && V.FadeIn && V.FadeOut && V.Stack);
    EXPECT_FALSE(V.Album || V.UseSize || V.UseClear);
    EXPECT_EQ(V.Size, 400);
    EXPECT_EQ(V.Clear, 10);
    EXPECT_EQ(V.Rows, 3);
    EXPECT_EQ(V.Columns, 4);
    EXPECT_TRUE(V.RandomPos);

    // The visitor walks the same rows in the same order, each with the field of its kind.
    std::size_t Index = 0;
    VisitSettings(V, [&](const TSettingRow& Row, auto& Field) {
        using T = std::remove_reference_t<decltype(Field)>;
        // Index advances once per visited row, even when the comparison fails. A failed ASSERT
        // here leaves only the lambda, so the visit goes on with the next row.
        ASSERT_EQ(&Row, &Settings[Index++]);
        // The kind is known at run time, the field type at compile time. The lambda is compiled
        // once per field type with all four cases in it, so a static_assert on the type would not
        // build.
        switch (Row.Kind) {
        case TSettingKind::Boolean:
            EXPECT_TRUE((std::is_same_v<T, bool>)) << Row.Name;
            break;
        case TSettingKind::Integer:
            EXPECT_TRUE((std::is_same_v<T, int32_t>)) << Row.Name;
            break;
        case TSettingKind::Colour:
            EXPECT_TRUE((std::is_same_v<T, TColor>)) << Row.Name;
            break;
        case TSettingKind::String:
            EXPECT_TRUE((std::is_same_v<T, std::string>)) << Row.Name;
            break;
        }
        // Numeric defaults go through T before the comparison, so a bool field compares as 0 or 1
        // and a colour with the conversion its own type makes. Strings take their default from
        // SettingDefaultText instead.
        if constexpr (std::is_same_v<T, std::string>)
            EXPECT_EQ(Field, SettingDefaultText(Row));
        else
            EXPECT_EQ(static_cast<int64_t>(Field),
                      static_cast<int64_t>(static_cast<T>(Row.Default)))
                << Row.Name;
    });
    // The visitor stops before the rows that have no dialog control.
    EXPECT_EQ(Index, StoredSettingsCount);
}

#ifndef _WIN32 // the hive file; the registry's own tests are in win32/
// Every row through the store and back with the helper of its kind.
class SettingsStore : public test::HiveFixture {};

TEST_F(SettingsStore, EveryRowRoundTripsThroughTheHive) {
    // Fields not assigned below keep their defaults. Most of the assigned ones differ from theirs,
    // so a value lost on the way would come back as the default and break the final comparison.
    TSettingsValues Stored;
    // The quotes and the trailing backslash are there to exercise the escaping in the hive file.
    Stored.Folder = "/home/ann/Bilder/Urlaub \"2024\"\\";
    Stored.UseTexture = true;
    Stored.Texture = "/usr/share/textures/Holz.jpg";
    Stored.UseColor = false;
    Stored.Color = 0x00123456;
    // 100 is the upper end of the range, as are 300 for Seconds and 10 for Columns; 1 for Rows is
    // the lower end.
    Stored.FrameWidth = 100;
    Stored.FrameColor = 0;
    Stored.Seconds = 300;
    Stored.Stack = Stored.Album = true;
    Stored.Size = 700;
    Stored.Rows = 1;
    Stored.Columns = 10;
    VisitSettings(Stored, [](const TSettingRow& Row, const auto& Field) {
        using T = std::remove_cvref_t<decltype(Field)>;
        // The bool branch must precede the last one, which would otherwise take booleans as
        // integers. Colours do end up there and are stored as int32_t.
        if constexpr (std::is_same_v<T, std::string>)
            RegWriteString(SettingsKey, Row.Name, Field);
        else if constexpr (std::is_same_v<T, bool>)
            RegWriteBool(SettingsKey, Row.Name, Field);
        else
            RegWriteInteger(SettingsKey, Row.Name, static_cast<int32_t>(Field));
    });
    TSettingsValues Loaded;
    // Each read gets the row's own default as fallback, so a missing value yields the same result
    // as a fresh record.
    VisitSettings(Loaded, [](const TSettingRow& Row, auto& Field) {
        using T = std::remove_reference_t<decltype(Field)>;
        if constexpr (std::is_same_v<T, std::string>)
            Field = RegReadString(SettingsKey, Row.Name, SettingDefaultText(Row));
        else if constexpr (std::is_same_v<T, bool>)
            Field = RegReadBool(SettingsKey, Row.Name, Row.Default != 0);
        else
            Field = static_cast<T>(RegReadInteger(SettingsKey, Row.Name, Row.Default));
    });
    EXPECT_EQ(Loaded, Stored);
    // Looks at the raw file, since a round trip alone would not notice escaping that is wrong the
    // same way in both directions. Each quote in the path gains a backslash and the final
    // backslash is doubled.
    EXPECT_NE(ReadHive().find("\"Folder\"=\"/home/ann/Bilder/Urlaub \\\"2024\\\"\\\\\"\n"),
              std::string::npos);
}

#endif

} // namespace
} // namespace lumadeck
