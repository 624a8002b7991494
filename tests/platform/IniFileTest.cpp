/*
 * Checks IniFile against real files in temporary directories: what its reads answer, which bytes
 * its writes leave, and what remains when a write fails. An unheld object goes to the file for
 * each call, while after Hold it works on a copy in memory that reaches the file only through
 * Commit. Several tests run the same steps in both modes because the results must agree. The
 * failure tests also count the directory's entries, since a new version is written beside the file
 * and then renamed over it, and must not be left behind.
 */
#include "platform/IniFile.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Messages.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace tabwell;
using namespace tabwell::platform;
using tabwell::test::ReadFileBytes;
using tabwell::test::TempDir;
using tabwell::test::WriteFileBytes;

namespace {

// Holds the details a write must not disturb: a leading comment, CRLF line ends, a blank line
// between sections, and blanks around a key and its value. The expected texts below repeat them
// byte for byte.
const char* const kBase = "; settings\r\n"
                          "[Settings]\r\n"
                          "Sourcepath=/data\r\n"
                          "Columns=1\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "Key = spaced value \r\n";

} // namespace

// Each row: a file before (nullptr: no file), a write, and the exact file after it.
TEST(IniFile, WritesChangeOnlyWhatTheyName)
{
    struct Case
    {
        const char* name;
        const char* before;
        // Takes only the IniFile, so one function serves both the held and the unheld run of its
        // row.
        std::function<void(IniFile&)> write;
        std::string after;
    };
    // Names are matched without regard to case, and the spelling already in the file stays.
    // Erasing Settings also takes the blank line before the next header, while the comment above
    // the section remains. A new section gets a blank line before it when other content precedes
    // it. In the last row the byte FC becomes C3 BC, because the whole file is written as UTF-8
    // and not just the added line.
    const Case cases[] = {
        {"new file is created by the first write", nullptr,
         [](IniFile& ini) { ini.WriteString("Settings", "Sourcepath", "/data"); },
         "[Settings]\r\nSourcepath=/data\r\n"},
        {"existing key replaced in place, its spelling kept", kBase,
         [](IniFile& ini) { ini.WriteString("SETTINGS", "sourcePATH", "/x"); },
         "; settings\r\n[Settings]\r\nSourcepath=/x\r\nColumns=1\r\n\r\n[Other]\r\nKey = spaced value \r\n"},
        {"new key at the end of its section, before the blank line", kBase,
         [](IniFile& ini) { ini.WriteBool("settings", "Lines", false); },
         "; settings\r\n[Settings]\r\nSourcepath=/data\r\nColumns=1\r\nLines=0\r\n\r\n[Other]\r\n"
         "Key = spaced value \r\n"},
        {"new section at the end of the file", kBase,
         [](IniFile& ini) { ini.WriteInteger("TableFields", "Fields", -3); },
         "; settings\r\n[Settings]\r\nSourcepath=/data\r\nColumns=1\r\n\r\n[Other]\r\nKey = spaced value \r\n"
         "\r\n[TableFields]\r\nFields=-3\r\n"},
        {"section erased whole", kBase, [](IniFile& ini) { ini.EraseSection("settings"); },
         "; settings\r\n[Other]\r\nKey = spaced value \r\n"},
        {"erasing a missing section leaves the file alone", kBase,
         [](IniFile& ini) { ini.EraseSection("Nope"); }, kBase},
        {"key deleted", kBase, [](IniFile& ini) { ini.DeleteKey("Settings", "Columns"); },
         "; settings\r\n[Settings]\r\nSourcepath=/data\r\n\r\n[Other]\r\nKey = spaced value \r\n"},
        {"LF file stays LF", "[A]\nx=1\n", [](IniFile& ini) { ini.WriteString("A", "y", "2"); },
         "[A]\nx=1\ny=2\n"},
        {"value with edge blanks is quoted", nullptr,
         [](IniFile& ini) { ini.WriteString("S", "Separator", " "); }, "[S]\r\nSeparator=\" \"\r\n"},
        {"long text stored whole", nullptr,
         [](IniFile& ini) { ini.WriteString("S", "K", std::string(300, 'x')); },
         "[S]\r\nK=" + std::string(300, 'x') + "\r\n"},
        {"each write of a series sees the ones before it", kBase,
         [](IniFile& ini) {
             // Erasing Other leaves the blank line that ended Settings as the last line of the
             // file. The section created next must use it and not add a second one. The last write
             // finds the key New under another spelling and changes its value to 2 in place.
             ini.EraseSection("Other");
             ini.WriteString("Other", "New", "1");
             ini.WriteString("Settings", "Columns", "0");
             ini.WriteString("settings", "Added", "a");
             ini.DeleteKey("Settings", "Sourcepath");
             ini.WriteString("OTHER", "new", "2");
         },
         "; settings\r\n[Settings]\r\nColumns=0\r\nAdded=a\r\n\r\n[Other]\r\nNew=2\r\n"},
        {"Windows-1252 file comes back as UTF-8", "[S]\r\nName=M\xFCller\r\n",
         [](IniFile& ini) { ini.WriteString("S", "Other", "\xC3\xA4"); },
         "[S]\r\nName=M\xC3\xBCller\r\nOther=\xC3\xA4\r\n"},
    };
    // A held file gives, once committed, exactly what the writes give one by one on the file.
    for (const bool held : {false, true}) {
        for (const Case& c : cases) {
            // A fresh directory for each row and mode keeps a file from an earlier run out of the
            // entry count and out of the rows that start without a file.
            TempDir dir;
            const auto path = dir / "Tabwell.INI";
            if (c.before != nullptr)
                WriteFileBytes(path, c.before);
            IniFile ini(path.string());
            if (held)
                ini.Hold();
            c.write(ini);
            if (held)
                ini.Commit();
            EXPECT_EQ(ReadFileBytes(path), c.after) << c.name << (held ? " (held)" : "");
            // Nothing but the file itself is left in the directory.
            size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                ++entries;
            EXPECT_EQ(entries, 1u) << c.name;
        }
    }
}

TEST(IniFile, Readings)
{
    TempDir dir;
    const auto path = dir / "set.exp";
    // Besides ordinary keys this text holds a commented key, a repeated key, and two sections
    // whose names differ only in case. Lookups must use the first of each pair, so Later in the
    // second section cannot be found under Settings.
    WriteFileBytes(path, "[Settings]\n"
                         "Columns=0x1\n"
                         "Hex=0XfF\n"
                         "Lines=yes\n"
                         "Neg=-12\n"
                         "Big=99999999999\n"
                         "Empty=\n"
                         "Quoted=\" a \"\n"
                         "  Padded  =  v  \n"
                         "; Commented=1\n"
                         "Dup=first\n"
                         "Dup=second\n"
                         "Long=" +
                             std::string(300, 'y') +
                             "\n"
                             "[settings]\n"
                             "Later=1\n"
                             "[Umlaut Ä]\n"
                             "Ü=1\n");
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "read afresh");
        IniFile ini(path.string());
        if (held)
            ini.Hold();
        EXPECT_EQ(ini.ReadString("SETTINGS", "columns", "d"), "0x1");
        EXPECT_TRUE(ini.ReadBool("Settings", "Columns", false));
        EXPECT_EQ(ini.ReadInteger("Settings", "Hex", 0), 255);
        // The value yes is not a number, so the default comes back. Asking with both defaults
        // shows that it is not simply taken as true.
        EXPECT_TRUE(ini.ReadBool("Settings", "Lines", true));
        EXPECT_FALSE(ini.ReadBool("Settings", "Lines", false));
        EXPECT_EQ(ini.ReadInteger("Settings", "Neg", 0), -12);
        // 99999999999 does not fit in 32 bits, so the default is returned and not a truncated
        // number.
        EXPECT_EQ(ini.ReadInteger("Settings", "Big", 7), 7);
        EXPECT_EQ(ini.ReadInteger("Settings", "Empty", 7), 7);
        // A key that is present but empty gives the empty string, not the default; only the
        // integer reading above falls back.
        EXPECT_EQ(ini.ReadString("Settings", "Empty", "d"), "");
        // The quotes are removed and the blanks inside them kept, whereas the unquoted value in
        // the next check loses its outer blanks.
        EXPECT_EQ(ini.ReadString("Settings", "Quoted", "d"), " a ");
        EXPECT_EQ(ini.ReadString("Settings", "Padded", "d"), "v");
        EXPECT_EQ(ini.ReadString("Settings", "Commented", "d"), "d");
        EXPECT_EQ(ini.ReadString("Settings", "Dup", "d"), "first");
        EXPECT_EQ(ini.ReadString("Settings", "Long", "d"), std::string(300, 'y'));
        EXPECT_EQ(ini.ReadString("Settings", "Later", "d"), "d");
        EXPECT_EQ(ini.ReadString("Missing", "Columns", "d"), "d");
        // Case folding covers letters beyond ASCII, in section names as well as in keys.
        EXPECT_EQ(ini.ReadInteger("umlaut ä", "ü", 0), 1);

        EXPECT_TRUE(ini.SectionExists("settings"));
        EXPECT_FALSE(ini.SectionExists("TableFields"));
        EXPECT_TRUE(ini.ValueExists("Settings", "PADDED"));
        EXPECT_FALSE(ini.ValueExists("Settings", "Commented"));
        const std::vector<std::string> keys = ini.ReadSection("Settings");
        // Keys are listed in file order with their own spelling. The repeated Dup appears twice,
        // although a read answers only with the first.
        const std::vector<std::string> expected = {"Columns", "Hex",    "Lines", "Neg", "Big", "Empty",
                                                   "Quoted",  "Padded", "Dup",   "Dup", "Long"};
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Settings", "settings", "Umlaut Ä"}));
    }
}

TEST(IniFile, MissingFileReadsDefaults)
{
    TempDir dir;
    // Neither creating the object nor reading through it needs the file to exist; a missing file
    // behaves like an empty one.
    IniFile ini((dir / "none.ini").string());
    EXPECT_EQ(ini.ReadString("Settings", "Separator", ";"), ";");
    EXPECT_TRUE(ini.ReadBool("Settings", "Columns", true));
    EXPECT_EQ(ini.ReadInteger("Settings", "ExportFileFilter", 0), 0);
    EXPECT_TRUE(ini.ReadSection("Settings").empty());
    EXPECT_FALSE(ini.SectionExists("Settings"));
}

TEST(IniFile, ValuesReadBackAsWritten)
{
    TempDir dir;
    IniFile ini((dir / "t.ini").string());
    // These values would change if written bare: outer blanks would be trimmed, and a pair of
    // quotes that belongs to the value would be removed on reading. The empty string must come
    // back as itself and not as the default.
    for (const std::string value : {" ", "\t", ";", " a;b ", "\"q\"", "'", "Grüße", ""}) {
        ini.WriteString("S", "V", value);
        EXPECT_EQ(ini.ReadString("S", "V", "default"), value) << "[" << value << "]";
    }
    ini.WriteInteger("S", "I", -2147483648LL);
    // The smallest int is written as a difference because 2147483648 alone does not fit in an int.
    EXPECT_EQ(ini.ReadInteger("S", "I", 0), -2147483647 - 1);
}

TEST(IniFile, FailedWriteNamesTheFileAndKeepsTheOldOne)
{
    TempDir dir;
    // The parent directory does not exist and the write does not create it. The message names only
    // the file, while Path() keeps the full path.
    const auto missingDir = dir / "no-such-dir" / "Tabwell.INI";
    IniFile ini(missingDir.string());
    try {
        ini.WriteString("Settings", "Columns", "1");
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Kann nicht nach Tabwell.INI schreiben");
        EXPECT_EQ(e.Path(), missingDir.string());
    }
}

TEST(IniFile, FailedReplaceLeavesNoTemporaryFile)
{
    // A directory in the file's place: the new file is written beside it, but cannot be renamed over it.
    TempDir dir;
    std::filesystem::create_directory(dir / "Tabwell.INI");
    IniFile ini((dir / "Tabwell.INI").string());
    EXPECT_THROW(ini.WriteString("Settings", "Columns", "1"), IoError);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The one entry is the directory that stands in the file's place, so the temporary file is
    // gone.
    EXPECT_EQ(entries, 1u);
}

TEST(IniFile, WriteProtectedDirectoryKeepsTheOldFile)
{
    TempDir dir;
    // Root may write in spite of the mode bits, so the expected error would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "write protection does not hold for root";
    const auto path = dir / "Tabwell.INI";
    WriteFileBytes(path, kBase);
    ::chmod(dir.Path().c_str(), 0555);
    // The file itself stays writable; the directory refuses the new file that would replace it.
    // EXPECT_THROW does not end the test when it fails, so the mode is restored in either case
    // before the directory goes out of scope.
    IniFile locked(path.string());
    EXPECT_THROW(locked.WriteString("Settings", "Columns", "0"), IoError);
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), kBase);
}

TEST(IniFile, HeldWritesReachTheFileOnlyAtCommit)
{
    TempDir dir;
    const auto path = dir / "set.exp";
    WriteFileBytes(path, kBase);
    {
        IniFile ini(path.string());
        ini.Hold();
        ini.WriteString("Settings", "Columns", "0");
        // Reads on the held object see its own pending writes, while the file still has the old
        // bytes.
        EXPECT_EQ(ini.ReadString("Settings", "Columns", "d"), "0");
        EXPECT_TRUE(ini.ValueExists("settings", "COLUMNS"));
        EXPECT_EQ(ReadFileBytes(path), kBase);
        // Destroyed without Commit: the file stays as it was.
    }
    EXPECT_EQ(ReadFileBytes(path), kBase);

    IniFile ini(path.string());
    ini.Hold();
    ini.WriteString("Settings", "Columns", "0");
    ini.Commit();
    EXPECT_NE(ReadFileBytes(path).find("Columns=0\r\n"), std::string::npos);
    // Held reads do not see later changes of the file; a fresh object does.
    WriteFileBytes(path, "[Settings]\nColumns=5\n");
    // Commit does not end the hold: the answer is still the 0 written above and not the 5 now in
    // the file.
    EXPECT_EQ(ini.ReadInteger("Settings", "Columns", 0), 0);
    EXPECT_EQ(IniFile(path.string()).ReadInteger("Settings", "Columns", 0), 5);
}

TEST(IniFile, FailingReplacementKeepsTheOldFileWhole)
{
    // Each step at which a replacement can be made to fail gets its own run. Whichever it is, the
    // old file must remain complete, with neither of the two pending changes in it.
    for (const char* step : {"write", "sync", "rename"}) {
        TempDir dir;
        const auto path = dir / "Tabwell.INI";
        WriteFileBytes(path, kBase);
        // The hook is set on the class, not on one object, so it stays active until it is reset
        // below.
        FileReplacement::SetFaultHook([step](std::string_view at, const std::string& target) {
            if (at == step)
                throw IoError("disk failure", target);
        });
        IniFile ini(path.string());
        ini.Hold();
        ini.WriteString("Settings", "Columns", "0");
        ini.EraseSection("Other");
        try {
            ini.Commit();
            // ADD_FAILURE lets the test go on, so the hook is still removed. FAIL would return
            // from here and leave it set for later tests.
            ADD_FAILURE() << "no error at " << step;
        } catch (const IoError& e) {
            // The caller sees the message for a failed write, not the text thrown by the hook.
            EXPECT_STREQ(e.what(), "Kann nicht nach Tabwell.INI schreiben") << step;
        }
        FileReplacement::SetFaultHook(nullptr);
        EXPECT_EQ(ReadFileBytes(path), kBase) << step;
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            ++entries;
        EXPECT_EQ(entries, 1u) << step;
    }
}

// A held file answers its reads from a table of its keys; the answers must be those of a search from the
// top of the file (the first of equal sections, the first of equal keys in it).
TEST(IniFile, HeldReadsFindWhatASearchFromTheTopFinds)
{
    TempDir dir;
    const auto path = dir / "big.exp";
    std::string text = "[TableFields]\n";
    for (int r = 1; r <= 3000; ++r)
        text += "Field-" + std::to_string(r) + "=F" + std::to_string(r) + "\n";
    // Adds the cases in which a table could answer wrongly: a second field-7 that must not replace
    // the first, and a section of the same name whose Field-3001 must stay hidden.
    text += "field-7=later duplicate\n[tablefields]\nField-3001=hidden\n[Ä]\nä=1\n";
    WriteFileBytes(path, text);
    IniFile held(path.string());
    held.Hold();
    // Never held, so it reads from the file and serves as the reference for the held object.
    const IniFile fresh(path.string());
    for (const char* key : {"Field-1", "FIELD-7", "Field-3000", "Field-3001", "Field-0"}) {
        EXPECT_EQ(held.ReadString("TableFields", key, "?"), fresh.ReadString("TableFields", key, "?")) << key;
    }
    // Fixed answers are checked too, because two objects that are wrong in the same way would
    // still agree with each other.
    EXPECT_EQ(held.ReadString("tablefields", "field-7", "?"), "F7");
    EXPECT_EQ(held.ReadString("TableFields", "Field-3001", "?"), "?");
    EXPECT_EQ(held.ReadInteger("ä", "Ä", 0), 1);
}

// A stray NUL would otherwise pass as part of a path ("T.DB\0" is no table) or make a number its default.
TEST(IniFile, ValueHoldingANulIsRefusedByKeyAndFile)
{
    TempDir dir;
    const std::string path = (dir / "SET.EXP").string();
    // The length is given because a string built from the literal alone would end at the first
    // NUL. The four lines take 12, 22, 11 and 11 bytes, which makes 56 with both NULs counted.
    WriteFileBytes(path,
                   std::string("[Settings]\r\nFileName=/data/T.DB\0\r\nFields=3\0\r\nColumns=1\r\n", 56));
    const IniFile ini(path);
    // Only the value that holds a NUL is refused; other keys of the same file can still be read.
    EXPECT_EQ(ini.ReadBool("Settings", "Columns", false), true);
    for (const char* key : {"FileName", "Fields"}) {
        try {
            // Fields goes through ReadInteger, so the check covers number readings as well as
            // strings. Returning the default 0 would count as a failure.
            if (std::string(key) == "Fields")
                ini.ReadInteger("Settings", key, 0);
            else
                ini.ReadString("Settings", key, "");
            ADD_FAILURE() << key << " read without an error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), messages::NulInValue(path, "Settings", key));
            // The check above builds its expected text with the same function, so this one
            // confirms separately that the key appears in the message.
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos);
        }
    }
}
