/*
 * Checks remote events from the text in a map entity's properties to the event that reaches a
 * module. A sender on one entity parses its command text, finds each target by name through the
 * server, and has the target's receiver trigger the remote events of that name; arguments are put
 * into typed slots first, and a delay sends the command through the server's queue. The fixture
 * places entities with properties as a map would, and slot recorders note the slot values at the
 * moment an event is made. A class is compiled before its entities are placed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/GameEntityEditor.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "event/ForeignParams.h"
#include "event/FrameworkEvents.h"
#include "modul/Value.h"
#include "remote/ParsedEventData.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
#include "support/RemoteFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using entitytest::MapClass;
using entitytest::RemoteFixture;
using entitytest::SlotRecorder;
using entitytest::TestEntity;

namespace {

using Properties = std::map<CQelString, CQelString>;

// Collects loose parameters into a list. text and number return new objects that nothing holds
// yet, so their results have to go straight into a call of this function.
qel_refptr<CRemoteEventContainer> arguments(std::initializer_list<BaseDeliverParam*> params)
{
    qel_refptr<CRemoteEventContainer> list(new CRemoteEventContainer());
    for (BaseDeliverParam* p : params)
        list->addParam(p);
    return list;
}
BaseDeliverParam* text(const char16_t* t)
{
    auto* p = new ForeignStringParam();
    p->setData(CQelString(t, false));
    return p;
}
BaseDeliverParam* number(float v)
{
    auto* p = new ForeignFloatParam();
    p->setData(v);
    return p;
}

TEST(RemoteEvents, EntitiesAreFoundByTheNameOfTheirMapEntity)
{
    RemoteFixture f;
    MapClass door = f.makeMapClass(u"Door");
    door.cls->compile();
    EXPECT_EQ(toUtf8(door.receiver->getClassName()), "RemoteEventReceiver");
    testsupport::LogCapture log;
    // The name comes from the map property "name". Placing the entity stores it in the receiver's
    // slot for that entity and enters it at the server.
    TestEntity* d = f.place(door.cls, {{CQelString(u"name"), CQelString(u"door1")}});
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door1")), d);
    EXPECT_EQ(toUtf8(door.receiver->getEntityName(d)), "door1");
    EXPECT_TRUE(log.contains("Add EntityName: door1 EntityClass: Door"));

    log.clear();
    door.receiver->setEntityName(d, CQelString(u"door2"));
    // The order matters to the log: the old name is taken out before the new one goes in, so the
    // entity is never listed under both. Setting the name it already has does nothing, as the
    // empty log below shows.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Remove EntityName: door1 EntityClass: Door",
                                                    "Add EntityName: door2 EntityClass: Door"}));
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door1")), nullptr);
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door2")), d);
    log.clear();
    door.receiver->setEntityName(d, CQelString(u"door2"));
    EXPECT_TRUE(log.lines.empty());

    // A name kept in the entity's slot (read from a save) that the server
    // does not know is entered again when the entity enters the world.
    TestEntity* saved = f.place(door.cls, {{CQelString(u"name"), CQelString(u"gate")}});
    // Removing the name at the server alone builds the state after a load: the entity's slot still
    // says "gate", but the server has no entry. createEntity then has to repair the map from the
    // slot.
    f.server->removeEntityName(CQelString(u"gate"), saved);
    ASSERT_EQ(f.server->findEntityByName(CQelString(u"gate")), nullptr);
    door.receiver->createEntity(saved);
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"gate")), saved);

    // Two entities under one name: a lookup finds one of them, and the
    // other still when the first goes.
    TestEntity* twin = f.place(door.cls, {{CQelString(u"name"), CQelString(u"door2")}});
    Entity* found = f.server->findEntityByName(CQelString(u"door2"));
    // Which of the two is found is left open on purpose; only the result after one has left is
    // fixed.
    EXPECT_TRUE(found == d || found == twin);
    d->setEntityState(esNone); // leaves the world: out of the name map
    EXPECT_EQ(toUtf8(door.receiver->getEntityName(d)), "");
    // Taking out one entity must remove its own entry and not everything under that name, or the
    // twin would be lost too.
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door2")), twin);

    // An entity that is deleted while it has a name leaves the map.
    TestEntity* gone = f.place(door.cls, {{CQelString(u"name"), CQelString(u"door3")}});
    ASSERT_EQ(f.server->findEntityByName(CQelString(u"door3")), gone);
    // This deletes the entity placed last, so nothing may be placed between the two steps. The
    // pointer gone is dangling from here on.
    f.entities.pop_back();
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door3")), nullptr);

    // Entities from no map keep no name; a map entity without the property
    // gets none.
    TestEntity* loose = f.makeEntity(door.cls);
    loose->create();
    loose->setEntityState(esWorld);
    EXPECT_EQ(toUtf8(door.receiver->getEntityName(loose)), "");
    TestEntity* unnamed = f.place(door.cls, {});
    EXPECT_EQ(toUtf8(door.receiver->getEntityName(unnamed)), "");
    EXPECT_EQ(f.server->findEntityByName(CQelString()), nullptr);
}

TEST(RemoteEvents, NumbersReachIntSlotsRoundedAndResetThemBeyondTheIntRange)
{
    RemoteFixture f;
    MapClass gate = f.makeMapClass(u"Gate");
    RemoteEvent* set = gate.receiver->addRemoteEvent(CQelString(u"setTrue"));
    // The default -7 appears in no rounded result of the table, so it marks a slot that was reset.
    auto* index = new ReceiverParam<int>(CQelString(u"i"), -7);
    set->addParam(index);
    gate.cls->compile();
    TestEntity* g = f.place(gate.cls, {});
    // Fractions go to the nearest int: 2.6 gives 3 and -4.4 gives -4. 3e9 is above the largest
    // 32-bit int, 2147483647, and -3e9 is below the smallest, so both give the default, as do NAN
    // and INFINITY, which have no int value.
    const struct {
        float number;
        int slot;
    } cases[] = {{1.0f, 1}, {33.0f, 33}, {2.6f, 3}, {-4.4f, -4}, {3e9f, -7}, {-3e9f, -7}, {NAN, -7}, {INFINITY, -7}};
    for (const auto& c : cases) {
        // Sets a value that no case expects, so a -7 must come from this trigger and cannot be
        // left over from the case before.
        index->setCurrent(0);
        // The temporary list lives until the end of this statement, which covers the whole trigger
        // call.
        set->trigger(g, g, arguments({number(c.number)}).get());
        EXPECT_EQ(index->getValue(nullptr), c.slot) << c.number;
    }
}

TEST(RemoteEvents, ArgumentsGoIntoTheSlotsOfTheirTypeOrResetThem)
{
    RemoteFixture f;
    MapClass door = f.makeMapClass(u"Door");
    qel_refptr<SlotRecorder> recorder(new SlotRecorder());
    // The recorded event has two slots, a string followed by a float, with the defaults "none" and
    // -1.
    RemoteEvent* open = f.addRecordedEvent(door, u"opendoor", recorder.get());
    door.cls->compile();
    EXPECT_EQ(door.receiver->findRemoteEvent(CQelString(u"opendoor")), open);
    // Names of remote events are compared with their case.
    EXPECT_EQ(door.receiver->findRemoteEvent(CQelString(u"OpenDoor")), nullptr);
    TestEntity* d = f.place(door.cls, {});

    open->trigger(d, d, arguments({text(u"red"), number(2.5f)}).get());
    ASSERT_EQ(recorder->made.size(), 1u);
    EXPECT_EQ(toUtf8(recorder->made[0].text), "red");
    EXPECT_EQ(recorder->made[0].number, 2.5f);
    // The other order resets both slots to their defaults.
    open->trigger(d, d, arguments({number(1), text(u"blue")}).get());
    // A type that does not fit is no reason to refuse the event: it is still made, only with the
    // defaults. Without the reset, "red" and 2.5 from the first trigger would show up again here.
    ASSERT_EQ(recorder->made.size(), 2u);
    EXPECT_EQ(toUtf8(recorder->made[1].text), "none");
    EXPECT_EQ(recorder->made[1].number, -1.0f);
    // A wrong count, and no list at all, trigger nothing.
    open->trigger(d, d, arguments({text(u"one")}).get());
    open->trigger(d, d, nullptr);
    // Unlike a wrong type, a wrong number of arguments stops the trigger before an event is made.
    EXPECT_EQ(recorder->made.size(), 2u);
    // Int and bool arguments leave their slots.
    open->trigger(d, d, arguments({text(u"green"), new ForeignIntParam()}).get());
    ASSERT_EQ(recorder->made.size(), 3u);
    EXPECT_EQ(toUtf8(recorder->made[2].text), "green");
    EXPECT_EQ(recorder->made[2].number, -1.0f);
}

TEST(RemoteEvents, ANameTriggersEveryRemoteEventOfItOrOnlyTheFirst)
{
    RemoteFixture f;
    MapClass door = f.makeMapClass(u"Door");
    qel_refptr<SlotRecorder> first(new SlotRecorder());
    qel_refptr<SlotRecorder> second(new SlotRecorder());
    RemoteEvent* a = door.receiver->addRemoteEvent(CQelString(u"lock"));
    RemoteEvent* b = door.receiver->addRemoteEvent(CQelString(u"lock"));
    a->getEventSource()->addEventToModul(door.counter, first.get(), 0, 0);
    b->getEventSource()->addEventToModul(door.counter, second.get(), 0, 0);
    // A lookup by name gives the event that was added first, which is also the one the simple
    // trigger uses.
    EXPECT_EQ(door.receiver->findRemoteEvent(CQelString(u"lock")), a);
    EXPECT_EQ(door.receiver->getRemoteEventCount(), 2);
    door.cls->compile();
    TestEntity* d = f.place(door.cls, {});

    qel_refptr<Event_RemoteEventReceiver_triggerEvent> all(new Event_RemoteEventReceiver_triggerEvent());
    all->name = CQelString(u"lock");
    // Sent straight to the receiver module, while the simple event below goes through the entity
    // and finds the receiver itself. The counts go from 1 and 1 to 2 and 1, as the simple one
    // triggers just the first event.
    all->sendToModul(nullptr, d, door.receiver);
    EXPECT_EQ(first->made.size(), 1u);
    EXPECT_EQ(second->made.size(), 1u);
    qel_refptr<Event_RemoteEventReceiver_triggerEventSimple> simple(new Event_RemoteEventReceiver_triggerEventSimple());
    simple->name = CQelString(u"lock");
    d->receiveEvent(nullptr, simple.get());
    EXPECT_EQ(first->made.size(), 2u);
    EXPECT_EQ(second->made.size(), 1u);
    // An unknown name, and a module of another class, do nothing.
    simple->name = CQelString(u"unlock");
    d->receiveEvent(nullptr, simple.get());
    EXPECT_FALSE(simple->isDirectCaller(d, door.counter));
    EXPECT_EQ(first->made.size(), 2u);
}

TEST(RemoteEvents, ASenderSendsItsCommandsNowOrAfterTheirDelay)
{
    RemoteFixture f;
    MapClass door = f.makeMapClass(u"Door");
    qel_refptr<SlotRecorder> opened(new SlotRecorder());
    f.addRecordedEvent(door, u"opendoor", opened.get());
    door.cls->compile();
    MapClass button = f.makeMapClass(u"Button", u"activate");
    button.cls->compile();
    // The receiver declares the string property for the name, and the sender declares an event
    // property under its own name. These are the two properties the placed entities fill below.
    EXPECT_EQ(toUtf8(button.cls->editor->getDeclarations()), "string name;\nevent activate;\n");
    EXPECT_EQ(toUtf8(button.sender->getClassName()), "EntityModul");
    EXPECT_EQ(toUtf8(button.sender->getPropertyName()), "NONAME");
    // Two senders of one name are declared once.
    MapClass twice = f.makeMapClass(u"Twice", u"activate");
    auto* again = new RemoteEventSender(twice.cls);
    again->setName(CQelString(u"activate"));
    twice.cls->registerModul(again);
    twice.cls->compile();
    EXPECT_EQ(toUtf8(twice.cls->editor->getDeclarations()), "string name;\nevent activate;\n");
    TestEntity* d = f.place(door.cls, {{CQelString(u"name"), CQelString(u"door1")}});
    // The four commands cover one case each: sent at once, a target nobody is called, a target
    // that exists but has no such event, and one sent after 1.5 seconds. A skipped command must
    // not keep the later ones from being handled.
    TestEntity* b = f.place(button.cls, {{CQelString(u"name"), CQelString(u"button")},
                                         {CQelString(u"activate"),
                                          CQelString(u"door1.opendoor(\"now\" 1)|nobody.opendoor(\"x\" 1)|"
                                                     u"button.opendoor(\"x\" 1)|door1.opendoor(\"later\" 2)+1.5")}});
    EXPECT_EQ(toUtf8(button.sender->getCommand(b)).substr(0, 5), "door1");

    qel_refptr<Event> send(new Event_RemoteEventSender_sendEvent());
    b->receiveEvent(nullptr, send.get());
    // Unknown targets, and a receiver without the event, are skipped.
    ASSERT_EQ(opened->made.size(), 1u);
    EXPECT_EQ(opened->made[0].entity, d);
    EXPECT_EQ(toUtf8(opened->made[0].text), "now");
    // A new text drops the parse; the queued event keeps its arguments.
    const CQelString text = button.sender->getCommand(b);
    button.sender->setCommand(b, CQelString(u"door1.opendoor(\"other\" 9)"));
    // Server time is now 1.0, before the delay of 1.5 is over. The second step reaches 2.0 and
    // delivers the event.
    f.server->think(1.0);
    EXPECT_EQ(opened->made.size(), 1u);
    f.server->think(1.0);
    ASSERT_EQ(opened->made.size(), 2u);
    // The queued event still has the arguments "later" and 2 although its parse was dropped,
    // because it holds the argument list itself.
    EXPECT_EQ(toUtf8(opened->made[1].text), "later");
    EXPECT_EQ(opened->made[1].number, 2.0f);
    button.sender->setCommand(b, text);

    // The commands are parsed once: the same argument lists every time.
    ParsedEventData* parsed = button.sender->getParsedCommands(b);
    ASSERT_NE(parsed, nullptr);
    b->receiveEvent(nullptr, send.get());
    // The same pointer before and after a send shows that sending reuses the stored parse. Only
    // setting a new text makes a new one.
    EXPECT_EQ(button.sender->getParsedCommands(b), parsed);
    // Just the undelayed command adds to the count. The delayed one is queued again, but no
    // further think follows in this test, so it never shows in the counts below.
    EXPECT_EQ(opened->made.size(), 3u);

    // A text that does not parse sends nothing, until it is replaced.
    button.sender->setCommand(b, CQelString(u"door1.opendoor(\"x\",1)"));
    b->receiveEvent(nullptr, send.get());
    // The failed parse is kept and marked with its error. The comma is a valid token but does not
    // separate arguments; spaces do.
    EXPECT_TRUE(button.sender->getParsedCommands(b)->hasError());
    EXPECT_EQ(opened->made.size(), 3u);
    button.sender->setCommand(b, CQelString(u"door1.opendoor(\"again\" 3)"));
    b->receiveEvent(nullptr, send.get());
    ASSERT_EQ(opened->made.size(), 4u);
    EXPECT_EQ(toUtf8(opened->made[3].text), "again");

    // A target without a remote receiver slot is skipped.
    door.cls->slots[EventSource::tkRemoteReceiver] = nullptr;
    b->receiveEvent(nullptr, send.get());
    EXPECT_EQ(opened->made.size(), 4u);
}

TEST(RemoteEvents, ACommandThatTriggersItsOwnEntityEndsTheTick)
{
    RemoteFixture f;
    MapClass loop = f.makeMapClass(u"Loop", u"activate");
    qel_refptr<SlotRecorder> went(new SlotRecorder());
    RemoteEvent* go = f.addRecordedEvent(loop, u"go", went.get());
    // The remote event sends again, at once.
    go->getEventSource()->addEventToModul(loop.sender, new Event_RemoteEventSender_sendEventCreator(), 0, 0);
    loop.cls->compile();
    TestEntity* me =
        f.place(loop.cls, {{CQelString(u"name"), CQelString(u"me")},
                           {CQelString(u"activate"), CQelString(u"me.go(\"a\" 1)|me.go(\"b\" 2)|me.go(\"c\" 3)")}});
    testsupport::LogCapture log;
    // Each of the three commands triggers "go", which is recorded and then calls the sender again
    // while it is still sending. That inner send is refused with a log line and the outer loop
    // carries on, which gives three records and three reports.
    loop.sender->sendEvent(me);
    // Each command arrives once; every send that comes back is refused.
    ASSERT_EQ(went->made.size(), 3u);
    EXPECT_EQ(toUtf8(went->made[2].text), "c");
    EXPECT_EQ(log.countContaining("Loop_activate come back to their entity"), 3);

    // Through the queue the loop goes on, one round per tick.
    loop.sender->setCommand(me, CQelString(u"me.go(\"q\" 1)+0.5"));
    // With a delay the send is finished before the event arrives, so the send it sets off is not
    // refused and queues the next round.
    loop.sender->sendEvent(me);
    for (int i = 0; i < 4; ++i)
        f.server->think(0.5);
    // Three records from before plus one for each of the four steps of 0.5. A round queued during
    // a step is due 0.5 later, so it waits for the next step instead of running in the same one.
    EXPECT_EQ(went->made.size(), 7u);
}

} // namespace
