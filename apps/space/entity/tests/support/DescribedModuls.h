// Module and element classes that describe themselves with every kind of
// member, registered with the class registry and the module type store
// (DescribedModuls.cpp), and a creator with a chosen number of parameters.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {
class EntityGeneralStore;
class EntityModulInstance;
}

namespace entitytest {

// Type codes of the classes below.
enum : int {
    kSensorCode = 7700001,
    kLeafCode = 7700002,
    kDerivedCode = 7700003,
    kPointCode = 7700010,
    kLoopCode = 7700020,
    kRelayCode = 7700030,
    kMovementCode = 7700031,
};

// A creator of no events whose parameters are named "a", "b", ... and
// typed by the list given.
class TypedCreator : public QelGame::EventCreator {
public:
    explicit TypedCreator(std::vector<int> types) : types(std::move(types)) {}
    QelGame::Event* createEvent(QelGame::EntityInterface*) override { return nullptr; }
    int getParamCount() override { return static_cast<int>(types.size()); }
    CQelString getParamName(int index) override
    {
        if (index < 0 || index >= getParamCount())
            return CQelString();
        return CQelString(static_cast<char16_t>(u'a' + index));
    }
    int getParamType(int index) override
    {
        return index >= 0 && index < getParamCount() ? types[static_cast<size_t>(index)] : 0;
    }
    void setParamSource(int index, CQelOB* access) override
    {
        auto* accessor = dynamic_cast<QelGame::CUniversalIVarSourceAccess*>(access);
        auto* ints = dynamic_cast<QelGame::CUniversalIVarSourceAccessTemplate<int>*>(access);
        bound.push_back({index, access, accessor ? accessor->getValueType() : -1, ints ? ints->getSource() : nullptr});
    }

    std::vector<int> types;
    // The accessor is the binder's (it may be gone); its value type and,
    // for an int source, the source it gives are kept.
    struct Bound {
        int index;
        CQelOB* access;
        int valueType = -1;
        QelGame::IValue<int>* intSource = nullptr;
    };
    std::vector<Bound> bound;
};

// A list element class that is no module.
class TestPoint : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(kPointCode); }
    CQelString getClassName() override { return CQelString(u"TestPoint"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    CVector3 position;
    float weight = 1;
    QelGame::EntityModul* anchor = nullptr;
};

// A module with one member of every kind.
class TestSensorModul : public QelGame::EntityModulContainer {
public:
    explicit TestSensorModul(QelGame::EntityClass* owner);
    SCode GetTypeCode() override { return SCode(kSensorCode); }
    CQelString getClassName() override { return CQelString(u"TestSensorModul"); }
    CQelString getCategory() override { return CQelString(u"Test/Sensors"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    float range = 10;
    int compare = 0;
    CBox area;
    QelGame::IValue<float>* threshold = nullptr;
    QelGame::FixedModul<float>* value = nullptr; // the output, a child constant
    QelGame::EntityModul* target = nullptr;
    CReferenceGrowList<TestPoint> points;
    QelGame::EventSource1P<int>* onHit = nullptr;
    qel_refptr<TypedCreator> hitCreator;
};

class TestLeafModul : public QelGame::EntityModul {
public:
    explicit TestLeafModul(QelGame::EntityClass* owner) : EntityModul(owner) {}
    SCode GetTypeCode() override { return SCode(kLeafCode); }
    CQelString getClassName() override { return CQelString(u"TestLeafModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    bool flag = false;
};

// Its base's members first, then two of its own.
class TestDerivedModul : public TestSensorModul {
public:
    explicit TestDerivedModul(QelGame::EntityClass* owner) : TestSensorModul(owner) {}
    SCode GetTypeCode() override { return SCode(kDerivedCode); }
    CQelString getClassName() override { return CQelString(u"TestDerivedModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    int extra = 0;
    CQelString label;
};

// A module whose list holds its own class: describing it asks for its own
// description.
class TestLoopModul : public QelGame::EntityModulContainer {
public:
    explicit TestLoopModul(QelGame::EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(kLoopCode); }
    CQelString getClassName() override { return CQelString(u"TestLoopModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    CReferenceGrowList<TestLoopModul> loops;
};

// A value module: its output Out gives 1 + In + In2 (an unconnected input
// counts 0), so a chain of n gives n; Count is an int constant; Leaf points
// at a leaf module only.
class TestRelayModul : public QelGame::EntityModul, public QelGame::IValue<float> {
public:
    explicit TestRelayModul(QelGame::EntityClass* owner) : EntityModul(owner), count(new QelGame::FixedModul<int>(owner))
    {
    }
    SCode GetTypeCode() override { return SCode(kRelayCode); }
    CQelString getClassName() override { return CQelString(u"TestRelayModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;
    float getValue(QelGame::Entity* context) override
    {
        return 1 + (in ? in->getValue(context) : 0) + (in2 ? in2->getValue(context) : 0);
    }

    QelGame::IValue<float>* in = nullptr;
    QelGame::IValue<float>* in2 = nullptr;
    qel_refptr<QelGame::FixedModul<int>> count;
    TestLeafModul* leaf = nullptr;
};

// The movement module that the test class factory recognises and gives as
// the fallback.
class TestMovementModul : public QelGame::EntityModul {
public:
    explicit TestMovementModul(QelGame::EntityClass* owner) : EntityModul(owner) {}
    SCode GetTypeCode() override { return SCode(kMovementCode); }
    CQelString getClassName() override { return CQelString(u"TestMovementModul"); }
    void describeProperties(QelGame::CEntityModulDescOperator* op, int flags) override;

    float speed = 1;
};

// The global store with every registered class described; the store's undo
// document, which the program keeps attached, is detached again.
QelGame::EntityGeneralStore* describedStore();
// A module instance of the described class of the code, with its module
// name.
qel_refptr<QelGame::EntityModulInstance> makeModulInstance(int code, const char16_t* name);

} // namespace entitytest
