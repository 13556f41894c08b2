/*
 * Runs a table of event classes through one set of checks: registration, type code, accepted
 * target, creator parameters and archive round trip. The loop takes a row from eventRows, makes
 * the event through the registry by its id and the creator through the row's function, and
 * compares both with the row. readParam and expected turn the archived and the wanted value into
 * the same text, so integers, booleans and vectors share one comparison. The target modules are
 * built once without a class and shared by the rows; the events are only asked, read and written,
 * never run, so no row changes a target for the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "effect/BaseEffect.h"
#include "effect/BaseEffectEvents.h"
#include "event/EventRegistration.h"
#include "hud/BaseHUD.h"
#include "hud/BaseHUDEvents.h"
#include "inventory/InventoryControllerEvents.h"
#include "inventory/InventoryEntityController.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "property/BoolInstanceProperty.h"
#include "property/PropertyEvents.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A parameter: its key, its value type code (int 0, boolean 3, CVector3
// 6), its default and another value, as the archive writes them (a vector's
// in the last two fields).
struct Param {
    const char* key;
    int type;
    // Holds integers and booleans, the latter as 0 and 1. For a vector both integer fields are
    // unused and set to 0.
    int byDefault;
    int other;
    // The empty initializers let a row for an integer or boolean stop after four values.
    CVector3 vectorDefault{};
    CVector3 vectorOther{};
};

struct EventRow {
    int id;
    const char* name;
    std::vector<Param> params;
    // An index into the targets array of the test, so the two have to keep the same order.
    int target; // 0: the bool instance property, 1: the inventory controller, 2: an effect, 3: a HUD element
    // Returns a new object that the caller has to take over.
    std::function<EventCreator*()> makeCreator;
};

template <class Creator>
std::function<EventCreator*()> creator()
{
    return [] { return new Creator(); };
}

// The module event classes of the items, inventories, properties, effects
// and HUD elements.
std::vector<EventRow> eventRows()
{
    // The second value has to differ from the default. With equal values the round trip could not
    // tell a parameter that was read from one that kept its default.
    const Param count{"count", 0, 1, 7};
    const Param exact{"exact", 3, 1, 0};
    const Param position{"position", 6, 0, 0, CVector3(0, 0, 0), CVector3(1.5f, -2, 3)};
    const Param direction{"direction", 6, 0, 0, CVector3(0, 1, 0), CVector3(0, 0, -1)};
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
        {1001, "Event_BaseEffect_activate", {position}, 2, creator<Event_BaseEffect_activateCreator>()},
        {1002, "Event_BaseEffect_activateDirection", {position, direction}, 2,
         creator<Event_BaseEffect_activateDirectionCreator>()},
        {1003, "Event_BaseEffect_enable", {}, 2, creator<Event_BaseEffect_enableCreator>()},
        {1004, "Event_BaseEffect_disable", {}, 2, creator<Event_BaseEffect_disableCreator>()},
        {3088, "Event_BaseHUD_notifyDataChange", {}, 3, creator<Event_BaseHUD_notifyDataChangeCreator>()},
    };
}

std::vector<uint8_t> bytesOf(const SCode& code)
{
    // The code takes 16 bytes, so the buffer passed to toBytes has exactly that size.
    uint8_t bytes[16];
    code.toBytes(bytes);
    return std::vector<uint8_t>(bytes, bytes + 16);
}

std::string text(const CVector3& v)
{
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// The written value as text; "missing" when the key is missing.
std::string readParam(CXNode* node, const Param& p)
{
    const CQelString key = fromUtf8(p.key);
    // Asked first, because the getters below return their fallback for a missing key and would
    // hide that nothing was written.
    if (!node->propExists(key))
        return "missing";
    // The fallback is a vector that no row uses, so it cannot be mistaken for an expected value.
    if (p.type == 6)
        return text(node->getPropVector(key, CVector3(-9, -9, -9)));
    // A boolean becomes 1 or 0, the form in which the table keeps it.
    return std::to_string(p.type == 3 ? (node->getPropBool(key, false) ? 1 : 0) : node->getPropInt(key, -1));
}

// The default or the other value as readParam gives it.
std::string expected(const Param& p, bool other)
{
    // Follows the same branches as readParam. A new type code needs a branch in both, or its value
    // is compared as an integer.
    if (p.type == 6)
        return text(other ? p.vectorOther : p.vectorDefault);
    return std::to_string(other ? p.other : p.byDefault);
}

TEST(ModulEvents, EveryEventClassFollowsThePattern)
{
    // The type code: the id, then 0x1000 twice and eight zero bytes.
    EXPECT_EQ(bytesOf(eventClassCode(12431)),
              (std::vector<uint8_t>{0x8F, 0x30, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));

    qel_refptr<BoolInstanceProperty> property(new BoolInstanceProperty(nullptr));
    qel_refptr<InventoryEntityController> controller(new InventoryEntityController(nullptr));
    qel_refptr<BaseEffect> effect(new BaseEffect(nullptr));
    qel_refptr<BaseHUD> hud(new BaseHUD(nullptr, nullptr));
    // The order is that of EventRow::target: 0 property, 1 controller, 2 effect, 3 HUD element.
    EntityModul* targets[] = {property.get(), controller.get(), effect.get(), hud.get()};
    // A container holding a target as its child is no target itself.
    qel_refptr<EntityModulContainer> container(new EntityModulContainer(nullptr));
    // The container gets one child of each target kind, so whichever event is asked, there is a
    // child that would match if the children counted.
    container->registerModul(new InventoryEntityController(nullptr));
    container->registerModul(new BoolInstanceProperty(nullptr));
    container->registerModul(new BaseEffect(nullptr));
    container->registerModul(new BaseHUD(nullptr, nullptr));

    for (const EventRow& row : eventRows()) {
        SCOPED_TRACE(row.name);
        gametest::expectRegisteredEvent(row.id, row.name);
        qel_refptr<Event> event(EventRegistry::getInstance()->createEventById(row.id));
        ASSERT_NE(event, nullptr);
        // The expected bytes are put together by hand and not through eventClassCode, so the event
        // is checked against the layout itself. Id 9600 is 0x2580 and gives 0x80 at index 0 and
        // 0x25 at index 1.
        std::vector<uint8_t> code(16, 0);
        code[0] = static_cast<uint8_t>(row.id & 0xff);
        code[1] = static_cast<uint8_t>((row.id >> 8) & 0xff);
        // 0x1000 is stored low byte first, so its 0x10 lands at index 5 and, for the second one,
        // at index 7; indices 4 and 6 stay 0.
        code[5] = 0x10;
        code[7] = 0x10;
        EXPECT_EQ(bytesOf(event->GetTypeCode()), code);
        EXPECT_EQ(event->getEventID(), row.id);
        EXPECT_FALSE(event->isRecursive());
        // The event is asked about all four modules and has to accept exactly the one its row
        // names.
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(event->isDirectCaller(nullptr, targets[t]), t == row.target) << t;
        EXPECT_FALSE(event->isDirectCaller(nullptr, nullptr));
        EXPECT_FALSE(event->isDirectCaller(nullptr, container.get()));

        // The creator: the parameters in order, "" and 0 outside them.
        qel_refptr<EventCreator> creator(row.makeCreator());
        const int n = static_cast<int>(row.params.size());
        // Fatal, as the loop below uses the same count to index row.params.
        ASSERT_EQ(creator->getParamCount(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(toUtf8(creator->getParamName(i)), row.params[static_cast<size_t>(i)].key);
            EXPECT_EQ(creator->getParamType(i), row.params[static_cast<size_t>(i)].type);
        }
        // The indices just before the first and just after the last parameter. For an event
        // without parameters n is 0, so index 0 is outside as well.
        for (int outside : {-1, n}) {
            EXPECT_EQ(toUtf8(creator->getParamName(outside)), "");
            EXPECT_EQ(creator->getParamType(outside), 0);
        }

        // The archive: every parameter under its key; a missing key reads
        // the default, and what a creator makes unbound holds the defaults.
        qel_refptr<CXMLDocument> doc(new CXMLDocument());
        CXNode* given = doc->getRoot()->addNode(u"given");
        // Writes the non-default values under the keys with the setter of their type, as an
        // archive would hold them.
        for (const Param& p : row.params) {
            if (p.type == 6)
                given->setPropVector(fromUtf8(p.key), p.vectorOther);
            else if (p.type == 3)
                given->setPropBool(fromUtf8(p.key), p.other != 0);
            else
                given->setPropInt(fromUtf8(p.key), p.other);
        }
        // The event reads the given values and writes them to a second node, so a key that is
        // misspelt on either side shows up as a wrong or missing value. The read and write
        // information may be null for these events.
        event->xread(given, nullptr);
        CXNode* written = doc->getRoot()->addNode(u"written");
        event->xwrite(written, nullptr);
        // A new event is needed, because the first one now holds the other values and could not
        // show what an empty node gives.
        qel_refptr<Event> missing(EventRegistry::getInstance()->createEventById(row.id));
        missing->xread(doc->getRoot()->addNode(u"empty"), nullptr);
        CXNode* defaults = doc->getRoot()->addNode(u"defaults");
        missing->xwrite(defaults, nullptr);
        // No source is bound and no entity is passed, so the values can only be the creator's own
        // defaults.
        std::unique_ptr<Event> made(creator->createEvent(nullptr));
        CXNode* unbound = doc->getRoot()->addNode(u"unbound");
        made->xwrite(unbound, nullptr);
        for (const Param& p : row.params) {
            SCOPED_TRACE(p.key);
            EXPECT_EQ(readParam(written, p), expected(p, true));
            // Defaults have to be written out too: a key left out because its value is the default
            // would read as missing and fail here.
            EXPECT_EQ(readParam(defaults, p), expected(p, false));
            EXPECT_EQ(readParam(unbound, p), expected(p, false));
        }
    }
}

} // namespace
