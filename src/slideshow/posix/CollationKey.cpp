#include "CollationKey.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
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
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        uint32_t cp = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
        }
        if (ok) {
            static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= minimum[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok) {
            out.push_back(static_cast<wchar_t>(cp));
            i += len;
        } else {
            out.push_back(static_cast<wchar_t>(0xDC00 + b));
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

} // namespace lumadeck
