// The canvas-access record: an active record ends an access that is still
// open when it goes, an inactive one never calls its bitmap, an ended access
// is not ended twice, and its two references go second first.
#include <gtest/gtest.h>

#include <string>

#include "bitmap/QelBitmap.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

namespace {

// Counts the accesses ended through it; lockCanvas records itself as owner.
class CountingBitmap : public CQelBitmap {
public:
    void lockCanvas(CBitmapCanvasAccess& access) override { access.owner = this; }
    void unlockCanvas(CBitmapCanvasAccess& access) override
    {
        ++ended;
        access.owner = nullptr;
    }
    int ended = 0;
};

// Appends its name to a shared text when it goes.
class Marker : public ReferenceQelOB {
public:
    Marker(std::string& log, const char* name) : m_log(log), m_name(name) {}
    ~Marker() override { m_log += m_name; }

private:
    std::string& m_log;
    const char* m_name;
};

} // namespace

TEST(CanvasAccess, OnlyAnActiveRecordEndsItsOpenAccessOnce)
{
    CountingBitmap bitmap;
    {
        CBitmapCanvasAccess access; // inactive
        bitmap.lockCanvas(access);
        EXPECT_EQ(access.owner, &bitmap);
    }
    EXPECT_EQ(bitmap.ended, 0);
    {
        CBitmapCanvasAccess access;
        access.active = true;
        bitmap.lockCanvas(access);
    }
    EXPECT_EQ(bitmap.ended, 1);
    {
        CBitmapCanvasAccess access;
        access.active = true;
        bitmap.lockCanvas(access);
        bitmap.unlockCanvas(access);
    }
    EXPECT_EQ(bitmap.ended, 2); // ended by its user, not again by the record
    {
        CBitmapCanvasAccess access;
        access.active = true; // never given an owner
    }
    EXPECT_EQ(bitmap.ended, 2);
}

TEST(CanvasAccess, ReferencesGoSecondThenFirst)
{
    std::string order;
    {
        CBitmapCanvasAccess access;
        access.first = new Marker(order, "first ");
        access.second = new Marker(order, "second ");
    }
    EXPECT_EQ(order, "second first ");
}

TEST(CanvasAccess, AnOpenSoftwareAccessReturnsItsCanvasWhenTheRecordGoes)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(4, 3, 3);
    CObjectContainer* pool = getThreadCanvasPool();
    CQelCanvas* canvas = nullptr;
    {
        CBitmapCanvasAccess access;
        access.active = true;
        b->lockCanvas(access);
        ASSERT_NE(access.canvas, nullptr);
        canvas = access.canvas;
        EXPECT_EQ(access.owner, b.get());
        EXPECT_EQ(access.pixels.width, 4);
        EXPECT_EQ(access.pixels.height, 3);
        EXPECT_NE(access.pixels.data, nullptr);
        EXPECT_FALSE(pool->isFree(canvas));
    }
    EXPECT_TRUE(pool->isFree(canvas));

    // A closed access forgets its owner and pixels.
    CBitmapCanvasAccess closed;
    closed.active = true;
    b->lockCanvas(closed);
    b->unlockCanvas(closed);
    EXPECT_EQ(closed.owner, nullptr);
    EXPECT_EQ(closed.pixels.data, nullptr);
}
