#include "migrate/CodePageDetection.h"

#include "export/MigrationValues.h"
#include "platform/CodePage.h"
#include "platform/CodePageImpl.h"
#include "platform/Strings.h"

#include <array>
#include <cstring>
#include <optional>
#include <uchardet/uchardet.h>
#include <vector>

namespace tabwell::migrate {

namespace {

constexpr uint32_t kSampleRecords = 10000;
constexpr size_t kSampleBytes = 1 << 20;
// Fewer characters beyond ASCII than this say too little to go by: a name with one accent reads as well
// in half the code pages. (The detector's own confidence is not available from the library as packaged.)
constexpr size_t kMinEvidence = 8;

// The code pages the detector's names stand for, where the engine has one that decodes the same letters.
struct DetectorName
{
    const char* name;
    int codePage;
};

constexpr std::array kDetectorNames{
    DetectorName{"UTF-8", platform::CodePage::kUtf8},
    DetectorName{"IBM866", 866},
    DetectorName{"IBM852", 852},
    DetectorName{"IBM855", 855},
    DetectorName{"WINDOWS-1250", 1250},
    DetectorName{"WINDOWS-1251", 1251},
    DetectorName{"WINDOWS-1252", 1252},
    DetectorName{"WINDOWS-1253", 1253},
    DetectorName{"WINDOWS-1254", 1254},
    DetectorName{"WINDOWS-1255", 1255},
    DetectorName{"WINDOWS-1256", 1256},
    DetectorName{"WINDOWS-1257", 1257},
    DetectorName{"WINDOWS-1258", 1258},
    // ISO-8859-1 and -15 differ from 1252 in A4, A6, A8, B4, B8, BC to BE and the C1 controls; -9 from 1254
    // likewise. Text in them that 1252 decodes to the same letters passes the check below, other text not.
    DetectorName{"ISO-8859-1", 1252},
    DetectorName{"ISO-8859-15", 1252},
    DetectorName{"ISO-8859-9", 1254},
    // TIS-620 is the letters of 874 without its additions at 80 to 9F.
    DetectorName{"TIS-620", 874},
    DetectorName{"SHIFT_JIS", 932},
    DetectorName{"GB18030", 936},
    DetectorName{"EUC-KR", 949},
    DetectorName{"UHC", 949},
    DetectorName{"BIG5", 950},
};

int CodePageOfDetectorName(std::string_view name)
{
    for (const DetectorName& entry : kDetectorNames) {
        if (platform::EqualsIgnoreAsciiCase(name, entry.name))
            return platform::CodePage::Find(entry.codePage) ? entry.codePage : 0;
    }
    return 0;
}

enum class Script
{
    None, // punctuation and symbols that any script's text holds
    Odd,  // characters that are not in running text: box drawing, math, control pictures
    Latin,
    Greek,
    Cyrillic,
    Hebrew,
    Arabic,
    Thai,
    Cjk, // Chinese, Japanese and Korean letters, kana and their punctuation
    Count,
};

Script ScriptOf(uint32_t cp)
{
    if ((cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x1E00 && cp <= 0x1EFF))
        return Script::Latin;
    if (cp >= 0xA0 && cp <= 0xBF)
        return Script::None; // NBSP, currency signs, section, quotes, degree, fractions
    if (cp == 0xD7 || cp == 0xF7)
        return Script::None;
    if (cp >= 0x370 && cp <= 0x3FF)
        return Script::Greek;
    if (cp >= 0x400 && cp <= 0x52F)
        return Script::Cyrillic;
    if (cp >= 0x591 && cp <= 0x5F4)
        return Script::Hebrew;
    if ((cp >= 0x600 && cp <= 0x6FF) || (cp >= 0xFB50 && cp <= 0xFEFC))
        return Script::Arabic;
    if (cp >= 0xE00 && cp <= 0xE7F)
        return Script::Thai;
    if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3100 && cp <= 0x318F) || (cp >= 0x3400 && cp <= 0x9FFF) ||
        (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF))
        return Script::Cjk;
    if ((cp >= 0x2010 && cp <= 0x2027) || cp == 0x2030 || cp == 0x2039 || cp == 0x203A || cp == 0x20AC ||
        cp == 0x2116 || cp == 0x2122 || cp == 0x200E || cp == 0x200F)
        return Script::None;
    return Script::Odd;
}

bool IsAsciiLetter(uint32_t cp)
{
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}

void AppendTrimmed(const uint8_t* p, size_t n, std::string& out)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0))
        --n;
    if (n == 0)
        return;
    // NUL bytes end many writers' texts; what follows one is padding or leftovers, not text.
    const void* nul = std::memchr(p, 0, n);
    if (nul)
        n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
    out.append(reinterpret_cast<const char*>(p), n);
    out.push_back('\n');
}

} // namespace

const char* CodePageSourceName(CodePageSource source)
{
    switch (source) {
    case CodePageSource::Header:
        return "header";
    case CodePageSource::Detected:
        return "detected";
    case CodePageSource::Given:
        return "given";
    case CodePageSource::Default:
        break;
    }
    return "default";
}

std::string SampleTextBytes(data::TableSource& source)
{
    const platform::CodePage* page = platform::CodePage::Find(source.Info().codePage);
    if (!page)
        page = &platform::CodePage::Default();
    std::string sample;
    // The engine hands names and memos over decoded; the default code page defines every byte, so
    // encoding them back gives the stored bytes.
    for (const data::FieldDef& def : source.Fields()) {
        const std::string raw = page->FromUtf8(def.name);
        AppendTrimmed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sample);
    }
    const bool dbase = source.Info().format == "dBASE";
    std::vector<int> texts;
    std::vector<int> memos;
    const auto& fields = source.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const exporting::MigrationKind kind = exporting::MigrationKindOf(fields[i], dbase);
        if (kind == exporting::MigrationKind::Text)
            texts.push_back(static_cast<int>(i));
        else if (kind == exporting::MigrationKind::Memo)
            memos.push_back(static_cast<int>(i));
    }
    if (texts.empty() && memos.empty())
        return sample;
    data::Value value;
    bool memosReadable = true;
    try {
        for (uint32_t n = 0; n < kSampleRecords && sample.size() < kSampleBytes && source.HasRecord(n); ++n) {
            const uint8_t* record = source.Record(n);
            for (int column : texts) {
                const data::FieldDef& def = fields[static_cast<size_t>(column)];
                AppendTrimmed(record + def.offset, def.length, sample);
            }
            for (size_t m = 0; memosReadable && m < memos.size(); ++m) {
                try {
                    source.Read(record, memos[m], value);
                } catch (const std::exception&) {
                    memosReadable = false; // a missing or damaged memo file
                    break;
                }
                if (value.IsNull())
                    continue;
                const std::string raw =
                    value.type == data::ValueType::String ? page->FromUtf8(value.text) : value.text;
                AppendTrimmed(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), sample);
            }
        }
    } catch (const std::exception&) {
        // A damaged record ends the sample; reading the table reports the damage.
    }
    if (sample.size() > kSampleBytes)
        sample.resize(kSampleBytes);
    return sample;
}

namespace {

struct TextFigures
{
    bool plausible = false;
    size_t beyondAscii = 0;
    Script script = Script::None; // the dominant script of the letters beyond ASCII
};

TextFigures Examine(std::string_view utf8)
{
    TextFigures figures;
    std::array<size_t, static_cast<size_t>(Script::Count)> counts{};
    size_t inWordSymbols = 0;
    // Letters of the words that hold a Latin letter beyond ASCII, and those letters themselves: in real
    // text accents mark a few letters of a word; Cyrillic or Greek read in a Latin page is all accents.
    size_t accentedWordLetters = 0;
    size_t accentedLetters = 0;
    size_t wordLetters = 0;
    size_t wordAccented = 0;
    bool beforeLetter = false;
    bool pendingSymbol = false; // a symbol beyond ASCII right after a letter
    size_t pos = 0;
    auto endWord = [&] {
        if (wordAccented > 0) {
            accentedWordLetters += wordLetters;
            accentedLetters += wordAccented;
        }
        wordLetters = 0;
        wordAccented = 0;
    };
    while (pos < utf8.size()) {
        const uint32_t cp = platform::NextCodePoint(utf8, pos);
        if (cp == 0xFFFD)
            return figures; // a byte the code page leaves undefined, or broken UTF-8
        if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || (cp >= 0x7F && cp < 0xA0))
            return figures;
        const Script script = cp >= 0x80 ? ScriptOf(cp) : Script::None;
        const bool ascii = IsAsciiLetter(cp);
        const bool letter = ascii || script > Script::Odd;
        if (pendingSymbol && letter)
            ++inWordSymbols; // "Caf‚s": punctuation inside a word is a letter of another code page
        pendingSymbol = false;
        if (letter) {
            ++wordLetters;
            if (script == Script::Latin)
                ++wordAccented;
        } else if (cp != 0x2019 && cp != '\'') {
            endWord();
        }
        if (cp >= 0x80) {
            ++figures.beyondAscii;
            ++counts[static_cast<size_t>(script)];
            // The apostrophe and the middle dot stand inside words (l’homme, l·l).
            if (script == Script::None && beforeLetter && cp != 0x2019 && cp != 0xB7 && cp != 0xA0)
                pendingSymbol = true;
        }
        beforeLetter = letter;
    }
    endWord();
    if (figures.beyondAscii == 0) {
        figures.plausible = true;
        return figures;
    }
    size_t letters = 0;
    size_t dominant = 0;
    for (size_t s = static_cast<size_t>(Script::Latin); s < counts.size(); ++s) {
        letters += counts[s];
        if (counts[s] > dominant) {
            dominant = counts[s];
            figures.script = static_cast<Script>(s);
        }
    }
    if (dominant == 0)
        return figures;
    const size_t odd = counts[static_cast<size_t>(Script::Odd)] + (letters - dominant) + inWordSymbols;
    // Real text in the right code page holds next to nothing of other scripts or of box drawing.
    if (odd * 20 > figures.beyondAscii)
        return figures;
    if (figures.script == Script::Latin && accentedLetters * 2 > accentedWordLetters)
        return figures;
    figures.plausible = true;
    return figures;
}

} // namespace

namespace {

// The charset the detector names for the bytes, or nothing.
std::string DetectorAnswer(std::string_view bytes)
{
    std::string name;
    if (uchardet_t detector = uchardet_new()) {
        if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
            uchardet_data_end(detector);
            if (const char* charset = uchardet_get_charset(detector))
                name = charset;
        }
        uchardet_delete(detector);
    }
    return name;
}

// The text with the capitals of the Latin, Greek and Cyrillic alphabets made small.
std::string SmallLetters(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        uint32_t cp = platform::NextCodePoint(utf8, pos);
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) ||
            (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) || (cp >= 0x410 && cp <= 0x42F))
            cp += 0x20;
        else if (cp >= 0x400 && cp <= 0x40F)
            cp += 0x50;
        platform::AppendUtf8(static_cast<char32_t>(cp), out);
    }
    return out;
}

} // namespace

bool PlausibleText(std::string_view utf8, size_t& evidence)
{
    const TextFigures figures = Examine(utf8);
    evidence = figures.beyondAscii;
    return figures.plausible;
}

int DetectCodePage(std::string_view sample)
{
    bool high = false;
    for (char c : sample) {
        if (static_cast<uint8_t>(c) >= 0x80) {
            high = true;
            break;
        }
    }
    if (!high)
        return 0; // ASCII reads the same in every code page the engine has
    const int named = CodePageOfDetectorName(DetectorAnswer(sample));
    if (named != 0) {
        const TextFigures figures = Examine(platform::CodePage::Find(named)->ToUtf8(sample));
        if (figures.plausible && figures.beyondAscii >= kMinEvidence)
            return named;
    }
    // The detector named nothing the text bears out. Its models are of running text in small letters and
    // miss tables of names in capitals: each single-byte page whose reading is plausible is put to it again
    // with that reading in small letters. A page it then names is the answer, unless another page it names
    // reads the text otherwise.
    const platform::CodePage* found = nullptr;
    std::string foundText;
    for (size_t i = 0; i < platform::detail::kCodePageEntryCount; ++i) {
        const platform::detail::CodePageEntry& entry = platform::detail::kCodePageEntries[i];
        const platform::CodePage* page = platform::CodePage::Find(entry.number);
        if (!page || entry.impl.leads != nullptr || entry.number == named)
            continue;
        std::string text = page->ToUtf8(sample);
        const TextFigures figures = Examine(text);
        if (!figures.plausible || figures.beyondAscii < kMinEvidence)
            continue;
        if (CodePageOfDetectorName(DetectorAnswer(page->FromUtf8(SmallLetters(text)))) != entry.number)
            continue;
        if (found && foundText != text)
            return 0;
        if (!found) {
            found = page;
            foundText = std::move(text);
        }
    }
    return found ? found->Number() : 0;
}

std::function<std::unique_ptr<data::TableSource>(const std::string&, const data::OpenOptions&)>
DecidingOpener(
    std::function<std::unique_ptr<data::TableSource>(const std::string&, const data::OpenOptions&)> inner)
{
    if (!inner)
        inner = [](const std::string& path, const data::OpenOptions& options) {
            return data::OpenTableSource(path, options);
        };
    return [inner](const std::string& path, const data::OpenOptions& given) {
        auto source = inner(path, given);
        if (given.codePageOverride != 0 || source->Info().codePageStated)
            return source;
        const int detected = DetectCodePage(SampleTextBytes(*source));
        if (detected == 0 || detected == source->Info().codePage)
            return source;
        data::OpenOptions options = given;
        options.codePageOverride = detected;
        source.reset();
        return inner(path, options);
    };
}

data::PasswordProvider AskOnce(data::PasswordProvider ask)
{
    if (!ask)
        return ask;
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    return [ask = std::move(ask), answer](const std::string& table) {
        if (!*answer)
            *answer = ask(table);
        return **answer;
    };
}

std::unique_ptr<data::TableSource> OpenDecided(const std::string& path, data::OpenOptions options, int given,
                                               bool always, CodePageDecision& decision)
{
    // The table is opened twice when its header names no code page; a password typed once serves both.
    options.passwords = AskOnce(std::move(options.passwords));
    if (given != 0 && always) {
        options.codePageOverride = given;
        decision = {given, CodePageSource::Given};
        auto source = data::OpenTableSource(path, options);
        decision.codePage = source->Info().codePage;
        return source;
    }
    options.codePageOverride = 0;
    auto source = data::OpenTableSource(path, options);
    if (source->Info().codePageStated) {
        decision = {source->Info().codePage, CodePageSource::Header};
        return source;
    }
    int chosen = given;
    decision.source = CodePageSource::Given;
    if (chosen == 0) {
        chosen = DetectCodePage(SampleTextBytes(*source));
        decision.source = CodePageSource::Detected;
    }
    if (chosen == 0 || chosen == source->Info().codePage) {
        if (chosen == 0)
            decision.source = CodePageSource::Default;
        decision.codePage = source->Info().codePage;
        return source;
    }
    source.reset();
    options.codePageOverride = chosen;
    source = data::OpenTableSource(path, options);
    decision.codePage = source->Info().codePage;
    return source;
}

} // namespace tabwell::migrate
