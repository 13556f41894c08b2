/*
 * Reads values out of a module through nested sources, small objects that answer for an entity by
 * calling one of the module's own member functions. GateModul holds no state of an entity itself:
 * its items place the state and the node in the entity's instance data, so one module serves
 * several entities of its class. The tests write through the setters and read back through the
 * sources. They cover normal reads, an entity laid out before the items existed, and a float input
 * that is evaluated with the stored node in place of the entity asked about.
 */
#include <gtest/gtest.h>

#include "entity/EntityItem.h"
#include "io/NodeItem.h"
#include "modul/NestedSource.h"
#include "support/EntityFixture.h"
#include "support/NestedSourceTable.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A module of the pattern: an integer item "State", an entity item "Node"
// (a node the entity is headed for) and an input evaluated with that node.
class GateModul : public EntityModulContainer {
public:
    explicit GateModul(EntityClass* owner) : EntityModulContainer(owner) {}
    void doRegister(CNodeDescription* description) override
    {
        // The item names are built from the module's name, so that has to be set before
        // registration: "gate" gives "gateState" and "gateNode".
        EntityModulContainer::doRegister(description);
        m_state = static_cast<CDefaultItem<int>*>(description->addItem(new CDefaultItem<int>(getName() + u"State", 0, 0)));
        m_node = static_cast<CEntityItem*>(description->addItem(new CEntityItem(getName() + u"Node", 0, false)));
    }
    void setState(Entity* e, int state) { writeItem(e, m_state, state); }
    void setNode(Entity* e, Entity* node) { m_node->setEntity(e->getNode(), node); }

    // States 0 to 3 count as open and 4 upwards as closed, so a new entity, whose state is the
    // default 0, is open.
    bool isOpen(Entity* e) { return readItem(e, m_state) < 4; }
    int getState(Entity* e) { return readItem(e, m_state); }
    // The input is asked with the stored node, not with e. Without a node, or without an input,
    // the answer is the fallback 0.0f.
    float getWait(Entity* e) { return valueAtNode(waitInput, m_node->getEntity(e->getNode()), 0.0f); }

    using IsOpenSource = NestedSource<GateModul, bool, &GateModul::isOpen>;
    using StateSource = NestedSource<GateModul, int, &GateModul::getState>;
    using WaitSource = NestedSource<GateModul, float, &GateModul::getWait>;
    IsOpenSource isOpenSource{this};
    StateSource stateSource{this};
    WaitSource waitSource{this};
    IValue<float>* waitInput = nullptr;

private:
    CDefaultItem<int>* m_state = nullptr;
    CEntityItem* m_node = nullptr;
};

// Answers the number of the entity it is asked with and counts the asks.
struct NodeNumber : IValue<float> {
    float getValue(Entity* context) override
    {
        asked.push_back(context);
        // Neither answer equals the fallback 0.0f, so a result shows whether the input was
        // evaluated, and with an entity or with null.
        return context ? 7.0f : -1.0f;
    }
    std::vector<Entity*> asked;
};

TEST(NestedSource, AnswersFromTheInstanceDataOfTheEntityAskedAbout)
{
    ServerFixture f;
    auto gate = makeOneModulClass<GateModul>(f, u"Gate", u"gate");
    EXPECT_EQ(gate.modul->isOpenSource.getModul(), gate.modul);
    // The rows run in order on one entity and the state stays between them. The first row has no
    // setter and reads the default 0, which is below 4; the last leaves 9 behind for the check
    // further down.
    expectSourceRows<bool>(gate.modul->isOpenSource, gate.entity,
                           {{"new entity", nullptr, true},
                            {"state 3", [&](Entity* e) { gate.modul->setState(e, 3); }, true},
                            {"state 4", [&](Entity* e) { gate.modul->setState(e, 4); }, false},
                            {"state 9", [&](Entity* e) { gate.modul->setState(e, 9); }, false}});
    // The module is shared: a second entity of the class has its own state.
    TestEntity* other = f.makeEntity(gate.cls);
    EXPECT_EQ(gate.modul->stateSource.getValue(other), 0);
    EXPECT_EQ(gate.modul->stateSource.getValue(gate.entity), 9);
}

TEST(NestedSource, BlocksWithoutRoomAndNoEntityAnswerTheItemDefault)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Early");
    auto* gate = new GateModul(cls);
    gate->setName(u"gate");
    cls->registerModul(gate);
    TestEntity* early = f.makeEntity(cls); // laid out before the items exist
    cls->compile();
    // The block of this entity has no place for the item, so the 6 is not stored and the read
    // below gives the item's default 0.
    gate->setState(early, 6);
    EXPECT_EQ(gate->stateSource.getValue(early), 0);
    EXPECT_EQ(readItem<int>(nullptr, static_cast<CDefaultItem<int>*>(nullptr)), 0);
}

TEST(NestedSource, AnAbsentNodeAnswersTheFallbackWithoutEvaluatingTheInput)
{
    ServerFixture f;
    auto gate = makeOneModulClass<GateModul>(f, u"Gate", u"gate");
    NodeNumber number;
    gate.modul->waitInput = &number;
    EXPECT_EQ(gate.modul->waitSource.getValue(gate.entity), 0.0f);
    EXPECT_TRUE(number.asked.empty());

    TestEntity* node = f.makeEntity(gate.cls);
    gate.modul->setNode(gate.entity, node);
    EXPECT_EQ(gate.modul->waitSource.getValue(gate.entity), 7.0f);
    ASSERT_EQ(number.asked.size(), 1u);
    // The input saw the node and not the gate entity that the source was asked about.
    EXPECT_EQ(number.asked[0], node);

    gate.modul->waitInput = nullptr;
    EXPECT_EQ(gate.modul->waitSource.getValue(gate.entity), 0.0f);
}

} // namespace
