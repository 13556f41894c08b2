#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <type_traits>

#include "core/RefPtr.h"
#include "event/EventCreatorCatalogue.h"
#include "event/EventRegistration.h"
#include "text/TextConvert.h"

namespace {

class Event_TestModul_ping : public QelGame::EventWithId<987001> {
public:
    CQelString getClassName() override { return CQelString(u"Event_TestModul_ping"); }
};

} // namespace

QEL_REGISTER_EVENT(Event_TestModul_ping);

namespace {

// Registrars live as long as the process and the registry only points at
// them: deleting one through its base does not compile, and nothing copies
// one. The registrar of each class is its own complete object.
static_assert(!std::is_destructible_v<QelGame::EventRegItem>);
static_assert(!std::has_virtual_destructor_v<QelGame::EventRegItem>);
static_assert(std::is_abstract_v<QelGame::EventRegItem>);
static_assert(!std::is_copy_constructible_v<QelGame::EventRegister<Event_TestModul_ping>>);
static_assert(std::is_destructible_v<QelGame::EventRegister<Event_TestModul_ping>>);

TEST(EventRegistration, EventClassesAreKnownByNameIdAndCode)
{
    qel_refptr<QelGame::Event> byName(QelGame::EventRegistry::getInstance()->createEventByName("Event_TestModul_ping"));
    qel_refptr<QelGame::Event> byId(QelGame::EventRegistry::getInstance()->createEventById(987001));
    ASSERT_TRUE(byName && byId);
    EXPECT_EQ(byName->getEventID(), 987001);
    CRTTIManager* classes = CRTTIManager::getInstance();
    CQelOB* made = classes->createObject(eventClassCode(987001), nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(toUtf8(made->getClassName()), "Event_TestModul_ping");
    EXPECT_EQ(toUtf8(classes->getClassNameForCode(made->GetTypeCode())), "Event_TestModul_ping");
    delete made;
    // A class without a parameter list has no event creator to look up.
    EXPECT_EQ(QelGame::EventCreatorCatalogue::getInstance()->createCreator("Event_TestModul_ping"), nullptr);

    // The type code of event 2010: DA 07 00 00, 00 10, 00 10, eight zero bytes.
    uint8_t bytes[16];
    eventClassCode(2010).toBytes(bytes);
    const uint8_t expected[16] = {0xDA, 0x07, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
}

TEST(EventRegistration, RegisteredClassCodesAndNamesAreUnique)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    std::set<std::string> names;
    std::set<SCode, CRTTIManager::CodeLess> codes;
    for (int i = 0; i < classes->getCreatorCount(); ++i) {
        CClassRTTI* creator = classes->getCreator(i);
        EXPECT_TRUE(names.insert(toUtf8(creator->getClassName())).second) << toUtf8(creator->getClassName());
        EXPECT_TRUE(codes.insert(creator->getObjectCode()).second) << toUtf8(creator->getClassName());
    }
    for (const char* name : {"DeliverElement", "EventDeliverElement", "ActionDeliverElement", "Event_TestModul_ping"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

} // namespace
