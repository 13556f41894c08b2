/*
 * Checks that event classes, their registration, their creators and their archived form agree with
 * one another. Two sample events are registered beside the framework's: one calls a rules module
 * that records its calls, the other covers further member types. A table of expected ids, names
 * and parameters drives the first test and part of the second. The later tests follow parameter
 * values from bound sources, archive nodes or remote arguments into an event and, in some, on to
 * the module's method. The order of a params() tuple fixes the parameter indices used by the table
 * and the bindings, so the three must change together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "event/EventCompanions.h"
#include "event/EventCreatorCatalogue.h"
#include "event/EventSource.h"
#include "event/FrameworkEvents.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "store/Accessors.h"
#include "support/ArchiveBytes.h"
#include "support/ArchivedEntity.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A rules module, one derived from it, and another module class with a
// method of the same name.
class TestRules : public EntityModul {
public:
    explicit TestRules(EntityClass* owner) : EntityModul(owner) {}
    // Records the call before running the hook, so a hook that sends the event again finds the
    // outer call already counted. The nesting test depends on this order.
    void hurtSource(EntityInterface* entity, Entity* source, float amount, int type)
    {
        calls.push_back({entity, source, amount, type});
        if (onHurt)
            onHurt();
    }
    // Plain pointers kept for comparison: a record does not keep its entities alive, so compare
    // them but do not dereference them once an entity may be gone.
    struct Call {
        EntityInterface* entity;
        Entity* source;
        float amount;
        int type;
    };
    std::vector<Call> calls;
    // Empty unless a test sets it, in which case it runs inside the delivery, while the sending
    // event is still on the stack.
    std::function<void()> onHurt;
};

// Adds nothing of its own; it exists to show that a module derived from the event's module class
// is accepted as a target.
class DerivedRules : public TestRules {
public:
    using TestRules::TestRules;
};

// Unrelated to TestRules although the method has the same name and parameter types. If dispatch
// went by method rather than by class, calls would rise above 0.
class OtherModul : public EntityModul {
public:
    explicit OtherModul(EntityClass* owner) : EntityModul(owner) {}
    void hurtSource(EntityInterface*, Entity*, float, int) { ++calls; }
    int calls = 0;
};

} // namespace

// The template arguments give the event's id and the module class it may call. The event reaches
// call() with the module already typed as TestRules, so call() itself needs no cast or check.
class Event_TestRules_hurtSource : public ModulEvent<Event_TestRules_hurtSource, 987177, TestRules> {
public:
    // Read through get() at the moment of the call, which gives null when no entity is set or the
    // entity has gone since.
    EventEntityParam entitysource;
    float amount = 10.0f;
    int type = 0;
    static auto params()
    {
        // The position here is the index that creators use: 0 is entitysource, 1 amount, 2 type.
        // The texts are the archive keys as well, so renaming one makes older data read as the
        // default.
        return std::make_tuple(eventParam(u"entitysource", &Event_TestRules_hurtSource::entitysource),
                               eventParam(u"amount", &Event_TestRules_hurtSource::amount),
                               eventParam(u"type", &Event_TestRules_hurtSource::type));
    }
    void call(TestRules& rules, EntityInterface* entity, Entity* /*sender*/)
    {
        rules.hurtSource(entity, entitysource.get(), amount, type);
    }
};
using Event_TestRules_hurtSourceCreator = EventCreatorOf<Event_TestRules_hurtSource>;

// The remaining member types.
class Event_TestRules_configure : public EventClass<Event_TestRules_configure, 987178> {
public:
    // The initial values of these members are also what a read gives when the key is missing, so
    // the archive test repeats them: 43200.0, true, "none", (1, 1, 1) and a null list.
    double seconds = 43200.0;
    bool visible = true;
    CQelString text = CQelString(u"none");
    CVector3 scale = CVector3(1, 1, 1);
    qel_refptr<CRemoteEventContainer> list;
    static auto params()
    {
        return std::make_tuple(eventParam(u"seconds", &Event_TestRules_configure::seconds),
                               eventParam(u"visible", &Event_TestRules_configure::visible),
                               eventParam(u"text", &Event_TestRules_configure::text),
                               eventParam(u"scale", &Event_TestRules_configure::scale),
                               eventParam(u"list", &Event_TestRules_configure::list));
    }
};
using Event_TestRules_configureCreator = EventCreatorOf<Event_TestRules_configure>;

// The first test looks both events up by id, name and class code, so they have to be registered
// like the framework's own. Their ids lie above 987000, which the second test uses to tell the two
// groups apart.
QEL_REGISTER_EVENT(Event_TestRules_hurtSource);
QEL_REGISTER_EVENT(Event_TestRules_configure);

namespace {

// Copies the sixteen bytes of a code into a vector, so that a test can compare them with a
// written-out list and a failure prints them.
std::vector<uint8_t> bytesOf(const SCode& code)
{
    uint8_t b[16];
    code.toBytes(b);
    return std::vector<uint8_t>(b, b + 16);
}

// Expected facts about one event class. keys and types run in parallel: types[i] is the type
// number of the parameter keys[i], and creator returns a new object that the caller must hold.
struct EventRow {
    int id;
    const char* name;
    std::vector<std::string> keys;
    std::vector<int> types;
    std::function<EventCreator*()> creator;
};

// Built on the first call and shared afterwards. In the types column an int and a list both show
// 0, the same number that getParamType gives for an index out of range, so 0 alone does not prove
// that a parameter exists.
const std::vector<EventRow>& eventRows()
{
    static const std::vector<EventRow> rows = {
        {6243, "Event_PointSenderModul_activate", {}, {}, [] { return new Event_PointSenderModul_activateCreator(); }},
        {402, "Event_RemoteEventReceiver_triggerEventSimple", {"name"}, {4},
         [] { return new Event_RemoteEventReceiver_triggerEventSimpleCreator(); }},
        {401, "Event_RemoteEventReceiver_triggerEvent", {"name", "paramlist"}, {4, 0},
         [] { return new Event_RemoteEventReceiver_triggerEventCreator(); }},
        {2010, "Event_RemoteEventSender_sendEvent", {}, {}, [] { return new Event_RemoteEventSender_sendEventCreator(); }},
        {2002, "Event_EventDistributorModul_activate", {}, {},
         [] { return new Event_EventDistributorModul_activateCreator(); }},
        {987177, "Event_TestRules_hurtSource", {"entitysource", "amount", "type"}, {15, 1, 0},
         [] { return new Event_TestRules_hurtSourceCreator(); }},
        {987178, "Event_TestRules_configure", {"seconds", "visible", "text", "scale", "list"}, {2, 3, 4, 6, 0},
         [] { return new Event_TestRules_configureCreator(); }},
    };
    return rows;
}

TEST(EventCompanions, EveryEventClassIsMadeAlikeByRegistrarClassCreatorAndCreator)
{
    CRTTIManager* classes = CRTTIManager::getInstance();
    for (const EventRow& row : eventRows()) {
        // One code is the yardstick for the whole row: the class creator is found by it, and the
        // events made in four ways must report it.
        const SCode code = eventClassCode(row.id);
        qel_refptr<Event> byId(EventRegistry::getInstance()->createEventById(row.id));
        qel_refptr<Event> byName(EventRegistry::getInstance()->createEventByName(row.name));
        CClassRTTI* classCreator = classes->findCreator(code);
        ASSERT_TRUE(byId && byName && classCreator) << row.name;
        EXPECT_TRUE(classCreator->getObjectCode() == code) << row.name;
        EXPECT_EQ(toUtf8(classCreator->getClassName()), row.name);
        qel_refptr<EventCreator> creator(row.creator());
        // The catalogue makes a creator of the same class by the name.
        qel_refptr<EventCreator> listed(EventCreatorCatalogue::getInstance()->createCreator(row.name));
        ASSERT_NE(listed, nullptr) << row.name;
        // typeid gives the dynamic class only when applied to an object, hence the references; on
        // the pointers it would compare EventCreator* with itself and pass for any creator.
        EventCreator& listedCreator = *listed.get();
        EventCreator& rowCreator = *creator.get();
        EXPECT_EQ(typeid(listedCreator), typeid(rowCreator)) << row.name;
        auto* madeByClass = dynamic_cast<Event*>(classCreator->createInstance(nullptr));
        auto* madeByCreator = creator->createEvent(nullptr);
        ASSERT_TRUE(madeByClass && madeByCreator) << row.name;
        // Both factories hand out objects that nobody holds yet. The counts must be checked before
        // holdA and holdB take the objects over, since holding them raises the count.
        EXPECT_EQ(madeByClass->getRefCount(), 0);
        EXPECT_EQ(madeByCreator->getRefCount(), 0);
        qel_refptr<Event> holdA(madeByClass), holdB(madeByCreator);
        // Every way of making the event gives the same parameters.
        const std::vector<uint8_t> bytes = savedBytes(byId.get());
        // byId is the reference for the comparison, so a default that differs on one path shows up
        // as different bytes.
        for (Event* e : {byName.get(), madeByClass, madeByCreator})
            EXPECT_EQ(savedBytes(e), bytes) << row.name;
        for (Event* e : {byId.get(), byName.get(), madeByClass, madeByCreator}) {
            EXPECT_EQ(e->getEventID(), row.id) << row.name;
            EXPECT_TRUE(e->GetTypeCode() == code) << row.name;
            // The registered name belongs to the class creator; events report none.
            EXPECT_TRUE(e->getClassName().isEmpty()) << row.name;
        }
        ASSERT_EQ(creator->getParamCount(), static_cast<int>(row.keys.size())) << row.name;
        for (size_t i = 0; i < row.keys.size(); ++i) {
            EXPECT_EQ(toUtf8(creator->getParamName(static_cast<int>(i))), row.keys[i]) << row.name;
            EXPECT_EQ(creator->getParamType(static_cast<int>(i)), row.types[i]) << row.name;
        }
        const int count = creator->getParamCount();
        // Tries the first index past the end, a negative one and 5. For hurtSource count is 3, so
        // 3, -1 and 5 are tried; for configure count is 5 and the value 5 is simply tried twice.
        // The skip matters once a row has six or more parameters, when 5 would be a valid index.
        for (int outside : {count, -1, 5}) {
            if (outside < count && outside >= 0)
                continue;
            EXPECT_TRUE(creator->getParamName(outside).isEmpty()) << row.name << " " << outside;
            EXPECT_EQ(creator->getParamType(outside), 0) << row.name << " " << outside;
        }
    }
    // Id 2022: E6 07 00 00, 00 10, 00 10 and eight zero bytes; 2010 alike.
    EXPECT_EQ(bytesOf(eventClassCode(2022)),
              (std::vector<uint8_t>{0xE6, 0x07, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));
    qel_refptr<Event> send(new Event_RemoteEventSender_sendEvent());
    EXPECT_EQ(bytesOf(send->GetTypeCode()),
              (std::vector<uint8_t>{0xDA, 0x07, 0, 0, 0x00, 0x10, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Event codes stand apart from class numbers: all sixteen bytes count.
    const uint8_t zero[8] = {};
    // Differs from the code of event 2002 in the third field alone, 0 instead of 0x1000. A lookup
    // that compared just the number, or the first fields, would find the event here.
    EXPECT_EQ(classes->findCreator(SCode(2002, 0x1000, 0, zero)), nullptr);
    // The same number 2002 without the event fields must not lead to the event's creator.
    EXPECT_NE(classes->findCreator(eventClassCode(2002)), classes->findCreator(SCode(2002)));
    // A number between the ids is no event.
    EXPECT_EQ(EventRegistry::getInstance()->createEventById(2009), nullptr);
    EXPECT_EQ(classes->findCreator(eventClassCode(2009)), nullptr);
    qel_refptr<Event> base(new Event());
    // A bare Event has no id of its own and reports -1, which none of the ids in the table uses.
    EXPECT_EQ(base->getEventID(), -1);
}

TEST(EventCompanions, ModulEventsCallOnlyModulesOfTheirClass)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Player");
    auto* rules = new TestRules(cls);
    auto* derived = new DerivedRules(cls);
    auto* other = new OtherModul(cls);
    TestEntity* target = f.makeEntity(cls);
    TestEntity* source = f.makeEntity(cls);

    qel_refptr<Event_TestRules_hurtSource> hurt(new Event_TestRules_hurtSource());
    hurt->entitysource.set(source);
    hurt->amount = 3.0f;
    // The answer depends on the module's class: no module and a foreign module are refused, the
    // exact class and a derived one accepted. The null entity in the last check shows that the
    // entity plays no part in it.
    EXPECT_FALSE(hurt->isDirectCaller(target, nullptr));
    EXPECT_FALSE(hurt->isDirectCaller(target, other));
    EXPECT_TRUE(hurt->isDirectCaller(target, rules));
    EXPECT_TRUE(hurt->isDirectCaller(nullptr, derived));
    // Called without asking first (a fixed-module connection): the class is
    // still checked.
    hurt->directCall(target, nullptr, other);
    hurt->directCall(target, nullptr, nullptr);
    EXPECT_EQ(other->calls, 0);
    // The arguments are entity, sender and module. The sender is null here and does not reach the
    // method, whose source comes from the event's own parameter instead.
    hurt->directCall(target, nullptr, derived);
    ASSERT_EQ(derived->calls.size(), 1u);
    EXPECT_EQ(derived->calls[0].entity, target);
    EXPECT_EQ(derived->calls[0].source, source);
    EXPECT_EQ(derived->calls[0].amount, 3.0f);

    // The framework's events wait for their module classes.
    for (const EventRow& row : eventRows()) {
        // Leaves out the two sample events. hurtSource would rightly accept rules and spoil the
        // check after the loop that rules was not called.
        if (row.id >= 987000)
            continue;
        qel_refptr<Event> e(EventRegistry::getInstance()->createEventById(row.id));
        EXPECT_FALSE(e->isDirectCaller(target, rules)) << row.name;
        EXPECT_FALSE(e->isDirectCaller(target, nullptr)) << row.name;
        e->directCall(target, nullptr, rules);
    }
    EXPECT_TRUE(rules->calls.empty());

    // An event that sends itself again is stopped at the depth bound; the
    // log line names its registered class.
    rules->onHurt = [&] { hurt->sendToModul(target, target, rules); };
    // Has to exist before the send, since the line it looks for is written during it.
    testsupport::LogCapture log;
    hurt->sendToModul(target, target, rules);
    // Each accepted send adds one record, and the send after the last accepted one is refused.
    // That refusal starts no further call, so the chain unwinds with maxDepth records and a single
    // log line.
    EXPECT_EQ(rules->calls.size(), static_cast<size_t>(Event::maxDepth));
    EXPECT_EQ(log.countContaining("Event nesting too deep, not delivered: Event_TestRules_hurtSource"), 1);
}

TEST(EventCompanions, CreatorBindsEachParameterToASourceOfItsType)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Player");
    TestEntity* entity = f.makeEntity(cls);
    TestEntity* attacker = f.makeEntity(cls);
    qel_refptr<FixedModul<float>> four(new FixedModul<float>(cls));
    four->setValue(4.0f);
    qel_refptr<FixedModul<int>> seven(new FixedModul<int>(cls));
    seven->setValue(7);
    qel_refptr<FixedModul<Entity*>> who(new FixedModul<Entity*>(cls));
    who->setValue(attacker);

    qel_refptr<Event_TestRules_hurtSourceCreator> creator(new Event_TestRules_hurtSourceCreator());
    // Makes a fresh event from the creator's present bindings, so events made earlier keep their
    // values when a binding changes later. The static_cast holds because this creator makes just
    // this class.
    auto make = [&] { return qel_refptr<Event_TestRules_hurtSource>(static_cast<Event_TestRules_hurtSource*>(creator->createEvent(entity))); };
    auto plain = make();
    EXPECT_EQ(plain->entitysource.get(), nullptr);
    EXPECT_EQ(plain->amount, 10.0f);
    EXPECT_EQ(plain->type, 0);

    // Index 1 is amount. The other two parameters stay unbound and keep the event's defaults, 0
    // and null.
    creator->setParamSource(1, four.get());
    auto amountOnly = make();
    EXPECT_EQ(amountOnly->amount, 4.0f);
    EXPECT_EQ(amountOnly->type, 0);
    EXPECT_EQ(amountOnly->entitysource.get(), nullptr);

    creator->setParamSource(3, seven.get()); // outside: nothing
    creator->setParamSource(2, seven.get());
    creator->setParamSource(0, who.get());
    auto all = make();
    EXPECT_EQ(all->entitysource.get(), attacker);
    EXPECT_EQ(all->amount, 4.0f);
    EXPECT_EQ(all->type, 7);

    // A source of another value type unbinds the parameter.
    creator->setParamSource(1, seven.get());
    creator->setParamSource(2, four.get());
    auto unbound = make();
    EXPECT_EQ(unbound->amount, 10.0f);
    EXPECT_EQ(unbound->type, 0);
    EXPECT_EQ(unbound->entitysource.get(), attacker);

    // The linker hands value-source access objects: their source is bound.
    qel_refptr<CUniversalIVarSourceAccess> fourAccess(new CUniversalIVarSourceAccessTemplate<float>(four.get()));
    qel_refptr<CUniversalIVarSourceAccess> sevenAccess(new CUniversalIVarSourceAccessTemplate<int>(seven.get()));
    creator->setParamSource(1, fourAccess.get());
    creator->setParamSource(2, sevenAccess.get());
    auto linked = make();
    EXPECT_EQ(linked->amount, 4.0f);
    EXPECT_EQ(linked->type, 7);
    creator->setParamSource(1, sevenAccess.get());
    EXPECT_EQ(make()->amount, 10.0f);
}

TEST(EventCompanions, ParametersRoundTripThroughTheArchiveAndMissingKeysReadDefaults)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Player");
    TestEntity* attacker = f.makeEntity(cls);

    qel_refptr<Event_TestRules_hurtSource> hurt(new Event_TestRules_hurtSource());
    // The values set here differ from the defaults, so a key lost in writing or reading cannot go
    // unnoticed. Fractions such as 2.5 are exact in binary, which allows plain equality.
    hurt->entitysource.set(attacker);
    hurt->amount = 2.5f;
    hurt->type = 3;
    // Taken before the reread: the copy has to find the living attacker again, and a newly made
    // entity would raise the count.
    const int entities = f.server->getEntityCodeManager()->getCount();
    auto hurtCopy = rereadObject<Event_TestRules_hurtSource>(hurt.get());
    ASSERT_TRUE(hurtCopy);
    EXPECT_EQ(hurtCopy->entitysource.get(), attacker);
    EXPECT_EQ(hurtCopy->amount, 2.5f);
    EXPECT_EQ(hurtCopy->type, 3);
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), entities);

    qel_refptr<Event_TestRules_configure> conf(new Event_TestRules_configure());
    conf->seconds = 60.5;
    conf->visible = false;
    conf->text = CQelString(u"lamp");
    conf->scale = CVector3(2, 3, 4);
    // The list is an object of its own with a parameter inside, so this covers nested objects,
    // whose class must also survive the trip, as the dynamic_cast below checks.
    conf->list = new CRemoteEventContainer();
    auto* arg = new ForeignFloatParam();
    arg->setData(1.5f);
    conf->list->addParam(arg);
    auto confCopy = rereadObject<Event_TestRules_configure>(conf.get());
    ASSERT_TRUE(confCopy);
    EXPECT_EQ(confCopy->seconds, 60.5);
    EXPECT_FALSE(confCopy->visible);
    EXPECT_EQ(toUtf8(confCopy->text), "lamp");
    EXPECT_TRUE(confCopy->scale == CVector3(2, 3, 4));
    ASSERT_TRUE(confCopy->list);
    ASSERT_EQ(confCopy->list->getParamCount(), 1);
    auto* argCopy = dynamic_cast<ForeignFloatParam*>(confCopy->list->getParam(0));
    ASSERT_NE(argCopy, nullptr);
    EXPECT_EQ(argCopy->getData(), 1.5f);

    // Nodes with the class code alone: every parameter at its default, also
    // over an event whose members were changed.
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    doc->getRoot()->setPropCode(CQelString(u"qelreserved_typecode"), eventClassCode(987178));
    // confCopy still holds the values from the round trip, so this shows that a missing key resets
    // the member and does not leave it alone: seconds goes from 60.5 to 43200.0, and the list is
    // released to null.
    confCopy->xread(doc->getRoot(), nullptr);
    EXPECT_EQ(confCopy->seconds, 43200.0);
    EXPECT_TRUE(confCopy->visible);
    EXPECT_EQ(toUtf8(confCopy->text), "none");
    EXPECT_TRUE(confCopy->scale == CVector3(1, 1, 1));
    EXPECT_FALSE(confCopy->list);
    // xread fills the existing object and is not put off by the node carrying the code of the
    // other event class.
    hurtCopy->xread(doc->getRoot(), nullptr);
    EXPECT_EQ(hurtCopy->entitysource.get(), nullptr);
    EXPECT_EQ(hurtCopy->amount, 10.0f);

    // A parameterless event writes nothing beyond the base's entries.
    qel_refptr<CXQelDocument> plain(new CXQelDocument());
    qel_refptr<Event> send(new Event_RemoteEventSender_sendEvent());
    xwriteObject(plain->getRoot(), nullptr, send.get());
    qel_refptr<CXQelDocument> base(new CXQelDocument());
    qel_refptr<Event> bare(new Event());
    // A bare Event is the yardstick, so the comparison stays valid if the base class gains or
    // loses entries.
    xwriteObject(base->getRoot(), nullptr, bare.get());
    auto* plainRoot = static_cast<CXQelNode*>(plain->getRoot());
    EXPECT_EQ(plainRoot->getPropertyCount(), static_cast<CXQelNode*>(base->getRoot())->getPropertyCount());
    EXPECT_EQ(plainRoot->getChildCount(), 0);
}

TEST(EventCompanions, EntityParametersNeverMakeOrReachAnEntityThemselves)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Player");
    auto* rules = new TestRules(cls);
    TestEntity* target = f.makeEntity(cls);
    qel_refptr<ArchivedEntity> stored(new ArchivedEntity());
    stored->label = CQelString(u"chest");

    // A whole entity record under the key: its code is taken, no entity made.
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    CXNode* root = doc->getRoot();
    root->setPropCode(CQelString(u"qelreserved_typecode"), eventClassCode(987177));
    xwriteReferenceFrom(stored.get(), root->getNodeOrCreate(CQelString(u"entitysource")), nullptr);
    // Counted after stored was made and before the load, so the comparison isolates what the load
    // itself adds.
    const int entities = f.server->getEntityCodeManager()->getCount();
    CQelOB* read = nullptr;
    ASSERT_EQ(loadObjectFromNode(root, nullptr, &read), 0);
    qel_refptr<Event_TestRules_hurtSource> event(dynamic_cast<Event_TestRules_hurtSource*>(read));
    ASSERT_TRUE(event);
    EXPECT_EQ(f.server->getEntityCodeManager()->getCount(), entities);
    // stored is still alive, so the code read from the record leads to that same entity.
    EXPECT_EQ(event->entitysource.get(), stored.get());

    // The argument's entity goes before the queued event is delivered: the
    // call sees null, never the destroyed entity.
    event->sendToModulDelayed(target, target, rules, 1.0);
    // The order matters: drop the reference, let the deferred releases run, then think. With think
    // first, the call would still see the entity as its source.
    stored = nullptr;
    processDeferredReleases();
    f.server->think(2.0);
    ASSERT_EQ(rules->calls.size(), 1u);
    EXPECT_EQ(rules->calls[0].entity, target);
    EXPECT_EQ(rules->calls[0].source, nullptr);
}

TEST(EventCompanions, ARemoteCommandsArgumentsReachTheCalledMethod)
{
    // A remote event with a text and a number slot, connected to a rules
    // module; the number is bound to the event's "amount".
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Door");
    auto* rules = new TestRules(cls);
    auto* source = new EventSource(cls, nullptr);
    TestEntity* door = f.makeEntity(cls);
    // The slots hold the defaults that a failed match restores: an empty text and 1.0. The latter
    // differs from the event's own default of 10.0, so a test can tell a reset slot from an
    // unbound parameter.
    ReceiverParam<CQelString> name(CQelString(u"P1"), CQelString());
    ReceiverParam<float> amount(CQelString(u"P2"), 1.0f);
    auto* creator = new Event_TestRules_hurtSourceCreator();
    creator->setParamSource(1, &amount);
    source->addEventToModul(rules, creator, 0.0, 0.0);
    // Arguments are matched to slots by position: the first goes to name, the second to amount.
    BaseParam* slots[] = {&name, &amount};

    // Fills the slots first and sends only if that succeeds, since the creator reads amount while
    // the event is being made.
    auto trigger = [&](CRemoteEventContainer* list) {
        if (deliverForeignParams(list, slots))
            source->sendEventsTo(door, door);
    };
    qel_refptr<CRemoteEventContainer> list(new CRemoteEventContainer());
    auto* text = new ForeignStringParam();
    text->setData(CQelString(u"open"));
    auto* number = new ForeignFloatParam();
    number->setData(6.0f);
    list->addParam(text);
    list->addParam(number);
    trigger(list.get());
    // Checked without a think in between: with both times given as 0.0 the call arrives within
    // sendEventsTo.
    ASSERT_EQ(rules->calls.size(), 1u);
    EXPECT_EQ(rules->calls[0].amount, 6.0f);
    EXPECT_EQ(toUtf8(name.getValue(door)), "open");

    // Swapped kinds reset both slots and still fire; a short list fires nothing.
    qel_refptr<CRemoteEventContainer> swapped(new CRemoteEventContainer());
    // The same argument objects now sit in both lists, in the opposite order. A number meets the
    // text slot and a text the number slot, so amount falls from 6.0 to 1.0 and name from "open"
    // to empty, yet the call is made.
    swapped->addParam(number);
    swapped->addParam(text);
    trigger(swapped.get());
    ASSERT_EQ(rules->calls.size(), 2u);
    EXPECT_EQ(rules->calls[1].amount, 1.0f);
    EXPECT_TRUE(name.getValue(door).isEmpty());
    // Leaves just the text for two slots. deliverForeignParams reports failure, so nothing is sent
    // and the number of calls stays at 2.
    list->removeAt(1);
    trigger(list.get());
    EXPECT_EQ(rules->calls.size(), 2u);
}

} // namespace
