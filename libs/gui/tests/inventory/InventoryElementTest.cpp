// Inventory entries: the cell paint in every icon mode, copies, the drag
// payload and the observer model.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InventoryFixture.h"
#include "bitmap/QelBitmap.h"
#include "inventory/InventoryModel.h"
#include "resource/BitmapReference.h"

namespace {

using guitest::entry;
using guitest::texts;
using testsupport::Record;

// Calls an entry's paint directly on the recording canvas, with no grid or list in between, and
// compares the recorded texts, fills and stretched bitmaps with exact coordinates. The cell tests
// make an entry, set its public fields, hand it to paintCell and read the records of that one
// paint through drawn. Other tests cover copies, the drag payload and the model that notifies
// observers. The expected positions rest on the 12 unit font and the cell (10, 20)-(58, 68), so
// changing either moves them.
class InventoryEntry : public guitest::InventoryDesktop {
protected:
    void SetUp() override
    {
        // The base adds the form and draws a one-second frame. Running it first lets the font size
        // set here stand and lets clearJournal below drop what that frame recorded.
        InventoryDesktop::SetUp();
        // At this size a digit counts as 6 wide and a line as 12 high, which gives the count box
        // widths 6 for "2" and 18 for "130" in the table below.
        canvas.Font()->setSize(12.0f);
        icon = canvas.CreateCBitmap();
        icon->setSize(16, 16, 3);
        canvas.clearJournal();
    }
    // Paints the entry into the cell (10, 20)-(58, 68); the entry lives as
    // long as the test.
    void paintCell(CEInventoryBoxElement* e, float alpha = 1.0f)
    {
        // entry() returns a raw pointer that nobody owns yet, so this reference takes it over. The
        // count lives in the object, so painting the same entry twice, or one the test already
        // holds, just adds another reference.
        kept.emplace_back(e);
        // Without this the journal would still hold the records of an earlier loop case, and the
        // exact numbers of boxes and bitmaps would not match.
        canvas.clearJournal();
        e->paint(nullptr, &canvas, CRect(10, 20, 58, 68), alpha);
    }
    // Set as bitmapOverride, it gives an entry a picture without any file name.
    qel_refptr<CQelBitmap> icon;
    std::vector<qel_refptr<CEInventoryBoxElement>> kept;
};

// The values an entry has when its creator sets nothing. The bitmap rectangles are fractions, so
// (0, 0, 1, 1) covers the whole bitmap whatever its size.
TEST_F(InventoryEntry, DefaultsOfANewEntry)
{
    qel_refptr<CEInventoryBoxString> e(new CEInventoryBoxString());
    EXPECT_EQ(toUtf8(e->getItemName()), "NoName");
    EXPECT_EQ(e->getCount(), 1);
    EXPECT_EQ(e->getCost(), 1.0f);
    EXPECT_EQ(e->getWeight(), 1.0f);
    EXPECT_EQ(e->getFactor(), 1.0f);
    EXPECT_EQ(e->iconMode, 0);
    EXPECT_EQ(e->inventoryMode, 0);
    EXPECT_TRUE(e->draggable);
    EXPECT_EQ(e->getBitmapRect(), CRect(0, 0, 1, 1));
    // Creators used to have to set it; it starts as the whole bitmap too.
    EXPECT_EQ(e->secondaryRect, CRect(0, 0, 1, 1));
    EXPECT_EQ(e->slotIndex, 0);
}

// What a cell shows, as one table: the texts in order, where the first one
// stands, and the count box when there is one: in the cell's lower right
// corner, one unit in from its edges, so it reads as this cell's count and
// not as the one beside it.
TEST_F(InventoryEntry, CellTextsByCountModeAndBitmap)
{
    struct Case {
        const char* what;
        // Changes a fresh entry before it is painted; the cases that need the icon capture the
        // fixture.
        std::function<void(CEInventoryBoxString*)> set;
        std::vector<std::string> texts;
        // Compared when at least one text was drawn, so the (0, 0) of the bitmap case is a filler.
        CVector2 firstAt;
        float countWidth; // 0: no count box
    };
    // The name stands at y 20 + 15 = 35. A count box ends at x 58 - 1 = 57 and y 68 - 1 = 67, so
    // "130", 18 wide, starts at 57 - 18 = 39 and 67 - 12 = 55. The number is drawn before the
    // name, so with a count firstAt is the number's position.
    const Case cases[] = {
        {"default: the name 15 below the top, no number", [](CEInventoryBoxString*) {}, {"NoName"}, {10, 35}, 0},
        {"count 2 on a box, then the name", [](CEInventoryBoxString* e) { e->count = 2; }, {"2", "NoName"}, {51, 55}, 6},
        {"count 0 shows no number", [](CEInventoryBoxString* e) { e->count = 0; }, {"NoName"}, {10, 35}, 0},
        {"mode 1 (voxels of a block): 130 is 130, as a recipe counts them",
         [](CEInventoryBoxString* e) {
             // Same count as in the mode 0 case below: the mode must not change the number shown.
             e->iconMode = 1;
             e->count = 130;
         },
         {"130", "NoName"},
         {39, 55},
         18},
        {"mode 0: 130 is 130",
         [](CEInventoryBoxString* e) { e->count = 130; },
         {"130", "NoName"},
         {39, 55},
         18},
        {"a bitmap replaces the name", [this](CEInventoryBoxString* e) { e->bitmapOverride = icon; }, {}, {0, 0}, 0},
        {"mode 3 with only an override: the name once",
         [this](CEInventoryBoxString* e) {
             // In mode 3 an override does not suppress the name as it does in mode 0; it leaves
             // one of the two names that an entry without a bitmap draws.
             e->iconMode = 3;
             e->bitmapOverride = icon;
         },
         {"NoName"},
         {10, 35},
         0},
        {"mode 3 without bitmap: the name twice", [](CEInventoryBoxString* e) { e->iconMode = 3; },
         {"NoName", "NoName"}, {10, 35}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new entry per case keeps the fields set by one case out of the next.
        CEInventoryBoxString* e = entry("NoName");
        c.set(e);
        paintCell(e);
        const std::vector<Record> text = drawn(Record::Text);
        EXPECT_EQ(texts(text), c.texts);
        if (!text.empty()) {
            EXPECT_EQ(text[0].points[0], c.firstAt);
        }
        const std::vector<Record> boxes = drawn(Record::RectangleFill);
        if (c.countWidth == 0) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // Has to be an ASSERT: with no box recorded, boxes[0] below would read past the end of
            // an empty vector.
            ASSERT_EQ(boxes.size(), 1u);
            // The cell is (10, 20)-(58, 68); the count's text is 12 high.
            EXPECT_EQ(boxes[0].destination, CRect(57 - c.countWidth, 55, 57, 67));
            EXPECT_EQ(boxes[0].brush, CVector4(1, 1, 1, 0.5f));
            EXPECT_TRUE(guitest::isNormal(boxes[0].info));
        }
    }
}

// Paints at alpha 0.8 so that the factor for dimming shows: 0.8 * 0.5 = 0.4 for the icon. The
// entry needs a count of 2, because a count of 1 draws no number to compare with.
TEST_F(InventoryEntry, DimmingHalvesTheIconOnly)
{
    for (int dimmed : {0, 1}) {
        SCOPED_TRACE(dimmed);
        CEInventoryBoxString* e = entry("Axe", 2);
        e->bitmapOverride = icon;
        // The upper right quarter of the bitmap. It must reach the canvas as fractions, not scaled
        // to the bitmap's 16 x 16 pixels.
        e->bitmapRect = CRect(0.5f, 0, 1, 0.5f);
        e->dimmed = dimmed;
        paintCell(e, 0.8f);
        const std::vector<Record> icons = drawn(Record::Stretch);
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].bitmap, icon.get());
        EXPECT_EQ(icons[0].destination, CRect(10, 20, 58, 68));
        EXPECT_EQ(icons[0].source, CRect(0.5f, 0, 1, 0.5f));
        EXPECT_TRUE(guitest::isAlphaCombine(icons[0].info));
        EXPECT_FLOAT_EQ(icons[0].info.alpha, dimmed ? 0.4f : 0.8f);
        // The count keeps the full alpha: box at half of it, text at it.
        const std::vector<Record> boxes = drawn(Record::RectangleFill);
        ASSERT_EQ(boxes.size(), 1u);
        // This 0.4 is the box's own half of 0.8 and is the same in both passes, although it equals
        // the alpha of the dimmed icon.
        EXPECT_FLOAT_EQ(boxes[0].brush.w, 0.4f);
        const std::vector<Record> text = drawn(Record::Text);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_FLOAT_EQ(text[0].colour.w, 0.8f);
    }
}

// Modes 2 and 4 draw a second bitmap over the icon, taken from secondaryFileName and
// secondaryRect. Dimming halves its alpha in mode 2 and leaves it at 1 in mode 4. Mode 0 resolves
// the overlay too but draws the icon alone.
TEST_F(InventoryEntry, OverlaysOfModesTwoAndFour)
{
    struct Case {
        int mode;
        // Covers 0.2 to 0.8 of the cell: 48 * 0.2 = 9.6 and 48 * 0.8 = 38.4. Mode 4 moves it down
        // by a tenth of the cell, 4.8, which makes y run from 14.4 to 43.2.
        CRect overlay;
        float alpha; // of a dimmed entry's overlay
    };
    // The cell is 48 x 48 from (10, 20).
    const Case cases[] = {
        {2, CRect(10 + 9.6f, 20 + 9.6f, 10 + 38.4f, 20 + 38.4f), 0.5f},
        {4, CRect(10 + 9.6f, 20 + 14.4f, 10 + 38.4f, 20 + 43.2f), 1.0f},
        {0, CRect(), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CEInventoryBoxString* e = entry("Seed");
        e->iconMode = c.mode;
        e->bitmapOverride = icon;
        e->secondaryFileName = CQelString(u"items/overlay-missing.png");
        e->secondaryRect = CRect(0, 0.5f, 0.5f, 1);
        e->dimmed = 1;
        paintCell(e);
        ASSERT_NE(e->overlay, nullptr) << "resolved at the first paint";
        const std::vector<Record> drawnBitmaps = drawn(Record::Stretch);
        if (c.mode == 0) {
            EXPECT_EQ(drawnBitmaps.size(), 1u);
            continue;
        }
        ASSERT_EQ(drawnBitmaps.size(), 2u);
        // The icon is recorded first and the overlay second, and that order is what puts the
        // overlay on top.
        EXPECT_EQ(drawnBitmaps[1].bitmap, e->overlay->getBitmap());
        // Values such as 9.6 have no exact float form, so this comparison allows 1e-4 where the
        // whole-number rectangles are compared exactly.
        guitest::expectNear(drawnBitmaps[1].destination, c.overlay);
        EXPECT_EQ(drawnBitmaps[1].source, CRect(0, 0.5f, 0.5f, 1));
        EXPECT_FLOAT_EQ(drawnBitmaps[1].info.alpha, c.alpha);
    }
}

// The first paint turns bitmapFileName into a reference stored in icon, and later paints reuse it.
// Code that wants another bitmap therefore has to set the name before the first paint.
TEST_F(InventoryEntry, BitmapsResolveByNameAtTheFirstPaintAndStay)
{
    CEInventoryBoxString* e = entry("Rope");
    e->bitmapFileName = CQelString(u"items/rope-missing.png");
    qel_refptr<CEInventoryBoxString> keep(e);
    EXPECT_EQ(e->icon, nullptr);
    paintCell(e);
    ASSERT_NE(e->icon, nullptr);
    CBitmapReference* first = e->icon.get();
    const std::vector<Record> icons = drawn(Record::Stretch);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].bitmap, first->getBitmap());
    // A bitmap found by name replaces the text just as an override does.
    EXPECT_TRUE(texts(drawn(Record::Text)).empty());
    // A later change of the name has no effect.
    e->bitmapFileName = CQelString(u"items/other-missing.png");
    paintCell(e);
    EXPECT_EQ(e->icon.get(), first);
}

// The source gets values unlike those of a new entry, such as cost 3 against 1 and draggable false
// against true, so a field that clone leaves out fails its check.
TEST_F(InventoryEntry, CopiesKeepTheItemButNotItsPlace)
{
    qel_refptr<CEInventoryBoxString> e(entry("Bread", 7));
    CQelOB builder;
    qel_refptr<CEInventoryOwner> owner(new CEInventoryOwner(&builder));
    e->bitmapFileName = CQelString(u"items/bread-missing.png");
    e->secondaryFileName = CQelString(u"items/crumbs-missing.png");
    e->bitmapAlpha = CQelString(u"a");
    e->secondaryAlpha = CQelString(u"b");
    e->bitmapRect = CRect(0.25f, 0, 0.5f, 1);
    e->secondaryRect = CRect(0, 0, 0.5f, 0.5f);
    e->cost = 3;
    e->weight = 0.5f;
    e->factor = 0.7f;
    e->useItem = true;
    e->key = CQelString(u"Bread");
    e->draggable = false;
    e->iconMode = 4;
    e->itemDescription = CQelString(u"Fresh");
    e->owner = owner;
    // This field, dimmed, slotIndex and bitmapOverride describe the entry's place and momentary
    // look; the copy is expected not to take them over.
    e->inventoryMode = 3;
    e->dimmed = 1;
    e->slotIndex = 5;
    e->bitmapOverride = icon;
    // Without this paint both references would be null in the source as well, and finding them
    // null in the copy would prove nothing.
    paintCell(e.get()); // resolves icon and overlay

    // clone(true) gives count 0 and clone(false) keeps the 7; the other expectations hold for
    // both.
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero);
        qel_refptr<CEInventoryBoxElement> c(e->clone(zero));
        auto* copy = dynamic_cast<CEInventoryBoxString*>(c.get());
        ASSERT_NE(copy, nullptr);
        // clone hands over an object that nobody holds yet, so this refptr has the sole reference.
        // A higher count would mean the copy is not freed with it.
        EXPECT_EQ(c->getRefCount(), 1);
        EXPECT_EQ(copy->count, zero ? 0 : 7);
        EXPECT_EQ(toUtf8(copy->itemName), "Bread");
        EXPECT_EQ(copy->bitmapFileName, e->bitmapFileName);
        EXPECT_EQ(copy->secondaryFileName, e->secondaryFileName);
        EXPECT_EQ(copy->bitmapAlpha, e->bitmapAlpha);
        EXPECT_EQ(copy->secondaryAlpha, e->secondaryAlpha);
        EXPECT_EQ(copy->bitmapRect, e->bitmapRect);
        EXPECT_EQ(copy->secondaryRect, e->secondaryRect);
        EXPECT_EQ(copy->cost, 3.0f);
        EXPECT_EQ(copy->weight, 0.5f);
        EXPECT_EQ(copy->factor, 0.7f);
        EXPECT_TRUE(copy->useItem);
        EXPECT_EQ(copy->key, e->key);
        EXPECT_FALSE(copy->draggable);
        EXPECT_EQ(copy->iconMode, 4);
        EXPECT_EQ(copy->itemDescription, e->itemDescription);
        // Copies share the token, so a cleared owner is cleared for all.
        EXPECT_EQ(copy->owner.get(), owner.get());
        // A copy gets -1 here, unlike a new entry, which starts at slot 0.
        EXPECT_EQ(copy->slotIndex, -1);
        EXPECT_EQ(copy->inventoryMode, 0);
        EXPECT_EQ(copy->dimmed, 0);
        // The copy starts unresolved but has the file names, from which its own first paint can
        // resolve the bitmaps.
        EXPECT_EQ(copy->icon, nullptr);
        EXPECT_EQ(copy->overlay, nullptr);
        EXPECT_EQ(copy->bitmapOverride, nullptr);
    }
}

// The payload's cell is 48 x 48 with half on each side of the point: 100 - 24 = 76 and 100 + 24 =
// 124.
TEST_F(InventoryEntry, PayloadIsACellCentredOnItsPointWithTheCount)
{
    CEInventoryBoxString* e = entry("Coal", 3);
    e->bitmapOverride = icon;
    qel_refptr<CEInventoryDragDrop> payload(new CEInventoryDragDrop(e));
    // A size other than 12 shows that paint sets the font itself. It leaves 12 behind instead of
    // restoring 20, so a caller that needs its own size must set it again.
    canvas.Font()->setSize(20.0f);
    canvas.clearJournal();
    payload->paint(&canvas, 100, 100);
    const std::vector<Record> icons = drawn(Record::Stretch);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].destination, CRect(76, 76, 124, 124));
    const std::vector<Record> text = drawn(Record::Text);
    ASSERT_EQ(texts(text), std::vector<std::string>{"3"});
    EXPECT_EQ(text[0].fontSize, 12.0f);
    EXPECT_EQ(canvas.Font()->getSize(), 12.0f);
    // An empty payload draws nothing.
    canvas.clearJournal();
    qel_refptr<CEInventoryDragDrop>(new CEInventoryDragDrop())->paint(&canvas, 100, 100);
    EXPECT_TRUE(drawn(Record::Stretch).empty());
    EXPECT_TRUE(drawn(Record::Text).empty());
}

// ---------------------------------------------------------------------------
class RecordingObserver : public CEInventoryObserver {
public:
    // The observers share one log by reference, so it shows their order relative to each other.
    // The log has to outlive them.
    explicit RecordingObserver(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void onFirstNotification(int32_t v) override { add("first", v); }
    void onSecondNotification(int32_t v) override { add("second", v); }
    void onThirdNotification(int32_t v) override { add("third", v); }
    // Runs inside a notification, after the log line is written, so an observer that removes
    // itself still appears in the log. Left empty, it is skipped.
    std::function<void()> during;

private:
    void add(const char* what, int32_t v)
    {
        m_log.push_back(m_name + " " + what + " " + std::to_string(v));
        if (during)
            during();
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(InventoryModel, TellsItsObserversInOrderThroughTheirInterface)
{
    // Declared before the observers, so it is destroyed after them.
    std::vector<std::string> log;
    qel_refptr<CEInventoryModel> model(new CEInventoryModel());
    qel_refptr<RecordingObserver> a(new RecordingObserver("a", log)), b(new RecordingObserver("b", log)),
        c(new RecordingObserver("c", log));
    model->addObserver(a.get());
    model->addObserver(b.get());
    model->addObserver(c.get());
    // One reference is the test's, the other the model's.
    EXPECT_EQ(b->getRefCount(), 2);
    // The result is the number of observers told.
    EXPECT_EQ(model->notifyFirst(1), 3);
    EXPECT_EQ(model->notifySecond(2), 3);
    EXPECT_EQ(model->notifyThird(3), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a first 1", "b first 1", "c first 1", "a second 2", "b second 2",
                                             "c second 2", "a third 3", "b third 3", "c third 3"}));
    EXPECT_EQ(model->getItemCount(), 0);
    EXPECT_EQ(model->getItem(0), nullptr);

    // Removal keeps the order of the others and releases; an observer not in
    // the list changes nothing.
    model->removeObserver(b.get());
    EXPECT_EQ(b->getRefCount(), 1);
    qel_refptr<RecordingObserver> stranger(new RecordingObserver("x", log));
    model->removeObserver(stranger.get());
    log.clear();
    EXPECT_EQ(model->notifyFirst(4), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a first 4", "c first 4"}));

    // An observer may leave while it is told.
    a->during = [&] { model->removeObserver(a.get()); };
    // a takes itself off the list inside its own callback. The pass still reaches c and returns 2,
    // and one observer is left afterwards. The test's own reference keeps a alive until the
    // callback returns.
    log.clear();
    EXPECT_EQ(model->notifySecond(5), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a second 5", "c second 5"}));
    EXPECT_EQ(model->getObserverCount(), 1);
}

} // namespace
