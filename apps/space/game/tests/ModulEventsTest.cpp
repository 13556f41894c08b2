#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "io/XmlDocument.h"
#include "modul/EntityModulContainer.h"
#include "property/BoolInstanceProperty.h"
#include "property/PropertyEvents.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A parameter: its key, its value type code (int 0, boolean 3), its
// default and another value, as the archive writes them.
struct Param {
    const char* key;
    int type;
    int byDefault;
    int other;
};

struct EventRow {
    int id;
    const char* name;
    std::vector<Param> params;
    int target; // 0: the bool instance property, 1: the inventory controller
    std::function<EventCreator*()> makeCreator;
};

template <class Creator>
std::function<EventCreator*()> creator()
{
    return [] { return new Creator(); };
}

// The module event classes of the items, inventories and properties.
std::vector<EventRow> eventRows()
{
    const Param count{"count", 0, 1, 7};
    const Param exact{"exact", 3, 1, 0};
    return {
        {9600, "Event_BoolInstanceProperty_setTrue", {}, 0, creator<Event_BoolInstanceProperty_setTrueCreator>()},
        {9601, "Event_BoolInstanceProperty_setFalse", {}, 0, creator<Event_BoolInstanceProperty_setFalseCreator>()},
        {9602, "Event_BoolInstanceProperty_swap", {}, 0, creator<Event_BoolInstanceProperty_swapCreator>()},
        {9603, "Event_BoolInstanceProperty_setValue", {{"v", 3, 1, 0}}, 0,
         creator<Event_BoolInstanceProperty_setValueCreator>()},
        {1100, "Event_InventoryEntityController_eat", {count}, 1, creator<Event_InventoryEntityController_eatCreator>()},
        {1101, "Event_InventoryEntityController_copyToParent", {count, exact}, 1,
         creator<Event_InventoryEntityController_copyToParentCreator>()},
        {1102, "Event_InventoryEntityController_copyFromParent", {count, exact}, 1,
         creator<Event_InventoryEntityController_copyFromParentCreator>()},
        {1103, "Event_InventoryEntityController_copyAllToParent", {}, 1,
         creator<Event_InventoryEntityController_copyAllToParentCreator>()},
        {1104, "Event_InventoryEntityController_insert", {count}, 1,
         creator<Event_InventoryEntityController_insertCreator>()},
        {1105, "Event_InventoryEntityController_eatParent", {count}, 1,
         creator<Event_InventoryEntityController_eatParentCreator>()},
    };
}

std::vector<uint8_t> bytesOf(const SCode& code)
{
    uint8_t bytes[16];
    code.toBytes(bytes);
    return std::vector<uint8_t>(bytes, bytes + 16);
}

// The written value; -1 when the key is missing.
int readParam(CXNode* node, const Param& p)
{
    if (!node->propExists(fromUtf8(p.key)))
        return -1;
    return p.type == 3 ? (node->getPropBool(fromUtf8(p.key), false) ? 1 : 0) : node->getPropInt(fromUtf8(p.key), -1);
}

TEST(ModulEvents, EveryEventClassFollowsThePattern)
{
    // The type code: the id, then 0x1000 twice and eight zero bytes.
    EXPECT_EQ(bytesOf(eventClassCode(12431)),
              (std::vector<uint8_t>{0x8F, 0x30, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));

    qel_refptr<BoolInstanceProperty> property(new BoolInstanceProperty(nullptr));
    qel_refptr<InventoryEntityController> controller(new InventoryEntityController(nullptr));
    EntityModul* targets[] = {property.get(), controller.get()};
    // A container holding a target as its child is no target itself.
    qel_refptr<EntityModulContainer> container(new EntityModulContainer(nullptr));
    container->registerModul(new InventoryEntityController(nullptr));
    container->registerModul(new BoolInstanceProperty(nullptr));

    for (const EventRow& row : eventRows()) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
        qel_refptr<Event> event(EventRegistry::getInstance()->createEventById(row.id));
        ASSERT_NE(event, nullptr);
        std::vector<uint8_t> code(16, 0);
        code[0] = static_cast<uint8_t>(row.id & 0xff);
        code[1] = static_cast<uint8_t>((row.id >> 8) & 0xff);
        code[5] = 0x10;
        code[7] = 0x10;
        EXPECT_EQ(bytesOf(event->GetTypeCode()), code);
        EXPECT_EQ(event->getEventID(), row.id);
        EXPECT_FALSE(event->isRecursive());
        EXPECT_TRUE(event->isDirectCaller(nullptr, targets[row.target]));
        EXPECT_FALSE(event->isDirectCaller(nullptr, targets[1 - row.target]));
        EXPECT_FALSE(event->isDirectCaller(nullptr, nullptr));
        EXPECT_FALSE(event->isDirectCaller(nullptr, container.get()));

        // The creator: the parameters in order, "" and 0 outside them.
        qel_refptr<EventCreator> creator(row.makeCreator());
        const int n = static_cast<int>(row.params.size());
        ASSERT_EQ(creator->getParamCount(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(toUtf8(creator->getParamName(i)), row.params[static_cast<size_t>(i)].key);
            EXPECT_EQ(creator->getParamType(i), row.params[static_cast<size_t>(i)].type);
        }
        for (int outside : {-1, n}) {
            EXPECT_EQ(toUtf8(creator->getParamName(outside)), "");
            EXPECT_EQ(creator->getParamType(outside), 0);
        }

        // The archive: every parameter under its key; a missing key reads
        // the default, and what a creator makes unbound holds the defaults.
        qel_refptr<CXMLDocument> doc(new CXMLDocument());
        CXNode* given = doc->getRoot()->addNode(u"given");
        for (const Param& p : row.params) {
            if (p.type == 3)
                given->setPropBool(fromUtf8(p.key), p.other != 0);
            else
                given->setPropInt(fromUtf8(p.key), p.other);
        }
        event->xread(given, nullptr);
        CXNode* written = doc->getRoot()->addNode(u"written");
        event->xwrite(written, nullptr);
        qel_refptr<Event> missing(EventRegistry::getInstance()->createEventById(row.id));
        missing->xread(doc->getRoot()->addNode(u"empty"), nullptr);
        CXNode* defaults = doc->getRoot()->addNode(u"defaults");
        missing->xwrite(defaults, nullptr);
        std::unique_ptr<Event> made(creator->createEvent(nullptr));
        CXNode* unbound = doc->getRoot()->addNode(u"unbound");
        made->xwrite(unbound, nullptr);
        for (const Param& p : row.params) {
            SCOPED_TRACE(p.key);
            EXPECT_EQ(readParam(written, p), p.other);
            EXPECT_EQ(readParam(defaults, p), p.byDefault);
            EXPECT_EQ(readParam(unbound, p), p.byDefault);
        }
    }
}

} // namespace
