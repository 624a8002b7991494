#include "platform/MappedFile.h"

#include "platform/Error.h"
#include "platform/MappingGuard.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tabwell::platform {
namespace {

constexpr size_t kPage = 4096;

// A file of three pages of 0xAB, mapped.
struct MappedCopy
{
    test::TempDir dir;
    std::string path = (dir / "T.DB").string();
    MappedFile file;

    MappedCopy()
    {
        test::WriteFileBytes(path, std::string(3 * kPage, '\xAB'));
        file = MappedFile(path);
    }
    void CutTo(off_t size) const { ASSERT_EQ(::truncate(path.c_str(), size), 0); }
    uint8_t At(size_t offset) const { return *static_cast<const volatile uint8_t*>(file.Data() + offset); }
};

void ExpectCutShortError(const MappedFile& file)
{
    try {
        file.CheckWhole();
        ADD_FAILURE() << "no error for a file cut short";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.File(), file.Path());
        EXPECT_NE(std::string(e.what()).find("gekürzt"), std::string::npos) << e.what();
    }
}

TEST(MappedFile, PagePastTheEndOfAFileCutShortReadsZerosAndIsReported)
{
    MappedCopy copy;
    EXPECT_NO_THROW(copy.file.CheckWhole());
    const uint64_t faultsBefore = MappingGuard::FaultCount();
    copy.CutTo(kPage);
    EXPECT_EQ(copy.At(10), 0xAB);          // still in the file
    EXPECT_EQ(copy.At(2 * kPage + 10), 0); // a page past its end: zeros, no signal
    EXPECT_EQ(copy.At(kPage + 1), 0);      // an earlier page past the end too
    EXPECT_GT(MappingGuard::FaultCount(), faultsBefore);
    ExpectCutShortError(copy.file);
}

TEST(MappedFile, CutWithinTheLastPageIsFoundByTheSize)
{
    // No page is lost, so no fault: the size alone tells the bytes past the new end are zeros.
    MappedCopy copy;
    copy.CutTo(2 * kPage + 100);
    EXPECT_EQ(copy.At(2 * kPage + 200), 0);
    ExpectCutShortError(copy.file);
}

TEST(MappedFile, FaultInAnotherThreadIsCaughtThere)
{
    MappedCopy copy;
    copy.CutTo(0);
    uint8_t seen = 0xFF;
    std::thread reader([&] { seen = copy.At(kPage + 5); });
    reader.join();
    EXPECT_EQ(seen, 0);
    ExpectCutShortError(copy.file);
}

TEST(MappedFile, WithoutAGuardSlotTheBytesAreRead)
{
    // Every slot taken: the file is read instead of mapped, so cutting it changes nothing already read.
    std::vector<int> taken;
    static const char kDummy = 0;
    for (int slot; (slot = MappingGuard::Register(&kDummy, 1)) != MappingGuard::kNoSlot;)
        taken.push_back(slot);
    MappedCopy copy;
    for (int slot : taken)
        MappingGuard::Unregister(slot);
    ASSERT_FALSE(taken.empty());
    copy.CutTo(kPage);
    EXPECT_EQ(copy.At(2 * kPage + 10), 0xAB);
    ExpectCutShortError(copy.file);
}

TEST(MappedFileDeathTest, BusErrorOutsideAnyMappingStillEndsTheProgram)
{
    MappedCopy copy; // the guard is installed by now
    // Under AddressSanitizer its own handler reports the signal and exits; otherwise the signal kills.
    EXPECT_DEATH(std::raise(SIGBUS), "");
}

} // namespace
} // namespace tabwell::platform
