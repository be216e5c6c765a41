/*
 * Finds a setting's row by exact, case-sensitive name and turns a row's null default text into the
 * program's folder.
 */
#include "settings/Settings.h"

#include "util/CoreUtils.h"

namespace lumadeck {

const TSettingRow* FindSetting(std::string_view Name) {
    for (const TSettingRow& Row : Settings)
        if (std::string_view(Row.Name) == Name) return &Row;
    return nullptr;
}

std::string SettingDefaultText(const TSettingRow& Row) {
    return Row.DefaultText ? std::string(Row.DefaultText) : AppPath();
}

} // namespace lumadeck
