// Every real table of the shared corpus: the code page it is read in against the one its reference dump
// names.
#include "migrate/CodePageDetection.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace tabwell;
namespace fs = std::filesystem;

namespace {

// The code page of the dump's "# text" line: "cp866 (...)", "CP850", "big5 (...)", "ascii", "(none)". 0 for
// a dump that decodes nothing beyond ASCII, -1 for a code page the engine does not have.
int DumpCodePage(const fs::path& dump)
{
    std::ifstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* prefix : {"# text decoded as: ", "# text converted from: "}) {
            if (line.rfind(prefix, 0) != 0)
                continue;
            std::string name = platform::UpperAscii(line.substr(std::string(prefix).size()));
            name = name.substr(0, name.find(' '));
            if (name == "ASCII" || name == "(NONE)")
                return 0;
            if (name == "BIG5")
                return 950;
            if (name.rfind("CP", 0) == 0)
                return platform::CodePage::Find(std::stoi(name.substr(2))) ? std::stoi(name.substr(2)) : -1;
            return -1;
        }
    }
    return 0;
}

} // namespace

TEST(CodePageCorpus, UnmarkedTablesComeOutInTheCodePageTheirDumpNames)
{
    const fs::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "corpus absent";
    int unmarked = 0;
    int detected = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const std::string ext = platform::UpperAscii(entry.path().extension().string());
        if (ext != ".DB" && ext != ".DBF")
            continue;
        const fs::path relative = fs::relative(entry.path(), corpus);
        const fs::path dump = corpus / "expected" / (relative.string() + ".txt");
        if (!fs::exists(dump))
            continue;
        SCOPED_TRACE(relative.string());
        // The header's own reading, as the engine gives it without detection.
        std::unique_ptr<data::TableSource> plain;
        try {
            plain = data::OpenTableSource(entry.path().string());
        } catch (const std::exception&) {
            continue; // protected or unreadable: other tests cover it
        }
        migrate::CodePageDecision decision;
        auto source = migrate::OpenDecided(entry.path().string(), {}, 0, false, decision);
        EXPECT_EQ(source->Info().codePage, decision.codePage);
        if (plain->Info().codePageStated) {
            // A code page the header names never changes.
            EXPECT_EQ(decision.source, migrate::CodePageSource::Header);
            EXPECT_EQ(decision.codePage, plain->Info().codePage);
            continue;
        }
        ++unmarked;
        const int named = DumpCodePage(dump);
        if (named <= 0) {
            // Nothing beyond ASCII is decoded by the dump, or a code page the engine lacks (HP Roman-8): the
            // default stays.
            EXPECT_EQ(decision.codePage, platform::CodePage::Default().Number());
            EXPECT_EQ(decision.source, migrate::CodePageSource::Default);
        } else {
            EXPECT_EQ(decision.codePage, named);
            EXPECT_EQ(decision.source, migrate::CodePageSource::Detected);
            ++detected;
        }
    }
    EXPECT_GT(unmarked, 30);
    EXPECT_EQ(detected, 4); // three Russian tables in cp866, one Chinese in Big5
}
