// The play tree: simple animations (repeat rules, command window), the loop
// modes of instanced global animations, cross-fades, the layered container.
#include <cmath>

#include <gtest/gtest.h>

#include "AnimationFixture.h"

using namespace animtest;

namespace {

// Hangs animations into the slots of an instance's root container, advances them by chosen steps
// and compares times, slots and sampled poses with worked values. A step travels from the
// container through cross-fades down to the simple or instanced animations, and a node that
// finishes leaves its slot or is replaced there by a surviving child. The numbers rest on the
// fixture's entries: walk lasts 2 s and gives x = time, run lasts 4 s and gives x = 100 + time,
// and a joint that nothing moves has x = -1.
struct TraceTest : AnimationFixture {};

// A simple animation of the entry in slot 0 of a controller-less instance.
CSimpleAnimation* playSimple(CJointInstance* instance, CAnimationManager* entry, double time,
                             CAnimationCommandSystem* commands = nullptr)
{
    // The pointer handed back is raw and the slot is what holds the animation, so a caller that
    // looks at it after it may have left the slot needs a reference of its own.
    auto* simple = new CSimpleAnimation(instance, nullptr, 0, entry, commands, 1.0f);
    simple->setTime(time);
    instance->getRootTrace()->setChild(0, simple);
    return simple;
}

} // namespace

// Two advances per row: the first shows where the time lands, the second, of 0 s, whether the
// animation is finished. With run's 4 s, 3 + 2 = 5 wraps to 1. A step of 9 would leave a remainder
// of 1, but from 8 s on the time goes to 0 instead, which is what the first row tells apart.
TEST_F(TraceTest, SimpleAnimationRepeatRules)
{
    struct Case {
        bool repeat;
        double start, step;
        double time;  // after the step
        bool stays;   // still in its slot after a second advance of 0
    } cases[] = {
        {true, 0.0, 9.0, 0.0, true},   // a step of at least twice the length restarts at 0
        {true, 0.0, 8.0, 0.0, true},   // exactly twice
        {true, 3.0, 2.0, 1.0, true},   // wraps to the remainder
        {true, 0.0, 4.0, 0.0, true},   // exactly the length wraps to 0
        {false, 1.0, 3.0, 4.0, false}, // clamps at the length, leaves on the next advance
        {false, 0.0, 3.9, 3.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "repeat " << c.repeat << " start " << c.start << " step " << c.step);
        CJointInstance* instance = makeInstance(nullptr);
        // The flags belong to the entry, which all rows share, so the rows without repeat have to
        // write 0 to undo the rows before them.
        run->setAnimationFlags(c.repeat ? CAnimationManager::kFlagRepeat : 0);
        // Held by reference because the clamped row takes the animation out of its slot, and it is
        // still compared with the slot's content afterwards.
        qel_refptr<CSimpleAnimation> simple = playSimple(instance, run, c.start);
        // Reaching the end still returns true: the clamped pose at 4.0 lasts until the next
        // advance, which returns false.
        EXPECT_TRUE(simple->advance(c.step));
        EXPECT_DOUBLE_EQ(simple->getTime(), c.time);
        const bool more = simple->advance(0.0);
        EXPECT_EQ(more, c.stays);
        EXPECT_EQ(instance->getRootTrace()->getChild(0) == simple.get(), c.stays);
    }
}

// A step covers the times from its start up to, but not including, its end, so that a command on
// the border of two steps fires once, in the later one. The step that reaches the end of the entry
// has no upper bound: 1.0 + 1.5 = 2.5 passes the 2 s of walk, and the commands at 2.0 and 2.5 both
// fire with the one at 1.0.
TEST_F(TraceTest, CommandsFireInTheirStepWindow)
{
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    commands->addCommand(0.0, u"start", 1, 10);
    commands->addCommand(1.0, u"middle", 2, 20);
    commands->addCommand(2.0, u"end", 3, 30);   // exactly the length of walk
    commands->addCommand(2.5, u"after", 4, 40); // beyond it
    CJointInstance* instance = makeInstance(nullptr);
    CSimpleAnimation* simple = playSimple(instance, walk, 0.0, commands.get());

    simple->advance(1.0); // [0, 1): the command at the start fires, the one at 1 waits
    EXPECT_EQ(messages->widgets(), (std::vector<int>{1}));
    ASSERT_EQ(messages->messages.size(), 1u);
    EXPECT_EQ(messages->messages[0].name, u"start");
    EXPECT_EQ(messages->messages[0].b, 10);
    simple->advance(1.5); // reaches the end: everything from 1 on, the length and beyond included
    EXPECT_EQ(messages->widgets(), (std::vector<int>{1, 2, 3, 4}));

    // A repeating entry: the wrapped part of a step fires from 0 to the remainder.
    messages->messages.clear();
    // The commands are added out of time order, and ids 2 and 1 are expected in that order,
    // because the tail of the run (3.5) is played before the wrapped head (0.5).
    qel_refptr<CAnimationCommandSystem> loop = new CAnimationCommandSystem();
    loop->addCommand(0.5, u"a", 1, 0);
    loop->addCommand(3.5, u"b", 2, 0);
    loop->addCommand(1.5, u"c", 3, 0);
    // Takes over slot 0 from the walk animation. The test sets no flag, so the wrap depends on run
    // repeating as the fixture sets it up.
    CSimpleAnimation* running = playSimple(instance, run, 3.0, loop.get());
    running->advance(2.0); // 3 -> 5: b, then 0 -> 1: a (c is beyond the remainder)
    EXPECT_EQ(messages->widgets(), (std::vector<int>{2, 1}));
}

// The command at 0.0 lies inside the step from 0 to 0.5, so it is due; without a callback it must
// vanish quietly and the advance must still report that the animation goes on.
TEST_F(TraceTest, CommandsWithoutCallbackAreDropped)
{
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    commands->addCommand(0.0, u"x", 1, 0);
    CJointInstance* instance = makeInstance(nullptr);
    instance->setMessageCallback(nullptr);
    CSimpleAnimation* simple = playSimple(instance, walk, 0.0, commands.get());
    EXPECT_TRUE(simple->advance(0.5));
    EXPECT_TRUE(messages->messages.empty());
}

// At 1.5 s run gives 100 + 1.5 for all four joints, with full weight, since a lone animation
// shares the pose with nothing.
TEST_F(TraceTest, SimpleAnimationSamplesItsEntry)
{
    CJointInstance* instance = makeInstance(nullptr);
    playSimple(instance, run, 1.5);
    const SPoseX pose = poseX(instance);
    EXPECT_EQ(pose.x, (std::vector<float>{101.5f, 101.5f, 101.5f, 101.5f}));
    EXPECT_EQ(pose.weight, (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(TraceTest, InstancedAnimationLoopModes)
{
    // walk lasts 2 s, so a second is half a run; x is the entry time.
    struct Case {
        // A plain int, so that the table can also hold 7, which none of the named modes covers.
        int mode;
        double phase, step;
        double phaseAfter; // -1: the trace left its slot
        float x;           // evaluated after the step
    } cases[] = {
        {amOnce, 0.0, 1.0, 0.5, 1.0f},
        {amOnce, 0.0, 2.2, -1, 0},
        {amLoop, 0.0, 2.5, 0.25, 0.5f},
        {amPingPong, 1.5, 0.0, 1.5, 1.0f}, // the second half runs backwards
        {amPingPong, 2.4, 0.2, 0.5, 1.0f}, // 2.5 wraps to 0.5
        {amPingPongOnce, 1.2, 0.0, 1.2, 1.6f},
        {amPingPongOnce, 1.9, 0.4, -1, 0},
        {amClampForever, 0.0, 5.0, 1.0, 2.0f},
        {amClampForever, 1.0, 50.0, 1.0, 2.0f},
        {7, 0.0, 5.0, 2.5, 0.0f}, // other modes never wrap or leave
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " phase " << c.phase << " step " << c.step);
        qel_refptr<CGlobalAnimation> g = global(walk, c.mode);
        qel_refptr<CTraceController> controller = makeController({0}, {g.get()});
        CJointInstance* instance = makeInstance(controller.get());
        // The reference keeps the trace valid in the rows where it takes itself out of slot 0
        // during the advance.
        qel_refptr<CInstancedAnimation> trace = new CInstancedAnimation(instance, nullptr, 0, g.get());
        trace->setPhase(c.phase);
        instance->getRootTrace()->setChild(0, trace.get());
        EXPECT_TRUE(trace->advance(c.step)); // true also when it removed itself
        if (c.phaseAfter < 0) {
            EXPECT_EQ(instance->getRootTrace()->getChild(0), nullptr);
            continue;
        }
        EXPECT_EQ(instance->getRootTrace()->getChild(0), trace.get());
        EXPECT_NEAR(trace->getPhase(), c.phaseAfter, 1e-9);
        // Phase 2.5 of the unnamed mode is checked but not sampled; the 0.0 in its row is only a
        // filler.
        if (c.mode != 7) {
            EXPECT_NEAR(poseX(instance, trace.get()).x[kChest], c.x, 1e-5);
        }
    }
}

// The phase grows by step / duration, so a duration of 0 must not be divided by. Both ways to get
// there are tried: an entry of length 0, then a speed of 0 on an entry of normal length.
TEST_F(TraceTest, InstancedAnimationOfZeroDurationStandsStill)
{
    walk->setLength(0.0);
    qel_refptr<CGlobalAnimation> g = global(walk, amLoop);
    qel_refptr<CTraceController> controller = makeController({0}, {g.get()});
    CJointInstance* instance = makeInstance(controller.get());
    qel_refptr<CInstancedAnimation> trace = new CInstancedAnimation(instance, nullptr, 0, g.get());
    trace->advance(0.5);
    EXPECT_EQ(trace->getPhase(), 0.0);
    g->setSpeed(0.0f);
    // The length is restored so that the zero duration can only come from the speed.
    walk->setLength(2.0);
    EXPECT_EQ(g->getDuration(instance), 0.0);
    trace->advance(0.5);
    EXPECT_EQ(trace->getPhase(), 0.0);
    // Sampling has to cope with the zero duration too: one division by it would put an infinity or
    // NaN into the pose.
    for (float x : poseX(instance, trace.get()).x)
        EXPECT_TRUE(std::isfinite(x));
}

// Half way through a fade of 1 s both sides have been advanced as well: walk stands at 1.5 and run
// at 0.5, which makes 0.5 * 1.5 + 0.5 * 100.5 = 51. The weights of the two sides add up to 1, so
// the mixed joint keeps weight 1.
TEST_F(TraceTest, CrossFadeMixesAndCollapses)
{
    CJointInstance* instance = makeInstance(nullptr);
    CAddAnimation* root = instance->getRootTrace();
    auto* from = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
    from->setTime(1.0);
    auto* to = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    root->setChild(0, new CBlendAnimation(instance, nullptr, 0, from, to, 1.0));
    EXPECT_FLOAT_EQ(poseX(instance).x[kHip], 1.0f); // elapsed 0: the from pose
    root->advance(0.5);
    EXPECT_FLOAT_EQ(poseX(instance).x[kHip], 0.5f * 1.5f + 0.5f * 100.5f);
    EXPECT_EQ(poseX(instance).weight[kHip], 1.0f);
    root->advance(0.5); // complete: the to side takes the slot
    EXPECT_EQ(root->getChild(0), to);
    // The to side was built with a null parent, so the collapse must link it to the container that
    // now holds it.
    EXPECT_EQ(to->getParent(), root);
    EXPECT_EQ(to->getSlot(), 0);
}

TEST_F(TraceTest, CrossFadeWhoseToSideFinishesFirstBecomesTheFromSide)
{
    CJointInstance* instance = makeInstance(nullptr);
    CAddAnimation* root = instance->getRootTrace();
    auto* from = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    auto* to = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
    to->setTime(1.9);
    // The blend loses its slot below, and its parent is read after that, so the test holds it.
    qel_refptr<CBlendAnimation> blend = new CBlendAnimation(instance, nullptr, 0, from, to, 10.0);
    root->setChild(0, blend.get());
    EXPECT_TRUE(blend->advance(0.2)); // to reaches its end
    EXPECT_FALSE(blend->advance(0.2)); // to leaves: the blend becomes from
    EXPECT_EQ(root->getChild(0), from);
    EXPECT_EQ(blend->getParent(), nullptr);
    EXPECT_NEAR(from->getTime(), 0.2, 1e-12); // from was not advanced in the collapsing step
    SCurveValue none = root->getCurveValue(u"x");
    EXPECT_EQ(none.weight, 0.0f);
}

// A step of 1.0 exceeds both the 0.3 s and the 0.5 s fade. The whole chain must come down to c
// within this single advance, without a blend left over for the next one.
TEST_F(TraceTest, NestedCrossFadesCollapseInOneAdvance)
{
    CJointInstance* instance = makeInstance(nullptr);
    CAddAnimation* root = instance->getRootTrace();
    auto* a = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
    auto* b = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    auto* c = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    auto* inner = new CBlendAnimation(instance, nullptr, 0, a, b, 0.3);
    root->setChild(0, new CBlendAnimation(instance, nullptr, 0, inner, c, 0.5));
    root->advance(1.0); // both complete: only c is left
    EXPECT_EQ(root->getChild(0), c);
    EXPECT_EQ(poseX(instance).x[kLeg], 100.0f); // c was not advanced in the collapsing step

    // The inner blend collapses while the outer one goes on.
    auto* d = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
    auto* e = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    // 0.2 s finish this fade of 0.1 s but not the outer one of 5 s, so the outer blend has to
    // carry on with a replaced from side.
    auto* inner2 = new CBlendAnimation(instance, nullptr, 0, d, e, 0.1);
    auto* f = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    root->setChild(0, new CBlendAnimation(instance, nullptr, 0, inner2, f, 5.0));
    root->advance(0.2);
    ASSERT_NE(root->getChild(0), nullptr);
    // The pose depth must be back at 0 after the step, before anything is sampled.
    EXPECT_EQ(instance->getPoseDepth(), 0);
    // The result is not looked at: the call is there to walk the tree after its inner node was
    // replaced, where a stale child would be used.
    poseX(instance);
    root->clearChildren();
    EXPECT_EQ(root->getChild(0), nullptr);
}

// Layer 0 plays run at x = 100 and layer 1 walk at x = 1, over a rest pose of -1. Mode 0 mixes by
// weight, so 0.5 gives 0.5 * -1 + 0.5 * 1 = 0; mode 1 adds, 100 + 1 = 101; mode 2 contributes
// nothing to the pose, whether or not a layer plays below it.
TEST_F(TraceTest, LayeredContainerCombinesLayers)
{
    struct Case {
        const char* what;
        std::vector<int> modes;
        float weight1;
        // Whether the slot of that layer gets an animation; an empty slot leaves the pose as it
        // was.
        bool layer0, layer1;
        float hip;
    } cases[] = {
        {"no layer plays: rest pose", {0, 0}, 1.0f, false, false, -1.0f},
        {"mode 0 replaces", {0, 0}, 1.0f, false, true, 1.0f},
        {"mode 0 at weight 0.5 blends with the rest pose", {0, 0}, 0.5f, false, true, 0.0f},
        {"mode 1 adds the offset", {0, 1}, 1.0f, true, true, 101.0f},
        {"mode 2 leaves the pose", {0, 2}, 1.0f, true, true, 100.0f},
        {"mode 2 alone leaves the rest pose", {0, 2}, 1.0f, false, true, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<CTraceController> controller = makeController(c.modes, {});
        controller->getLayer(1)->setWeight(c.weight1);
        CJointInstance* instance = makeInstance(controller.get());
        CAddAnimation* root = instance->getRootTrace();
        // The container takes its slot count from the controller's layers. It is asserted because
        // a child set on a slot that does not exist is ignored, and the poses below would then
        // mean nothing.
        ASSERT_EQ(root->getSlotCount(), 2);
        if (c.layer0)
            root->setChild(0, new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f)); // x = 100
        if (c.layer1) {
            auto* s = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
            s->setTime(1.0); // x = 1
            root->setChild(1, s);
        }
        EXPECT_FLOAT_EQ(poseX(instance).x[kHip], c.hip);
    }
}

// A mask entry of weight 0 keeps spine at its rest value of -1 while the other three joints follow
// run to 100.
TEST_F(TraceTest, LayerMaskActsAfterRegistration)
{
    qel_refptr<CAnimationMask> mask = new CAnimationMask();
    mask->addEntry(new CAnimationJointName(u"spine", 0.0f, false));
    qel_refptr<CTraceController> controller = new CTraceController();
    auto* layer = new CTrace();
    layer->setMask(mask.get());
    controller->addLayer(layer);
    // Comes after the mask and the layer are in place and before the instance is made, the order
    // in which the mask is known to take effect.
    controller->registerIn(nullptr);
    CJointInstance* instance = makeInstance(controller.get());
    instance->getRootTrace()->setChild(0, new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f));
    const SPoseX pose = poseX(instance);
    EXPECT_EQ(pose.x, (std::vector<float>{100.0f, -1.0f, 100.0f, 100.0f}));
}

TEST_F(TraceTest, ContainerWithoutControllerAndEmptySlotGivesRestPose)
{
    CJointInstance* instance = makeInstance(nullptr);
    EXPECT_EQ(instance->getRootTrace()->getSlotCount(), 1);
    EXPECT_EQ(poseX(instance).x, (std::vector<float>{-1, -1, -1, -1}));
    // Slots outside the container change nothing and find nothing.
    instance->getRootTrace()->setChild(3, new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f));
    // A null entry matches any animation, so null here means that the slot was refused and not
    // that the filter failed.
    EXPECT_EQ(instance->getRootTrace()->findSimpleAnimation(3, nullptr), nullptr);
    EXPECT_EQ(instance->getRootTrace()->findSimpleAnimation(-1, nullptr), nullptr);
}

// With no entry given, the to side is found first, although the fade has just begun and the pose
// is still wholly that of from. Naming the entry reaches the from side as well.
TEST_F(TraceTest, FindSimpleAnimationLooksThroughCrossFades)
{
    CJointInstance* instance = makeInstance(nullptr);
    auto* from = new CSimpleAnimation(instance, nullptr, 0, walk, nullptr, 1.0f);
    auto* to = new CSimpleAnimation(instance, nullptr, 0, run, nullptr, 1.0f);
    instance->getRootTrace()->setChild(0, new CBlendAnimation(instance, nullptr, 0, from, to, 1.0));
    EXPECT_EQ(instance->findFirstSimpleAnimation(), to);
    EXPECT_EQ(instance->getRootTrace()->findSimpleAnimation(0, walk), from);
}
