/*
 * Writes queued deliveries to XML and reads them back, then checks what survives: plain values,
 * references to entities and modules, and the queue's refusal of unusable elements. Event elements
 * go through the object writer and reader with separate contexts, and links are resolved as a last
 * step before anything is compared. Values and links are judged at different points: a broken
 * reference or value still gives an object, and checkLoaded or loadElements then names the reason.
 * The action element is tested below that layer, by calling its own xwrite and xread on a bare
 * node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "event/EventDeliver.h"
#include "event/EventRegistration.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "modul/EntityModulManager.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

class Event_ArchiveModul_knock : public EventWithId<987101> {
public:
    CQelString getClassName() override { return CQelString(u"Event_ArchiveModul_knock"); }
};

} // namespace

QEL_REGISTER_EVENT(Event_ArchiveModul_knock);

namespace {

// Writes the element as a whole object and reads it back in a fresh context.
qel_refptr<DeliverElement> roundTrip(DeliverElement* element, CXMLDocument& doc)
{
    // The document belongs to the caller, so the written node outlives this call and a test can
    // still inspect its keys.
    CXNode* node = doc.getRoot()->addNode(u"element");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    xwriteObject(node, write.get(), element);
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<DeliverElement> back(dynamic_cast<DeliverElement*>(xreadObject(node, read.get())));
    // References to entities and modules are compared by the callers only after this step, so it
    // has to come before the return. If the object read is of another type, the cast above gives
    // null, which the callers check for.
    read->resolveLinks();
    return back;
}

TEST(DeliverArchive, EventElementRoundTrips)
{
    ServerFixture f;
    EntityClass* door = f.makeClass(u"Door");
    auto* lock = new CountingModul(door);
    lock->setName(u"lock");
    TestEntity* sender = f.makeEntity(door);
    TestEntity* target = f.makeEntity(door);

    qel_refptr<EventDeliverElement> element(new EventDeliverElement());
    element->time = 12.5;
    // The largest 32-bit int shows any detour through a float, which would round it to 2147483648.
    // The time 12.5 is exact in binary, so both can be compared with plain equality.
    element->index = 2147483647;
    element->source = sender->getEntityCode();
    element->destination = target;
    element->destinationModul = lock;
    element->event = new Event_ArchiveModul_knock();

    CXMLDocument doc;
    qel_refptr<DeliverElement> back = roundTrip(element.get(), doc);
    auto* read = dynamic_cast<EventDeliverElement*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->time, 12.5);
    EXPECT_EQ(read->index, 2147483647);
    EXPECT_TRUE(read->source == sender->getEntityCode());
    EXPECT_EQ(read->destination, target);
    // The same module object comes back, found through its stored name, not a new one built by the
    // reader.
    EXPECT_EQ(read->destinationModul, lock);
    ASSERT_TRUE(read->event);
    EXPECT_EQ(read->event->getEventID(), 987101);
    EXPECT_EQ(read->checkLoaded(), nullptr);

    // The keys in their order: the module name first, then the base keys.
    CXNode* node = doc.getRoot()->getNodeByName(u"element");
    EXPECT_TRUE(node->getPropString(u"destinationmodul", u"") == CQelString(u"Door_lock"));
    // The destination is a reference by code, never a second copy.
    CXNode* destination = node->getNodeByName(u"Destination");
    ASSERT_NE(destination, nullptr);
    EXPECT_TRUE(destination->getPropBool(u"qelreserved_isreference", false));
}

TEST(DeliverArchive, LoadedElementsWithBadValuesAreDropped)
{
    ServerFixture f;
    EntityClass* door = f.makeClass(u"Door");
    TestEntity* target = f.makeEntity(door);
    EventDeliver* queue = f.server->getEventDeliver();
    struct Row {
        double time;
        bool withEvent;
        const char* why; // null: queued
    };
    // Both infinities and NaN are refused with the same text. The last row has a good time, so the
    // missing event alone must be the reason there.
    const Row rows[] = {
        {3.0, true, nullptr},
        {std::numeric_limits<double>::infinity(), true, "delivery time is no finite number"},
        {-std::numeric_limits<double>::infinity(), true, "delivery time is no finite number"},
        {std::nan(""), true, "delivery time is no finite number"},
        {3.0, false, "no event"},
    };
    for (const Row& r : rows) {
        qel_refptr<EventDeliverElement> element(new EventDeliverElement());
        element->time = r.time;
        element->destination = target;
        if (r.withEvent)
            element->event = new Event_ArchiveModul_knock();
        CXMLDocument doc;
        qel_refptr<DeliverElement> back = roundTrip(element.get(), doc);
        // Reading succeeds even for the bad rows; the refusal comes later, in loadElements.
        ASSERT_TRUE(back);
        testsupport::LogCapture log;
        // The first row's element stays queued, so each row compares with the count at its own
        // start instead of with zero.
        const int before = queue->getCount();
        queue->loadElements({back}, 0);
        EXPECT_EQ(queue->getCount(), before + (r.why ? 0 : 1));
        if (r.why) {
            EXPECT_TRUE(log.contains(r.why)) << r.why;
        }
    }
    queue->clear();
}

TEST(DeliverArchive, UnknownModulNameAndGoneDestinationReadNull)
{
    ServerFixture f;
    EntityClass* door = f.makeClass(u"Door");
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"element");
    {
        TestEntity* target = f.makeEntity(door);
        auto* lock = new CountingModul(door);
        lock->setName(u"lock");
        qel_refptr<EventDeliverElement> element(new EventDeliverElement());
        element->destination = target;
        element->destinationModul = lock;
        element->event = new Event_ArchiveModul_knock();
        qel_refptr<CWriteInfo> write(new CWriteInfo());
        xwriteObject(node, write.get(), element.get());
    }
    // The element died with the block above, and this drops the fixture's own references, so the
    // code stored in the node leads to no living entity when it is read.
    f.entities.clear();
    node->setPropString(u"destinationmodul", u"Door_nothing");
    testsupport::LogCapture log;
    qel_refptr<CReadInfo> read(new CReadInfo());
    qel_refptr<EventDeliverElement> back(dynamic_cast<EventDeliverElement*>(xreadObject(node, read.get())));
    read->resolveLinks();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->destinationModul, nullptr);
    EXPECT_EQ(back->destination, nullptr);
    // Event and object were read, and the unknown module name left a null pointer, yet the reason
    // given is the missing destination.
    EXPECT_STREQ(back->checkLoaded(), "no destination entity");
}

TEST(DeliverArchive, ActionElementKeys)
{
    ActionDeliverElement element;
    element.time = 4;
    element.index = 9;
    element.id = 17;
    CXMLDocument doc;
    // Called directly, xwrite puts its keys on the node it is given, here the root, and both calls
    // work with a null context.
    CXNode* node = doc.getRoot();
    element.xwrite(node, nullptr);
    EXPECT_EQ(node->getPropDouble(u"DeliverTime", 0), 4.0);
    EXPECT_EQ(node->getPropInt(u"Index", 0), 9);
    EXPECT_EQ(node->getPropInt(u"ID", 0), 17);
    // The node is written although no action was set, and reading it back leaves the action empty
    // again.
    EXPECT_NE(node->getNodeByName(u"Action"), nullptr);
    ActionDeliverElement back;
    back.xread(node, nullptr);
    EXPECT_EQ(back.time, 4.0);
    EXPECT_EQ(back.index, 9);
    EXPECT_EQ(back.id, 17);
    EXPECT_FALSE(back.action);
}

} // namespace
