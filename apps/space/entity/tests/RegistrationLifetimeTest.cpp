// Registration objects outlive every static object: lookups made while the
// process ends still reach working registrars and creators. And the event
// registry and the module store report keys handed to them twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/LateExitCheck.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "event/EventRegistration.h"
#include "modul/EntityModul.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"
#include "text/TextConvert.h"

namespace {

constexpr int kProbeEventId = 987051;
constexpr int kProbeModulCode = 7700090;
// The row picks this module's registrar out of the store, and the code finds its description and
// its creator. No other registration linked into the test may use either value, or the lookups
// could end at the wrong class.
constexpr int kProbeModulRow = 100000;

class Event_ExitProbe_ping : public QelGame::EventWithId<kProbeEventId> {};

class ExitProbeModul : public QelGame::EntityModul {
public:
    explicit ExitProbeModul(QelGame::EntityClass* owner) : EntityModul(owner) {}
    SCode GetTypeCode() override { return SCode(kProbeModulCode); }
    CQelString getClassName() override { return CQelString(u"ExitProbeModul"); }
};

// Declared before the registrations below: it ends after them.
testsupport::LateExitCheck lateEntityCheck;

} // namespace

QEL_REGISTER_EVENT(Event_ExitProbe_ping);
QEL_REGISTER_MODUL_CLASS(ExitProbeModul, SCode(kProbeModulCode), kProbeModulRow);

namespace {

// Goes through the event registry by name and by id, then through the class creator by class code,
// and returns the message of the first step that fails. It runs once in the normal process and
// once more as the armed check during exit, so it takes no arguments and fetches both singletons
// afresh.
std::string eventLookups()
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    qel_refptr<QelGame::Event> byName(QelGame::EventRegistry::getInstance()->createEventByName("Event_ExitProbe_ping"));
    qel_refptr<QelGame::Event> byId(QelGame::EventRegistry::getInstance()->createEventById(kProbeEventId));
    // The id is compared as well, so a registrar that builds some other event for this id is
    // caught here and not taken for a success.
    if (!byName || !byId || byId->getEventID() != kProbeEventId)
        return "the event registrar made no event";
    if (toUtf8(classes->getClassNameForCode(eventClassCode(kProbeEventId))) != "Event_ExitProbe_ping")
        return "the event's class creator has no name";
    CQelOB* made = classes->createObject(eventClassCode(kProbeEventId), nullptr);
    // The cast has to come before the discard, because the object must not be looked at
    // afterwards; only the bool is kept. A null from createObject also ends up as false.
    const bool madeProbe = dynamic_cast<Event_ExitProbe_ping*>(made) != nullptr;
    QelGame::discardBuiltObject(made);
    return madeProbe ? "" : "the event's class creator made nothing";
}

// Finds the registrar, lets it describe the module, then checks the description and the creator.
// Describing uses the registrar up, so the caller has to put it into the store again before every
// call.
std::string modulLookups()
{
    QelGame::EntityGeneralStore* store = QelGame::EntityGeneralStore::getInstance();
    QelGame::RegisterEntityModulBase* registrar = nullptr;
    // The loop does not stop at a match: if several registrars have the row, the last one is used.
    for (int i = 0; i < store->getRegistrarCount(); ++i)
        if (store->getRegistrar(i)->getRow() == kProbeModulRow)
            registrar = store->getRegistrar(i);
    if (!registrar)
        return "the store lists no registrar";
    registrar->describeModul();
    qel_refptr<QelGame::EntityClassDesc> described = store->findType(SCode(kProbeModulCode));
    if (!described || toUtf8(described->getName()) != "ExitProbeModul")
        return "the registrar described nothing";
    CQelOB* made = CRTTIManager::getInstance()->createObject(SCode(kProbeModulCode), nullptr);
    const bool madeProbe = dynamic_cast<ExitProbeModul*>(made) != nullptr;
    QelGame::discardBuiltObject(made);
    return madeProbe ? "" : "the module's creator made nothing";
}

TEST(RegistrationLifetime, EventRegistrarsAndCreatorsStillWorkWhileTheProcessEnds)
{
    // Checked first in the running process, so that a failure in the child below points to the
    // exit phase and not to a registration that never worked.
    ASSERT_EQ(eventLookups(), "");
    // The block runs in a child process. std::exit runs the destructors of static objects there,
    // among them that of lateEntityCheck, which is armed just before; the parent then judges the
    // child by its exit code 0.
    EXPECT_EXIT(
        {
            lateEntityCheck.arm(eventLookups);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RegistrationLifetime, ModulRegistrarsAndCreatorsStillWorkWhileTheProcessEnds)
{
    // The registrar is added once before each of the two lookups, since the first uses it up. A
    // failure before the exit phase leaves through std::_Exit(4), which runs no static destructors
    // and gives a code other than the expected 0.
    EXPECT_EXIT(
        {
            // Described now, while the thread's undo control lives; the
            // registrar, used up by that, is handed to the store again.
            entitytest::describedStore();
            QelGame::EntityGeneralStore::getInstance()->addRegistrar(&RegisterEntityModul_ExitProbeModul.get());
            if (!modulLookups().empty())
                std::_Exit(4);
            QelGame::EntityGeneralStore::getInstance()->addRegistrar(&RegisterEntityModul_ExitProbeModul.get());
            lateEntityCheck.arm(modulLookups);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RegistrationDuplicates, ATakenEventIdOrNameKeepsTheFirstRegistrarAndIsReported)
{
    class Event_Dup_first : public QelGame::EventWithId<1> {};
    class Event_Dup_second : public QelGame::EventWithId<2> {};
    QelGame::EventRegister<Event_Dup_first> first;
    QelGame::EventRegister<Event_Dup_second> second;

    // A registry of its own keeps the small ids 1 and 2 away from the global one. It is declared
    // after the two registrars it gets pointers to, so it is destroyed before them.
    QelGame::EventRegistry registry;
    testsupport::LogCapture log;
    registry.registerEvent(&first, "Event_Dup_first", 1);
    // Id and name are entered independently. Here id 1 is refused but the new name still goes in;
    // in the next call the name is refused but id 2 goes in. That leaves ids 1 and 2, two names,
    // and three registrations.
    registry.registerEvent(&second, "Event_Dup_second", 1); // taken id
    registry.registerEvent(&second, "Event_Dup_first", 2);  // taken name
    qel_refptr<QelGame::Event> byId(registry.createEventById(1));
    qel_refptr<QelGame::Event> byName(registry.createEventByName("Event_Dup_first"));
    qel_refptr<QelGame::Event> secondById(registry.createEventById(2));
    EXPECT_NE(dynamic_cast<Event_Dup_first*>(byId.get()), nullptr);
    EXPECT_NE(dynamic_cast<Event_Dup_first*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<Event_Dup_second*>(secondById.get()), nullptr);
    EXPECT_EQ(registry.getCount(), 2);
    EXPECT_EQ(registry.getNameCount(), 2);
    EXPECT_EQ(registry.getRegistrationCount(), 3);

    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Duplicate event id 1: \"Event_Dup_first\" is kept, \"Event_Dup_second\" is ignored.");
    // The two messages mirror each other: a taken id is reported with the names of both events, a
    // taken name with both ids.
    EXPECT_EQ(log.lines[1], "Duplicate event name \"Event_Dup_first\": \"1\" is kept, \"2\" is ignored.");
}

// The clash is judged by name and class code together. The second description has the same name
// and the same code 7700091 and stays silent; the third has the same name with 7700092 and is
// reported, with the first code kept.
TEST(RegistrationDuplicates, AModulNameOfTwoClassesIsReported)
{
    auto modulDesc = [](int code, const char16_t* name) {
        qel_refptr<QelGame::EntityModulDesc> d(new QelGame::EntityModulDesc());
        d->setName(CQelString(name));
        d->setClassTypeCode(SCode(code));
        return d;
    };
    qel_refptr<QelGame::EntityModulDesc> first = modulDesc(7700091, u"DupNameModul");
    qel_refptr<QelGame::EntityModulDesc> again = modulDesc(7700091, u"DupNameModul"); // the same class
    qel_refptr<QelGame::EntityModulDesc> other = modulDesc(7700092, u"DupNameModul");

    QelGame::EntityGeneralStore store;
    testsupport::LogCapture log;
    store.addDescription(first.get());
    store.addDescription(again.get());
    EXPECT_TRUE(log.lines.empty());
    store.addDescription(other.get());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Duplicate module name \"DupNameModul\": \"7700091\" is kept, \"7700092\" is ignored.");
}

} // namespace
