/*
 * Exercises bitmap handles and the containers, managers and layer stores around them. A container
 * shares handles by key, counts their memory and queues them for eviction, while a manager keeps
 * handles alive until the container needs room. Lifetime rests on reference counts, so many checks
 * drop a reference and then look at the container's totals. Tests on ImageFolder load real files
 * through a mounted folder; the others work on blank bitmaps or generated ones.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "bitmap/QelBitmap.h"
#include "io/FileSystem.h"
#include "resource/MultiLayerStore.h"
#include "resource/ResourceController.h"
#include "software/BinCanvas.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

// A folder mounted in the file system with images made by ImageMagick.
class ImageFolder : public ::testing::Test {
protected:
    // The files are made before the folder is mounted. "Icon.PNG" is in mixed case, and lookups
    // spelled differently still have to find it.
    void SetUp() override
    {
        std::filesystem::create_directories(tmp.file("HUD"));
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "20x10", "xc:red", tmp.file("HUD/Icon.PNG")}), 0);
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "20x10", "xc:gray50", tmp.file("alpha.png")}), 0);
        mountPath = fromUtf8(tmp.path() + "/");
        ASSERT_NE(CFileSystem::getInstance()->addArchive(mountPath, u"filesystem"), nullptr);
    }
    // The file system is reached through a shared instance, so a mount left behind would be seen
    // by later tests. It is removed by the same string it was added with, while the folder still
    // exists.
    void TearDown() override { CFileSystem::getInstance()->removeArchive(mountPath); }

    testsupport::TempFolder tmp;
    CQelString mountPath;
    // Declared last and so destroyed first, before the folder with its images goes.
    qel_refptr<CResourceController> controller = new CResourceController(new CBinCreator());
};

// Reads the first byte of a pixel. Rows are stepped by rowSize, which may include padding, and
// columns by the format's byte size: at 32 bits per pixel, (16, 1) lies at rowSize + 64. The byte
// is copied before unlocking, as the data pointer is valid only under the lock.
uint8_t firstByteAt(CQelBitmap* b, int x, int y)
{
    CBitmapLock lk;
    b->lock(lk);
    const int bytes = getFormatBitsPerPixel(lk.format) / 8;
    const uint8_t v = lk.data[y * lk.rowSize + x * bytes];
    b->unlock(lk);
    return v;
}

} // namespace

TEST_F(ImageFolder, SharedByLowerCaseKeyWhileHeld)
{
    CBitmapContainer* c = controller->getContainer(1);
    qel_refptr<CBitmapReference> first = c->getByName(u"HUD/Icon.PNG", false);
    ASSERT_TRUE(first);
    // Both spellings reduce to one lower-case key and so give one handle. getName keeps the
    // spelling of the request that created it, getFullName is the key.
    qel_refptr<CBitmapReference> second = c->getByName(u"hud/icon.png", false);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(toUtf8(first->getName()), "HUD/Icon.PNG");
    EXPECT_EQ(toUtf8(first->getFullName()), "hud/icon.png");
    EXPECT_EQ(first->getWidth(), 20);
    EXPECT_EQ(first->getHeight(), 10);
    // Two references, but the memory is counted once.
    EXPECT_EQ(c->getTotalSize(), first->getSize());
    EXPECT_GT(c->getTotalSize(), 0);
    CBitmapReference* old = first.get();
    first = nullptr;
    // The second reference still holds the handle; dropping that one too removes it from the
    // container and takes its size off the total.
    EXPECT_EQ(c->getActiveCount(), 1);
    second = nullptr;
    EXPECT_EQ(c->getActiveCount(), 0);
    EXPECT_EQ(c->getTotalSize(), 0);
    qel_refptr<CBitmapReference> again = c->getByName(u"hud/ICON.png", false);
    EXPECT_EQ(c->getActiveCount(), 1);
    EXPECT_EQ(again->getWidth(), 20);
    EXPECT_EQ(toUtf8(again->getName()), "hud/ICON.png"); // a new handle
    (void)old;
}

TEST_F(ImageFolder, MissingFileGivesTheCountedCheckerboard)
{
    CBitmapContainer* c = controller->getContainer(1);
    qel_refptr<CBitmapReference> h = c->getByName(u"hud/none.png", false);
    // A failed load still yields a usable bitmap, so callers get a picture and not null.
    CQelBitmap* b = h->getBitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getWidth(), 64);
    EXPECT_EQ(b->getHeight(), 64);
    EXPECT_EQ(b->getFormat(), 1);
    // The squares are 16 pixels wide: (0,0) is dark, one step right or down is light, and a step
    // in both directions is dark again.
    EXPECT_EQ(firstByteAt(b, 0, 0), 0);
    EXPECT_EQ(firstByteAt(b, 16, 0), 255);
    EXPECT_EQ(firstByteAt(b, 0, 16), 255);
    EXPECT_EQ(firstByteAt(b, 16, 16), 0);
    EXPECT_EQ(c->getTotalSize(), static_cast<int>(b->getDataSize()));
    qel_refptr<CBitmapReference> checker = controller->getBitmap(0, u"checker", u"", false);
    EXPECT_EQ(checker->getBitmap()->getWidth(), 64);
}

TEST_F(ImageFolder, ColourPlusAlphaKeysAndMissingAlpha)
{
    CBitmapContainer* rgba = controller->getContainer(2);
    qel_refptr<CBitmapReference> a = rgba->getWithSecondName(u"HUD/Icon.PNG", u"alpha.png", false);
    // The image is the same but the second name differs, and this container builds its key from
    // both names, so the handles are separate.
    qel_refptr<CBitmapReference> b = rgba->getWithSecondName(u"hud/icon.png", u"other.png", false);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(toUtf8(a->getFullName()), "hud/icon.png?????alpha.png");
    EXPECT_EQ(a->getBitmap()->getWidth(), 20);
    // The alpha file is missing: the checkerboard of format 3.
    EXPECT_EQ(b->getBitmap()->getWidth(), 64);
    EXPECT_EQ(b->getBitmap()->getFormat(), 3);

    CBitmapContainer* plain = controller->getContainer(1);
    qel_refptr<CBitmapReference> p = plain->getWithSecondName(u"HUD/Icon.PNG", u"x", false);
    qel_refptr<CBitmapReference> q = plain->getWithSecondName(u"HUD/Icon.PNG", u"y", false);
    // Container 1 leaves the second name out of its key, so "x" and "y" share a handle.
    EXPECT_EQ(p.get(), q.get());

    // Indices without a container give null, not a checkerboard.
    EXPECT_EQ(controller->getBitmap(6, u"x", u"", false), nullptr);
    EXPECT_EQ(controller->getBitmap(-1, u"x", u"", false), nullptr);
    // Detaching from a container it does not belong to changes nothing.
    controller->getContainer(3)->detach(p.get());
    EXPECT_EQ(p->getContainer(), plain);
    // The controller detaches the handle from whichever container owns it. The references p and q
    // keep the handle itself alive, now without a container.
    controller->detach(p.get());
    EXPECT_EQ(p->getContainer(), nullptr);
    EXPECT_EQ(plain->getActiveCount(), 0);
}

TEST_F(ImageFolder, LazyHandleLoadsOnFirstUse)
{
    CBitmapContainer* c = controller->getContainer(1);
    qel_refptr<CBitmapReference> lazy = c->getByName(u"HUD/Icon.PNG", true);
    qel_refptr<CBitmapReference> eager = c->getByName(u"HUD/Icon.PNG", false);
    EXPECT_EQ(lazy.get(), eager.get());
    // The eager request found the lazy handle and returned it without loading, so no memory is
    // counted until getBitmap is called.
    EXPECT_EQ(c->getTotalSize(), 0);
    EXPECT_NE(eager->getBitmap(), nullptr);
    EXPECT_GT(c->getTotalSize(), 0);
}

TEST(ResourceGeneration, NoGeneratorsReportsMinusOne)
{
    qel_refptr<CResourceController> controller = new CResourceController(new CBinCreator());
    // Neither 7 is a value the report gives, so the checks below also prove that the callback ran.
    int done = 7, total = 7;
    controller->progress.push_back([&](int32_t* d, int32_t* t) {
        done = *d;
        total = *t;
    });
    EXPECT_FALSE(controller->reportGeneration(true));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, -1);
    qel_refptr<CBitmapReference> h = controller->getBitmap(0, u"checker", u"", false);
    h->waitForGenerator(); // none: returns at once
    // A null creator has no controller; the shared bin controller is found again through its own
    // creator.
    EXPECT_EQ(getResourceControllerFor(nullptr), nullptr);
    EXPECT_EQ(getResourceControllerFor(getBinResourceController()->getCreator()), getBinResourceController());
}

TEST(BitmapQueue, PriorityAndTies)
{
    qel_refptr<CBitmapContainer> c = new CBitmapContainer(1, new CBinCreator());
    qel_refptr<CBitmapReference> a = c->createBitmap(8, 8, 1, 1, false);
    qel_refptr<CBitmapReference> b = c->createBitmap(8, 8, 1, 1, false);
    qel_refptr<CBitmapReference> d = c->createBitmap(8, 8, 1, 1, false);
    EXPECT_EQ(c->getQueueSize(), 3);
    // Copying a's sequence makes the scores equal. Both entries must stay queued, which an
    // ordering by score alone in a set would not allow.
    b->setQueueEntry(a->getQueueEntry().sequence, 0, 0.0f); // same score as a
    EXPECT_EQ(c->getQueueSize(), 3);
    a->setPriority(2.5f);
    // Priority counts in hundredths of a sequence step: 2.5 adds 250, which lifts a above the
    // later d to the back of the queue.
    EXPECT_EQ(a->getQueueEntry().score(), int64_t(a->getQueueEntry().sequence) + 250);
    EXPECT_FLOAT_EQ(a->getPriority(), 2.5f);
    const auto order = c->queuedHandles();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), a.get());
    d = nullptr; // deleted: its entry leaves the queue
    EXPECT_EQ(c->getQueueSize(), 2);
    // Handles outliving their container no longer point at it.
    c = nullptr;
    EXPECT_EQ(a->getContainer(), nullptr);
    EXPECT_FALSE(a->isQueued());
}

TEST(BitmapBudget, EvictsOldestManagerOnlyHandles)
{
    qel_refptr<CBitmapContainer> c = new CBitmapContainer(1, new CBinCreator());
    const int one = static_cast<int>(getBitmapSize(64, 64, 1, 1, false));
    // Room for exactly three bitmaps of this size, so a fourth forces an eviction.
    c->setMemoryBudget(one * 3);
    qel_refptr<CDefaultBitmapManager> manager = new CDefaultBitmapManager();
    // A raw pointer on purpose of the count: the manager holds the sole reference once the handle
    // is added. After an eviction the pointer dangles and must not be used; the same goes for
    // third.
    CBitmapReference* first = c->createBitmap(64, 64, 1, 1, false);
    manager->add(first);
    // Held by the test as well as the manager, which protects it although it is older than third.
    qel_refptr<CBitmapReference> held = c->createBitmap(64, 64, 1, 1, false);
    manager->add(held.get());
    CBitmapReference* third = c->createBitmap(64, 64, 1, 1, false);
    manager->add(third);
    EXPECT_EQ(c->getTotalSize(), 3 * one);
    // A handle nobody took yet is not evicted either.
    CBitmapReference* untaken = c->createBitmap(64, 64, 1, 1, false);
    EXPECT_EQ(manager->getHandleCount(), 2); // first went
    // Left in the queue are held, third and the untaken handle.
    EXPECT_EQ(c->getQueueSize(), 3);
    qel_refptr<CBitmapReference> keep = untaken;
    // The fifth bitmap exceeds the budget again. By now third is the one handle that a manager
    // alone keeps.
    c->createBitmap(64, 64, 1, 1, false)->incRef(); // a caller's raw hold
    // third went now; held and the taken ones stay.
    EXPECT_EQ(manager->getHandleCount(), 1);
    EXPECT_EQ(held->getManagerCount(), 1);
    EXPECT_EQ(c->getTotalSize(), 3 * one);
    const auto queued = c->queuedHandles();
    // The queue list holds plain pointers, and the newest handle is at its back. This gives up the
    // raw hold taken above, which deletes the handle and leaves two bitmaps counted.
    queued.back()->decRef();
    EXPECT_EQ(c->getTotalSize(), 2 * one);
}

TEST(BitmapManager, FindCoversAndSkipsInvalidated)
{
    qel_refptr<CBitmapContainer> c = new CBitmapContainer(1, new CBinCreator());
    qel_refptr<CDefaultBitmapManager> manager = new CDefaultBitmapManager();
    manager->removeAll();
    qel_refptr<CBitmapReference> h = c->createBitmap(8, 8, 1, 1, false);
    CBitmapArea area;
    area.source = CIntBox(CIVector3(0, 0, 0), CIVector3(100, 100, 1));
    area.target = CIntBox(CIVector3(10, 10, 0), CIVector3(20, 20, 1));
    area.group = CBitmapGroupKey{1.5, 2, 3};
    h->setArea(area);
    manager->add(h.get());

    CBitmapArea ask = area;
    // 12 to 18 lies inside the stored 10 to 20, so the handle covers the request. The scale is
    // compared with some tolerance: 1.0005 still matches the default left in the stored area.
    ask.target = CIntBox(CIVector3(12, 12, 0), CIVector3(18, 18, 1));
    ask.scale = 1.0005f;
    EXPECT_EQ(manager->find(ask), h.get());
    // 5 to 25 reaches past the stored area on both sides, and partial cover is no match.
    ask.target = CIntBox(CIVector3(5, 5, 0), CIVector3(25, 25, 1));
    EXPECT_EQ(manager->find(ask), nullptr);
    ask.target = area.target;
    ask.group.b = 4;
    EXPECT_EQ(manager->find(ask), nullptr);
    // Back to the matching key, so the next miss can come only from the invalidation.
    ask.group.b = 3;
    h->getNotifier()->invalidate();
    EXPECT_EQ(manager->find(ask), nullptr);
    // The manager has let the stale handle go as well as skipped it; the test's own reference
    // keeps h valid.
    EXPECT_EQ(manager->getHandleCount(), 0);
    EXPECT_EQ(h->getManagerCount(), 0);
}

TEST_F(ImageFolder, SequenceLoadsAsLayersAndSwapFilesStayPrivate)
{
    std::filesystem::create_directories(tmp.file("seq"));
    // Number 4 is absent, which ends the sequence: first, 0002 and 0003 become layers 0 to 2 and
    // 0005 is left out.
    for (const char* n : {"first.png", "0002.png", "0003.png", "0005.png"})
        ASSERT_EQ(testsupport::runTool({"convert", "-size", "12x6", "xc:blue", tmp.file(std::string("seq/") + n)}),
                  0);
    qel_refptr<CBinCreator> creator = new CBinCreator();
    qel_refptr<CMultiLayerBitmapStore> store = new CMultiLayerBitmapStore(creator.get());
    store->loadSequence(u"seq/missing.png");
    EXPECT_EQ(store->getLayerCount(), 0);
    store->loadSequence(u"seq/first.png");
    ASSERT_EQ(store->getLayerCount(), 3);
    EXPECT_EQ(toUtf8(store->getLayerFileName(0)), "seq/first.png");
    EXPECT_EQ(toUtf8(store->getLayerFileName(2)), "seq/0003.png");
    EXPECT_EQ(store->getWidth(), 12);
    EXPECT_EQ(store->getHeight(), 6);

    // A first name without a folder finds its siblings beside it.
    std::filesystem::copy_file(tmp.file("seq/first.png"), tmp.file("0001.png"));
    std::filesystem::copy_file(tmp.file("seq/0002.png"), tmp.file("0002.png"));
    qel_refptr<CMultiLayerBitmapStore> bare = new CMultiLayerBitmapStore(creator.get());
    bare->loadSequence(u"0001.png");
    EXPECT_EQ(bare->getLayerCount(), 2);

    ASSERT_TRUE(store->acquireLayer(1));
    // Acquisitions are counted. After two of them the first release keeps the bitmap loaded and
    // the second unloads it.
    ASSERT_TRUE(store->acquireLayer(1));
    ASSERT_NE(store->getLayerBitmap(1), nullptr);
    store->setLayerModified(1); // a sequence layer is never written
    store->releaseLayer(1);
    EXPECT_NE(store->getLayerBitmap(1), nullptr);
    store->releaseLayer(1);
    EXPECT_EQ(store->getLayerBitmap(1), nullptr);
    // Valid indices end at 2.
    EXPECT_FALSE(store->acquireLayer(3));

    qel_refptr<CBitmapContainer> c = new CBitmapContainer(1, creator.get());
    qel_refptr<CBitmapReference> h = c->createBitmap(16, 16, 3, 1, false);
    CMultiLayerBitmapStore* layered = h->getStore();
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(h->getLayerIndex(), 0);
    // 16 * 16 pixels at 4 bytes are 1024, the size of one layer: the total does not count all
    // three.
    EXPECT_EQ(c->getTotalSize(), 1024);
    h->setLayer(-5);
    EXPECT_EQ(h->getLayerIndex(), 0);
    // Out-of-range layers are clamped to the nearest end, here 2, as -5 became 0.
    h->setLayer(99);
    EXPECT_EQ(h->getLayerIndex(), 2);
    EXPECT_EQ(h->getCurrentBitmap()->getWidth(), 16);
    h->setLayer(1); // layer 2 goes out: blank, so it is written
    const std::string swap = toUtf8(layered->getLayerFileName(2)).substr(2); // without the disk mark
    ASSERT_TRUE(std::filesystem::exists(swap)) << swap;
    EXPECT_EQ(std::filesystem::path(swap).parent_path().string(), swapFolder());
    struct stat st {};
    ASSERT_EQ(stat(swapFolder().c_str(), &st), 0);
    // The mask keeps the permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    h->setLayer(2);
    EXPECT_EQ(layered->getLayer(2)->modified, 0); // back from its file
    {
        CBitmapLayerCursor cursor(h.get());
        // Set before select, so that the chosen layer is locked and its data can be read through
        // getLock.
        cursor.setLockFlag(true);
        cursor.select(0);
        EXPECT_NE(cursor.getLock().data, nullptr);
        CBitmapLayerCursor copy(cursor);
        EXPECT_EQ(copy.getIndex(), 0);
        // The copy takes a use of its own on layer 0, next to the cursor's.
        EXPECT_EQ(layered->getLayer(0)->users, 2);
        cursor.selectIfValid(7);
        // An invalid index clears the selection instead of keeping the old one. Leaving the block
        // ends the copy's use too, so the user count returns to 0.
        EXPECT_EQ(cursor.getIndex(), -1);
    }
    EXPECT_EQ(layered->getLayer(0)->users, 0);
    // The last reference to the layered handle removes its swap file, while files loaded as a
    // sequence stay on disk.
    h = nullptr;
    EXPECT_FALSE(std::filesystem::exists(swap));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("seq/0003.png")));

    qel_refptr<CBitmapReference> plain = c->createBitmap(4, 4, 1, 1, false);
    // A bitmap with a single layer stays on layer 0 whatever is asked.
    plain->setLayer(3);
    EXPECT_EQ(plain->getLayerIndex(), 0);
}
