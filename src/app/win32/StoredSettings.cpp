/*
 * Fills a settings record by visiting its fields and reading each one's stored value according to
 * its C++ type, with the row's default handed along, then settles the option pairs that exclude
 * each other.
 */
#include "app/win32/StoredSettings.h"

#include "settings/Registry.h"

#include <type_traits>

namespace lumadeck {

TSettingsValues LoadStoredValues() {
    const TRegReader store;
    TSettingsValues v;
    VisitSettings(v, [&store](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            value = store.ReadString(SettingsKey, row.Name, SettingDefaultText(row));
        else if constexpr (std::is_same_v<T, bool>)
            value = store.ReadBool(SettingsKey, row.Name, row.Default != 0);
        else if constexpr (std::is_same_v<T, int32_t>)
            value = ClampSetting(row, store.ReadInteger(SettingsKey, row.Name, row.Default));
        else
            value = static_cast<T>(store.ReadInteger(SettingsKey, row.Name, row.Default));
    });
    // A radio button loaded later unchecks its partner.
    if (v.UseColor) v.UseTexture = false;
    // If both are stored as true, Album stays set and Stack is cleared.
    if (v.Album) v.Stack = false;
    return v;
}

} // namespace lumadeck
