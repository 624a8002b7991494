// tabwell-export run as a process over the real tables of the corpus.
#include "cli/CliRun.h"
#include "platform/Collation.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tabwell {
namespace {

using test::RunCli;

// A real table of the international order: From "S" without a To runs to the end of the order.
TEST(CliCorpus, MissingRangeEndOfAnInternationalOrderRunsToItsEnd)
{
    const std::filesystem::path corpus = test::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no corpus";
    const std::string customer = (corpus / "paradox/paradoxdriver/db/CUSTOMER.DB").string();
    const std::vector<std::string> args{customer, "--index", "City", "--fields", "City", "--no-header"};
    const std::string all = RunCli(args).out;
    std::string expected;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos)
            end = all.size();
        const std::string city = all.substr(start, end - start);
        if (platform::CompareInternational(city, "S", false) >= 0)
            expected += (expected.empty() ? "" : "\r\n") + city;
        start = end + 2;
    }
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> ranged = args;
    ranged.insert(ranged.end(), {"--range-from", "S"});
    const test::CliOutcome o = RunCli(ranged);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, expected);
}

} // namespace
} // namespace tabwell
