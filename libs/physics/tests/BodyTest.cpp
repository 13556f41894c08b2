/*
 * Checks how a body moves between its world's numbered lists, passes contact events on and draws
 * itself. The BodyLists fixture gives each test a fresh engine and world; the tests change
 * HandBody objects through build, setController, setMassInfo or moveToList, then read the result
 * both from the world's lists and from the body's own index. The two sides have to agree. List 0
 * stands for no list, and there the index is -1.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/Controller.h"
#include "core/LogCapture.h"
#include "support/PhysicsDoubles.h"

using phystest::HandBody;
using phystest::HandEngine;
using phystest::TextCanvas;

namespace {

class BodyLists : public testing::Test {
protected:
    // The engine is a member and not a heap object. This extra count is never given back, so
    // released references cannot bring the count to zero and have it deleted.
    BodyLists() { engine.incRef(); }
    std::vector<CQelPHBody*> list(int id)
    {
        std::vector<CQelPHBody*> out;
        CCacheList* l = world.getList(id);
        for (int i = 0; i < l->getCount(); ++i) {
            auto* b = static_cast<CQelPHBody*>(l->get(i));
            // An EXPECT, because the ASSERT macros do not compile in a function that returns a
            // value.
            EXPECT_EQ(b->getListIndex(), i) << "list index of entry " << i;
            out.push_back(b);
        }
        return out;
    }
    HandEngine engine;
    CQelPHWorld world{&engine};
};

TEST_F(BodyLists, RemovalSwapsTheLastIntoTheGap)
{
    qel_refptr<HandBody> a = new HandBody(&world), b = new HandBody(&world), c = new HandBody(&world);
    for (HandBody* x : {a.get(), b.get(), c.get()})
        x->moveToList(1);
    // The bodies hold slots 0, 1 and 2. Taking a out moves c from slot 2 into slot 0 and leaves b
    // at 1, so removal does not keep the order of a list.
    a->moveToList(0);
    EXPECT_EQ(list(1), (std::vector<CQelPHBody*>{c.get(), b.get()}));
    EXPECT_EQ(a->getListIndex(), -1);

    b->moveToList(3);
    EXPECT_EQ(list(1), (std::vector<CQelPHBody*>{c.get()}));
    EXPECT_EQ(list(3), (std::vector<CQelPHBody*>{b.get()}));
    c->moveToList(0);  // the last element itself
    EXPECT_TRUE(list(1).empty());

    // Moving to the list it is in changes nothing, not even the index.
    a->moveToList(2);
    b->moveToList(2);
    b->moveToList(2);
    EXPECT_EQ(list(2), (std::vector<CQelPHBody*>{a.get(), b.get()}));

    testsupport::LogCapture log;
    // Both numbers lie outside the lists: each call logs one line and leaves the body in list 2.
    b->moveToList(5);
    b->moveToList(-1);
    EXPECT_EQ(log.countContaining("list"), 2);
    EXPECT_EQ(b->getCurrentList(), 2);
}

TEST_F(BodyLists, ControllerKeepsABodyInListFourUntilRemoved)
{
    struct Idle : CQelPHPhysicController {
        bool allowsWalking() override { return true; }
        void step(CQelPHBody*, double, const CVector3&) override { ++steps; }
        int steps = 0;
    };
    qel_refptr<HandBody> body = new HandBody(&world);
    // build puts a body without a controller in the list given as its first argument;
    // setController then overrides that with list 4.
    body->build(1, 2.0f);
    EXPECT_EQ(body->getCurrentList(), 1);
    qel_refptr<Idle> controller = new Idle;
    body->setController(controller.get());
    EXPECT_EQ(body->getCurrentList(), 4);
    EXPECT_EQ(body->getDefaultList(), 4);
    EXPECT_EQ(controller->getBodies().count(body.get()), 1u);
    body->stepController(1 / 60.0);
    EXPECT_EQ(controller->steps, 1);

    body->build(1, 2.0f);  // a rebuild keeps a controlled body stepped
    EXPECT_EQ(body->getCurrentList(), 4);

    body->setController(nullptr);
    EXPECT_EQ(body->getCurrentList(), 1);
    EXPECT_TRUE(controller->getBodies().empty());
    // The test's own reference is the only one left, so the body keeps none after letting go.
    EXPECT_EQ(controller->getRefCount(), 1);

    // A controlled body that dies leaves its controller.
    body->setController(controller.get());
    // Drops the last reference while the controller is still set, so the destructor has to take
    // the body out of both the controller's set and list 4.
    body = nullptr;
    EXPECT_TRUE(controller->getBodies().empty());
    EXPECT_EQ(world.getList(4)->getCount(), 0);
}

TEST_F(BodyLists, PropulsionRecordSendsTheBodyToListFour)
{
    qel_refptr<HandBody> body = new HandBody(&world);
    body->build(1, 1.0f);
    SQelPHMassInfo record;
    record.kind = 1;
    record.value = 7.0f;
    record.point = CVector3(1.0f, 2.0f, 3.0f);
    body->setMassInfo(record);
    body->restoreList();
    EXPECT_EQ(body->getCurrentList(), 4);
    EXPECT_EQ(body->getMassInfo()->value, 7.0f);
    EXPECT_EQ(body->getMassInfo()->point, CVector3(1.0f, 2.0f, 3.0f));
    // With kind 0 the claim to list 4 is gone, and the default falls back to 1, the list given to
    // build.
    record.kind = 0;
    body->setMassInfo(record);
    body->moveToDefaultList();
    EXPECT_EQ(body->getCurrentList(), 1);
}

TEST_F(BodyLists, NewBodyAnswersTheBaseValues)
{
    qel_refptr<HandBody> body = new HandBody(&world);
    EXPECT_EQ(body->getDefaultLinearDamping(), 0.2f);
    EXPECT_EQ(body->getDefaultAngularDamping(), 0.5f);
    EXPECT_FALSE(body->isSleeping());
    EXPECT_EQ(body->getCollisionExtent(), CVector3(0.5f, 2.0f, 0.5f));
    EXPECT_EQ(body->getCurrentList(), 0);
    EXPECT_EQ(body->getListIndex(), -1);
    EXPECT_EQ(body->getDefaultList(), 2);
    EXPECT_EQ(body->getImpactThreshold(), 0.1f);
    EXPECT_EQ(body->getRotation(), CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(body->getGroundInfo().normal, CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body->isBuilt());

    testsupport::LogCapture log;
    // Takes a group number, not a bit mask, in spite of its name: 31 is the highest group, and 32
    // is logged and leaves 31 in place.
    body->setCollisionMask(31);
    body->setCollisionMask(32);
    EXPECT_EQ(body->getCollisionGroup(), 31);
    EXPECT_TRUE(log.contains("collision group 32"));
}

// Writes into a vector that several journals share, so a test can check the order between triggers
// and not just that each was called.
class Journal : public IQelPHTrigger {
public:
    explicit Journal(std::vector<std::string>& out, std::string name) : m_out(out), m_name(std::move(name)) {}
    void contactBegin(CQelPHBody*, int code, CQelPHBody*) override
    {
        m_out.push_back(m_name + " begin " + std::to_string(code));
    }
    void contactEnd(CQelPHBody*, int, CQelPHBody*) override { m_out.push_back(m_name + " end"); }

private:
    std::vector<std::string>& m_out;
    std::string m_name;
};

TEST_F(BodyLists, ContactEventsReachTheWorldFirstThenListenersInOrder)
{
    std::vector<std::string> events;
    Journal worldTrigger(events, "world"), first(events, "first"), second(events, "second");
    qel_refptr<HandBody> body = new HandBody(&world), other = new HandBody(&world);
    body->addContactListener(&first);
    body->addContactListener(&second);
    body->notifyContactBegin(0, other.get());  // no world trigger yet
    world.setTriggerCallback(&worldTrigger);
    body->removeContactListener(&worldTrigger);  // not registered: nothing changes
    body->notifyContactEnd(0, other.get());
    body->removeContactListener(&first);
    body->notifyContactBegin(0, other.get());
    EXPECT_EQ(events, (std::vector<std::string>{"first begin 0", "second begin 0", "world end", "first end",
                                                "second end", "world begin 0", "second begin 0"}));
}

TEST_F(BodyLists, PaintDrawsAxesThenTheShapeInTheBodyFrame)
{
    qel_refptr<HandBody> body = new HandBody(&world);
    body->setPosition(CVector3(1.0f, 2.0f, 3.0f));
    TextCanvas canvas;
    CPaintPhysic painter(&canvas);
    painter.axisLength = 2.0f;
    body->paint(&painter);
    EXPECT_EQ(canvas.lines, (std::vector<std::string>{
                                "push", "mult (1 2 3)", "begin (1 0 0)", "line (0 0 0) (2 0 0)", "colour (0 1 0)",
                                "line (0 0 0) (0 2 0)", "colour (0 0 1)", "line (0 0 0) (0 0 2)", "end", "pop"}));

    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    shape->addSphere()->setRadius(0.5f);
    shape->forceRebuild();
    // The sphere now shows up twice: as a figure in its own frame nested in the body's, then as a
    // blue water sphere drawn directly in the body's frame.
    body->setShape(shape.get());
    canvas.lines.clear();
    painter.drawAxes = false;
    world.paint(&painter);
    EXPECT_EQ(canvas.lines,
              (std::vector<std::string>{"push", "mult (1 2 3)", "push", "mult (0 0 0)", "begin (1 0 0)",
                                        "sphere (0 0 0) 0.5", "end", "pop", "begin (0 0 1)", "sphere (0 0 0) 0.5",
                                        "end", "pop"}));
}

} // namespace
