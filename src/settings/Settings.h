#pragma once
// The stored settings: one table of every value under SettingsKey, in the order in which the
// options dialog loads and saves them (rows 0 to 22), followed by the slideshow's resume point
// "LastPicture". Everything that loads, saves or checks the settings works from this table.
#include "platform/Color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace lumadeck {

// The key under HKEY_CURRENT_USER that holds every value of the table.
inline constexpr const char* const SettingsKey = "Software\\Lumadeck";
// The slideshow's resume point: the full path of the latest picture put up.
inline constexpr const char* const LastPictureName = "LastPicture";

enum class TSettingKind {
    Boolean, // REG_DWORD 0/1, any non-zero reads as true
    Integer, // REG_DWORD, signed 32-bit
    Colour,  // REG_DWORD, 0x00BBGGRR
    String,  // REG_SZ
};

struct TSettingRow {
    const char* Name;        // the registry value name
    TSettingKind Kind;       // how it is stored and read
    int32_t Default;         // Boolean (0 or 1), Integer and Colour rows
    const char* DefaultText; // String rows; nullptr means the program's folder, AppPath()
    bool HasRange;           // Integer rows held by a spin box
    int32_t Min, Max;        // that spin box's range (both ends included)
    const char* Control;     // the dialog control holding the value; nullptr for none
};

// clang-format off
inline constexpr std::array<TSettingRow, 24> Settings{{
    // Name          Kind                   Default   Text     Range  Min  Max    Control
    {"Folder",      TSettingKind::String,  0,        nullptr, false, 0,  0,     "Folder"},
    {"UseTexture",  TSettingKind::Boolean, 0,        nullptr, false, 0,  0,     "UseTexture"},
    {"Texture",     TSettingKind::String,  0,        "",      false, 0,  0,     "Texture"},
    {"UseColor",    TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "UseColor"},
    {"Color",       TSettingKind::Colour,  0x444444, nullptr, false, 0,  0,     "Color"},
    {"UseFrame",    TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "UseFrame"},
    {"FrameWidth",  TSettingKind::Integer, 1,        nullptr, true,  1,  100,   "FrameWidth"},
    {"FrameColor",  TSettingKind::Colour,  0xFFFFFF, nullptr, false, 0,  0,     "FrameColor"},
    {"UseShadow",   TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "UseShadow"},
    {"Shadow",      TSettingKind::Integer, 5,        nullptr, true,  1,  50,    "Shadow"},
    {"Seconds",     TSettingKind::Integer, 1,        nullptr, true,  1,  300,   "Seconds"},
    {"RandomOrder", TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "RandomOrder"},
    {"FadeIn",      TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "FadeIn"},
    {"FadeOut",     TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "FadeOut"},
    {"Stack",       TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "Stack"},
    {"Album",       TSettingKind::Boolean, 0,        nullptr, false, 0,  0,     "Album"},
    {"UseSize",     TSettingKind::Boolean, 0,        nullptr, false, 0,  0,     "UseSize"},
    {"Size",        TSettingKind::Integer, 400,      nullptr, true,  50, 1000,  "Size"},
    {"UseClear",    TSettingKind::Boolean, 0,        nullptr, false, 0,  0,     "UseClear"},
    {"Clear",       TSettingKind::Integer, 10,       nullptr, true,  1,  50,    "Clear"},
    {"Rows",        TSettingKind::Integer, 3,        nullptr, true,  1,  10,    "Rows"},
    {"Columns",     TSettingKind::Integer, 4,        nullptr, true,  1,  10,    "Columns"},
    {"RandomPos",   TSettingKind::Boolean, 1,        nullptr, false, 0,  0,     "RandomPos"},
    {"LastPicture", TSettingKind::String,  0,        "",      false, 0,  0,     nullptr},
}};
// clang-format on

// Rows 0 .. StoredSettingsCount - 1 are the ones the options dialog loads and saves.
inline constexpr std::size_t StoredSettingsCount = 23;

// The row of a value name, found at compile time (a misspelt name does not compile).
consteval const TSettingRow& SettingRow(std::string_view Name) {
    for (const TSettingRow& Row : Settings)
        if (std::string_view(Row.Name) == Name) return Row;
    throw "no such setting";
}

// The row of a value name at run time; nullptr when there is none.
const TSettingRow* FindSetting(std::string_view Name);

// The default of a String row (AppPath() for "Folder").
std::string SettingDefaultText(const TSettingRow& Row);

// A number brought into the row's range; rows without a range keep it unchanged.
constexpr int32_t ClampSetting(const TSettingRow& Row, int32_t Value) {
    if (!Row.HasRange) return Value;
    return Value < Row.Min ? Row.Min : Value > Row.Max ? Row.Max : Value;
}

// The values of rows 0 to 22 on their way between the store, the options dialog and the
// slideshow. A fresh record holds the defaults.
struct TSettingsValues {
    std::string Folder = SettingDefaultText(SettingRow("Folder"));
    bool UseTexture = SettingRow("UseTexture").Default != 0;
    std::string Texture = SettingRow("Texture").DefaultText;
    bool UseColor = SettingRow("UseColor").Default != 0;
    TColor Color = static_cast<TColor>(SettingRow("Color").Default);
    bool UseFrame = SettingRow("UseFrame").Default != 0;
    int32_t FrameWidth = SettingRow("FrameWidth").Default;
    TColor FrameColor = static_cast<TColor>(SettingRow("FrameColor").Default);
    bool UseShadow = SettingRow("UseShadow").Default != 0;
    int32_t Shadow = SettingRow("Shadow").Default;
    int32_t Seconds = SettingRow("Seconds").Default;
    bool RandomOrder = SettingRow("RandomOrder").Default != 0;
    bool FadeIn = SettingRow("FadeIn").Default != 0;
    bool FadeOut = SettingRow("FadeOut").Default != 0;
    bool Stack = SettingRow("Stack").Default != 0;
    bool Album = SettingRow("Album").Default != 0;
    bool UseSize = SettingRow("UseSize").Default != 0;
    int32_t Size = SettingRow("Size").Default;
    bool UseClear = SettingRow("UseClear").Default != 0;
    int32_t Clear = SettingRow("Clear").Default;
    int32_t Rows = SettingRow("Rows").Default;
    int32_t Columns = SettingRow("Columns").Default;
    bool RandomPos = SettingRow("RandomPos").Default != 0;

    bool operator==(const TSettingsValues&) const = default;
};

// Calls Visit(row, field) for rows 0 to 22 in table order, with the record's field of that row
// (std::string&, bool&, int32_t& or TColor&), so loading, saving and checking can loop over
// the table instead of naming each value.
template <class Values, class Visitor> void VisitSettings(Values& V, Visitor&& Visit) {
    static_assert(std::is_same_v<std::remove_const_t<Values>, TSettingsValues>);
    Visit(Settings[0], V.Folder);
    Visit(Settings[1], V.UseTexture);
    Visit(Settings[2], V.Texture);
    Visit(Settings[3], V.UseColor);
    Visit(Settings[4], V.Color);
    Visit(Settings[5], V.UseFrame);
    Visit(Settings[6], V.FrameWidth);
    Visit(Settings[7], V.FrameColor);
    Visit(Settings[8], V.UseShadow);
    Visit(Settings[9], V.Shadow);
    Visit(Settings[10], V.Seconds);
    Visit(Settings[11], V.RandomOrder);
    Visit(Settings[12], V.FadeIn);
    Visit(Settings[13], V.FadeOut);
    Visit(Settings[14], V.Stack);
    Visit(Settings[15], V.Album);
    Visit(Settings[16], V.UseSize);
    Visit(Settings[17], V.Size);
    Visit(Settings[18], V.UseClear);
    Visit(Settings[19], V.Clear);
    Visit(Settings[20], V.Rows);
    Visit(Settings[21], V.Columns);
    Visit(Settings[22], V.RandomPos);
}

} // namespace lumadeck
