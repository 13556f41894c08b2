/*
 * Tests how an inventory's data record keeps its entries and weight, and how it comes through an
 * archive. Entries sit in one list per entity class, with items in use in a separate list, and
 * both lists count towards a weight that is cached until the record is marked as changed. Most
 * archive tests build a chest's record by hand, save the chest, load it again and compare the new
 * record with the old. Some of them damage the XML tree between the two steps and check what was
 * repaired, dropped and logged. The fixture builds the classes anew for each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "core/ReportCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "io/ClassRegistry.h"
#include "io/XmlDocument.h"
#include "modul/EntityModul.h"
#include "support/InventoryWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Records whether each after-create it sees runs on a loading entity.
class LoadedProbe : public EntityModul {
public:
    using EntityModul::EntityModul;
    // Appends without ever clearing, so the vector gives the order of set-up over the whole test,
    // and a test can tell spawned pears from loaded ones by their position.
    void aftercreate(EntityInterface* entity) override { loaded.push_back(entity->isLoaded()); }
    std::vector<bool> loaded;
};

// Apples weigh 2.5 and pears 1, so a wrong count or a mixed-up class shows in the total weight.
// Only the pear class carries the probe.
struct InventoryDataTest : ::testing::Test, gametest::InventoryWorld {
    InventoryDataTest()
    {
        // The lambda captures nothing; it can still store the module because inventory is a static
        // member.
        chests = makeCarrierClass(u"Chest", [](EntityClass* cls) {
            inventory = new ComplexInventoryModul(cls);
            return inventory;
        });
        apples = makeItemClass(u"Apple", 2.5f);
        pears = makeItemClass(u"Pear", 1.0f);
        probe = new LoadedProbe(pears);
        pears->addModul(probe);
        pears->compile();
    }
    // The list is returned in a counted pointer. Callers that pass listOf(...).get() drop that
    // reference at the end of the statement, so from then on the list lives only through the
    // record it was added to. Empty braces give a list without entries.
    static qel_refptr<CInventoryDataItems> listOf(std::vector<CInventoryDataItem*> entries)
    {
        qel_refptr<CInventoryDataItems> list(new CInventoryDataItems());
        for (CInventoryDataItem* entry : entries)
            list->addItemList(entry);
        return list;
    }
    // The chest's data after writing the chest and reading it back.
    CInventoryData* roundTrip(Entity* chest)
    {
        // The document ends with this call while the returned record is still used by the tests;
        // the record belongs to the loaded entity and not to the XML tree.
        CXMLDocument doc;
        return inventory->getInventoryData(load(save(chest, doc)));
    }

    // Each fixture constructor writes this again, so it refers to the chest module of the running
    // test only.
    static inline ComplexInventoryModul* inventory = nullptr;
    GameEntity* chests;
    GameEntity* apples;
    GameEntity* pears;
    LoadedProbe* probe;
};

TEST_F(InventoryDataTest, ANewRecordIsEmptyWithChangeIdAndWeightZero)
{
    qel_refptr<CInventoryData> data(new CInventoryData());
    EXPECT_EQ(data->getListCount(), 0);
    ASSERT_NE(data->getUseItems(), nullptr);
    EXPECT_EQ(data->getUseItems()->getItemListCount(), 0);
    EXPECT_EQ(data->getChangeId(), 0);
    // A new record starts out marked, so the first getWeight computes the weight and takes the
    // mark away; setChangeId sets it again.
    EXPECT_TRUE(data->isWeightDirty());
    EXPECT_EQ(data->getWeight(), 0.0f);
    EXPECT_FALSE(data->isWeightDirty());
    data->setChangeId(5);
    EXPECT_EQ(data->getChangeId(), 5);
    EXPECT_TRUE(data->isWeightDirty());
    // The change id wraps round: one step beyond INT32_MAX gives INT32_MIN, so ids can be compared
    // for equality but not for age.
    data->setChangeId(INT32_MAX);
    data->addChangeId();
    EXPECT_EQ(data->getChangeId(), INT32_MIN);
}

TEST_F(InventoryDataTest, WeightIsTheItemModulsTimesTheCountCachedUntilAChange)
{
    qel_refptr<CInventoryData> data(new CInventoryData());
    EntityInstance* apple = spawn(apples, esInventory);
    // Four apples of 2.5 make 10 for the class list. The apple in use lies outside that list but
    // is part of the record's total, 10 + 2.5 = 12.5.
    data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(apple, 4)}).get());
    data->getUseItems()->addItemList(new CInventoryDataItem(spawn(apples, esUseAble), 1));
    EXPECT_FLOAT_EQ(data->getItemByEntityClass(apples)->getWeight(), 10.0f);
    EXPECT_FLOAT_EQ(data->getWeight(), 12.5f);
    // Cached: a change of the entry is seen only after the data is marked.
    data->getItemByEntityClass(apples)->getItemList(0)->setCount(8);
    EXPECT_FLOAT_EQ(data->getWeight(), 12.5f);
    // Marks the weight as out of date, so the next call computes 8 * 2.5 + 2.5 = 22.5.
    data->addChangeId();
    EXPECT_FLOAT_EQ(data->getWeight(), 22.5f);
    // An entity whose class has no item module weighs nothing.
    EXPECT_EQ(CInventoryDataItem(spawn(chests), 3).getWeight(), 0.0f);
}

TEST_F(InventoryDataTest, ThePreconditionsReportAndRefuse)
{
    qel_refptr<CInventoryData> data(new CInventoryData());
    // Kept in a named pointer so that the test can check below that the very same list is still in
    // place after the refused insert.
    qel_refptr<CInventoryDataItems> first = listOf({new CInventoryDataItem(spawn(apples, esInventory), 1)});
    data->addItemByEntityClass(apples, first.get());
    // Starts after the first insert, so what it holds comes from the refused calls below.
    testsupport::ReportCapture reports;
    data->addItemByEntityClass(apples, listOf({}).get());
    EXPECT_EQ(data->getItemByEntityClass(apples), first.get());
    EXPECT_TRUE(reports.log.contains("You cannot insert an item which already exists"));
    // The expected text contains the asserted condition as it is spelled in the source, spaces
    // included; rewording that condition means changing this string too.
    EXPECT_TRUE(reports.log.contains("QEL_ASSERTgetItemByEntityClass(cl)== NULL"));
    EXPECT_TRUE(reports.boxes.contains("You cannot insert an item which already exists"));
    // No list of pears was ever added: the call reports this and leaves the apples' list in place,
    // so the count stays 1.
    data->deleteItemList(pears);
    EXPECT_TRUE(reports.log.contains("QEL_ASSERTfalse"));
    EXPECT_TRUE(reports.boxes.contains("Cannot find item"));
    EXPECT_EQ(data->getListCount(), 1);
    data->deleteItemList(apples);
    EXPECT_EQ(data->getListCount(), 0);
}

TEST_F(InventoryDataTest, TwoClassesAndAUseItemSurviveAWriteAndRead)
{
    EntityInstance* chest = spawn(chests);
    CInventoryData* data = inventory->getInventoryData(chest);
    ASSERT_NE(data, nullptr);
    // One entry with count 3 here against two entries of count 1 for the pears: the first checks
    // that the count is restored, the second that the entries stay separate.
    data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(spawn(apples, esInventory), 3)}).get());
    data->addItemByEntityClass(pears, listOf({new CInventoryDataItem(spawn(pears, esInventory), 1),
                                              new CInventoryDataItem(spawn(pears, esInventory), 1)})
                                          .get());
    data->getUseItems()->addItemList(new CInventoryDataItem(spawn(pears, esUseAble), 1));
    data->setChangeId(7);
    // The two stored pears and the one in use were set up as new entities. The apple leaves no
    // trace here because its class has no probe.
    EXPECT_EQ(probe->loaded, (std::vector<bool>{false, false, false}));

    CInventoryData* read = roundTrip(chest);
    // The three pears read back ran their after-create as loaded entities.
    EXPECT_EQ(probe->loaded, (std::vector<bool>{false, false, false, true, true, true}));
    ASSERT_NE(read, nullptr);
    // Makes sure that the checks below look at a newly read record and not at the one that was
    // written.
    ASSERT_NE(read, data);
    // The change id does not survive the archive: 7 was set before writing, and the record read
    // back has 0.
    EXPECT_EQ(read->getChangeId(), 0);
    EXPECT_EQ(read->getListCount(), 2);
    ASSERT_NE(read->getItemByEntityClass(apples), nullptr);
    EXPECT_EQ(read->getItemByEntityClass(apples)->getItemCount(), 3);
    ASSERT_NE(read->getItemByEntityClass(pears), nullptr);
    EXPECT_EQ(read->getItemByEntityClass(pears)->getItemListCount(), 2);
    ASSERT_EQ(read->getUseItems()->getItemListCount(), 1);
    Entity* used = read->getUseItems()->getItemList(0)->getEntity();
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->getEntityClass(), pears);
    // Restored items ran their set-up steps and are no longer loading.
    EXPECT_TRUE(used->isCreated());
    EXPECT_FALSE(used->isLoaded());
    // Three apples at 2.5, two stored pears and the pear in use: 7.5 + 3 = 10.5. The call also
    // takes the mark away, which the next line checks.
    EXPECT_FLOAT_EQ(read->getWeight(), 3 * 2.5f + 3.0f);
    EXPECT_FALSE(read->isWeightDirty());
}

TEST_F(InventoryDataTest, AnArchiveWithoutUseItemsReadsIntoAnEmptyUseList)
{
    EntityInstance* chest = spawn(chests);
    CXMLDocument doc;
    CXNode* node = save(chest, doc);
    // Walks the tree with a stack of nodes still to visit. The use list is deleted before the
    // children of its parent are pushed, so no pointer to a deleted node gets onto the stack.
    std::vector<CXNode*> pending{node};
    int removed = 0;
    while (!pending.empty()) {
        CXNode* n = pending.back();
        pending.pop_back();
        if (n->getNodeByName(u"useitems")) {
            n->deleteNode(u"useitems");
            ++removed;
        }
        for (int i = 0; i < n->getChildCount(); ++i)
            pending.push_back(n->getChild(i));
    }
    // If the node had another name in the archive, nothing would be removed and the test would
    // pass without testing anything.
    ASSERT_EQ(removed, 1);
    CInventoryData* read = inventory->getInventoryData(load(node));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getUseItems(), nullptr);
    EXPECT_EQ(read->getUseItems()->getItemListCount(), 0);
}

TEST_F(InventoryDataTest, ReadingRepairsWhatTheArchiveGetsWrongAndLogsEachRepair)
{
    EntityInstance* chest = spawn(chests);
    CInventoryData* data = inventory->getInventoryData(chest);
    // Under Apple: an apple with count 0, a pear with a huge count, an entry
    // without entity; under Pear: nothing.
    data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(spawn(apples, esInventory), 0),
                                               new CInventoryDataItem(spawn(pears, esInventory), 2000000000),
                                               new CInventoryDataItem()})
                                           .get());
    data->addItemByEntityClass(pears, listOf({}).get());
    data->getUseItems()->addItemList(new CInventoryDataItem());

    // Set up after the record is built, so it collects messages from the round trip on.
    testsupport::LogCapture log;
    CInventoryData* read = roundTrip(chest);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getItemByEntityClass(apples), nullptr);
    // The apple written with count 0 comes back as 1.
    EXPECT_EQ(read->getItemByEntityClass(apples)->getItemCount(), 1);
    ASSERT_NE(read->getItemByEntityClass(pears), nullptr);
    // The stored list of pears was empty, so this entry is the pear that was filed under Apple: it
    // now stands under its own class, with its count of 2000000000 cut down to maxCount.
    EXPECT_EQ(read->getItemByEntityClass(pears)->getItemCount(), CInventoryDataItem::maxCount);
    EXPECT_EQ(read->getItemByEntityClass(pears)->getByEntityClass(pears)->getEntityClass(), pears);
    EXPECT_EQ(read->getUseItems()->getItemListCount(), 0);
    // Counts the lines by their common prefix, so one more message with this prefix in the reading
    // code changes the number.
    EXPECT_EQ(log.countContaining("CInventoryData: "), 5);
    EXPECT_TRUE(log.contains("without entries"));
    EXPECT_TRUE(log.contains("use entry without entity"));
}

TEST_F(InventoryDataTest, ALaterListOfAClassAlreadyReadIsDropped)
{
    EntityInstance* chest = spawn(chests);
    CInventoryData* data = inventory->getInventoryData(chest);
    // Both stored lists hold apples.
    data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(spawn(apples, esInventory), 1)}).get());
    data->addItemByEntityClass(pears, listOf({new CInventoryDataItem(spawn(apples, esInventory), 1),
                                              new CInventoryDataItem(spawn(apples, esInventory), 1)})
                                          .get());
    testsupport::LogCapture log;
    CInventoryData* read = roundTrip(chest);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getListCount(), 1);
    ASSERT_NE(read->getItemByEntityClass(apples), nullptr);
    // Either stored list may be read first, and the first one wins. If the single apple is kept,
    // the two entries of the other list are dropped with a message each, 3 - 1 = 2; if the pair is
    // kept, one message remains, 3 - 2 = 1.
    const int kept = read->getItemByEntityClass(apples)->getItemListCount();
    EXPECT_TRUE(kept == 1 || kept == 2);
    EXPECT_EQ(log.countContaining("a second list of class Apple was dropped"), 3 - kept);
}

TEST_F(InventoryDataTest, AnEntryReferringToAnEntityStoredElsewhereIsDropped)
{
    // The owner in its own inventory is written as a reference to itself.
    EntityInstance* chest = spawn(chests);
    // The round trip is spelled out here because the original record has to be emptied between
    // saving and loading.
    CInventoryData* data = inventory->getInventoryData(chest);
    data->addItemByEntityClass(chests, listOf({new CInventoryDataItem(chest, 1)}).get());
    data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(spawn(apples, esInventory), 1)}).get());
    CXMLDocument doc;
    CXNode* node = save(chest, doc);
    // The chest's record holds an entry for the chest itself; emptying it breaks that ring once
    // the archive is written.
    data->clearItemList();
    testsupport::LogCapture log;
    CInventoryData* read = inventory->getInventoryData(load(node));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getItemByEntityClass(chests), nullptr);
    // Only the entry with the reference goes; the apple beside it is read as usual.
    EXPECT_NE(read->getItemByEntityClass(apples), nullptr);
    EXPECT_TRUE(log.contains("an entry that refers to an entity stored elsewhere was dropped"));
}

// A damaged record leaves no entity that the inventory does not hold: an
// entry whose entity's class is not there is dropped, and a list that
// throws half-way goes with what it read.
TEST_F(InventoryDataTest, DamagedEntriesLeaveNoEntityTheInventoryDoesNotHold)
{
    // damage is called for every node of the archive and picks out by itself the nodes it wants to
    // change.
    struct Case {
        const char* name;
        void (*damage)(CXNode* node);
        int entities; // the read chest and the items it holds
    };
    // An undamaged archive would give four entities: chest, apple, stored pear and pear in use.
    // Without the class Pear both pears go, which leaves 2. The flag that does not convert takes
    // the intact apple along as well and leaves only the chest, 1. A use list stored as a
    // reference costs just the pear in use, which leaves 3.
    const Case cases[] = {
        {"pears of a class nobody registered",
         [](CXNode* node) {
             if (node->getPropString(u"entityclass", CQelString()) == CQelString(u"Pear"))
                 node->setPropString(u"entityclass", u"Nobody");
         },
         2},
        {"a list whose reference flag does not convert",
         [](CXNode* node) {
             // The flag goes on the node that has the pear's entity as a child, not on the entity
             // node itself.
             if (node->getNodeByName(u"entity") &&
                 node->getNodeByName(u"entity")->getPropString(u"entityclass", CQelString()) == CQelString(u"Pear"))
                 node->setPropString(u"qelreserved_isreference", u"maybe");
         },
         1},
        {"a use list stored as a reference",
         [](CXNode* node) {
             if (CXNode* use = node->getNodeByName(u"useitems"))
                 use->setPropBool(u"qelreserved_isreference", true);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so the numbers below count only what this case leaves behind.
        const int before = server->getEntityCodeManager()->getCount();
        CXMLDocument doc;
        {
            // The original chest lives only in this block. It must be gone before the archive is
            // read, or its items would be counted together with the ones read back.
            EntityInstance* chest = spawn(chests);
            CInventoryData* data = inventory->getInventoryData(chest);
            data->addItemByEntityClass(apples, listOf({new CInventoryDataItem(spawn(apples, esInventory), 1)}).get());
            data->addItemByEntityClass(pears, listOf({new CInventoryDataItem(spawn(pears, esInventory), 1)}).get());
            data->getUseItems()->addItemList(new CInventoryDataItem(spawn(pears, esInventory), 1));
            save(chest, doc);
            // Both lists have to be emptied, as clearing the stored items does not touch the use
            // list.
            data->clearItemList();
            data->getUseItems()->clearItemList();
            chest->setEntityState(esNone);
            instances.clear();
        }
        // Proves that the originals are gone; without this the count after loading would say
        // nothing about the entities read.
        ASSERT_EQ(server->getEntityCodeManager()->getCount(), before);
        std::vector<CXNode*> pending{doc.getRoot()};
        while (!pending.empty()) {
            CXNode* n = pending.back();
            pending.pop_back();
            c.damage(n);
            for (int i = 0; i < n->getChildCount(); ++i)
                pending.push_back(n->getChild(i));
        }
        testsupport::LogCapture log;
        EntityInstance* loaded = nullptr;
        // Loading may throw on a damaged archive, and the entity count must hold in that case too.
        // The exception is thrown as a pointer, so the handler has to delete it.
        try {
            loaded = load(doc.getRoot()->getChild(0));
        } catch (CQelException* e) {
            delete e;
        }
        EXPECT_EQ(server->getEntityCodeManager()->getCount(), before + c.entities);
        // The inventory always has a use list after a read.
        if (loaded && loaded->getEntityClass()) {
            EXPECT_NE(inventory->getInventoryData(loaded)->getUseItems(), nullptr);
        }
        // Lets go of the chest that was read, so that the next case starts from its own count.
        instances.clear();
    }
}

TEST_F(InventoryDataTest, TheClassesAreMadeByTheirNumbers)
{
    const std::vector<std::pair<int, const char*>> rows{
        {644400, "CInventoryData"}, {644500, "CInventoryDataItems"}, {644600, "CInventoryDataItem"}};
    for (const auto& [number, name] : rows) {
        // The counted pointer takes over the new object. An object of another type makes the cast
        // give null, and the ASSERT below then ends the test before the pointer is used.
        qel_refptr<ReferenceQelOB> made(
            dynamic_cast<ReferenceQelOB*>(CRTTIManager::getInstance()->createObject(SCode(number), nullptr)));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(toUtf8(made->getClassName()), name);
        EXPECT_EQ(made->GetTypeCode(), SCode(number));
    }
}

} // namespace
