// The scratch file: blocks read back as written, given-back places taken
// again by blocks of their rounded length, the end cut back, no name left in
// the folder, and a folder where no file can be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/ScratchFile.h"
#include "system/TempFolder.h"

namespace {

std::vector<uint8_t> pattern(int64_t length, uint8_t seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

std::vector<uint8_t> readBack(const CScratchFile& file, int64_t at, int64_t length)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    return file.read(at, bytes.data(), length) ? bytes : std::vector<uint8_t>();
}

} // namespace

TEST(ScratchFile, BlocksComeBackAsWrittenAndGivenBackPlacesAreTakenAgain)
{
    testsupport::TempFolder folder;
    std::shared_ptr<CScratchFile> file = CScratchFile::create(folder.path());
    ASSERT_TRUE(file);
    // Nothing in the folder names it, before and after writing.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    const std::vector<uint8_t> a = pattern(700, 1), b = pattern(5000, 2), c = pattern(600, 3);
    const int64_t atA = file->write(a.data(), int64_t(a.size()));
    const int64_t atB = file->write(b.data(), int64_t(b.size()));
    ASSERT_EQ(atA, 0);
    // Blocks start on the grain: 700 bytes take two grains.
    ASSERT_EQ(atB, 2 * CScratchFile::kGrain);
    EXPECT_EQ(file->heldBytes(), 5700);
    EXPECT_EQ(readBack(*file, atA, 700), a);
    EXPECT_EQ(readBack(*file, atB, 5000), b);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // A block of the same rounded length takes A's place; B stays whole.
    file->release(atA, 700);
    const int64_t atC = file->write(c.data(), int64_t(c.size()));
    EXPECT_EQ(atC, atA);
    EXPECT_EQ(readBack(*file, atC, 600), c);
    EXPECT_EQ(readBack(*file, atB, 5000), b);
    EXPECT_EQ(file->heldBytes(), 5600);

    // Giving back the last blocks cuts the file back to the first one held.
    const int64_t end = file->fileBytes();
    const int64_t atD = file->write(a.data(), 100);
    EXPECT_EQ(atD, end);
    file->release(atD, 100);
    EXPECT_EQ(file->fileBytes(), end);
    file->release(atB, 5000);
    EXPECT_EQ(file->fileBytes(), 2 * CScratchFile::kGrain);
    file->release(atC, 600);
    EXPECT_EQ(file->fileBytes(), 0);
    EXPECT_EQ(file->heldBytes(), 0);
    // Nothing is read past the end or from a bad place.
    std::vector<uint8_t> out(16);
    EXPECT_FALSE(file->read(0, out.data(), 16));
    EXPECT_FALSE(file->read(-1, out.data(), 16));
}

TEST(ScratchFile, FreePlacesJoinTheirNeighboursAndABlockTakesTheSmallestThatFits)
{
    testsupport::TempFolder folder;
    std::shared_ptr<CScratchFile> file = CScratchFile::create(folder.path());
    ASSERT_TRUE(file);
    const int64_t g = CScratchFile::kGrain;
    const std::vector<uint8_t> one = pattern(g, 4), two = pattern(2 * g, 5), three = pattern(3 * g, 6);
    // In grains: 0 one, 1-2 two, 3 one, 4-6 three, 7 one.
    const int64_t at0 = file->write(one.data(), g), at1 = file->write(two.data(), 2 * g);
    const int64_t at3 = file->write(one.data(), g), at4 = file->write(three.data(), 3 * g);
    const int64_t at7 = file->write(one.data(), g);
    ASSERT_EQ(at7, 7 * g);
    file->release(at1, 2 * g);
    file->release(at4, 3 * g);
    // 100 bytes go to the two-grain place, not the three-grain one; the
    // rest of it stays free.
    const std::vector<uint8_t> small = pattern(100, 8);
    EXPECT_EQ(file->write(small.data(), 100), at1);
    EXPECT_EQ(file->write(three.data(), 3 * g), at4);
    // Grain 3 given back joins grain 2: two grains fit there.
    file->release(at3, g);
    EXPECT_EQ(file->write(two.data(), 2 * g), 2 * g);
    EXPECT_EQ(file->fileBytes(), 8 * g);
    EXPECT_EQ(readBack(*file, at0, g), one);
    EXPECT_EQ(readBack(*file, at1, 100), small);
    EXPECT_EQ(readBack(*file, 2 * g, 2 * g), two);
    EXPECT_EQ(readBack(*file, at4, 3 * g), three);
    EXPECT_EQ(file->heldBytes(), 2 * g + 100 + 2 * g + 3 * g);
}

TEST(ScratchFile, AFolderThatCannotHoldOneGivesNoFileAndSaysWhy)
{
    testsupport::TempFolder folder;
    std::string failure;
    EXPECT_FALSE(CScratchFile::create(folder.file("missing/deeper"), &failure));
    EXPECT_FALSE(failure.empty());
}
