#include "slideshow/CollationKey.h"

#include "slideshow/Discovery.h"
#include "util/Utf8.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <gnu/libc-version.h>
#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

namespace lumadeck {

namespace {

// The user's locale for collation and case folding, made once; the C locale when the
// environment names none that exists.
locale_t UserLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr)) {
            l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        }
        if (l == static_cast<locale_t>(nullptr)) {
            l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        }
        return l;
    }();
    return loc;
}

// UTF-8 to code points. A byte that is not part of a valid sequence becomes 0xDC00 + byte
// (a lone surrogate), so every name still gets a distinct and stable key.
std::wstring DecodeUtf8(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Utf8Sequence seq = DecodeUtf8At(s, i);
        if (seq.Length > 0) {
            out.push_back(static_cast<wchar_t>(seq.CodePoint));
            i += seq.Length;
        } else {
            out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(s[i])));
            ++i;
        }
    }
    return out;
}

} // namespace

// The sort key of a path: its case-folded text transformed for the locale's collation, so
// that comparing keys compares as the collation does.
std::wstring CollationKey(const std::string& path) {
    const locale_t loc = UserLocale();
    std::wstring folded = DecodeUtf8(path);
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
    std::wstring key(folded.size() * 4 + 16, L'\0');
    for (;;) {
        const size_t need = wcsxfrm_l(key.data(), folded.c_str(), key.size(), loc);
        if (need < key.size()) {
            key.resize(need);
            return key;
        }
        key.assign(need + 1, L'\0');
    }
}

std::string CollationIdentity() {
    const locale_t loc = UserLocale();
    std::string id = "collate=";
    id += nl_langinfo_l(_NL_LOCALE_NAME(LC_COLLATE), loc);
    id += ";ctype=";
    id += nl_langinfo_l(_NL_LOCALE_NAME(LC_CTYPE), loc);
    id += ";libc=";
    id += gnu_get_libc_version();
    return id;
}

} // namespace lumadeck
