/*
 * Reads registry text in the REGEDIT4 format into a list of lines, answers questions about its
 * keys and values, changes it, and writes it back. Parsing sorts the lines into kinds but keeps
 * the raw text of each, so what is not edited comes out as it went in, while lines it cannot use
 * are dropped on output. Look-ups go through two indexes of line positions, which hold the last
 * line for a key or value and must be rebuilt whenever lines shift. A later line overrides an
 * earlier one, and a deleting section hides what stands before it, so the answers match an import
 * from top to bottom.
 */
#include "platform/HiveDocument.h"

#include "util/AsciiCase.h"
#include "util/Errors.h"
#include "util/Utf8.h"

#include <algorithm>
#include <map>

namespace lumadeck {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view HeaderText = "REGEDIT4";
constexpr std::size_t HexLineWidth = 76; // regedit keeps its lines under 80 columns

// Only these full names count as roots, compared without regard to case; a path starting with a
// short form such as HKCU is rejected.
constexpr std::string_view Roots[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

// Stray carriage returns (a CR LF file edited with an LF editor) count as blanks.
bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r';
}

std::string_view TrimLeft(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    return S;
}

std::string_view TrimRight(std::string_view S) {
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits, the whole of S.
std::optional<uint32_t> ParseHex32(std::string_view S) {
    // Eight digits fill 32 bits exactly, so the limit keeps the shifts below from losing leading
    // digits.
    if (S.empty() || S.size() > 8) return std::nullopt;
    uint32_t N = 0;
    for (char C : S) {
        int D = HexDigit(C);
        if (D < 0) return std::nullopt;
        N = (N << 4) | static_cast<uint32_t>(D);
    }
    return N;
}

// A key path is a known root followed by non-empty parts, separated by single backslashes.
bool ValidKeyPath(std::string_view Path) {
    std::size_t Slash = Path.find('\\');
    std::string Root = LowerAscii(Path.substr(0, Slash));
    bool Known = std::any_of(std::begin(Roots), std::end(Roots),
                             [&](std::string_view R) { return LowerAscii(R) == Root; });
    if (!Known) return false;
    if (Slash == std::string_view::npos) return true;
    std::string_view Rest = Path.substr(Slash + 1);
    if (Rest.empty()) return false;
    std::size_t Start = 0;
    // Walks the parts between backslashes. An empty part fails, so both "HKEY_USERS\a\\b" with its
    // doubled backslash and a path ending in a backslash are invalid.
    while (true) {
        std::size_t End = Rest.find('\\', Start);
        std::string_view Part =
            Rest.substr(Start, End == std::string_view::npos ? Rest.size() - Start : End - Start);
        if (Part.empty()) return false;
        if (End == std::string_view::npos) return true;
        Start = End + 1;
    }
}

bool HasLineBreak(std::string_view S) {
    // The length 3 is given so that the zero byte belongs to the set; without it the literal would
    // end before that byte.
    return S.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Key is the same as Ancestor or lies below it.
bool IsSameOrBelow(std::string_view KeyFold, std::string_view AncestorFold) {
    if (KeyFold.size() < AncestorFold.size() ||
        KeyFold.substr(0, AncestorFold.size()) != AncestorFold)
        return false;
    // The character after the common prefix must be a backslash, or "hkey_users\ab" would pass as
    // lying below "hkey_users\a".
    return KeyFold.size() == AncestorFold.size() || KeyFold[AncestorFold.size()] == '\\';
}

// A quoted string at the start of S (which begins with '"'). Returns the text and the rest of S
// after the closing quote. \\ and \" are escapes; a backslash before any other character is
// kept as it stands, as regedit does.
std::optional<std::string> ParseQuoted(std::string_view& S) {
    std::string Out;
    std::size_t I = 1;
    while (I < S.size()) {
        // Runs to the first quote that is not escaped. When there is none, the result is empty and
        // S keeps its old value, because it is moved on only at the closing quote.
        char C = S[I];
        if (C == '"') {
            S.remove_prefix(I + 1);
            return Out;
        }
        if (C == '\\' && I + 1 < S.size() && (S[I + 1] == '\\' || S[I + 1] == '"')) {
            Out += S[I + 1];
            I += 2;
            continue;
        }
        Out += C;
        ++I;
    }
    return std::nullopt;
}

std::string Quote(std::string_view S) {
    std::string Out = "\"";
    for (char C : S) {
        if (C == '\\' || C == '"') Out += '\\';
        Out += C;
    }
    Out += '"';
    return Out;
}

// A REG_SZ whose text can stand between quotes on one line of a UTF-8 file: one zero byte at
// the end and nowhere else, no control characters but tab, valid UTF-8. Anything else is
// written as hex(1) so that its bytes survive exactly.
bool QuotableString(const std::vector<uint8_t>& Data) {
    if (Data.empty() || Data.back() != 0) return false;
    std::string_view Text(reinterpret_cast<const char*>(Data.data()), Data.size() - 1);
    for (char C : Text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters; the cast keeps them for the UTF-8 check.
        auto U = static_cast<unsigned char>(C);
        if ((U < 0x20 && U != '\t') || U == 0x7F) return false;
    }
    return IsValidUtf8(Text);
}

// Data after "hex:" or "hex(N):": bytes of one or two hex digits separated by commas, blanks
// allowed around them, a trailing comma allowed.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view S) {
    std::vector<uint8_t> Out;
    S = TrimLeft(S);
    while (!S.empty()) {
        // Counts up to three digits although two are the limit, so that "123" is seen as too long
        // and refused rather than read as 12 with a stray 3.
        std::size_t N = 0;
        while (N < S.size() && N < 3 && HexDigit(S[N]) >= 0)
            ++N;
        if (N == 0 || N > 2) return std::nullopt;
        auto Byte = ParseHex32(S.substr(0, N));
        Out.push_back(static_cast<uint8_t>(*Byte));
        S = TrimLeft(S.substr(N));
        // Reached after the last byte when no comma follows. After a trailing comma the loop
        // condition ends the loop instead, and empty data give an empty byte list, which is valid.
        if (S.empty()) break;
        if (S.front() != ',') return std::nullopt;
        S = TrimLeft(S.substr(1));
    }
    return Out;
}

// Value has a meaning only when Delete is false; a deletion carries no data.
struct TParsedData {
    bool Delete = false;
    TRegValue Value;
};

// The data part of a value line, after the '='.
std::optional<TParsedData> ParseData(std::string_view S) {
    TParsedData R;
    S = TrimRight(TrimLeft(S));
    // A bare minus deletes the value. A quoted "-" starts with a quote and so is ordinary text.
    if (S == "-") {
        R.Delete = true;
        return R;
    }
    if (!S.empty() && S.front() == '"') {
        // ParseQuoted moves S past the closing quote, so anything but blanks left in S is trailing
        // rubbish and makes the line invalid.
        auto Text = ParseQuoted(S);
        if (!Text || !TrimLeft(S).empty()) return std::nullopt;
        R.Value = TRegValue::String(*Text);
        return R;
    }
    // Six characters are enough for the longest prefix, "dword:". Only this copy is folded; the
    // data are read from S itself.
    std::string Lower = LowerAscii(S.substr(0, std::min<std::size_t>(S.size(), 6)));
    if (Lower.starts_with("dword:")) {
        auto N = ParseHex32(S.substr(6));
        if (!N) return std::nullopt;
        R.Value = TRegValue::Dword(*N);
        return R;
    }
    if (Lower.starts_with("hex:")) {
        R.Value.Type = REG_BINARY;
        S.remove_prefix(4);
    } else if (Lower.starts_with("hex(")) {
        // In "hex(2):41,00" Close is 5, so the type is the one digit at position 4 and the data
        // start at position 7. The type is a hex number of up to eight digits and need not be a
        // known one.
        std::size_t Close = S.find("):");
        if (Close == std::string_view::npos) return std::nullopt;
        auto Type = ParseHex32(S.substr(4, Close - 4));
        if (!Type) return std::nullopt;
        R.Value.Type = *Type;
        S.remove_prefix(Close + 2);
    } else {
        return std::nullopt;
    }
    auto Bytes = ParseHexBytes(S);
    if (!Bytes) return std::nullopt;
    R.Value.Data = std::move(*Bytes);
    return R;
}

// Line comes in holding the name and the type prefix, so these count towards the width of the
// first line. A break follows a comma only, and the last byte has none, so a backslash at a line
// end always has more data after it.
std::string FormatHex(std::string Line, const std::vector<uint8_t>& Data,
                      std::string_view Newline) {
    static const char Digits[] = "0123456789abcdef";
    for (std::size_t I = 0; I < Data.size(); ++I) {
        Line += Digits[Data[I] >> 4];
        Line += Digits[Data[I] & 15];
        if (I + 1 < Data.size()) {
            Line += ',';
            // The width is measured from the last line break. A continuation line has 2 blanks and
            // 3 characters a byte: 24 bytes make 74, the 25th makes 77 and triggers the break, so
            // the line is 78 wide with its backslash.
            std::size_t LineStart = Line.rfind('\n');
            LineStart = LineStart == std::string::npos ? 0 : LineStart + 1;
            if (Line.size() - LineStart >= HexLineWidth) {
                Line += '\\';
                Line += Newline;
                Line += "  ";
            }
        }
    }
    return Line;
}

// Picks the shortest form that keeps type and bytes exactly. A REG_DWORD that is not 4 bytes long
// or a REG_SZ that cannot be quoted falls through to the hex form with its type number. The result
// has no line break at its end.
std::string FormatValueWith(std::string_view Name, const TRegValue& Value,
                            std::string_view Newline) {
    std::string Line = Name.empty() ? std::string("@") : Quote(Name);
    Line += '=';
    if (Value.Type == REG_DWORD && Value.Data.size() == 4) {
        static const char Digits[] = "0123456789abcdef";
        // The bytes are stored lowest first: 01 00 00 00 becomes dword:00000001. The top byte is
        // cast before the shift because a byte of 0x80 or more would not fit a signed int there.
        uint32_t N = Value.Data[0] | (Value.Data[1] << 8) | (Value.Data[2] << 16) |
                     (static_cast<uint32_t>(Value.Data[3]) << 24);
        Line += "dword:";
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Line += Digits[(N >> Shift) & 15];
        return Line;
    }
    if (Value.Type == REG_SZ && QuotableString(Value.Data)) {
        // The closing zero byte is left out of the text; TRegValue::String puts it back when the
        // line is parsed.
        Line += Quote(std::string_view(reinterpret_cast<const char*>(Value.Data.data()),
                                       Value.Data.size() - 1));
        return Line;
    }
    if (Value.Type == REG_BINARY) {
        Line += "hex:";
    } else {
        static const char Digits[] = "0123456789abcdef";
        std::string Type;
        uint32_t T = Value.Type;
        // The digits come out lowest first and are inserted at the front. The body runs at least
        // once, so type 0 is written as hex(0).
        do {
            Type.insert(Type.begin(), Digits[T & 15]);
            T >>= 4;
        } while (T != 0);
        Line += "hex(" + Type + "):";
    }
    return FormatHex(std::move(Line), Value.Data, Newline);
}

// The editing methods call this before they touch any line, so a refused key leaves the document
// as it was.
void CheckKey(std::string_view Key) {
    if (!ValidKeyPath(Key) || HasLineBreak(Key)) throw Error("invalid registry key");
}

} // namespace

TRegValue TRegValue::Dword(uint32_t Number) {
    // Stored lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
    return TRegValue{REG_DWORD,
                     {static_cast<uint8_t>(Number), static_cast<uint8_t>(Number >> 8),
                      static_cast<uint8_t>(Number >> 16), static_cast<uint8_t>(Number >> 24)}};
}

TRegValue TRegValue::String(std::string_view S) {
    TRegValue V{REG_SZ, std::vector<uint8_t>(S.begin(), S.end())};
    // The closing zero byte is part of the data, so an empty string is one byte long, not zero.
    V.Data.push_back(0);
    return V;
}

// Malformed lines do not stop the parse; they are kept as Bad and clear FWhole, as a missing
// header does. While FWhole stays set, Text() gives back the parsed text byte for byte.
THiveDocument THiveDocument::Parse(std::string_view Text) {
    THiveDocument Doc;
    if (Text.starts_with(Bom)) {
        Doc.FBom = true;
        Text.remove_prefix(Bom.size());
    }
    // Splits off the next physical line (with its line break) and its content (without).
    std::size_t Pos = 0;
    auto NextLine = [&](std::string_view& Raw, std::string_view& Content) {
        if (Pos >= Text.size()) return false;
        std::size_t End = Text.find('\n', Pos);
        // The last line may lack a line break and then runs to the end of the text, so the raw
        // pieces joined together are always the whole text.
        End = End == std::string_view::npos ? Text.size() : End + 1;
        Raw = Text.substr(Pos, End - Pos);
        Content = Raw;
        if (Content.ends_with('\n')) Content.remove_suffix(1);
        if (Content.ends_with('\r')) Content.remove_suffix(1);
        Pos = End;
        return true;
    };

    bool First = true;
    bool SeenContent = false;
    // The section the next values belong to; empty when there is none they could belong to.
    std::string Key, KeyFold;
    std::string_view Raw, Content;
    while (NextLine(Raw, Content)) {
        if (First) {
            // The first line decides the line break used for everything added later, even if other
            // lines differ. A single line without a break gives a plain LF.
            Doc.FNewline = Raw.ends_with("\r\n") ? "\r\n" : "\n";
            First = false;
        }
        TLine Line;
        Line.Raw = Raw;
        std::string_view S = TrimRight(TrimLeft(Content));
        if (S.empty() || S.front() == ';' || S.front() == '#') {
            Line.Kind = TKind::Blank;
        } else if (S == HeaderText && !SeenContent) {
            Line.Kind = TKind::Header;
            Doc.FHasHeader = true;
        } else if (S.front() == '[') {
            Line.Kind = TKind::Bad;
            // The current section ends at any bracket line, also a malformed or a deleting one.
            // Values below such a line then become Bad instead of landing in the section before
            // it.
            Key.clear();
            KeyFold.clear();
            if (S.back() == ']' && S.size() >= 2) {
                std::string_view Path = S.substr(1, S.size() - 2);
                // A minus right after the bracket, as in [-HKEY_USERS\a], deletes the key with
                // everything below it.
                bool Delete = Path.starts_with('-');
                if (Delete) Path.remove_prefix(1);
                if (ValidKeyPath(Path)) {
                    Line.Kind = Delete ? TKind::DeleteSection : TKind::Section;
                    Line.Key = Path;
                    Line.KeyFold = LowerAscii(Path);
                    if (!Delete) {
                        Key = Line.Key;
                        KeyFold = Line.KeyFold;
                    }
                }
            }
        } else if (S.front() == '"' || S.front() == '@') {
            Line.Kind = TKind::Bad;
            std::optional<std::string> Name;
            if (S.front() == '@') {
                // The @ stands for the key's default value, whose name is the empty string here.
                Name = std::string();
                S.remove_prefix(1);
            } else {
                Name = ParseQuoted(S);
            }
            S = TrimLeft(S);
            if (Name && S.starts_with('=')) {
                // A copy rather than a view, because continuation lines are joined onto it.
                std::string Data(TrimLeft(S.substr(1)));
                // Hex data may continue on the next lines, each ending in a backslash.
                bool Complete = true;
                // Only hex data are joined, so a backslash at the end of any other value does not
                // swallow the next line.
                if (LowerAscii(Data.substr(0, 3)) == "hex") {
                    while (!Data.empty() && Data.back() == '\\') {
                        Data.pop_back();
                        std::string_view MoreRaw, MoreContent;
                        // The text ended although a backslash promised more, so the value is
                        // incomplete and the line stays Bad.
                        if (!NextLine(MoreRaw, MoreContent)) {
                            Complete = false;
                            break;
                        }
                        // All physical lines of the value become one entry, so output keeps their
                        // layout and SetValue replaces them together.
                        Line.Raw += MoreRaw;
                        Data += TrimRight(TrimLeft(MoreContent));
                    }
                }
                auto Parsed = Complete ? ParseData(Data) : std::nullopt;
                // A well-formed value is still Bad when no section is current, since it has no key
                // to belong to.
                if (Parsed && !Key.empty()) {
                    Line.Kind = Parsed->Delete ? TKind::DeleteValue : TKind::Value;
                    Line.Name = std::move(*Name);
                    Line.Data = std::move(Parsed->Value);
                    Line.Key = Key;
                    Line.KeyFold = KeyFold;
                }
            }
        } else {
            Line.Kind = TKind::Bad;
        }
        if (Line.Kind == TKind::DeleteSection) Doc.FHasDeleteSection = true;
        if (Line.Kind != TKind::Blank) SeenContent = true;
        if (Line.Kind == TKind::Bad) Doc.FWhole = false;
        Doc.FLines.push_back(std::move(Line));
    }
    if (!Doc.FHasHeader) Doc.FWhole = false;
    Doc.Reindex();
    return Doc;
}

namespace {

// The index key of a value: its key and name, folded, apart by a line break (which neither
// can hold).
std::string ValueIndexKey(std::string_view KeyFold, std::string_view NameFold) {
    std::string R;
    R.reserve(KeyFold.size() + 1 + NameFold.size());
    R.append(KeyFold).append("\n").append(NameFold);
    return R;
}

} // namespace

// The indexes hold positions in FLines, so any insertion before the end makes them stale.
// Appending needs only IndexLine for the new line.
void THiveDocument::Reindex() {
    FLastValueLine.clear();
    FLastSectionAtOrBelow.clear();
    for (std::size_t I = 0; I < FLines.size(); ++I)
        IndexLine(I);
}

void THiveDocument::IndexLine(std::size_t I) {
    const TLine& L = FLines[I];
    if (L.Kind == TKind::Value || L.Kind == TKind::DeleteValue) {
        // Lines are indexed in rising order, so the last one wins. Deletions are recorded too, as
        // they must hide an earlier value of the same name.
        FLastValueLine[ValueIndexKey(L.KeyFold, LowerAscii(L.Name))] = I;
    } else if (L.Kind == TKind::Section) {
        // The section stands for its key and for every key above it.
        std::string_view Key = L.KeyFold;
        while (true) {
            auto [It, New] = FLastSectionAtOrBelow.try_emplace(std::string(Key), I);
            if (!New) It->second = std::max(It->second, I);
            const std::size_t Slash = Key.rfind('\\');
            if (Slash == std::string_view::npos) break;
            Key = Key.substr(0, Slash);
        }
    }
}

// Lines before the returned index are hidden from Key by a later [-Key] or [-Ancestor].
std::size_t THiveDocument::Cutoff(std::string_view KeyFold) const {
    if (!FHasDeleteSection) return 0;
    for (std::size_t I = FLines.size(); I-- > 0;)
        if (FLines[I].Kind == TKind::DeleteSection && IsSameOrBelow(KeyFold, FLines[I].KeyFold))
            return I + 1;
    return 0;
}

std::optional<std::size_t> THiveDocument::FindValueLine(std::string_view KeyFold,
                                                        std::string_view NameFold) const {
    auto It = FLastValueLine.find(ValueIndexKey(KeyFold, NameFold));
    // Checking the last line is enough: if even that one lies before the cutoff, all earlier lines
    // for the value do as well.
    if (It == FLastValueLine.end() || It->second < Cutoff(KeyFold)) return std::nullopt;
    return It->second;
}

bool THiveDocument::KeyExists(std::string_view Key) const {
    std::string KeyFold = LowerAscii(Key);
    if (!ValidKeyPath(Key)) return false;
    // Roots exist without any section and cannot be hidden by a deleting one.
    if (KeyFold.find('\\') == std::string::npos) return true; // a root
    auto It = FLastSectionAtOrBelow.find(KeyFold);
    return It != FLastSectionAtOrBelow.end() && It->second >= Cutoff(KeyFold);
}

std::optional<TRegValue> THiveDocument::Value(std::string_view Key, std::string_view Name) const {
    auto I = FindValueLine(LowerAscii(Key), LowerAscii(Name));
    // A name that is absent and one whose last line deletes it give the same empty result.
    if (!I || FLines[*I].Kind == TKind::DeleteValue) return std::nullopt;
    return FLines[*I].Data;
}

void THiveDocument::EnsureFinalLineBreak() {
    if (!FLines.empty() && !FLines.back().Raw.ends_with('\n')) FLines.back().Raw += FNewline;
}

// Expects a key that has passed CheckKey, since it goes into the raw text as it stands. Nothing
// moves when lines are added at the end, so indexing the new section is enough.
void THiveDocument::AppendSection(std::string_view Key) {
    EnsureFinalLineBreak();
    if (!FLines.empty() && FLines.back().Kind != TKind::Blank) {
        TLine Gap;
        Gap.Raw = FNewline;
        FLines.push_back(std::move(Gap));
    }
    TLine Section;
    Section.Kind = TKind::Section;
    Section.Key = Key;
    Section.KeyFold = LowerAscii(Key);
    Section.Raw.append("[").append(Key).append("]").append(FNewline);
    FLines.push_back(std::move(Section));
    IndexLine(FLines.size() - 1);
}

void THiveDocument::CreateKey(std::string_view Key) {
    CheckKey(Key);
    // A section for a key further down also makes this key exist, so no line is added in that
    // case.
    if (!KeyExists(Key)) AppendSection(Key);
}

void THiveDocument::SetValue(std::string_view Key, std::string_view Name, const TRegValue& Value) {
    CheckKey(Key);
    if (HasLineBreak(Name)) throw Error("invalid registry value name");
    std::string KeyFold = LowerAscii(Key);
    if (auto I = FindValueLine(KeyFold, LowerAscii(Name))) {
        TLine& L = FLines[*I];
        // The line keeps its own kind of break, or none if it ends the text without one, so a
        // replacement changes nothing around it.
        std::string_view Newline = L.Raw.ends_with("\r\n") ? "\r\n"
                                   : L.Raw.ends_with('\n') ? "\n"
                                                           : "";
        // The line found may be a deletion, which now becomes a value. Position, key and name stay
        // the same, so the indexes remain right, and the name keeps the spelling it has in the
        // file.
        L.Kind = TKind::Value;
        L.Data = Value;
        L.Raw = FormatValueWith(L.Name, Value, FNewline) + std::string(Newline);
        return;
    }
    // A new value goes after the last line of the key's last section.
    std::optional<std::size_t> Insert;
    // Starts at the cutoff because a value placed before a deleting section would be hidden by it.
    // Blank and Bad lines do not move the place: with the section at 3, values at 4 and 5 and a
    // gap at 6, the new line goes in at 6, ahead of the gap.
    for (std::size_t I = Cutoff(KeyFold); I < FLines.size(); ++I) {
        const TLine& L = FLines[I];
        if ((L.Kind == TKind::Section || L.Kind == TKind::Value || L.Kind == TKind::DeleteValue) &&
            L.KeyFold == KeyFold)
            Insert = I + 1;
    }
    if (!Insert) {
        AppendSection(Key);
        // The new section is now the last line, so its first value goes right behind it.
        Insert = FLines.size();
    }
    // The line before may be the last one of a text without a final line break.
    if (!FLines[*Insert - 1].Raw.ends_with('\n')) FLines[*Insert - 1].Raw += FNewline;
    TLine Line;
    Line.Kind = TKind::Value;
    Line.Key = Key;
    Line.KeyFold = KeyFold;
    Line.Name = Name;
    Line.Data = Value;
    Line.Raw = FormatValueWith(Name, Value, FNewline) + FNewline;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(*Insert), std::move(Line));
    Reindex(); // the lines after it have moved
}

std::string THiveDocument::Text() const {
    std::string Out;
    if (FBom) Out += Bom;
    // Without a header the text would not be recognised, so one is put in front, followed by an
    // empty line.
    if (!FHasHeader) {
        Out += HeaderText;
        Out += FNewline;
        Out += FNewline;
    }
    for (const TLine& L : FLines)
        if (L.Kind != TKind::Bad) Out += L.Raw;
    // A line dropped at the end may leave the last kept one without its line break, which is
    // fine; but a kept line must never run into a following one.
    return Out;
}

// Keys and names are folded and sorted, so texts that differ only in case, layout, comments or the
// order of their keys give the same result. Keys known only from a section below them are not
// listed.
std::string THiveDocument::Dump() const {
    // Replays the lines in order, as an import would.
    std::map<std::string, std::map<std::string, TRegValue>> Keys;
    for (const TLine& L : FLines) {
        switch (L.Kind) {
        case TKind::Section:
            // The bare look-up creates the entry, so a section without values still shows up.
            Keys[L.KeyFold];
            break;
        case TKind::DeleteSection:
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            for (auto It = Keys.begin(); It != Keys.end();)
                It = IsSameOrBelow(It->first, L.KeyFold) ? Keys.erase(It) : std::next(It);
            break;
        case TKind::Value:
            Keys[L.KeyFold][LowerAscii(L.Name)] = L.Data;
            break;
        case TKind::DeleteValue:
            Keys[L.KeyFold].erase(LowerAscii(L.Name));
            break;
        default:
            break;
        }
    }
    std::string Out;
    for (const auto& [Key, Values] : Keys) {
        Out.append("[").append(Key).append("]\n");
        for (const auto& [Name, Value] : Values)
            Out += FormatValueWith(Name, Value, "\n") + "\n";
    }
    return Out;
}

std::string THiveDocument::FormatValue(std::string_view Name, const TRegValue& Value) {
    return FormatValueWith(Name, Value, "\n");
}

} // namespace lumadeck
