#pragma once
// The text of a registry hive file in the registry's export format (REGEDIT4), parsed into
// lines. Every line keeps the bytes it was read from, so values, comments and spacing that
// nobody changes are written back exactly as they were; only the values that are set get new
// text. Keys and value names compare without regard to ASCII letter case, as in the registry.
//
// The file is read the way an import reads it, top to bottom: a later line for the same value
// wins, "Name"=- removes a value and [-Key] removes a key with everything below it. A line that
// cannot be read is skipped (values under a section header that cannot be read are skipped with
// it); ParsedWhole() then says false, and Text() leaves such lines out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumadeck {

// Value types, numbered as in the Windows registry.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

// A value as the registry holds it: its type and its raw data bytes.
struct TRegValue {
    uint32_t Type = REG_NONE;
    std::vector<uint8_t> Data;

    static TRegValue Dword(uint32_t Number);     // four bytes, little endian
    static TRegValue String(std::string_view S); // REG_SZ: the text and one zero byte
    bool operator==(const TRegValue&) const = default;
};

class THiveDocument {
public:
    static THiveDocument Parse(std::string_view Text);

    // False when some line could not be read, the REGEDIT4 header is missing, or the text ends
    // inside a value that continues on the next line.
    bool ParsedWhole() const { return FWhole; }

    // Keys are full paths: "HKEY_CURRENT_USER\\Software\\Lumadeck". A key exists when it or a
    // key below it has a section. The root key always exists.
    bool KeyExists(std::string_view Key) const;
    // The value in effect, if any. Name "" is the key's default value (written @).
    std::optional<TRegValue> Value(std::string_view Key, std::string_view Name) const;

    // Adds a section for Key unless the key already has one. Throws Error for a key that
    // cannot be written (unknown root, empty part, line breaks).
    void CreateKey(std::string_view Key);
    // Sets Name under Key, creating the key. The value's existing line is replaced (keeping
    // the spelling of its name); a new value goes to the end of its key's last section.
    // Throws Error for a key or name that cannot be written.
    void SetValue(std::string_view Key, std::string_view Name, const TRegValue& Value);

    // The document as hive text: the lines that were read, changed ones in their new form,
    // without the lines that could not be read, and with a REGEDIT4 header.
    std::string Text() const;

    // Every key and value in effect, sorted, one per line, keys and names in lower case: for
    // comparing two documents by meaning.
    std::string Dump() const;

    // The text of one value line (without its line break), as Text() writes it.
    static std::string FormatValue(std::string_view Name, const TRegValue& Value);

private:
    enum class TKind : uint8_t {
        Blank,         // empty line or comment
        Header,        // REGEDIT4
        Section,       // [Key]
        DeleteSection, // [-Key]
        Value,         // "Name"=data
        DeleteValue,   // "Name"=-
        Bad,           // anything that could not be read
    };
    struct TLine {
        TKind Kind = TKind::Blank;
        std::string Raw;     // the bytes of the line(s), line breaks included
        std::string Key;     // sections: the path as written; values: their section's path
        std::string KeyFold; // the same in lower case
        std::string Name;    // values: the name as written ("" for @)
        TRegValue Data;      // values
    };

    // Rebuilds the two indexes below from the lines; IndexLine adds one line to them.
    void Reindex();
    void IndexLine(std::size_t I);
    std::size_t Cutoff(std::string_view KeyFold) const;
    std::optional<std::size_t> FindValueLine(std::string_view KeyFold,
                                             std::string_view NameFold) const;
    void EnsureFinalLineBreak();
    void AppendSection(std::string_view Key);

    std::vector<TLine> FLines;
    bool FWhole = true;
    bool FHasHeader = false;
    bool FHasDeleteSection = false; // some [-Key] line: lookups must look for cut-offs
    // Lookups without walking the lines: the last line of each value (key and name folded,
    // apart by '\n'), and the last section line at or below each key.
    std::unordered_map<std::string, std::size_t> FLastValueLine;
    std::unordered_map<std::string, std::size_t> FLastSectionAtOrBelow;
    bool FBom = false;
    std::string FNewline = "\n";
};

} // namespace lumadeck
