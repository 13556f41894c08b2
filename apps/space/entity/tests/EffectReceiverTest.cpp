/*
 * Feeds effect records to ray and point receivers and checks what each entity can read afterwards.
 * A receiver sits in an entity class, registers its state items there under its own name, and on
 * receiveEffect copies the record into the state of the given entity and then fires its event.
 * Source objects on the receiver read that state back per entity, and two of them compute
 * directions from it. Modules must be named and registered before the class is compiled, and
 * entities are made after that. The final tests cover the registered codes, the descriptions and
 * creation by code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/EffectReceiverModul.h"
#include "entity/EntityItem.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"
#include "support/EntityFixture.h"
#include "support/NestedSourceTable.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// The names come back in the order of the state description, so a comparison also checks the order
// of registration.
std::vector<std::string> itemNames(EntityClass* cls)
{
    std::vector<std::string> names;
    CNodeDescription* d = cls->getStateDescription();
    for (int i = 0; i < d->getItemCount(); ++i)
        names.push_back(toUtf8(d->getItem(i)->getName()));
    return names;
}

// Each field differs from its constructor default or is set on purpose, so a source wired to the
// wrong field shows up. Only startVector equals its default, (0, 0, 1).
SOnceRay sampleRay(Entity* source, Entity* target)
{
    SOnceRay r;
    r.param1 = 1.5f;
    r.param2 = 2.5f;
    r.param3 = 3.5f;
    r.param4 = 4.5f;
    r.materialId = QEL_MAT_AIR;
    r.sourceEntity = source;
    r.start = CVector3(1, 2, 3);
    r.startVector = CVector3(0, 0, 1);
    r.weaponOrigin = CVector3(1, 2, 2);
    r.weaponOriginVector = CVector3(0, 1, 0);
    r.target = CVector3(4, 6, 3);
    r.targetVector = CVector3(-1, 0, 0);
    r.evRadius = 0.5f;
    r.evDistance = 5;
    r.targetEntity = target;
    return r;
}

TEST(EffectRecords, ConstructorDefaults)
{
    const SOnceRay r;
    EXPECT_EQ(r.effectId, 0);
    EXPECT_EQ(r.targetId, 0);
    EXPECT_EQ(r.materialId, 0);
    // One sum stands for four checks; it would miss values that cancel each other out, which
    // matters if the defaults ever change.
    EXPECT_EQ(r.param1 + r.param2 + r.param3 + r.param4, 0.0f);
    EXPECT_EQ(r.sourceEntity, nullptr);
    EXPECT_EQ(r.targetEntity, nullptr);
    EXPECT_EQ(r.target, CVector3(0, 0, 0));
    // The surface vector defaults to +y, whereas the weapon and start vectors below default to +z.
    EXPECT_EQ(r.targetVector, CVector3(0, 1, 0));
    EXPECT_EQ(r.evRadius, 1.0f);
    EXPECT_EQ(r.weaponOrigin, CVector3(0, 0, 0));
    EXPECT_EQ(r.weaponOriginVector, CVector3(0, 0, 1));
    EXPECT_EQ(r.start, CVector3(0, 0, 0));
    EXPECT_EQ(r.startVector, CVector3(0, 0, 1));
    EXPECT_EQ(r.evDistance, 0.0f);
    const SOncePoint p;
    EXPECT_EQ(p.targetVector, CVector3(0, 1, 0));
    EXPECT_EQ(p.evRadius, 1.0f);
}

TEST(EffectReceiver, ItemsFollowTheModulNameInRegisterOrder)
{
    ServerFixture f;
    auto ray = makeOneModulClass<EffectOnceRay>(f, u"Shots", u"hit");
    EXPECT_EQ(itemNames(ray.cls),
              (std::vector<std::string>{"hitParam1", "hitParam2", "hitParam3", "hitParam4", "hitMaterialId",
                                        "hitSourceEntity", "hitStart", "hitStartVector", "hitWeaponOrigin",
                                        "hitWeaponOriginVector", "hitTarget", "hitTargetVector", "hitEVRadius",
                                        "hitEVDistance", "hitTargetEntity"}));
    auto point = makeOneModulClass<EffectOncePoint>(f, u"Marks", u"mark");
    EXPECT_EQ(itemNames(point.cls),
              (std::vector<std::string>{"markParam1", "markParam2", "markParam3", "markParam4", "markMaterialId",
                                        "markSourceEntity", "markTarget", "markTargetVector", "markEVRadius"}));
    // A second compilation adds nothing.
    ray.modul->doRegister(ray.cls->getStateDescription());
    // A ray has 15 items: six common ones and nine of its own. If registering again added
    // duplicates, the count would be 30.
    EXPECT_EQ(itemNames(ray.cls).size(), 15u);
}

TEST(EffectReceiver, RaySourcesAnswerTheStoredRecord)
{
    ServerFixture f;
    auto hit = makeOneModulClass<EffectOnceRay>(f, u"Shots", u"hit");
    TestEntity* shooter = f.makeEntity(hit.cls);
    TestEntity* victim = f.makeEntity(hit.cls);
    EffectOnceRay& m = *hit.modul;

    // Before the first effect: zeros and no entity.
    EXPECT_EQ(m.targetVectorSource.getValue(hit.entity), CVector3(0, 0, 0));
    // The state starts at plain zero, not at the defaults of a record: the target vector just read
    // is (0, 0, 0), while a newly made SOnceRay carries (0, 1, 0).
    EXPECT_EQ(m.sourceEntitySource.getValue(hit.entity), nullptr);

    m.receiveEffect(hit.entity, sampleRay(shooter, victim));
    EXPECT_EQ(m.param1Source.getValue(hit.entity), 1.5f);
    EXPECT_EQ(m.param2Source.getValue(hit.entity), 2.5f);
    EXPECT_EQ(m.param3Source.getValue(hit.entity), 3.5f);
    EXPECT_EQ(m.param4Source.getValue(hit.entity), 4.5f);
    EXPECT_EQ(m.materialIdSource.getValue(hit.entity), 21);
    // The stored form of the material is a float, and materialIdSource gives it back as an int; 21
    // is the value of QEL_MAT_AIR.
    EXPECT_EQ(m.getStoredMaterialId(hit.entity), 21.0f);
    EXPECT_EQ(m.sourceEntitySource.getValue(hit.entity), shooter);
    EXPECT_EQ(m.startSource.getValue(hit.entity), CVector3(1, 2, 3));
    EXPECT_EQ(m.startVectorSource.getValue(hit.entity), CVector3(0, 0, 1));
    EXPECT_EQ(m.weaponOriginSource.getValue(hit.entity), CVector3(1, 2, 2));
    EXPECT_EQ(m.weaponOriginVectorSource.getValue(hit.entity), CVector3(0, 1, 0));
    EXPECT_EQ(m.targetSource.getValue(hit.entity), CVector3(4, 6, 3));
    EXPECT_EQ(m.targetVectorSource.getValue(hit.entity), CVector3(-1, 0, 0));
    EXPECT_EQ(m.evRadiusSource.getValue(hit.entity), 0.5f);
    EXPECT_EQ(m.evDistanceSource.getValue(hit.entity), 5.0f);
    EXPECT_EQ(m.targetEntitySource.getValue(hit.entity), victim);
    // The direction is target minus start, (4-1, 6-2, 3-3) = (3, 4, 0). It keeps its length of 5
    // and is not normalised; fromDir is the same vector negated.
    EXPECT_EQ(m.toDirSource.getValue(hit.entity), CVector3(3, 4, 0));
    EXPECT_EQ(m.fromDirSource.getValue(hit.entity), CVector3(-3, -4, 0));
    // The other entities of the class kept their own values.
    EXPECT_EQ(m.param1Source.getValue(shooter), 0.0f);
}

TEST(EffectReceiver, MaterialAndDirectionRows)
{
    ServerFixture f;
    auto hit = makeOneModulClass<EffectOnceRay>(f, u"Shots", u"hit");
    EffectOnceRay& m = *hit.modul;
    auto receiveWith = [&](int material, CVector3 start, CVector3 target) {
        // The returned function runs later, inside expectSourceRows, when the parameters of
        // receiveWith are gone. They are therefore captured by value, and only the module, which
        // lives in the fixture, by reference.
        return [&m, material, start, target](Entity* e) {
            SOnceRay r;
            r.materialId = material;
            r.start = start;
            r.target = target;
            m.receiveEffect(static_cast<EntityInterface*>(e), r);
        };
    };
    // Material numbers pass through unchanged, including zero and negative ones; there is no
    // clamping.
    expectSourceRows<int>(m.materialIdSource, hit.entity,
                          {{"air", receiveWith(QEL_MAT_AIR, {}, {}), 21},
                           {"zero", receiveWith(0, {}, {}), 0},
                           {"negative", receiveWith(-3, {}, {}), -3}});
    // Equal points give a zero vector instead of NaN, since the difference is not divided by its
    // length.
    expectSourceRows<CVector3>(m.toDirSource, hit.entity,
                               {{"start equals target", receiveWith(0, {2, 2, 2}, {2, 2, 2}), CVector3(0, 0, 0)},
                                {"along x", receiveWith(0, {1, 0, 0}, {4, 0, 0}), CVector3(3, 0, 0)}});
    // This reads the state left by the last row above, start x 1 and target x 4, hence 1-4 = -3.
    // Adding a row after it would change the expected value.
    EXPECT_EQ(m.fromDirSource.getValue(hit.entity), CVector3(-3, 0, 0));
    receiveWith(0, {2, 2, 2}, {2, 2, 2})(hit.entity);
    EXPECT_EQ(m.fromDirSource.getValue(hit.entity), CVector3(0, 0, 0));
}

TEST(EffectReceiver, TheSecondEffectOfAFrameWins)
{
    ServerFixture f;
    auto hit = makeOneModulClass<EffectOnceRay>(f, u"Shots", u"hit");
    TestEntity* first = f.makeEntity(hit.cls);
    TestEntity* second = f.makeEntity(hit.cls);
    SOnceRay a = sampleRay(first, first);
    // Only param1 and the source are set here. The later checks for a null target entity and a (0,
    // 1, 0) vector show that the second record replaces the first as a whole and is not merged
    // with it.
    SOnceRay b;
    b.param1 = 9;
    b.sourceEntity = second;
    hit.modul->receiveEffect(hit.entity, a);
    hit.modul->receiveEffect(hit.entity, b);
    EXPECT_EQ(hit.modul->getParam1(hit.entity), 9.0f);
    EXPECT_EQ(hit.modul->getSourceEntity(hit.entity), second);
    EXPECT_EQ(hit.modul->getTargetEntity(hit.entity), nullptr);
    EXPECT_EQ(hit.modul->getTarget(hit.entity), CVector3(0, 0, 0));
    EXPECT_EQ(hit.modul->getTargetVector(hit.entity), CVector3(0, 1, 0));
}

TEST(EffectReceiver, RayFiresP1ToTheHitEntityPointSendsToItself)
{
    ServerFixture f;
    auto hit = makeOneModulClass<EffectOnceRay>(f, u"Shots", u"hit");
    // The victim belongs to another class than the receiver, so the event has to leave the
    // receiver's own class to reach it.
    auto victims = f.makeCountingClass(u"Victims");
    TestEntity* victim = f.makeEntity(victims.cls);
    TestEntity* shooter = f.makeEntity(victims.cls);
    qel_refptr<HitCreator> creator(new HitCreator());
    hit.modul->getEventSource()->addEventToTarget(EventSource::tkEntity, creator.get(), 0, 0);

    hit.modul->receiveEffect(hit.entity, sampleRay(shooter, victim));
    ASSERT_EQ(creator->calls.size(), 1u);
    // A ray addresses its event to the target entity in the record, with the entity that owns the
    // receiver as sender.
    EXPECT_EQ(creator->calls[0].entity, victim);
    EXPECT_EQ(creator->calls[0].sender, hit.entity);
    // The first event parameter carries the source entity of the record. It is read without an
    // entity, so its value comes from the effect just received and not from any entity's state.
    auto* p1 = dynamic_cast<IValue<Entity*>*>(hit.modul->getEventSource()->getParamSource(0));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->getValue(nullptr), shooter);

    EntityClass* marks = f.makeClass(u"Marks");
    auto* mark = new EffectOncePoint(marks);
    // The items take their names from the module, so the name is set before compile.
    mark->setName(u"mark");
    marks->registerModul(mark);
    marks->registerModul(new CountingModul(marks));
    marks->compile();
    TestEntity* wall = f.makeEntity(marks);
    qel_refptr<HitCreator> pointCreator(new HitCreator());
    mark->getEventSource()->addEventToTarget(EventSource::tkEntity, pointCreator.get(), 0, 0);
    SOncePoint p;
    p.target = CVector3(5, 0, 5);
    p.evRadius = 2;
    p.materialId = 4;
    p.sourceEntity = shooter;
    mark->receiveEffect(wall, p);
    EXPECT_EQ(mark->targetSource.getValue(wall), CVector3(5, 0, 5));
    // The record left its vector alone, so the constructor default (0, 1, 0) was stored over the
    // initial zero.
    EXPECT_EQ(mark->targetVectorSource.getValue(wall), CVector3(0, 1, 0));
    EXPECT_EQ(mark->evRadiusSource.getValue(wall), 2.0f);
    EXPECT_EQ(mark->materialIdSource.getValue(wall), 4);
    ASSERT_EQ(pointCreator->calls.size(), 1u);
    // A point record has no target entity, so the receiving entity is both sender and addressee.
    EXPECT_EQ(pointCreator->calls[0].entity, wall);
    EXPECT_EQ(pointCreator->calls[0].sender, wall);
}

TEST(EffectReceiver, RegisteredUnderTheirCodesAndDescribedAsSources)
{
    struct Row {
        int code;
        const char* name;
        const char* parent;
        std::vector<std::string> sources;
    };
    const std::vector<std::string> base = {"Param1", "Param2", "Param3", "Param4", "MaterialId", "SourceEntity"};
    // Inherited sources come first in a description, so each expected list starts with a copy of
    // the base names and appends its own.
    auto with = [&](std::vector<std::string> own) {
        std::vector<std::string> all = base;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    // Description order is separate from the order of the state items: a ray describes Target
    // before Start, but registers Start first. ToDir and FromDir are described only, because they
    // are computed and have no state item.
    const Row rows[] = {
        {945375, "EffectReceiverModul", "EntityModulContainer", base},
        {427542, "EffectOnceRay", "EffectReceiverModul",
         with({"Target", "TargetVector", "Start", "StartVector", "WeaponOrigin", "WeaponOriginVector", "EVRadius",
               "EVDistance", "TargetEntity", "ToDir", "FromDir"})},
        {964740, "EffectOncePoint", "EffectReceiverModul", with({"Target", "TargetVector", "EVRadius"})},
    };
    EntityGeneralStore* store = describedStore();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(r.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), r.name);
        qel_refptr<EntityClassDesc> d = store->findType(SCode(r.code));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(toUtf8(d->getName()), r.name);
        EXPECT_EQ(toUtf8(d->getParent()), r.parent);
        auto* modulDesc = dynamic_cast<EntityModulDesc*>(d.get());
        ASSERT_NE(modulDesc, nullptr);
        EXPECT_EQ(toUtf8(modulDesc->getCategory()), "Effects");
        std::vector<std::string> names;
        for (int i = 0; i < d->getProperties().getCount(); ++i) {
            auto* p = dynamic_cast<EntityModulNormalPropertyDesc*>(d->getProperties().get(i));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->getMode(), pmSource);
            names.push_back(toUtf8(p->getName()));
        }
        EXPECT_EQ(names, r.sources);
    }
}

TEST(EffectReceiver, TheCreatorMakesAReceiverOfItsOwnerHoldingNothing)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Made");
    // The class passed as second argument becomes the owner. The base receiver can be created by
    // its code like the two derived ones, and works alone.
    qel_refptr<EffectReceiverModul> receiver(
        dynamic_cast<EffectReceiverModul*>(CRTTIManager::getInstance()->createObject(SCode(945375), cls)));
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->getEntityClass(), cls);
    EXPECT_EQ(receiver->getModulCount(), 0);
    // Each source is a member of the receiver and needs this pointer back to it to reach the
    // state.
    EXPECT_EQ(receiver->param1Source.getModul(), receiver.get());
    EXPECT_EQ(receiver->sourceEntitySource.getModul(), receiver.get());
    receiver->setName(u"fx");
    cls->registerModul(receiver.get());
    cls->compile();
    TestEntity* e = f.makeEntity(cls);
    EXPECT_EQ(receiver->getParam4(e), 0.0f);
    EXPECT_EQ(receiver->getMaterialId(e), 0);
    EXPECT_EQ(receiver->getSourceEntity(e), nullptr);
}

} // namespace
