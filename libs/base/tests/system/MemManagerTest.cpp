/*
 * Checks an object pool and memory blocks that can be swapped out to files. Small subclasses count
 * deletions, record the pool's hooks and set a block's identity directly. The identity, drawn from
 * the random generator, names the swap file, so tests seed the generator first to get repeatable
 * names or a deliberate clash. A swapped block goes from resident memory to a file and back, and
 * the file is gone after loading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Random.h"
#include "system/MemManager.h"
#include "text/TextConvert.h"

namespace {

class Counted : public CQelOB {
public:
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    // The counter is reached through a pointer, so it has to outlive the objects, including those
    // the pool deletes in its own destructor.
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
};

// A pool that makes objects on demand and records its hooks.
class RecordingPool : public CMemoryManager {
public:
    explicit RecordingPool(int* deaths) : m_deaths(deaths) {}
    CQelOB* createObject() override
    {
        ++created;
        return new Counted(m_deaths);
    }
    void onPut(CQelOB* object) override { puts.push_back(object); }
    void onGet(CQelOB* object) override { gets.push_back(object); }
    int created = 0;
    std::vector<CQelOB*> puts;
    std::vector<CQelOB*> gets;
    int* m_deaths;
};

// Gives a block a chosen identity.
class FixedIdentity : public CMemManager {
public:
    explicit FixedIdentity(int32_t identity) { m_identity = identity; }
    // Sets the identity to zero while the memory stays held, a state that allocating does not
    // leave behind in these tests.
    void clearIdentity() { m_identity = 0; }
};

} // namespace

TEST(MemoryManager, PoolHandsOutInPutOrderAndDeletesTheOverflow)
{
    CMemoryManager plain;
    // Without an override of createObject, an empty pool has nothing to give and returns null.
    EXPECT_EQ(plain.get(), nullptr);

    int deaths = 0;
    {
        RecordingPool pool(&deaths);
        Counted* a = new Counted(&deaths);
        Counted* b = new Counted(&deaths);
        pool.put(a);
        pool.put(b);
        EXPECT_EQ(pool.get(), a);
        EXPECT_EQ(pool.get(), b);
        EXPECT_EQ(pool.gets, (std::vector<CQelOB*>{a, b}));
        CQelOB* fresh = pool.get(); // empty pool: made, no hook
        EXPECT_EQ(pool.created, 1);
        EXPECT_EQ(pool.gets.size(), 2u);
        // Objects handed out belong to the caller, so the test deletes them. That raises the
        // counter to 3, which is why it is reset before the overflow part.
        delete a;
        delete b;
        delete fresh;
        deaths = 0;

        for (int i = 0; i < CMemoryManager::PoolSize; ++i)
            pool.put(new Counted(&deaths));
        EXPECT_EQ(deaths, 0);
        pool.put(new Counted(&deaths)); // the 257th
        EXPECT_EQ(deaths, 1);
        // Two early puts plus the 256 that filled the pool make 258; the rejected object was
        // deleted without reaching the onPut hook.
        EXPECT_EQ(pool.puts.size(), 2u + CMemoryManager::PoolSize);
    }
    // Leaving the block destroys the pool, which deletes the 256 objects it still holds: 1 + 256 =
    // 257.
    EXPECT_EQ(deaths, 1 + CMemoryManager::PoolSize);
}

TEST(MemManager, IdentitiesAndSwapFileNames)
{
    FixedIdentity block(0x2F);
    char16_t name[256];
    // The identity is written in lowercase hex: "Memory" (6), "2f" (2) and ".tmp" (4) give the
    // returned length of 12.
    EXPECT_EQ(block.getSwapFileName(name), 12);
    EXPECT_EQ(std::u16string(name), u"Memory2f.tmp");

    qelSrand(99);
    // A second generator with the same seed replays the two draws made by the constructor, so the
    // expected identity can be computed here. Creating the mirror does not disturb the shared
    // generator.
    CQelRandom mirror(99);
    const int first = mirror.next();
    const int second = mirror.next();
    CMemManager drawn(0);
    EXPECT_EQ(drawn.getIdentity(), (second % 65535) * (first % 65535));
    EXPECT_TRUE(drawn.isResident());
    EXPECT_EQ(drawn.getSize(), 0);

    CMemManager empty;
    empty.release();
    EXPECT_EQ(empty.getBlock(), nullptr);
    EXPECT_EQ(empty.getIdentity(), 0);
    EXPECT_TRUE(empty.isResident());
}

TEST(MemManager, BlockWithoutIdentityDoesNotLeak)
{
    // The address sanitizer's leak check fails the run if a block stays behind.
    FixedIdentity block(0);
    block.allocate(64);
    // Allocating gives the block a new identity, so it must be cleared afterwards to reach the
    // state under test.
    block.clearIdentity();
    block.allocate(32); // frees the first block although it had no identity
    EXPECT_EQ(block.getSize(), 32);
    block.clearIdentity();
    block.release();
    EXPECT_EQ(block.getBlock(), nullptr);
    EXPECT_EQ(block.getSize(), 0);
    block.allocate(8);
    block.clearIdentity(); // the destructor frees it
}

TEST(MemManager, SwapFilesLiveInAPrivateFolderAndComeBack)
{
    const std::string folder = toUtf8(CMemManager::getSwapFolder());
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps the permission bits; 0700 means that the owner alone may read, write or
    // enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(folder.find("XXXXXX"), std::string::npos);

    // The identity is a product of two remainders and would be zero if either were. A fixed seed
    // keeps the check below from failing by chance.
    qelSrand(11);
    FixedIdentity block(0x1234);
    block.allocate(5);
    ASSERT_NE(block.getIdentity(), 0);
    for (int i = 0; i < 5; ++i)
        block.getBlock()[i] = static_cast<uint8_t>('a' + i);
    ASSERT_TRUE(block.swapOut());
    EXPECT_FALSE(block.isResident());
    EXPECT_EQ(block.getBlock(), nullptr);
    const std::string path = toUtf8(block.getSwapFilePath());
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 5);
    // Comparing one character beyond the folder name includes the slash, so a sibling folder with
    // the same prefix would not pass.
    EXPECT_EQ(path.substr(0, folder.size() + 1), folder + "/");

    block.loadFromSwapFile();
    EXPECT_TRUE(block.isResident());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.getBlock()), 5), "abcde");
    EXPECT_NE(stat(path.c_str(), &st), 0); // used up
}

TEST(MemManager, MissingSwapFileGivesZeroBytesAndSameIdentityDoesNotOverwrite)
{
    qelSrand(3);
    FixedIdentity first(0);
    first.allocate(4);
    ASSERT_NE(first.getIdentity(), 0);
    first.getBlock()[0] = 1;
    ASSERT_TRUE(first.swapOut());
    // With the file gone, loading still yields a block of the old size, but filled with zeros: the
    // 1 written earlier is lost.
    std::remove(toUtf8(first.getSwapFilePath()).c_str());
    first.loadFromSwapFile();
    EXPECT_EQ(std::vector<uint8_t>(first.getBlock(), first.getBlock() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));

    // Two blocks that drew the same identity: the second may not replace the
    // first one's swapped-out data.
    CMemManager a;
    CMemManager b;
    qelSrand(6);
    a.allocate(3);
    // Seeding again with the same number makes the second block draw the same identity and
    // therefore the same swap file name.
    qelSrand(6);
    b.allocate(3);
    ASSERT_EQ(a.getIdentity(), b.getIdentity());
    ASSERT_NE(a.getIdentity(), 0);
    a.getBlock()[0] = 'A';
    b.getBlock()[0] = 'B';
    ASSERT_TRUE(a.swapOut());
    // The refused block keeps its memory and stays resident, so its data is lost neither here nor
    // in the file.
    EXPECT_FALSE(b.swapOut());
    EXPECT_TRUE(b.isResident());
    EXPECT_EQ(b.getBlock()[0], 'B');
    a.loadFromSwapFile();
    EXPECT_EQ(a.getBlock()[0], 'A');
}
