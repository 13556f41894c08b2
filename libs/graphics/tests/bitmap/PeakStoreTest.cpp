/*
 * Drives the store that remembers bitmap sizes by load command, in memory, through its saved file
 * and through the bitmaps that feed it. Most tests build a local CQelBitmapPeakStoreContainer,
 * record entries made with command() and query them with find or findSize. The two tests that go
 * through CBinBitmap use the process-wide instance instead, so what they record or load stays
 * there for later tests. Saved files are checked from both sides: read as a plain document tree,
 * and edited or damaged before being loaded again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "bitmap/BitmapPeakStore.h"
#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "software/BinBitmap.h"
#include "system/FileSizeLimit.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

using namespace testsupport;

namespace {

SBitmapLoadCommand command(const char16_t* name, int type = 1, int mode = 0, bool clear = true, bool setSize = true)
{
    // The aggregate takes setSize before clear, the reverse of this helper's parameters. Both are
    // bool, so a swapped pair would compile and quietly build another key.
    return SBitmapLoadCommand{type, CQelString(name), setSize, clear, mode};
}

// Starts from one recorded command and changes one field per lookup: size, type, mode, clear flag,
// set-size flag, name. Each change alone has to cause a miss.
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
    // The file size is checked by a lookup but does not identify an entry. Recording size 2000
    // over 1000 under the same command therefore leaves one entry, not two.
    EXPECT_EQ(store.getEntryCount(), 1);
    int w, h, mode;
    // The three outputs start uninitialised, so the hit is asserted before any of them is read.
    ASSERT_TRUE(store.findSize(command(u"a.png"), 2000, w, h, mode));
    EXPECT_EQ(w, 64);
    // Another load mode is an entry of its own.
    store.record(command(u"a.png", 1, 2), 8, 8, 3, 2000);
    EXPECT_EQ(store.getEntryCount(), 2);
}

TEST(PeakStore, AnEmptyNameMatchesNothing)
{
    CQelBitmapPeakStoreContainer store;
    // The entry count is not checked here, so the test leaves open whether the nameless entry is
    // refused when recorded or when looked up. The second record shows that it does not get in the
    // way of a real name.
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
    // The instance is shared by the whole process and may already hold entries, so the test
    // compares with the count before instead of with a fixed number.
    const int before = CQelBitmapPeakStoreContainer::getInstance()->getEntryCount();
    CBinBitmap b;
    LogCapture quiet;
    // setSizeAndRecord takes no name, so it has to use the one left by the preceding load. An
    // empty stream is enough for that, and the capture keeps the log lines of the load out of the
    // test output.
    b.loadFromStream(u"?generated", *qel_refptr<CMemoryStream>(new CMemoryStream()), true, true, 0);
    b.setSizeAndRecord(4, 4, 1, 10);
    EXPECT_EQ(CQelBitmapPeakStoreContainer::getInstance()->getEntryCount(), before);
    b.loadFromStream(u"real.png", *qel_refptr<CMemoryStream>(new CMemoryStream()), true, true, 0);
    b.setSizeAndRecord(4, 4, 1, 10);
    // The count grows by one only if real.png was not yet in the shared store under this command.
    // Another test that records the same command there would break this line.
    EXPECT_EQ(CQelBitmapPeakStoreContainer::getInstance()->getEntryCount(), before + 1);
}

TEST(PeakStore, EntriesHaveTheirDefaultsAndRegisteredClassCodes)
{
    CQelBitmapPeakEntry e;
    EXPECT_EQ(e.getWidth(), 256);
    EXPECT_EQ(e.getHeight(), 256);
    EXPECT_EQ(e.getFileSize(), 256);
    EXPECT_EQ(e.getColorMode(), 0);
    EXPECT_EQ(e.getCommandType(), 0);
    EXPECT_TRUE(e.getDoSetSize());
    EXPECT_TRUE(e.getDoClearOtherChannel());

    // Both classes are created by the registry under their codes and names.
    const struct {
        int number;
        const char16_t* name;
    } classes[] = {{592895, u"CQelBitmapPeakEntry"}, {748787, u"CQelBitmapPeakStoreData"}};
    for (const auto& c : classes) {
        // Looks the class up by its number, as a reader of an archive must do when it has only the
        // type code from the file.
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(c.number));
        ASSERT_NE(creator, nullptr) << c.number;
        EXPECT_EQ(creator->getClassName(), CQelString(c.name));
        EXPECT_EQ(CRTTIManager::getInstance()->getClassNameForCode(SCode(c.number)), CQelString(c.name));
        // The cast yields null for an object that is not a ReferenceQelOB, which the next
        // assertion catches. The smart pointer then releases the new object at the end of each
        // round.
        qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(creator->createInstance(nullptr)));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetTypeCode(), SCode(c.number));
        EXPECT_EQ(made->getClassName(), CQelString(c.name));
    }
}

// The saved file is an object archive: the store data at the root, its
// entries in the reference list "Entry" with the nine keys.
TEST(PeakStore, SavesAnObjectArchiveThatLoadsBack)
{
    TempFolder tmp;
    const CQelString path = tmp.wide("bitmapprecache.cfg");
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"b.png"), 10, 20, 3, 300);
    // Differs from the helper's defaults in type and both flags, so a field that was not saved
    // cannot pass for one that was.
    store.record(command(u"a.png", 2, 0, false, false), 5, 6, 1, 400);
    ASSERT_TRUE(store.save(path));

    qel_refptr<CXQelDocument> document = new CXQelDocument();
    ASSERT_EQ(document->loadFromFile(path), 0);
    CXNode* root = document->getRoot();
    EXPECT_EQ(root->getPropCode(u"qelreserved_typecode", SCode()), SCode(748787));
    CXNode* list = root->getNodeByName(u"Entry");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getChildCount(), 2);
    // Children stand in the order of recording, so index 1 is a.png.
    CXNode* second = list->getChild(1);
    EXPECT_EQ(second->getPropCode(u"qelreserved_typecode", SCode()), SCode(592895));
    EXPECT_EQ(second->getPropString(u"FileName", CQelString()), CQelString(u"a.png"));
    EXPECT_EQ(second->getPropInt(u"CommandType", 0), 2);
    // The fallback passed to each getter differs from the expected value, here true against false
    // and below -1 against 0. A missing key therefore fails the check instead of matching by luck.
    EXPECT_FALSE(second->getPropBool(u"DoSetSize", true));
    EXPECT_FALSE(second->getPropBool(u"DoClearOtherChannel", true));
    EXPECT_EQ(second->getPropInt(u"LoadMode", -1), 0);
    EXPECT_EQ(second->getPropInt(u"Width", 0), 5);
    EXPECT_EQ(second->getPropInt(u"Height", 0), 6);
    EXPECT_EQ(second->getPropInt(u"ColorMode", 0), 1);
    EXPECT_EQ(second->getPropInt(u"FileSize", 0), 400);

    CQelBitmapPeakStoreContainer loaded;
    // Present before the load to show that loading replaces the contents and does not merge:
    // afterwards there are two entries and old.png is gone.
    loaded.record(command(u"old.png"), 1, 1, 1, 1);
    // Loading takes a path with a leading U+00A7 here; other tests load from the plain path.
    loaded.load(u"\u00A7" + path);
    EXPECT_EQ(loaded.getEntryCount(), 2);
    EXPECT_FALSE(loaded.find(command(u"old.png"), 1));
    int w, h, mode;
    ASSERT_TRUE(loaded.findSize(command(u"a.png", 2, 0, false, false), 400, w, h, mode));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(mode, 1);
    ASSERT_TRUE(loaded.findSize(command(u"b.png"), 300, w, h, mode));
    EXPECT_EQ(w, 10);

    // A missing file changes nothing.
    loaded.load(tmp.wide("none.cfg"));
    // This differs from a file that exists but cannot be read, which empties the store. Code that
    // merges the two cases would lose the entries whenever the file is absent.
    EXPECT_EQ(loaded.getEntryCount(), 2);
}

TEST(PeakStore, MissingKeysReadAsTheirDefaults)
{
    TempFolder tmp;
    CQelBitmapPeakStoreContainer store;
    // Every value that is later removed differs from its default, for instance width 10 against
    // 256, so reading the default proves that the key was really missing. Load mode 3 and the
    // false clear flag stay in the file and must still come back.
    store.record(command(u"c.png", 1, 3, false, false), 10, 20, 3, 300);
    qel_refptr<CXQelDocument> document = new CXQelDocument();
    // Writes the store into a document tree instead of a file, so single keys can be taken out
    // before the tree is saved.
    saveObjectToNode(document->getRoot(), store.getData());
    CXNode* entry = document->getRoot()->getNodeByName(u"Entry")->getChild(0);
    for (const char16_t* key : {u"Width", u"Height", u"ColorMode", u"FileSize", u"DoSetSize"})
        entry->removeProperty(key);
    ASSERT_EQ(document->saveToFile(tmp.wide("cfg")), 0);

    CQelBitmapPeakStoreContainer loaded;
    loaded.load(tmp.wide("cfg"));
    ASSERT_EQ(loaded.getEntryCount(), 1);
    CQelBitmapPeakEntry* e = loaded.getData()->getItem(0);
    EXPECT_EQ(e->getFileName(), CQelString(u"c.png"));
    EXPECT_EQ(e->getLoadMode(), 3);
    EXPECT_FALSE(e->getDoClearOtherChannel());
    EXPECT_EQ(e->getWidth(), 256);
    EXPECT_EQ(e->getHeight(), 256);
    EXPECT_EQ(e->getColorMode(), 0);
    EXPECT_EQ(e->getFileSize(), 256);
    EXPECT_TRUE(e->getDoSetSize());
}

// Damaged, truncated and foreign files load as an empty store with a log
// line; nothing crashes and no half-read entry is kept.
TEST(PeakStore, DamagedFilesLeaveTheStoreEmpty)
{
    TempFolder tmp;
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"b.png"), 10, 20, 3, 300);
    store.record(command(u"a.png", 2), 5, 6, 3, 400);
    ASSERT_TRUE(store.save(tmp.wide("good.cfg")));
    const std::vector<uint8_t> good = readBytes(tmp.file("good.cfg"));
    // Makes sure the file is long enough for the cuts and overwritten fields below to hit real
    // content.
    ASSERT_GT(good.size(), 40u);

    // Three files without any valid structure: an empty one, a short one of 0xFF bytes, and one of
    // the right length filled with 0x42.
    std::vector<std::vector<uint8_t>> damaged = {{}, std::vector<uint8_t>(17, 0xFF), std::vector<uint8_t>(good.size(), 0x42)};
    for (size_t cut = 1; cut < good.size(); cut += 1 + cut / 8)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    // Every field of the header and the first records set to its extreme.
    for (size_t at = 0; at + 4 <= 64 && at + 4 <= good.size(); at += 4) {
        // Puts FF FF FF 7F at each four-byte step, which is 2147483647 when read as a
        // little-endian signed number. A count or length of that size must not be trusted for
        // allocation or looping.
        std::vector<uint8_t> big = good;
        big[at] = big[at + 1] = big[at + 2] = 0xFF, big[at + 3] = 0x7F;
        damaged.push_back(big);
    }
    int empty = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
        writeBytes(tmp.file("bad.cfg"), damaged[i]);
        CQelBitmapPeakStoreContainer s;
        // Recorded first so that a failed load is seen to clear old contents, not merely to add
        // nothing.
        s.record(command(u"x.png"), 1, 1, 1, 1);
        LogCapture log;
        s.load(tmp.wide("bad.cfg"));
        EXPECT_FALSE(s.find(command(u"x.png"), 1)) << i;
        // A changed byte may still leave a readable archive; whatever was
        // read is a consistent store.
        if (s.getEntryCount() == 0) {
            ++empty;
            EXPECT_EQ(log.countStartingWith("The bitmap size store could not be read"), 1) << i;
        }
        // Reached with entries only when a changed field still left a readable archive. In that
        // case no slot of the list may be null.
        for (int k = 0; k < s.getEntryCount(); ++k)
            EXPECT_NE(s.getData()->getItem(k), nullptr) << i;
    }
    // Offsets 0 to 60 in steps of four give at most 16 files with an overwritten field, and those
    // alone may still load. The allowance is as large as that group, so the total leaves little
    // room for truncated files to load entries.
    EXPECT_GE(empty, static_cast<int>(damaged.size()) - 16);

    // A file that holds another object of the registry.
    qel_refptr<CQelBitmapPeakEntry> lone = new CQelBitmapPeakEntry();
    // A well-formed archive, but its root is a single entry and not the store data. The load has
    // to check the class of the root as well as the structure of the file.
    ASSERT_EQ(saveObjectToBinaryFile(tmp.wide("entry.cfg"), lone.get()), 0);
    CQelBitmapPeakStoreContainer s;
    s.record(command(u"x.png"), 1, 1, 1, 1);
    LogCapture log;
    s.load(tmp.wide("entry.cfg"));
    EXPECT_EQ(s.getEntryCount(), 0);
    EXPECT_EQ(log.countStartingWith("The bitmap size store could not be read"), 1);
}

// An "Entry" list that names an object of another class, one entry twice,
// or sizes no bitmap can have keeps every real entry once.
TEST(PeakStore, ForeignRepeatedAndImpossibleListElementsAreDropped)
{
    TempFolder tmp;
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"a.png"), 10, 20, 3, 300);
    store.record(command(u"b.png"), 11, 21, 3, 301);
    store.record(command(u"c.png"), 12, 22, 3, 302);
    // Each of these three breaks one limit: width 40000 is above 32768, height -1 is below 0, and
    // colour mode 13 is above 12.
    store.record(command(u"wide.png"), 40000, 2, 3, 303);
    store.record(command(u"tall.png"), 2, -1, 3, 304);
    store.record(command(u"mode.png"), 2, 2, 13, 305);
    store.record(command(u"edge.png"), 32768, 0, 12, 306); // the limits themselves are kept
    qel_refptr<CXQelDocument> document = new CXQelDocument();
    saveObjectToNode(document->getRoot(), store.getData());
    CXNode* list = document->getRoot()->getNodeByName(u"Entry");
    // The second element becomes a store object; a fourth refers back to
    // the first.
    list->getChild(1)->setPropCode(u"qelreserved_typecode", SCode(748787));
    // This element holds no data of its own. It is flagged as a reference and carries the object
    // code of element 0, so it resolves to the same a.png entry a second time.
    CXNode* again = list->addNode(u"child");
    again->setPropBool(u"qelreserved_isreference", true);
    again->setPropCode(u"qelreserved_objectcode", list->getChild(0)->getPropCode(u"qelreserved_objectcode", SCode()));
    // Seven recorded entries and the added reference make eight, and the declared count has to
    // cover the new child too.
    list->setPropInt(u"qelreserved_count", 8);
    ASSERT_EQ(document->saveToFile(tmp.wide("cfg")), 0);

    CQelBitmapPeakStoreContainer loaded;
    LogCapture log;
    loaded.load(tmp.wide("cfg"));
    // Of eight elements, b.png became a foreign class, three break a limit and one repeats a.png.
    // That leaves a.png, c.png and edge.png, still in file order.
    ASSERT_EQ(loaded.getEntryCount(), 3);
    EXPECT_EQ(loaded.getData()->getItem(0)->getFileName(), CQelString(u"a.png"));
    EXPECT_EQ(loaded.getData()->getItem(1)->getFileName(), CQelString(u"c.png"));
    EXPECT_EQ(loaded.getData()->getItem(2)->getFileName(), CQelString(u"edge.png"));
    EXPECT_TRUE(loaded.find(command(u"a.png"), 300));
    // Size -1 accepts any file size, so a miss here means that the entry is gone and not that its
    // size differs.
    for (const char16_t* gone : {u"b.png", u"wide.png", u"tall.png", u"mode.png"})
        EXPECT_FALSE(loaded.find(command(gone), -1));
    // One line covers the whole load, however many elements were dropped.
    EXPECT_EQ(log.countStartingWith("The bitmap size store"), 1);
    // Recording again updates the one entry instead of a dropped copy.
    loaded.record(command(u"a.png"), 1, 2, 3, 4);
    EXPECT_EQ(loaded.getEntryCount(), 3);
}

TEST(PeakStore, AFailedSaveKeepsThePreviousFile)
{
    TempFolder tmp;
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"a.png"), 10, 20, 3, 300);
    ASSERT_TRUE(store.save(tmp.wide("bitmapprecache.cfg")));
    const std::vector<uint8_t> before = readBytes(tmp.file("bitmapprecache.cfg"));

    // The new bytes cannot be written (files may grow to 16 bytes only for
    // the moment): the save reports it and the old file stays as it was.
    store.record(command(u"b.png"), 1, 1, 1, 1);
    LogCapture log;
    // Starts as true, so the false checked below can only come from save.
    bool saved = true;
    {
        // The limit lasts for this inner block only. It has to be lifted before the test goes on
        // to other file work.
        testsupport::FileSizeLimit small(16);
        saved = store.save(tmp.wide("bitmapprecache.cfg"));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(log.countStartingWith("The bitmap size store could not be saved"), 1);
    EXPECT_EQ(readBytes(tmp.file("bitmapprecache.cfg")), before);
    // A folder that does not exist is also reported through the return value. The log count was
    // taken before this second failure, so it covers the first one alone.
    EXPECT_FALSE(store.save(tmp.wide("no-such-folder/bitmapprecache.cfg")));
}

// The next run: the store read back from its file answers a deferred load
// of a file whose bytes are garbage of the recorded size, without opening it.
TEST(PeakStore, AStoredEntryAnswersTheNextRunsDeferredLoad)
{
    TempFolder tmp;
    // The 300 bytes match the file size recorded below. With another length the lookup would miss
    // and the stored size would not be used.
    writeBytes(tmp.file("pic.png"), std::vector<uint8_t>(300, 0x42));
    const CQelString mount = fromUtf8(tmp.path() + "/");
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);
    {
        // The block ends the first store before the second one loads, so the file is the only
        // thing that links them.
        CQelBitmapPeakStoreContainer earlier;
        earlier.record(command(u"pic.png"), 7, 5, 3, 300);
        ASSERT_TRUE(earlier.save(tmp.wide("bitmapprecache.cfg")));
    }
    // CBinBitmap gets no store passed in and asks the shared instance, so the file has to be
    // loaded into that one. This replaces whatever earlier tests left there.
    CQelBitmapPeakStoreContainer::getInstance()->load(u"\u00A7" + tmp.wide("bitmapprecache.cfg"));
    CBinBitmap b;
    {
        LogCapture log;
        b.loadFromFileDeferred(u"pic.png", true, true, 0);
        EXPECT_TRUE(log.lines.empty());
    }
    // Size 7 by 5 and colour mode 3 cannot come from the garbage in pic.png, so they must come
    // from the stored entry.
    EXPECT_TRUE(b.hasFormat(7, 5, 1, 3, false));
    // The file system is shared as well, and the mounted folder goes away with tmp.
    CFileSystem::getInstance()->removeArchive(mount);
}

TEST(PeakStore, StreamFormRoundTrips)
{
    CQelBitmapPeakStoreContainer store;
    store.record(command(u"s.png", 2, 1), 3, 4, 3, 99);
    qel_refptr<CMemoryStream> bytes = new CMemoryStream();
    ASSERT_TRUE(store.saveToStream(bytes.get()));
    // Writing leaves the position at the end, so without this step the load would find no bytes to
    // read.
    bytes->seek(0, 0);
    CQelBitmapPeakStoreContainer loaded;
    EXPECT_TRUE(loaded.loadFromStream(bytes.get()));
    EXPECT_TRUE(loaded.find(command(u"s.png", 2, 1), 99));
    qel_refptr<CMemoryStream> nothing = new CMemoryStream();
    LogCapture quiet;
    // An empty stream counts as a failed load: it returns false and also clears the s.png entry
    // loaded just before.
    EXPECT_FALSE(loaded.loadFromStream(nothing.get()));
    EXPECT_EQ(loaded.getEntryCount(), 0);
}

TEST(PeakStore, ConcurrentLoadsRecordSafely)
{
    CQelBitmapPeakStoreContainer store;
    std::vector<std::thread> threads;
    // Each thread captures t by value, since the loop changes it while threads run. Threads 0 and
    // 2 use the same commands, as do 1 and 3, so updates of one entry really collide.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                const CQelString name = CQelString(u"f") + CQelString(static_cast<char16_t>(u'a' + (i % 20)));
                SBitmapLoadCommand c{1, name, true, true, t % 2};
                store.record(c, i, i, 1, i);
                int w, h, m;
                // Another thread may have replaced the recorded size in the meantime, so the
                // lookup accepts any size and its result is not checked. It is there to read while
                // others write.
                store.findSize(c, -1, w, h, m);
            }
        });
    // All threads must have finished before the count is read and before the store they refer to
    // goes out of scope.
    for (auto& th : threads)
        th.join();
    // The 800 calls use 20 names with 2 load modes, which makes 40 different commands. A higher
    // count would mean that two threads both added the same one.
    EXPECT_EQ(store.getEntryCount(), 40);
}

} // namespace
