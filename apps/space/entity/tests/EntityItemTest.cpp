/*
 * Checks the item that keeps an entity reference inside a data block, from its memory layout to
 * saving and loading. A description fixes the layout, a block is made from it, and the item then
 * reads and writes its own place in the block it is given. That place holds an entity pointer and
 * a code: the pointer counts as one reference, while a code alone holds nothing and is looked up
 * when the entity is asked for. A non-owning item saves just the code; an owning one saves the
 * entity as well and can create it again. The fixture is declared before the blocks, so the server
 * is still there when they drop their references.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityItem.h"
#include "event/ForeignParams.h"
#include "io/BinaryDocument.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "support/ArchivedEntity.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A description with an int before the reference, as module data has.
struct ItemBlocks {
    // Both items are added here, before a block can be made, because a block only has room for the
    // items its description held at that time.
    explicit ItemBlocks(bool owning)
    {
        description.addItem(new CDefaultItem<int>(CQelString(u"count"), 0, 5));
        // The cast is valid because addItem hands back the item it was given, which is a
        // CEntityItem.
        item = static_cast<CEntityItem*>(description.addItem(new CEntityItem(CQelString(u"target"), 0, owning)));
    }
    // The block refers to the description, so it must not outlive this object. The tests declare
    // their blocks after it and they are therefore destroyed first.
    std::unique_ptr<CNode> block() { return std::make_unique<CNode>(&description); }

    CNodeDescription description;
    CEntityItem* item;
};

TEST(EntityItem, NewBlocksHoldNeitherEntityNorCode)
{
    ItemBlocks blocks(false);
    EXPECT_EQ(blocks.item->getSize(), static_cast<int>(sizeof(Entity*) + sizeof(SCode)));
    // The int in front makes this check matter. With a 4-byte int and 8-byte pointers, an item
    // placed directly behind it at 4 would be misaligned, while 8 passes.
    EXPECT_EQ(blocks.item->getPosition() % static_cast<int>(alignof(Entity*)), 0);
    auto node = blocks.block();
    EXPECT_EQ(blocks.item->getEntity(node.get()), nullptr);
    EXPECT_TRUE(blocks.item->getCode(node.get()).isNull());
    EXPECT_FALSE(blocks.item->isOwning());
}

TEST(EntityItem, SetEntityKeepsOneReferenceAndTheCode)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Monster");
    TestEntity* a = f.makeEntity(cls);
    TestEntity* b = f.makeEntity(cls);
    ItemBlocks blocks(false);
    auto node = blocks.block();
    CEntityItem* item = blocks.item;
    // The references that exist before the block takes one. The checks compare with this number
    // and so do not depend on how many the fixture holds.
    const int base = a->getRefCount();

    item->setEntity(node.get(), a);
    EXPECT_EQ(item->getEntity(node.get()), a);
    EXPECT_TRUE(item->getCode(node.get()) == a->getEntityCode());
    EXPECT_EQ(a->getRefCount(), base + 1);
    item->setEntity(node.get(), a); // the same entity: nothing
    EXPECT_EQ(a->getRefCount(), base + 1);

    // Replacing moves the single reference: a falls back to its base, b rises by one, and the code
    // follows the new entity.
    item->setEntity(node.get(), b);
    EXPECT_EQ(a->getRefCount(), base);
    EXPECT_EQ(b->getRefCount(), base + 1);
    EXPECT_TRUE(item->getCode(node.get()) == b->getEntityCode());

    // An entity is held here, so null clears both the pointer and the code. The next test shows
    // the other case, where a code without its entity stays.
    item->setEntity(node.get(), nullptr);
    EXPECT_EQ(b->getRefCount(), base);
    EXPECT_EQ(item->getEntity(node.get()), nullptr);
    EXPECT_TRUE(item->getCode(node.get()).isNull());

    // Destroying the block drops the reference.
    item->setEntity(node.get(), a);
    node.reset();
    EXPECT_EQ(a->getRefCount(), base);

    // A block laid out before the item existed has no room for it.
    CNodeDescription early;
    early.addItem(new CDefaultItem<int>(CQelString(u"count"), 0, 5));
    auto old = std::make_unique<CNode>(&early);
    auto* late = static_cast<CEntityItem*>(early.addItem(new CEntityItem(CQelString(u"late"), 0, false)));
    // The item's position lies outside what this block was made with. The call must do nothing,
    // since a write there would hit foreign memory.
    late->setEntity(old.get(), a);
    EXPECT_EQ(late->getEntity(old.get()), nullptr);
    // No reference may be taken either, because no block would ever give it back.
    EXPECT_EQ(a->getRefCount(), base);
}

TEST(EntityItem, ACodeReadIsResolvedOnUseAndKeptUntilItsEntityIsThere)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Monster");
    TestEntity* enemy = f.makeEntity(cls);
    TestEntity* gone = f.makeEntity(cls);
    ItemBlocks blocks(false);
    auto source = blocks.block();
    auto source2 = blocks.block();
    blocks.item->setEntity(source.get(), enemy);
    blocks.item->setEntity(source2.get(), gone);
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    qel_refptr<CXQelDocument> doc2(new CXQelDocument());
    source->xwrite(doc->getRoot(), nullptr);
    source2->xwrite(doc2->getRoot(), nullptr);
    // A non-owning item stores the code alone.
    EXPECT_EQ(doc->getRoot()->getChildCount(), 0);
    // The null code is the fallback for a missing property, so the comparison also fails if
    // nothing was written.
    EXPECT_TRUE(doc->getRoot()->getPropCode(CQelString(u"target"), SCode()) == enemy->getEntityCode());

    // The code of an entity that no server holds: null every time, the
    // code stays, and setEntity(null) does not drop it.
    const SCode goneCode = gone->getEntityCode();
    // The block lets go of the entity first; then the code manager forgets its code. After that
    // the saved code leads nowhere.
    source2.reset();
    f.server->getEntityCodeManager()->removeEntity(goneCode, gone);
    auto waiting = blocks.block();
    waiting->xread(doc2->getRoot(), nullptr);
    EXPECT_EQ(blocks.item->getEntity(waiting.get()), nullptr);
    blocks.item->setEntity(waiting.get(), nullptr);
    // Asked a second time because a failed lookup must not use up the code.
    EXPECT_EQ(blocks.item->getEntity(waiting.get()), nullptr);
    EXPECT_TRUE(blocks.item->getCode(waiting.get()) == goneCode);

    // The read made no entity; the code finds the entity when it is used,
    // after the document is gone, and takes a reference then.
    const int entities = f.server->getEntityCodeManager()->getCount();
    auto read = blocks.block();
    read->xread(doc->getRoot(), nullptr);
    // Releases the document, so the block can only work with what it copied while reading.
    doc = nullptr;
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), entities);
    // Taken after the read and before the first use, to show that the lookup and not the read adds
    // the reference.
    const int before = enemy->getRefCount();
    blocks.item->setEntity(read.get(), nullptr); // only a code: kept
    EXPECT_EQ(blocks.item->getEntity(read.get()), enemy);
    EXPECT_EQ(enemy->getRefCount(), before + 1);
    // The pointer found by the first call is now held, so asking again must not add another
    // reference.
    EXPECT_EQ(blocks.item->getEntity(read.get()), enemy);
    EXPECT_EQ(enemy->getRefCount(), before + 1);

    // Reading again drops the held entity first.
    qel_refptr<CXQelDocument> empty(new CXQelDocument());
    // The empty document has no target property, so the block ends up with no entity and no code
    // that could bring the old one back.
    read->xread(empty->getRoot(), nullptr);
    EXPECT_EQ(enemy->getRefCount(), before);
    EXPECT_EQ(blocks.item->getEntity(read.get()), nullptr);
}

TEST(EntityItem, AnOwningItemSavesAndLoadsItsEntity)
{
    ServerFixture f;
    ItemBlocks blocks(true);
    auto slot = blocks.block();
    qel_refptr<ArchivedEntity> shown(new ArchivedEntity());
    shown->label = CQelString(u"sword");
    // The block now holds a reference beside the test's own; both must go before the entity can be
    // destroyed.
    blocks.item->setEntity(slot.get(), shown.get());

    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    qel_refptr<CWriteInfo> writing(new CWriteInfo());
    slot->xwrite(doc->getRoot(), writing.get());
    CXNode* root = doc->getRoot();
    EXPECT_TRUE(root->getPropCode(CQelString(u"target"), SCode()) == shown->getEntityCode());
    // ASSERT ends the test if the node is missing, because the next line uses the pointer.
    ASSERT_NE(root->getNodeByName(CQelString(u"target_node")), nullptr);
    EXPECT_EQ(root->getNodeByName(CQelString(u"target_node"))->getChildCount(), 0);
    ASSERT_NE(root->getNodeByName(CQelString(u"targetentity")), nullptr);

    // The entity goes before its holder is read again, as it does when a
    // save is loaded.
    slot.reset();
    shown = nullptr;
    // Counted after the original has gone, so the entity created by the read shows up as exactly
    // one more.
    const int entities = f.server->getEntityCodeManager()->getCount();
    auto loaded = blocks.block();
    {
        // The read info lives only in this scope. Any reference it holds ends with it, which lets
        // the count below show the block's reference alone.
        qel_refptr<CReadInfo> reading(new CReadInfo());
        loaded->xread(root, reading.get());
        reading->resolveLinks();
    }
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), entities + 1);
    auto* copy = dynamic_cast<ArchivedEntity*>(blocks.item->getEntity(loaded.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(toUtf8(copy->label), "sword");
    EXPECT_EQ(copy->getRefCount(), 1); // the block's own reference
    EXPECT_TRUE(blocks.item->getCode(loaded.get()) == copy->getEntityCode());

    // An empty owning item reads as no entity and the zero code.
    auto none = blocks.block();
    qel_refptr<CXQelDocument> emptyDoc(new CXQelDocument());
    none->xwrite(emptyDoc->getRoot(), nullptr);
    auto noneRead = blocks.block();
    noneRead->xread(emptyDoc->getRoot(), nullptr);
    EXPECT_EQ(blocks.item->getEntity(noneRead.get()), nullptr);
    // Neither the write nor the read above was given an info object, which is enough when there is
    // no entity to store.
    EXPECT_TRUE(blocks.item->getCode(noneRead.get()).isNull());
}

TEST(EntityItem, OwningReadsOfAReferenceOrAnotherClassMakeNoEntity)
{
    ServerFixture f;
    CNodeDescription description;
    auto* first = static_cast<CEntityItem*>(description.addItem(new CEntityItem(CQelString(u"a"), 0, true)));
    auto* second = static_cast<CEntityItem*>(description.addItem(new CEntityItem(CQelString(u"b"), 0, true)));
    auto block = std::make_unique<CNode>(&description);
    qel_refptr<ArchivedEntity> shared(new ArchivedEntity());
    first->setEntity(block.get(), shared.get());
    // Two owning items hold the same entity, the case in which a save must not store it twice.
    second->setEntity(block.get(), shared.get());

    // The second item meets the entity again and stores a reference.
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    // Both items write with the same info object. That is how the second can know that the entity
    // was already written.
    qel_refptr<CWriteInfo> writing(new CWriteInfo());
    block->xwrite(doc->getRoot(), writing.get());
    EXPECT_TRUE(doc->getRoot()->getNodeByName(CQelString(u"bentity"))->getPropBool(CQelString(u"qelreserved_isreference"), false));

    auto read = std::make_unique<CNode>(&description);
    qel_refptr<CReadInfo> reading(new CReadInfo());
    read->xread(doc->getRoot(), reading.get());
    EXPECT_EQ(reading->getPendingLinkCount(), 0);
    // From here on the block must keep its entity by its own reference.
    reading->releaseCreated();
    EXPECT_NE(first->getEntity(read.get()), nullptr);
    // The reference is found by the code it was saved with.
    EXPECT_EQ(second->getEntity(read.get()), shared.get());

    // An object of another class under "<name>entity" is dropped.
    qel_refptr<CXQelDocument> foreign(new CXQelDocument());
    // The code is a good one that would lead to a living entity. The read must still end with
    // none, because the object stored beside it has the wrong class.
    foreign->getRoot()->setPropCode(CQelString(u"a"), shared->getEntityCode());
    qel_refptr<ForeignIntParam> notAnEntity(new ForeignIntParam());
    xwriteReferenceFrom(notAnEntity.get(), foreign->getRoot()->getNodeOrCreate(CQelString(u"aentity")), nullptr);
    const int entities = f.server->getEntityCodeManager()->getCount();
    // Has to exist before the read, which is what writes the message.
    testsupport::LogCapture log;
    auto wrong = std::make_unique<CNode>(&description);
    wrong->xread(foreign->getRoot(), nullptr);
    EXPECT_EQ(first->getEntity(wrong.get()), nullptr);
    // The code is dropped together with the object; if it stayed, the next use would find the
    // shared entity by it.
    EXPECT_TRUE(first->getCode(wrong.get()).isNull());
    EXPECT_TRUE(log.contains("is no entity"));
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), entities);
}

} // namespace
