/*
 * Checks the software bitmap's geometry, its pixel storage and the access that lends out a canvas
 * for drawing into it. Opening an access takes a canvas from the calling thread's pool and binds
 * it to the bitmap's pixels; closing it unbinds the canvas and puts it back. While an access is
 * open the bitmap stays alive and refuses a new size, and the thread that opened it has to close
 * it. Captured log lines and message boxes show which calls were refused.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bitmap/PixelImage.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/Report.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"

using namespace testsupport;

namespace {

using BoxCapture = testsupport::MessageBoxCapture;

// Row size is width times bytes per pixel, so 10 pixels of 3 bytes give 30, and ten such rows give
// a slice of 300. The cube's slices hold 4 * 4 * 4 = 64 bytes, so locking layer 2 yields an
// address 128 bytes into the pixels.
TEST(SoftwareBitmap, GeometryOfPlainAndCubeBitmaps)
{
    CBinBitmap b;
    b.setSize(10, 10, 1);
    EXPECT_EQ(b.getRowSize(), 30);
    EXPECT_EQ(b.getSliceSize(), 300);
    EXPECT_EQ(b.getDataSize(), 300);
    b.setSize(10, 10, 12);
    EXPECT_EQ(b.getRowSize(), 160);
    EXPECT_EQ(b.getBytesPerPixel(), 16);

    CBinBitmap cube;
    cube.setSize(4, 4, 6, 3, true);
    EXPECT_EQ(cube.getBitmapMode(), CQelBitmap::ModeCube);
    EXPECT_EQ(cube.getSliceSize(), 64);
    cube.setCurrentLayer(2);
    CBitmapLock lk;
    cube.lock(lk);
    EXPECT_EQ(lk.data, cube.getPixels() + 128);
    EXPECT_EQ(lk.width, 4);
    EXPECT_EQ(lk.rowSize, 16);
}

TEST(SoftwareBitmap, SameGeometryKeepsPixelsNewGeometryZeroesThem)
{
    CBinBitmap b;
    b.setSize(3, 2, 3);
    b.getPixels()[5] = 77;
    // The long form with depth 1 and no cube describes the same geometry as the short call above,
    // so the stored byte survives. Changing only the height afterwards is enough to zero it.
    b.setSize(3, 2, 1, 3, false);
    EXPECT_EQ(b.getPixels()[5], 77);
    b.setSize(3, 3, 3);
    EXPECT_EQ(b.getPixels()[5], 0);
    b.setCurrentLayer(0);
    b.setSize(2, 2, 4, 3, false);
    b.setCurrentLayer(3);
    b.setSize(2, 2, 5, 3, false); // a new geometry starts at slice 0
    EXPECT_EQ(b.getCurrentLayer(), 0);
}

TEST(SoftwareBitmap, UnlockClearsTheRecordButNotItsSlot)
{
    CBinBitmap b;
    b.setSize(2, 2, 1);
    CBitmapLock lk;
    qel_refptr<CBitmapCancel> holder = new CBitmapCancel();
    // The slot holds a counted reference that the caller put there. Unlocking resets the address
    // and sizes but must leave that reference in place.
    lk.slot = holder.get();
    b.lock(lk);
    EXPECT_NE(lk.data, nullptr);
    b.unlock(lk);
    EXPECT_EQ(lk.data, nullptr);
    EXPECT_EQ(lk.width, 0);
    EXPECT_EQ(lk.rowSize, 0);
    EXPECT_EQ(lk.slot.get(), holder.get());
}

TEST(SoftwareBitmap, FlipVerticalKeepsTheMiddleRow)
{
    CBinBitmap b;
    b.setSize(1, 5, 10);
    for (int y = 0; y < 5; ++y)
        b.getPixels()[y] = static_cast<uint8_t>(10 + y);
    // Rows 0 and 4 trade places, as do 1 and 3; row 2, holding 12, has no partner and stays.
    b.flipVertical();
    EXPECT_EQ(std::vector<uint8_t>(b.getPixels(), b.getPixels() + 5), (std::vector<uint8_t>{14, 13, 12, 11, 10}));
}

TEST(SoftwareBitmap, CloneHoldsPixelsChangedAfterLoading)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(2, 2, 2, 3, false);
    // A slice takes 2 * 2 * 4 = 16 bytes, so index 20 lies in the second one and shows that the
    // clone copies more than the first slice.
    b->getPixels()[20] = 9; // second slice
    qel_refptr<CBinBitmap> copy = static_cast<CBinBitmap*>(b->clone());
    EXPECT_EQ(copy->getDepth(), 2);
    EXPECT_EQ(copy->getFormat(), 3);
    EXPECT_EQ(copy->getPixels()[20], 9);
    EXPECT_NE(copy->getPixels(), b->getPixels());
}

TEST(SoftwareBitmap, SizesThatOverflowOrExceedTheCapGiveAnEmptyBitmap)
{
    struct Case {
        int w, h, d, format;
    };
    // 3.6e9 bytes (past 32 bits), 3e9 bytes through the depth, a negative depth.
    const Case cases[] = {{30000, 30000, 1, 4}, {1000, 1000, 1000, 3}, {4, 4, -1, 3}, {-1, 4, 1, 3}};
    for (const Case& c : cases) {
        // The capture is created anew for each case, so exactly one log line must come from each
        // refused size.
        LogCapture log;
        CBinBitmap b;
        b.setSize(c.w, c.h, c.d, c.format, false);
        EXPECT_EQ(b.getWidth(), 0);
        EXPECT_EQ(b.getPixels(), nullptr);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    CBinBitmap unknown;
    unknown.setSize(4, 4, 13); // no such format: no pixels
    EXPECT_EQ(unknown.getPixels(), nullptr);
}

TEST(SoftwareBitmap, CanvasAccessDrawsIntoTheBitmapAndReturnsTheCanvasToThePool)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(4, 4, 3);
    CObjectContainer* pool = getThreadCanvasPool();
    CBitmapCanvasAccess access;
    b->lockCanvas(access);
    ASSERT_NE(access.canvas, nullptr);
    // The pointer is saved because closing the access sets its canvas to null. The pool still owns
    // the canvas afterwards, which is why it can be examined further down.
    auto* canvas = static_cast<CBinCanvas*>(access.canvas);
    EXPECT_EQ(canvas->getDepthBuffer(), nullptr);
    EXPECT_EQ(canvas->getWidth(), 4);
    EXPECT_EQ(canvas->getSurfaceOwner(), b.get());
    canvas->setPixel(1.0f, 2.0f, 0xFF0000FFu);
    b->unlockCanvas(access);
    EXPECT_EQ(access.canvas, nullptr);
    EXPECT_EQ(pixelBytes(*b, 1, 2), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_TRUE(pool->isFree(canvas));
    EXPECT_EQ(canvas->getWidth(), 0);
    EXPECT_EQ(canvas->getSurfaceOwner(), nullptr);

    CBitmapCanvasAccess again;
    b->lockCanvas(again);
    EXPECT_EQ(again.canvas, canvas); // the same pooled canvas
    b->unlockCanvas(again);
}

TEST(SoftwareBitmap, AccessWithTargetHandsItOverAndCloseClearsIt)
{
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(2, 2, 3);
    qel_refptr<CBitmapCancel> target = new CBitmapCancel();
    CBitmapCanvasAccess access;
    b->lockCanvasWithTarget(access, target.get());
    ASSERT_NE(access.canvas, nullptr);
    EXPECT_EQ(access.canvas->getTarget(), target.get());
    // Kept for the check after closing, when the access no longer names the canvas. A target left
    // behind would otherwise reach the next borrower of this pooled canvas.
    CQelCanvas* canvas = access.canvas;
    b->unlockCanvas(access);
    EXPECT_EQ(canvas->getTarget(), nullptr);
}

// Opening an access succeeds even without pixels: the canvas has a surface of width 0 and a null
// address, and drawing on it has no effect. The access still has to be closed.
TEST(SoftwareBitmap, AccessOnABitmapWithoutPixelsGivesAnEmptySurface)
{
    CBinBitmap empty;
    CBitmapCanvasAccess access;
    empty.lockCanvas(access);
    ASSERT_NE(access.canvas, nullptr);
    CBitmapLock lk;
    access.canvas->lockSurface(lk);
    EXPECT_EQ(lk.width, 0);
    EXPECT_EQ(lk.data, nullptr);
    static_cast<CBinCanvas*>(access.canvas)->setPixel(0.0f, 0.0f, 0xFFFFFFFFu); // nothing to write
    empty.unlockCanvas(access);
}

// Both refusals show a message box and leave the state as it was: the width stays 3, and the
// access stays open after the attempt from the other thread. Once the opening thread has closed
// it, the same resize goes through.
TEST(SoftwareBitmap, ResizingDuringAnAccessAndClosingOnAnotherThreadAreRefused)
{
    BoxCapture boxes;
    qel_refptr<CBinBitmap> b = new CBinBitmap();
    b->setSize(3, 3, 3);
    CBitmapCanvasAccess access;
    b->lockCanvas(access);
    b->setSize(8, 8, 3);
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_EQ(b->getWidth(), 3);

    std::thread other([&] { b->unlockCanvas(access); });
    other.join();
    EXPECT_EQ(boxes.boxes, 2);
    EXPECT_NE(access.canvas, nullptr); // still open
    b->unlockCanvas(access);
    EXPECT_EQ(access.canvas, nullptr);
    b->setSize(8, 8, 3);
    EXPECT_EQ(b->getWidth(), 8);
}

TEST(SoftwareBitmap, AccessKeepsACountedBitmapAliveUntilClosed)
{
    CBitmapCanvasAccess access;
    {
        // The test's own reference ends with this block, so from there on only the open access
        // keeps the bitmap alive.
        qel_refptr<CBinBitmap> b = new CBinBitmap();
        b->setSize(2, 2, 3);
        b->lockCanvas(access);
    }
    ASSERT_NE(access.canvas, nullptr);
    auto* canvas = static_cast<CBinCanvas*>(access.canvas);
    auto* bitmap = static_cast<CBinBitmap*>(canvas->getSurfaceOwner());
    ASSERT_NE(bitmap, nullptr);
    canvas->setPixel(1.0f, 1.0f, 0xFFFFFFFFu); // still valid memory
    // This may release the last reference, so the bitmap must not be used after the call.
    bitmap->unlockCanvas(access);
}

TEST(SoftwareBitmap, ThreadsThatDrawAndEndLeaveNoCanvasBehind)
{
    // Each thread borrows a canvas of its own pool and gives it back; the
    // pool and its canvases are released with the thread. The test keeps a
    // reference to every borrowed canvas: once its thread has ended, that
    // reference is the only one left.
    constexpr int kThreads = 200, kBatch = 16;
    // The vectors get their full size before the threads start. Each thread then writes only its
    // own elements and nothing is moved, so no lock is needed; the results are read after the
    // joins.
    std::vector<qel_refptr<CQelCanvas>> borrowed(kThreads);
    std::vector<int> poolTotal(kThreads, -1), poolFree(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, since the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, t] {
            qel_refptr<CBinBitmap> b = new CBinBitmap();
            b->setSize(8, 8, 3);
            CBitmapCanvasAccess access;
            b->lockCanvas(access);
            borrowed[t] = access.canvas;
            if (access.canvas)
                static_cast<CBinCanvas*>(access.canvas)->setPixel(3.0f, 3.0f, 0xFF00FF00u);
            b->unlockCanvas(access);
            poolTotal[t] = getThreadCanvasPool()->totalCount();
            poolFree[t] = getThreadCanvasPool()->freeCount();
        });
        // At most 16 threads run at once. With 200 threads this happens twelve times, and the
        // remaining 8 are joined after the loop.
        if (threads.size() == kBatch) {
            for (std::thread& th : threads)
                th.join();
            threads.clear();
        }
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_NE(borrowed[t], nullptr);
        EXPECT_EQ(poolTotal[t], 4); // the canvas came from the pool, which made no other
        EXPECT_EQ(poolFree[t], 4);  // and went back to it
        EXPECT_EQ(borrowed[t]->getRefCount(), 1); // the ended thread's pool let go of it
    }
}

TEST(SoftwareBitmap, ThreadPoolSizes)
{
    // Pools belong to a thread, so a new thread shows the default size of 4, whatever earlier
    // tests did on this one. Creating a pool of 2 replaces the thread's current one, as the later
    // lookup confirms, and leaves the pool of the test's own thread alone.
    std::thread fresh([] {
        EXPECT_EQ(getThreadCanvasPool()->totalCount(), 4);
        EXPECT_EQ(createThreadCanvasPool(2)->totalCount(), 2);
        EXPECT_EQ(getThreadCanvasPool()->freeCount(), 2);
    });
    fresh.join();
}

} // namespace
