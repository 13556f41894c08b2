#include <gtest/gtest.h>

#include <thread>

#include "bitmap/BitmapPeakStore.h"
#include "io/MemoryStream.h"
#include "software/BinBitmap.h"
#include "support/TestSupport.h"

using namespace gtest_support;

namespace {

SBitmapLoadCommand command(const char16_t* name, int type = 1, int mode = 0, bool clear = true, bool setSize = true)
{
    return SBitmapLoadCommand{type, CQelString(name), setSize, clear, mode};
}

TEST(PeakStore, EntriesMatchTheWholeCommandAndTheFileSize)
{
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"a.png"), 32, 16, 3, 1000);
    EXPECT_TRUE(store.find(command(u"a.png"), 1000));
    EXPECT_TRUE(store.find(command(u"a.png"), -1)); // any size
    EXPECT_FALSE(store.find(command(u"a.png"), 1001));
    EXPECT_FALSE(store.find(command(u"a.png", 2), 1000));
    EXPECT_FALSE(store.find(command(u"a.png", 1, 1), 1000));
    EXPECT_FALSE(store.find(command(u"a.png", 1, 0, false), 1000));
    EXPECT_FALSE(store.find(command(u"a.png", 1, 0, true, false), 1000));
    EXPECT_FALSE(store.find(command(u"b.png"), 1000));

    // A grown file: the lookup misses, the record updates the one entry.
    store.record(command(u"a.png"), 64, 16, 3, 2000);
    EXPECT_EQ(store.getEntryCount(), 1);
    int w, h, mode;
    ASSERT_TRUE(store.findSize(command(u"a.png"), 2000, w, h, mode));
    EXPECT_EQ(w, 64);
    // Another load mode is an entry of its own.
    store.record(command(u"a.png", 1, 2), 8, 8, 3, 2000);
    EXPECT_EQ(store.getEntryCount(), 2);
}

TEST(PeakStore, AnEmptyNameMatchesNothing)
{
    CQelBitmapPeakStoreContainer store;
    store.record(command(u""), 1, 1, 1, 5);
    store.record(command(u"x.png"), 2, 2, 1, 5);
    EXPECT_FALSE(store.find(command(u""), 5));
    EXPECT_FALSE(store.find(command(u""), -1));
    qel_refptr<CQelBitmapPeakEntry> hit = store.find(command(u"x.png"), 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->getWidth(), 2);
}

TEST(PeakStore, QuestionMarkNamesAreNeverRecorded)
{
    const int before = CQelBitmapPeakStoreContainer::getInstance()->getEntryCount();
    CBinBitmap b;
    LogCapture quiet;
    b.loadFromStream(u"?generated", *qel_refptr<CMemoryStream>(new CMemoryStream()), true, true, 0);
    b.setSizeAndRecord(4, 4, 1, 10);
    EXPECT_EQ(CQelBitmapPeakStoreContainer::getInstance()->getEntryCount(), before);
    b.loadFromStream(u"real.png", *qel_refptr<CMemoryStream>(new CMemoryStream()), true, true, 0);
    b.setSizeAndRecord(4, 4, 1, 10);
    EXPECT_EQ(CQelBitmapPeakStoreContainer::getInstance()->getEntryCount(), before + 1);
}

TEST(PeakStore, EntriesHaveTheirDefaultsAndClassCodes)
{
    CQelBitmapPeakEntry e;
    EXPECT_EQ(e.getWidth(), 256);
    EXPECT_EQ(e.getHeight(), 256);
    EXPECT_EQ(e.getFileSize(), 256);
    EXPECT_EQ(e.getColorMode(), 0);
    EXPECT_EQ(e.getCommandType(), 0);
    EXPECT_TRUE(e.getDoSetSize());
    EXPECT_TRUE(e.getDoClearOtherChannel());
    EXPECT_EQ(e.GetTypeCode(), SCode(592895));
    EXPECT_EQ(e.getClassName(), CQelString(u"CQelBitmapPeakEntry"));
    CQelBitmapPeakStoreData d;
    EXPECT_EQ(d.GetTypeCode(), SCode(748787));
    EXPECT_EQ(d.getClassName(), CQelString(u"CQelBitmapPeakStoreData"));
}

TEST(PeakStore, SavedStoreLoadsBackAndDamagedFilesLeaveItEmpty)
{
    TempFolder tmp;
    const CQelString path = tmp.wide("bitmapprecache.cfg");
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"b.png"), 10, 20, 3, 300);
    store.record(command(u"a.png", 2), 5, 6, 3, 400);
    ASSERT_TRUE(store.save(path));

    CQelBitmapPeakStoreContainer loaded;
    loaded.record(command(u"old.png"), 1, 1, 1, 1);
    loaded.load(u"\u00A7" + path);
    EXPECT_EQ(loaded.getEntryCount(), 2);
    EXPECT_FALSE(loaded.find(command(u"old.png"), 1));
    int w, h, mode;
    ASSERT_TRUE(loaded.findSize(command(u"a.png", 2), 400, w, h, mode));
    EXPECT_EQ(h, 6);

    // A missing file changes nothing.
    loaded.load(tmp.wide("none.cfg"));
    EXPECT_EQ(loaded.getEntryCount(), 2);

    // Truncations and a count far beyond the data leave the store empty.
    const std::vector<uint8_t> good = readBytes(tmp.file("bitmapprecache.cfg"));
    std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(good.begin(), good.end() - 3),
        std::vector<uint8_t>(good.begin(), good.begin() + 10),
        std::vector<uint8_t>(17, 0xFF),
    };
    std::vector<uint8_t> hugeCount = good;
    hugeCount[8] = 0xFF, hugeCount[9] = 0xFF, hugeCount[10] = 0x0F;
    damaged.push_back(hugeCount);
    std::vector<uint8_t> hugeName = good;
    hugeName[12] = 0xFF, hugeName[13] = 0xFF, hugeName[14] = 0xFF, hugeName[15] = 0x7F;
    damaged.push_back(hugeName);
    for (size_t i = 0; i < damaged.size(); ++i) {
        writeBytes(tmp.file("bad.cfg"), damaged[i]);
        CQelBitmapPeakStoreContainer s;
        s.record(command(u"x.png"), 1, 1, 1, 1);
        LogCapture quiet;
        s.load(tmp.wide("bad.cfg"));
        EXPECT_EQ(s.getEntryCount(), 0) << i;
        EXPECT_FALSE(s.find(command(u"b.png"), 300)) << i;
    }
}

TEST(PeakStore, ConcurrentLoadsRecordSafely)
{
    CQelBitmapPeakStoreContainer store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                const CQelString name = CQelString(u"f") + CQelString(static_cast<char16_t>(u'a' + (i % 20)));
                SBitmapLoadCommand c{1, name, true, true, t % 2};
                store.record(c, i, i, 1, i);
                int w, h, m;
                store.findSize(c, -1, w, h, m);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(store.getEntryCount(), 40);
}

} // namespace
