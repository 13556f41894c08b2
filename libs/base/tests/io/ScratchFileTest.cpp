// The scratch file: blocks read back as written, given-back places taken
// again by blocks of their rounded length, the end cut back, no name left in
// the folder, compacting, the bound, and a folder where no file can be made.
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
    ASSERT_EQ(file->placeOf(atA), 0);
    // Blocks start on the grain: 700 bytes take two grains.
    ASSERT_EQ(file->placeOf(atB), 2 * CScratchFile::kGrain);
    EXPECT_EQ(file->heldBytes(), 5700);
    EXPECT_EQ(readBack(*file, atA, 700), a);
    EXPECT_EQ(readBack(*file, atB, 5000), b);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    // A block of the same rounded length takes A's place; B stays whole.
    file->release(atA, 700);
    EXPECT_EQ(file->placeOf(atA), -1);
    const int64_t atC = file->write(c.data(), int64_t(c.size()));
    EXPECT_EQ(file->placeOf(atC), 0);
    EXPECT_EQ(readBack(*file, atC, 600), c);
    EXPECT_EQ(readBack(*file, atB, 5000), b);
    EXPECT_EQ(file->heldBytes(), 5600);

    // Giving back the last blocks cuts the file back to the first one held.
    const int64_t end = file->fileBytes();
    const int64_t atD = file->write(a.data(), 100);
    EXPECT_EQ(file->placeOf(atD), end);
    file->release(atD, 100);
    EXPECT_EQ(file->fileBytes(), end);
    file->release(atB, 5000);
    EXPECT_EQ(file->fileBytes(), 2 * CScratchFile::kGrain);
    file->release(atC, 600);
    EXPECT_EQ(file->fileBytes(), 0);
    EXPECT_EQ(file->heldBytes(), 0);
    // Nothing is read with a key given back or never answered.
    std::vector<uint8_t> out(16);
    EXPECT_FALSE(file->read(atC, out.data(), 16));
    EXPECT_FALSE(file->read(-1, out.data(), 16));
    EXPECT_FALSE(file->read(1000, out.data(), 16));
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
    ASSERT_EQ(file->placeOf(at7), 7 * g);
    file->release(at1, 2 * g);
    file->release(at4, 3 * g);
    // 100 bytes go to the two-grain place, not the three-grain one; the
    // rest of it stays free.
    const std::vector<uint8_t> small = pattern(100, 8);
    const int64_t atSmall = file->write(small.data(), 100);
    EXPECT_EQ(file->placeOf(atSmall), 1 * g);
    const int64_t atThree = file->write(three.data(), 3 * g);
    EXPECT_EQ(file->placeOf(atThree), 4 * g);
    // Grain 3 given back joins grain 2: two grains fit there.
    file->release(at3, g);
    const int64_t atTwo = file->write(two.data(), 2 * g);
    EXPECT_EQ(file->placeOf(atTwo), 2 * g);
    EXPECT_EQ(file->fileBytes(), 8 * g);
    EXPECT_EQ(readBack(*file, at0, g), one);
    EXPECT_EQ(readBack(*file, atSmall, 100), small);
    EXPECT_EQ(readBack(*file, atTwo, 2 * g), two);
    EXPECT_EQ(readBack(*file, atThree, 3 * g), three);
    EXPECT_EQ(file->heldBytes(), 2 * g + 100 + 2 * g + 3 * g);
}

TEST(ScratchFile, CompactingMovesBlocksDownUntilTheFileIsAboutWhatItHoldsAndEveryKeyStillReads)
{
    const int64_t g = CScratchFile::kGrain;
    struct Case {
        const char* name;
        int blocks;
        // The grains of block i; every other block is given back.
        int64_t (*grains)(int i, int blocks);
    };
    const Case cases[] = {
        // Holes of the blocks' own sizes: the last block fits one at once.
        {"mixed sizes", 600, [](int i, int) { return int64_t(1 + (i * 7) % 23); }},
        // Holes of one grain and a last block of 32: nothing takes it until
        // the holes have joined.
        {"holes smaller than the last block", 5000, [](int i, int n) { return i == n - 1 ? int64_t(32) : 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        std::shared_ptr<CScratchFile> file = CScratchFile::create(folder.path());
        ASSERT_TRUE(file);
        std::vector<int64_t> keys, lengths;
        for (int i = 0; i < c.blocks; ++i) {
            // Lengths off the grain, so that the rounding is part of it.
            const int64_t length = c.grains(i, c.blocks) * g - (i % 5);
            const std::vector<uint8_t> bytes = pattern(length, uint8_t(i));
            keys.push_back(file->write(bytes.data(), length));
            lengths.push_back(length);
            ASSERT_GE(keys.back(), 0);
        }
        // Little free room inside: nothing moves.
        EXPECT_EQ(file->compact(1 << 30), 0);
        for (int i = 0; i < c.blocks - 1; i += 2)
            file->release(keys[size_t(i)], lengths[size_t(i)]);
        const int64_t longBefore = file->fileBytes();
        ASSERT_GT(file->freeBytes(), CScratchFile::kCompactFrom);

        // In steps of at most about the budget (one block more).
        const int64_t budget = 64 * 1024;
        int steps = 0;
        for (int64_t moved = 0; (moved = file->compact(budget)) > 0; ++steps) {
            EXPECT_LT(moved, budget + 33 * g);
            ASSERT_LT(steps, 10000);
        }
        EXPECT_GT(steps, 1);
        EXPECT_LE(file->freeBytes(), (file->fileBytes() - file->freeBytes()) / 32);
        EXPECT_LT(file->fileBytes(), longBefore * 2 / 3);
        for (int i = 1; i < c.blocks; i += 2)
            ASSERT_EQ(readBack(*file, keys[size_t(i)], lengths[size_t(i)]), pattern(lengths[size_t(i)], uint8_t(i)))
                << "block " << i;
        // Given back after the moves, the file is empty again.
        for (int i = 1; i < c.blocks; i += 2)
            file->release(keys[size_t(i)], lengths[size_t(i)]);
        EXPECT_EQ(file->fileBytes(), 0);
        EXPECT_EQ(file->heldBytes(), 0);
    }
}

TEST(ScratchFile, AWriteThatWouldPassTheBoundIsRefusedAndFreePlacesUnderItAreStillTaken)
{
    testsupport::TempFolder folder;
    std::shared_ptr<CScratchFile> file = CScratchFile::create(folder.path());
    ASSERT_TRUE(file);
    const int64_t g = CScratchFile::kGrain;
    file->setLimit(4 * g);
    const std::vector<uint8_t> one = pattern(g, 1), two = pattern(2 * g, 2);
    const int64_t a = file->write(two.data(), 2 * g), b = file->write(one.data(), g);
    const int64_t c = file->write(one.data(), g);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    EXPECT_EQ(file->write(one.data(), 1), -1);
    EXPECT_EQ(file->refusedWrites(), 1);
    EXPECT_EQ(file->fileBytes(), 4 * g);
    file->release(b, g);
    const int64_t d = file->write(two.data(), g);
    EXPECT_EQ(file->placeOf(d), 2 * g);
    EXPECT_EQ(readBack(*file, a, 2 * g), two);
    EXPECT_EQ(readBack(*file, c, g), one);
    EXPECT_EQ(file->refusedWrites(), 1);
}

TEST(ScratchFile, AFolderThatCannotHoldOneGivesNoFileAndSaysWhy)
{
    testsupport::TempFolder folder;
    std::string failure;
    EXPECT_FALSE(CScratchFile::create(folder.file("missing/deeper"), &failure));
    EXPECT_FALSE(failure.empty());
}
