/*
 * Registers the test modules with the type store and lets each one describe its members by name,
 * with accessors bound to the object and default values given as text. A describeProperties calls
 * its base first and then adds its own members, so inherited members come first in the
 * description. describedStore has the registered modules described, and makeModulInstance builds
 * on it to find a type by its code and create a named instance from it.
 */
#include "support/DescribedModuls.h"

#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"

using namespace QelGame;

namespace entitytest {

// Rows after the table of module classes, out of the order of the
// definitions: the store describes by row.
QEL_REGISTER_MODUL_CLASS(TestLeafModul, SCode(kLeafCode), 1002);
// Row 1001 sorts before the leaf's 1002, although the leaf is registered first.
QEL_REGISTER_MODUL_CLASS(TestSensorModul, SCode(kSensorCode), 1001);
QEL_REGISTER_MODUL_CLASS(TestDerivedModul, SCode(kDerivedCode), 1003);
QEL_REGISTER_MODUL_CLASS(TestLoopModul, SCode(kLoopCode), 1004);
QEL_REGISTER_MODUL_CLASS(TestRelayModul, SCode(kRelayCode), 1005);
QEL_REGISTER_MODUL_CLASS(TestMovementModul, SCode(kMovementCode), 1006);
// A point is no module, so it goes into the class registry alone and has no row.
QEL_REGISTER_CLASS(TestPoint, SCode(kPointCode));

void TestPoint::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceQelOB::describeProperties(op, flags);
    op->addProperty(u"Position", new CUniversalVarAccessTemplate<CVector3>(&position), u"(0.000000, 0.000000, 0.000000)");
    // The default text repeats the field's initialiser, here weight = 1, so the two are to be
    // changed together.
    op->addProperty(u"Weight", new CUniversalVarAccessTemplate<float>(&weight), u"1.000000");
    op->addPointerProperty(u"Anchor", new CUniversalPointerSourceAccessTemplate<EntityModul>(&anchor), u"EntityModul");
}

// The three types give the creator the parameters a (int), b (float) and c (string).
TestSensorModul::TestSensorModul(EntityClass* owner)
    : EntityModulContainer(owner), value(new FixedModul<float>(owner)), onHit(new EventSource1P<int>(owner, this)),
      hitCreator(new TypedCreator({ptInt, ptFloat, ptString}))
{
    // Makes the constant a child of this container; passing it the owner class alone does not do
    // that.
    registerModul(value);
}

void TestSensorModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addProperty(u"Range", new CUniversalVarAccessTemplate<float>(&range), u"10.000000");
    // The field is a plain int: 0 stands for cmGreater, which is also the default, and 1 for
    // cmLess.
    op->addEnumProperty(u"Compare", new CUniversalVarAccessTemplate<int>(&compare), u"0",
                        {new EntityModulEnumValueDesc(0, u"cmGreater"), new EntityModulEnumValueDesc(1, u"cmLess")});
    op->addProperty(u"Area", new CUniversalVarAccessTemplate<CBox>(&area), u"");
    // The accessor gets the address of the threshold pointer, so that an input can be connected
    // later. The field itself starts as null; the 1.5 is only in the description.
    op->addInput(u"Threshold", new CUniversalIVarAccessTemplate<float>(&threshold, op->getEntity()), u"1.5");
    op->addSource(u"Value", new CUniversalIVarSourceAccessTemplate<float>(value->getValueInterface()));
    // The field could point at any EntityModul, but the description names TestLeafModul as its
    // type.
    op->addPointerProperty(u"Target", new CUniversalPointerSourceAccessTemplate<EntityModul>(&target), u"TestLeafModul");
    op->addListProperty(u"Points", new CUniversalListReferenceAccess<TestPoint>(&points), SCode(kPointCode), {},
                        op->getEntity());
    op->addEvent(u"OnHit", onHit, {u"P1"});
    // The access takes a bare pointer, while the hitCreator member holds the counted reference.
    op->addMethod(u"hit", new CUniversalMethodAccess(hitCreator.get(), this));
    // A sensor may hold other sensors as well as leaves, and a derived module gets the same two
    // entries through its base call.
    op->addAllowedChildType(SCode(kSensorCode));
    op->addAllowedChildType(SCode(kLeafCode));
}

void TestLeafModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModul::describeProperties(op, flags);
    op->setParent(u"EntityModul");
    op->addProperty(u"Flag", new CUniversalVarAccessTemplate<bool>(&flag), u"0");
}

void TestDerivedModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    TestSensorModul::describeProperties(op, flags);
    // Has to follow the base call, which sets the parent to EntityModulContainer.
    op->setParent(u"TestSensorModul");
    op->addProperty(u"Extra", new CUniversalVarAccessTemplate<int>(&extra), u"0");
    op->addProperty(u"Label", new CUniversalVarAccessTemplate<CQelString>(&label), u"");
}

void TestLoopModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    op->addListProperty(u"Loops", new CUniversalListReferenceAccess<TestLoopModul>(&loops), SCode(kLoopCode), {},
                        op->getEntity());
}

void TestRelayModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModul::describeProperties(op, flags);
    op->setParent(u"EntityModul");
    op->addInput(u"In", new CUniversalIVarAccessTemplate<float>(&in, op->getEntity()), u"0");
    op->addInput(u"In2", new CUniversalIVarAccessTemplate<float>(&in2, op->getEntity()), u"0");
    // The module is its own float source for Out, whereas Count is read from a separate constant.
    op->addSource(u"Out", new CUniversalIVarSourceAccessTemplate<float>(this));
    op->addSource(u"Count", new CUniversalIVarSourceAccessTemplate<int>(count->getValueInterface()));
    op->addPointerProperty(u"Leaf", new CUniversalPointerSourceAccessTemplate<TestLeafModul>(&leaf), u"TestLeafModul");
}

void TestMovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModul::describeProperties(op, flags);
    op->setParent(u"EntityModul");
    op->addProperty(u"Speed", new CUniversalVarAccessTemplate<float>(&speed), u"1.000000");
}

EntityGeneralStore* describedStore()
{
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    // Runs on every call, so callers do not depend on an earlier test having described the
    // modules.
    store->describeRegisteredModulsDetached();
    return store;
}

qel_refptr<EntityModulInstance> makeModulInstance(int code, const char16_t* name)
{
    // When the created object is not a module instance, the cast gives null; the name is then
    // skipped and the caller receives null.
    qel_refptr<EntityModulInstance> m(dynamic_cast<EntityModulInstance*>(
        EntityClassInstance::createInstanceForDescription(describedStore()->findType(SCode(code)).get())));
    if (m)
        m->setModulName(name);
    return m;
}

} // namespace entitytest
