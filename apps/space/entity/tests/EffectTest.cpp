/*
 * Follows an effect from sender to receiver: a sender resolves its effect name to an id, fills in
 * the parameters, source and origin of the record, and hands it to the server's EffectManager. The
 * manager looks up a handler by effect id and target id, compares the record with the handler's
 * kind, and passes it to the receiver module on the registered entity. Ids are given out at first
 * use and outlive the handler tables. The fixture keeps compiling the gun class for last, so tests
 * configure senders and add modules first and only then make an entity. Stored instances,
 * descriptions and per-entity inputs are covered at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ReportCapture.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "effect/EffectSenderModul.h"
#include "event/FrameworkEvents.h"
#include "io/ClassRegistry.h"
#include "property/EntityInstanceProperty.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "store/PropertyValues.h"
#include "support/DescribedModuls.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A server with an effect entity whose ray receiver "hit" and point
// receiver "mark" are registered for the effects of those names, and a
// class "Gun" holding a sender.
struct EffectFixture : ServerFixture {
    // No effect is registered here and the gun class is left uncompiled. Each test decides whether
    // "hit" is known before the sender looks for it, and can still add modules to the class.
    EffectFixture()
    {
        effects = server->getEffectManager();
        EntityClass* effectClass = makeClass(u"EffectEntity");
        ray = new EffectOnceRay(effectClass);
        ray->setName(u"hit");
        effectClass->registerModul(ray);
        point = new EffectOncePoint(effectClass);
        point->setName(u"mark");
        effectClass->registerModul(point);
        effectClass->compile();
        effectEntity = makeEntity(effectClass);

        gunClass = makeClass(u"Gun");
        sender = new EffectSenderModul(gunClass);
        sender->setName(u"sender");
        gunClass->registerModul(sender);
        received = new CountingModul(gunClass);
        gunClass->registerModul(received);
        receiveCreator = new HitCreator();
        // The creator counts the events it creates and records their delivery to received, so a
        // test can tell whether a send took place at all.
        sender->getReceiveEvent()->addEventToModul(received, receiveCreator.get(), 0, 0);
    }
    void registerHit() { effects->registerHandler(u"hit", u"DEFAULT", effectEntity, ray); }
    void registerMark()
    {
        // The handler is given here in its full form, with the point kind stated, while
        // registerHit passes only the entity and the module.
        effects->registerEntry(u"mark", u"DEFAULT", EffectHandler(EffectHandler::khPoint, effectEntity, point));
    }
    // Compiling happens here, so everything the class needs must be set before the call; an effect
    // name still unknown at this moment gives a report, which the capture swallows.
    TestEntity* makeGun()
    {
        testsupport::ReportCapture quiet; // the report of an unknown effect
        gunClass->compile();
        return makeEntity(gunClass);
    }

    EffectManager* effects;
    EffectOnceRay* ray;
    EffectOncePoint* point;
    TestEntity* effectEntity;
    EntityClass* gunClass;
    EffectSenderModul* sender;
    CountingModul* received;
    qel_refptr<HitCreator> receiveCreator;
};

TEST(EffectManager, IdsInOrderOfFirstUseDefaultIsZeroAndNeverEntered)
{
    EffectFixture f;
    EXPECT_EQ(f.effects->getEffectId(u"DEFAULT"), 0);
    EXPECT_FALSE(f.effects->existsEffect(u"DEFAULT"));
    EXPECT_EQ(f.effects->getNextEffectId(), 1);
    // Asking whether a name exists gives it no id; the first getEffectId does. Hence bullet9mm
    // gets 1 and monsterstep 2, repeated asking returns the same number, and the next free id is
    // 3.
    EXPECT_FALSE(f.effects->existsEffect(u"bullet9mm"));
    EXPECT_EQ(f.effects->getEffectId(u"bullet9mm"), 1);
    EXPECT_EQ(f.effects->getEffectId(u"monsterstep"), 2);
    EXPECT_EQ(f.effects->getEffectId(u"bullet9mm"), 1);
    EXPECT_TRUE(f.effects->existsEffect(u"bullet9mm"));
    EXPECT_EQ(f.effects->getNextEffectId(), 3);
}

TEST(EffectManager, AnotherTargetThanDefaultRecordsATableWithoutHandler)
{
    EffectFixture f;
    // Target names draw their ids from the same sequence as effect names, so "hit" is 1 and "left"
    // is 2. The table for effect 1 exists afterwards, but neither its default slot nor slot 2
    // holds a handler.
    f.effects->registerHandler(u"hit", u"left", f.effectEntity, f.ray);
    EXPECT_EQ(f.effects->getEffectId(u"hit"), 1);
    EXPECT_EQ(f.effects->getEffectId(u"left"), 2);
    EventManager* table = f.effects->findHandlerTable(1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getHandler(0).kind, EffectHandler::khNone);
    EXPECT_EQ(table->getHandler(2).kind, EffectHandler::khNone);
    SOnceRay r;
    r.effectId = 1;
    r.param1 = 3;
    f.effects->dispatchEffect(r);
    r.targetId = 2;
    f.effects->dispatchEffect(r);
    // Neither the default target nor "left" reached the ray, so its param1 is still at the initial
    // zero and not 3.
    EXPECT_EQ(f.ray->getParam1(f.effectEntity), 0.0f);
    // An id without a table is dropped silently, and clear keeps the ids.
    r.effectId = 9;
    f.effects->dispatchEffect(r);
    f.effects->clear();
    EXPECT_EQ(f.effects->findHandlerTable(1), nullptr);
    EXPECT_EQ(f.effects->getEffectId(u"left"), 2);
}

TEST(EffectManager, DispatchChecksTheKindOfTheRecord)
{
    EffectFixture f;
    f.registerHit();
    f.registerMark();
    const int hit = f.effects->getEffectId(u"hit");
    const int mark = f.effects->getEffectId(u"mark");
    struct Row {
        const char* name;
        int effect;
        int kind; // 0 plain, 1 point, 2 ray
        bool reachesRay;
        bool reachesPoint;
    };
    // A ray record is accepted by a point receiver too, but a point record is not enough for a ray
    // receiver, and a plain record suits neither.
    const Row rows[] = {
        {"ray record to the ray receiver", hit, 2, true, false},
        {"point record to the ray receiver", hit, 1, false, false},
        {"plain record to the ray receiver", hit, 0, false, false},
        {"point record to the point receiver", mark, 1, false, true},
        {"ray record to the point receiver", mark, 2, false, true},
        {"plain record to the point receiver", mark, 0, false, false},
    };
    float value = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The record is held through its base type, so dispatchEffect sees only a SEffectEvent
        // reference and has to find the real kind itself.
        std::unique_ptr<SEffectEvent> record;
        if (row.kind == 2)
            record = std::make_unique<SOnceRay>();
        else if (row.kind == 1)
            record = std::make_unique<SOncePoint>();
        else
            record = std::make_unique<SEffectEvent>();
        record->effectId = row.effect;
        // The value grows from 1 to 6 over the rows, so it identifies the record. In the second
        // row the ray still holds 1 from the first, which differs from 2 and therefore doesn't
        // count as reached.
        record->param2 = ++value;
        testsupport::LogCapture log;
        f.effects->dispatchEffect(*record);
        EXPECT_EQ(f.ray->getParam2(f.effectEntity) == value, row.reachesRay);
        EXPECT_EQ(f.point->getParam2(f.effectEntity) == value, row.reachesPoint);
        const bool dropped = !row.reachesRay && !row.reachesPoint;
        // A refused record leaves exactly one line in the log, an accepted one none; the line
        // gives the effect's name, not its id.
        EXPECT_EQ(log.countContaining("dropped"), dropped ? 1 : 0);
        if (dropped) {
            EXPECT_TRUE(log.contains(row.effect == hit ? "Effect 'hit' dropped" : "Effect 'mark' dropped"));
        }
    }
}

TEST(EffectManager, AHandlerWhoseEntityWentIsDropped)
{
    EffectFixture f;
    f.registerHit();
    // "hit" is the first name registered in this fixture, so its table is found under id 1.
    const EffectHandler& h = f.effects->findHandlerTable(1)->getDefaultHandler();
    EXPECT_EQ(h.entity, f.effectEntity);
    EXPECT_EQ(h.modul, f.ray);
    EXPECT_EQ(h.entityClass, f.effectEntity->getEntityClass());
    SOnceRay r;
    r.effectId = 1;
    r.evDistance = 12;
    f.effects->dispatchEffect(r);
    EXPECT_EQ(f.ray->getEVDistance(f.effectEntity), 12.0f);
    // The handler holds nothing: the entity goes when its owner lets it go,
    // and effects for it reach nobody.
    ASSERT_EQ(f.entities.front().get(), f.effectEntity);
    f.entities.erase(f.entities.begin());
    testsupport::LogCapture log;
    f.effects->dispatchEffect(r);
    // An entity that is gone is passed over in silence, unlike a record of the wrong kind or a
    // receiver of the wrong class, which are logged.
    EXPECT_TRUE(log.lines.empty());
}

TEST(EffectManager, AReceiverOfAnotherClassIsDroppedWithALogLine)
{
    EffectFixture f;
    TestEntity* gun = f.makeGun();
    // Registration accepts the pair although the ray belongs to the effect entity's class and not
    // to the gun's. The mismatch is found at dispatch, and neither entity's state is touched.
    f.effects->registerHandler(u"hit", u"DEFAULT", gun, f.ray);
    SOnceRay r;
    r.effectId = f.effects->getEffectId(u"hit");
    r.param1 = 4;
    testsupport::LogCapture log;
    f.effects->dispatchEffect(r);
    EXPECT_TRUE(log.contains("Effect 'hit' dropped: its receiver is no module of the class"));
    EXPECT_EQ(f.ray->getParam1(gun), 0.0f);
    EXPECT_EQ(f.ray->getParam1(f.effectEntity), 0.0f);
}

TEST(EffectSender, AnUnknownNameSendsNothingUntilItIsRegistered)
{
    EffectFixture f;
    f.sender->setEffectName(u"hit");
    TestEntity* gun = f.makeGun();
    SOnceRay r;
    r.param1 = 5;
    f.sender->sendEffect(gun, r);
    // sendEffect writes into the caller's record: -1 marks a name without an id. No ReceiveEvent
    // is created either, since that comes only with a real send.
    EXPECT_EQ(r.effectId, -1);
    EXPECT_EQ(f.receiveCreator->created, 0);
    EXPECT_EQ(f.sender->resolveEffectId(gun), -1);

    // The failed lookup is not final: the same sender, without being compiled again, finds the id
    // once the effect is registered.
    f.registerHit();
    r.effectId = 0;
    // The target id is overwritten with 0, the default target, whereas the material is left as the
    // caller set it and reaches the receiver.
    r.targetId = 4;
    r.materialId = 13;
    f.sender->sendEffect(gun, r);
    EXPECT_EQ(r.effectId, f.effects->getEffectId(u"hit"));
    EXPECT_EQ(r.targetId, 0);
    EXPECT_EQ(r.materialId, 13);
    EXPECT_EQ(f.ray->getMaterialId(f.effectEntity), 13);
    // The gun has no inventory parent here, so it counts as the source itself.
    EXPECT_EQ(f.ray->getSourceEntity(f.effectEntity), gun);
    EXPECT_EQ(f.receiveCreator->created, 1);
    ASSERT_EQ(f.receiveCreator->calls.size(), 1u);
    EXPECT_EQ(f.receiveCreator->calls[0].entity, gun);
}

TEST(EffectSender, DefaultNeverSends)
{
    EffectFixture f;
    f.sender->setEffectName(u"DEFAULT");
    TestEntity* gun = f.makeGun();
    SOnceRay r;
    f.sender->sendEffect(gun, r);
    // DEFAULT does have an id in the manager, 0, but a sender treats it like an unknown name and
    // reports -1.
    EXPECT_EQ(r.effectId, -1);
    EXPECT_EQ(f.receiveCreator->created, 0);
}

TEST(EffectSender, ParamsFromTheInputsAndTheHolderAsSource)
{
    EffectFixture f;
    f.registerHit();
    f.sender->setEffectName(u"hit");
    auto* two = new FixedModul<float>(f.gunClass);
    two->setValue(2);
    auto* four = new FixedModul<float>(f.gunClass);
    four->setValue(4);
    // Called with a module, the setter connects the input; called with an entity, getParam2 then
    // evaluates that input for it. Inputs 1 and 3 stay unconnected.
    f.sender->setParam2(two);
    f.sender->setParam4(four);
    TestEntity* gun = f.makeGun();
    EXPECT_EQ(f.sender->getParam1(gun), 0.0f);
    EXPECT_EQ(f.sender->getParam2(gun), 2.0f);

    SOnceRay r;
    r.param1 = 9; // an unset input sends 0
    f.sender->sendEffect(gun, r);
    EXPECT_EQ(r.sourceEntity, gun);
    EXPECT_EQ(f.ray->getParam1(f.effectEntity), 0.0f);
    EXPECT_EQ(f.ray->getParam2(f.effectEntity), 2.0f);
    EXPECT_EQ(f.ray->getParam4(f.effectEntity), 4.0f);

    auto holder = f.makeCountingClass(u"Player");
    TestEntity* player = f.makeEntity(holder.cls);
    gun->setInventoryParent(player);
    // The same record is used again, which shows that the source is set anew on each send: first
    // the gun, now the player holding it.
    f.sender->sendEffect(gun, r);
    EXPECT_EQ(r.sourceEntity, player);
    EXPECT_EQ(f.ray->getSourceEntity(f.effectEntity), player);
    // ReceiveEvent is sent for the sending entity.
    ASSERT_EQ(f.receiveCreator->calls.size(), 2u);
    EXPECT_EQ(f.receiveCreator->calls[1].entity, gun);
}

TEST(EffectSender, OriginAtTheHoldersModelPoint)
{
    EffectFixture f;
    f.registerHit();
    f.sender->setEffectName(u"hit");
    f.sender->setOriginName(u"muzzle");
    f.sender->setOriginPosition(CVector3(1, 2, 3));
    f.sender->setOriginDirection(CVector3(0, 1, 0));
    TestEntity* gun = f.makeGun();
    auto holder = f.makeCountingClass(u"Player");
    TestEntity* player = f.makeEntity(holder.cls);
    RecordingNetEntity net(CVector3(0, 0, 0));
    RecordingNetPlayer netPlayer;
    gun->setInventoryParent(player);

    struct Row {
        const char* name;
        int mode;
        bool hasNet;
        bool hasPlayer;
        bool rayRecord;
        CVector3 origin;
    };
    // A value no row could compute; finding it afterwards means that the sender left the origin
    // alone.
    const CVector3 asSet(7, 7, 7);
    // The origin is replaced only when a mode is set, the holder has both a world object and a
    // player, and the record is a ray. The set point (1, 2, 3) comes back as (101, 2, 3), and the
    // 100 added to x shows that it went through the player's answer.
    const Row rows[] = {
        {"no mode", EffectSenderModul::womNone, true, true, true, asSet},
        {"first-person model", EffectSenderModul::womParentFirstPersonModel, true, true, true, CVector3(101, 2, 3)},
        {"hang-in", EffectSenderModul::womParentHangIn, true, true, true, CVector3(101, 2, 3)},
        {"holder without player", EffectSenderModul::womParentFirstPersonModel, true, false, true, asSet},
        {"holder without world object", EffectSenderModul::womParentHangIn, false, true, true, asSet},
        {"point record", EffectSenderModul::womParentFirstPersonModel, true, true, false, asSet},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        f.sender->setOriginMode(row.mode);
        player->net = row.hasNet ? &net : nullptr;
        player->player = row.hasPlayer ? &netPlayer : nullptr;
        netPlayer.pointAsks.clear();
        SOnceRay ray;
        SOncePoint point;
        ray.weaponOrigin = asSet;
        // The cast gives both branches the common base type that the conditional needs. In the
        // point-record row ray itself isn't sent, so the empty list of asks carries that check.
        f.sender->sendEffect(gun, row.rayRecord ? static_cast<SEffectEvent&>(ray) : point);
        EXPECT_EQ(ray.weaponOrigin, row.origin);
        if (row.origin == asSet) {
            EXPECT_TRUE(netPlayer.pointAsks.empty());
            continue;
        }
        // The direction comes back as it was set, and the player is asked exactly once, with the
        // mode and the node name of the sender.
        EXPECT_EQ(ray.weaponOriginVector, CVector3(0, 1, 0));
        ASSERT_EQ(netPlayer.pointAsks.size(), 1u);
        EXPECT_EQ(netPlayer.pointAsks[0].mode, row.mode);
        EXPECT_EQ(toUtf8(netPlayer.pointAsks[0].node), "muzzle");
    }
}

TEST(EffectSender, RegisteringReportsANameTheServerDoesNotKnowAndNoName)
{
    // An empty name is a sender left without an effect (the default
    // monster's attack): it sends nothing either, but is no mistake.
    struct Row {
        const char16_t* name;
        bool known;
        bool reported;
    } rows[] = {{u"nothing", false, true}, {u"hit", true, false}, {u"", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.name)));
        // A new fixture for each row keeps a registered effect or a compiled class from carrying
        // over into the next one.
        EffectFixture f;
        if (row.known)
            f.registerHit();
        f.sender->setEffectName(row.name);
        testsupport::ReportCapture reports;
        f.gunClass->compile();
        // An unknown effect is only reported; the sender is registered all the same and remains
        // usable.
        EXPECT_TRUE(f.sender->isRegistered());
        EXPECT_EQ(reports.log.contains("was not found in EffectSenderModul."), row.reported);
        if (row.reported) {
            EXPECT_TRUE(reports.log.contains("The Effect 'nothing' was not found in EffectSenderModul."));
            // The report also quotes the condition that failed, so the text depends on the
            // expression as written in the module.
            EXPECT_TRUE(reports.log.contains("existsEffect(m_EffectName)"));
        }
        // This compiles the class a second time, but its reports go to the capture inside makeGun
        // and are not examined here.
        TestEntity* gun = f.makeGun();
        SOnceRay r;
        f.sender->sendEffect(gun, r);
        EXPECT_EQ(f.receiveCreator->created, row.known ? 1 : 0);
    }
}

TEST(PointSender, ActivateSendsARayRecordAtThePointInWorldCoordinates)
{
    EffectFixture f;
    f.registerHit();
    f.sender->setEffectName(u"hit");
    auto* pointSender = new PointSenderModul(f.gunClass);
    pointSender->setName(u"point");
    f.gunClass->registerModul(pointSender);
    auto* position = new FixedModul<CVector3>(f.gunClass);
    position->setValue(CVector3(1, 0, 2));
    pointSender->setPosition(position);
    TestEntity* gun = f.makeGun();
    RecordingNetEntity net(CVector3(10, 20, 30));
    gun->net = &net;

    // Without a sender nothing goes.
    qel_refptr<Event> activate(Event_PointSenderModul_activateCreator().createEvent(gun));
    // The event picks its handler by module: it accepts the point sender and refuses the effect
    // sender in the same class. directCall then activates the point sender without passing through
    // a queue.
    ASSERT_TRUE(activate->isDirectCaller(gun, pointSender));
    EXPECT_FALSE(activate->isDirectCaller(gun, f.sender));
    activate->directCall(gun, gun, pointSender);
    EXPECT_EQ(f.receiveCreator->created, 0);

    pointSender->setSenderModul(f.sender);
    activate->directCall(gun, gun, pointSender);
    EXPECT_EQ(f.receiveCreator->created, 1);
    // Local position plus world position: (1+10, 0+20, 2+30) = (11, 20, 32). Target, start and
    // weapon origin all get this one point, since the ray has no length.
    EXPECT_EQ(f.ray->getTarget(f.effectEntity), CVector3(11, 20, 32));
    EXPECT_EQ(f.ray->getStart(f.effectEntity), CVector3(11, 20, 32));
    EXPECT_EQ(f.ray->getWeaponOrigin(f.effectEntity), CVector3(11, 20, 32));
    // No direction input is connected, so both vectors have the default (1, 0, 0).
    EXPECT_EQ(f.ray->getTargetVector(f.effectEntity), CVector3(1, 0, 0));
    EXPECT_EQ(f.ray->getStartVector(f.effectEntity), CVector3(1, 0, 0));
    // Radius and distance are set to zero explicitly; a record left alone would bring a radius of
    // 1.
    EXPECT_EQ(f.ray->getEVRadius(f.effectEntity), 0.0f);
    EXPECT_EQ(f.ray->getEVDistance(f.effectEntity), 0.0f);
    EXPECT_EQ(f.ray->getTargetEntity(f.effectEntity), gun);
    EXPECT_EQ(f.ray->getMaterialId(f.effectEntity), QEL_MAT_AIR);

    // Without a world object the point and direction go as they are.
    gun->net = nullptr;
    // Calling activate directly does the same as the event above.
    pointSender->activate(gun);
    EXPECT_EQ(f.ray->getTarget(f.effectEntity), CVector3(1, 0, 2));
}

TEST(EffectSender, SendersAreRegisteredAndDescribed)
{
    EntityGeneralStore* store = describedStore();
    struct Member {
        const char* name;
        // Negative modes are this table's own marks and no property modes: -1 stands for an event
        // and -2 for a pointer. For a pointer, defaultText holds the name of the type it points
        // to.
        int mode;
        const char* defaultText;
    };
    struct Row {
        int code;
        const char* name;
        std::vector<Member> members;
    };
    const Row rows[] = {
        {685447,
         "EffectSenderModul",
         {{"EffectName", pmProperty, ""},
          {"Origin_Mode", pmProperty, "0"},
          {"Origin_Name", pmProperty, ""},
          {"Origin_Position", pmProperty, "(0.000000, 0.000000, 0.000000)"},
          {"Origin_Direction", pmProperty, "(0.000000, 0.000000, 1.000000)"},
          {"Param1", pmInput, "0.000000"},
          {"Param2", pmInput, "0.000000"},
          {"Param3", pmInput, "0.000000"},
          {"Param4", pmInput, "0.000000"},
          {"ReceiveEvent", -1, ""}}},
        {475843,
         "PointSenderModul",
         {{"Position", pmInput, "(0.000000, 0.000000, 0.000000)"},
          {"Direction", pmInput, "(1.000000, 0.000000, 0.000000)"},
          {"SenderModul", -2, "EffectSenderModul"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
        qel_refptr<EntityClassDesc> d = store->findType(SCode(row.code));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(toUtf8(d->getParent()), "EntityModulContainer");
        EXPECT_EQ(toUtf8(dynamic_cast<EntityModulDesc*>(d.get())->getCategory()), "Effects");
        // A differing count ends the test here, because the loop below uses the table's indexes to
        // fetch properties.
        ASSERT_EQ(d->getProperties().getCount(), static_cast<int>(row.members.size()));
        for (size_t i = 0; i < row.members.size(); ++i) {
            const Member& m = row.members[i];
            SCOPED_TRACE(m.name);
            EntityModulNameDesc* p = d->getProperties().get(static_cast<int>(i));
            EXPECT_EQ(toUtf8(p->getName()), m.name);
            if (m.mode == -1) {
                EXPECT_NE(dynamic_cast<EntityModulEventDesc*>(p), nullptr);
            } else if (m.mode == -2) {
                auto* pointer = dynamic_cast<EntityModulPointerPropertyDesc*>(p);
                ASSERT_NE(pointer, nullptr);
                EXPECT_EQ(toUtf8(pointer->getType()), m.defaultText);
            } else {
                auto* normal = dynamic_cast<EntityModulNormalPropertyDesc*>(p);
                ASSERT_NE(normal, nullptr);
                EXPECT_EQ(normal->getMode(), m.mode);
                EXPECT_EQ(toUtf8(normal->getDefault()), m.defaultText);
            }
        }
    }
    // Index 1 is Origin_Mode, the second member in the table above. Its value 2 has to stay
    // womParentHangIn, as stored instances keep the mode as a number.
    auto* mode = dynamic_cast<EntityModulNormalPropertyDesc*>(store->findType(SCode(685447))->getProperties().get(1));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->getEnum().getCount(), 3);
    EXPECT_EQ(toUtf8(mode->getEnum().get(2)->getName()), "womParentHangIn");
    EXPECT_EQ(mode->getEnum().get(2)->getValue(), 2);
}

} // namespace

namespace {

TEST(EffectSender, StoredValuesReachABuiltSender)
{
    testsupport::QuietLog quiet;
    EntityGeneralStore* store = describedStore();
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Gun");
    qel_refptr<CEntityModulLinker> linker(new CEntityModulLinker(cls));
    qel_refptr<EntityModulInstance> instance = makeModulInstance(685447, u"sender");
    ASSERT_NE(instance, nullptr);
    auto value = [&](const char16_t* name) {
        return dynamic_cast<EntityModulNormalProperty*>(instance->findProperty(name));
    };
    value(u"EffectName")->setValue(u"bullet9mm");
    value(u"Origin_Mode")->setValue(u"2");
    value(u"Origin_Name")->setValue(u"muzzle");
    value(u"Origin_Position")->setValue(u"(1.0, 2.0, 3.0)");
    // The value kind is set along with the text, because an input without a static kind would not
    // take the text as its value.
    value(u"Param3")->setIValueType(ivStatic);
    value(u"Param3")->setValue(u"2.5");
    auto* sender =
        dynamic_cast<EffectSenderModul*>(store->createModul(instance.get(), CQelString(), linker.get(), cls));
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(toUtf8(sender->getEffectName()), "bullet9mm");
    EXPECT_EQ(sender->getOriginMode(), EffectSenderModul::womParentHangIn);
    EXPECT_EQ(toUtf8(sender->getOriginName()), "muzzle");
    EXPECT_EQ(sender->getOriginPosition(), CVector3(1, 2, 3));
    // No direction was stored, so the described default arrives.
    EXPECT_EQ(sender->getOriginDirection(), CVector3(0, 0, 1));
    // An untouched input stays unconnected, even though the description shows a default of 0; no
    // value module is made for it.
    EXPECT_EQ(sender->getParam1(), nullptr);
    // A static input gives the same value for any entity, so it can be read with null.
    EXPECT_EQ(sender->getParam3(nullptr), 2.5f);
    EXPECT_EQ(sender->getReceiveEvent()->getEntityParent(), sender);
}

} // namespace

namespace {

TEST(EffectSender, ValueSettersWriteOnlyPerEntityVariables)
{
    EffectFixture f;
    // This variable keeps one value per entity. It is registered before makeGun compiles the
    // class, so that the entities made afterwards have room for it.
    auto* variable = new EntityInstanceFloatProperty(f.gunClass);
    variable->setName(u"charge");
    f.gunClass->registerModul(variable);
    auto* fixed = new FixedModul<float>(f.gunClass);
    fixed->setValue(3);
    f.sender->setParam1(variable);
    f.sender->setParam2(fixed);
    auto* point = new PointSenderModul(f.gunClass);
    f.gunClass->registerModul(point);
    auto* where = new EntityInstanceVector3Property(f.gunClass);
    where->setName(u"where");
    f.gunClass->registerModul(where);
    point->setPosition(where);
    TestEntity* gun = f.makeGun();
    TestEntity* other = f.makeEntity(f.gunClass);

    f.sender->setParam1(gun, 6);
    // The write to a fixed input has no effect: parameter 2 still reads 3 and not 8. Parameter 1
    // goes through to the variable and changes gun alone, while other keeps 0.
    f.sender->setParam2(gun, 8);
    EXPECT_EQ(f.sender->getParam1(gun), 6.0f);
    EXPECT_EQ(f.sender->getParam1(other), 0.0f);
    EXPECT_EQ(f.sender->getParam2(gun), 3.0f);
    f.sender->setParam3(gun, 1); // no input
    // Without an input there is nowhere to keep the 1, so reading gives the fallback 0.
    EXPECT_EQ(f.sender->getParam3(gun), 0.0f);

    point->setPosition(gun, CVector3(1, 2, 3));
    point->setDirection(gun, CVector3(0, 1, 0)); // no input
    EXPECT_EQ(point->getPosition(gun), CVector3(1, 2, 3));
    EXPECT_EQ(point->getPosition(other), CVector3(0, 0, 0));
    // The ignored write leaves the fallback direction (1, 0, 0), not the (0, 1, 0) passed in.
    EXPECT_EQ(point->getDirection(gun), CVector3(1, 0, 0));
}

} // namespace
