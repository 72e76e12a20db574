/*
 * Runs the same tests in both delivery modes, which must return a whole file, follow rewrites
 * through one object and refuse a file that is missing or beyond the bound. A further test
 * compares a large kernel file with what the standard library reads from it. An empty file gives
 * an empty string, an unreadable one no value.
 */
#include "platform/linux/LinuxKernelFile.h"

#include "ScratchTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Delivery = LinuxKernelFile::Delivery;

class LinuxKernelFileDeliveryTest : public testing::TestWithParam<Delivery> { };

TEST_P(LinuxKernelFileDeliveryTest, ReadsFilesLargerThanItsFirstBuffer)
{
    ScratchTree tree;
    const std::string text(10000, 'x');
    tree.write(QStringLiteral("big"), text);
    LinuxKernelFile file(tree.path() + "/big", 64 * 1024, GetParam());
    EXPECT_EQ(file.read(), text);
    // The second read must start at the beginning again, not where the first one ended.
    EXPECT_EQ(file.read(), text);
}

TEST_P(LinuxKernelFileDeliveryTest, SeesContentsRewrittenInPlace)
{
    ScratchTree tree;
    tree.write(QStringLiteral("f"), "first contents\n");
    LinuxKernelFile file(tree.path() + "/f", 4096, GetParam());
    EXPECT_EQ(file.read(), "first contents\n");
    // The contents shrink from 15 bytes to 2 and then to none, so a tail left from an earlier read
    // would show.
    tree.write(QStringLiteral("f"), "2\n");
    EXPECT_EQ(file.read(), "2\n");
    tree.write(QStringLiteral("f"), "");
    EXPECT_EQ(file.read(), "");
}

TEST_P(LinuxKernelFileDeliveryTest, FileBeyondTheBoundIsUnreadable)
{
    ScratchTree tree;
    tree.write(QStringLiteral("f"), std::string(5000, 'y'));
    LinuxKernelFile file(tree.path() + "/f", 4096, GetParam());
    // 5000 bytes against a bound of 4096 give no value, not the first 4096 bytes.
    EXPECT_FALSE(file.read().has_value());
    EXPECT_FALSE(LinuxKernelFile(tree.path() + "/missing", 4096, GetParam()).read().has_value());
}

INSTANTIATE_TEST_SUITE_P(Deliveries, LinuxKernelFileDeliveryTest,
    testing::Values(Delivery::onePiece, Delivery::records), [](const testing::TestParamInfo<Delivery>& p) {
        return std::string(p.param == Delivery::onePiece ? "OnePiece" : "Records");
    });

// The kernel hands such a file over about a page per read, however large the buffer.
TEST(LinuxKernelFileTest, ReadsARecordByRecordKernelFileToItsEnd)
{
    std::ifstream stream("/proc/kallsyms");
    std::stringstream expected;
    expected << stream.rdbuf();
    // A file that cannot be opened leaves the text empty, so that case is skipped here too.
    if (expected.str().size() < 64 * 1024)
        GTEST_SKIP() << "no large record-by-record file to read here";
    LinuxKernelFile file("/proc/kallsyms", 256 * 1024 * 1024, Delivery::records);
    const auto text = file.read();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), expected.str().size());
}

} // namespace
