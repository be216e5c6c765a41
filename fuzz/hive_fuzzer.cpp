// fuzz-libs: lumadeck_platform
// The registry hive parser on arbitrary text. Besides not crashing, it checks what the store
// relies on: a text that reads whole is written back unchanged; what a text means survives
// being written back without its unreadable lines; setting one value changes that value only.
//
// Run: hive_fuzzer -dict=fuzz/hive.dict <corpus folder> fuzz/hive-seeds
#include "platform/HiveDocument.h"
#include "util/AsciiCase.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

using namespace lumadeck;

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

// The (key, value line) pairs of a Dump.
std::set<std::pair<std::string, std::string>> Pairs(const std::string& Dump) {
    std::set<std::pair<std::string, std::string>> Out;
    std::string Key, Value;
    std::size_t Start = 0;
    while (Start < Dump.size()) {
        std::size_t End = Dump.find('\n', Start);
        std::string Line = Dump.substr(Start, End - Start);
        Start = End + 1;
        if (Line.starts_with("  ")) { // continuation of a hex value
            Value += '\n' + Line;
            continue;
        }
        if (!Value.empty()) Out.emplace(Key, Value);
        Value.clear();
        if (Line.starts_with('['))
            Key = Line;
        else
            Value = Line;
    }
    if (!Value.empty()) Out.emplace(Key, Value);
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    THiveDocument Doc = THiveDocument::Parse(Text);
    const std::string Meaning = Doc.Dump();
    if (Doc.ParsedWhole()) Check(Doc.Text() == Text);

    THiveDocument Clean = THiveDocument::Parse(Doc.Text());
    Check(Clean.ParsedWhole());
    Check(Clean.Dump() == Meaning);
    Check(Clean.Text() == Doc.Text());

    // Set one value, named by the input's first bytes, under a key that may or may not exist.
    const char* Key = (Size > 0 && (Data[0] & 1)) ? "HKEY_CURRENT_USER\\Software\\Lumadeck"
                                                  : "hkey_current_user\\A";
    std::string Name = Text.substr(0, Size % 7);
    for (char& C : Name)
        if (C == '\r' || C == '\n' || C == '\0') C = '_';
    TRegValue Value = (Size & 2) ? TRegValue::Dword(static_cast<uint32_t>(Size))
                                 : TRegValue::String(Text.substr(Size / 2, 40));
    Doc.SetValue(Key, Name, Value);
    Check(Doc.Value(Key, Name) == Value);
    Check(Doc.KeyExists(Key));
    THiveDocument Written = THiveDocument::Parse(Doc.Text());
    Check(Written.ParsedWhole());
    Check(Written.Value(Key, Name) == Value);
    Check(Written.Dump() == Doc.Dump());

    // Everything else means what it meant before.
    std::string Folded = THiveDocument::FormatValue(Name, Value);
    std::string NamePrefix = LowerAscii(Folded.substr(0, Folded.find('=') + 1));
    std::string KeyLine = LowerAscii("[" + std::string(Key) + "]");
    auto After = Pairs(Written.Dump());
    for (const auto& P : Pairs(Meaning))
        if (!(P.first == KeyLine && P.second.starts_with(NamePrefix))) Check(After.count(P) == 1);
    return 0;
}
