// Joint-instance playback: playing and stopping layers, cross-fade rules,
// the world clock, curves, commands through the group's callback, the entry
// record, and the steady state of many instances.
#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "io/MemoryStream.h"
#include "core/AllocationCount.h"

using namespace animtest;

namespace {

struct PlaybackTest : AnimationFixture {
    // Layers 0 and 1 (blend, add); animations: 0 walk, 1 run (looping),
    // 2 a layer description, 3 a blend tree over both.
    PlaybackTest()
    {
        tree = new CBlendTree();
        tree->setName(u"tree");
        auto* layerEntry = new CTrace();
        layerEntry->setName(u"layer");
        for (CBaseAnimation* a : {static_cast<CBaseAnimation*>(global(walk, amLoop, u"walk1")),
                                  static_cast<CBaseAnimation*>(global(run, amLoop, u"run1"))}) {
            auto* child = new CBlendTreeChild();
            child->setAnimation(a);
            child->setPosition(static_cast<float>(tree->getChildCount()), 0.0f);
            tree->addChild(child);
        }
        controller = makeController({0, 1}, {global(walk, amLoop, u"walk"), global(run, amLoop, u"run"),
                                              layerEntry, tree.get()});
        instance = makeInstance(controller.get());
    }

    CAnimationTrace* layer(int i) { return instance->getRootTrace()->getChild(i); }

    qel_refptr<CBlendTree> tree;
    qel_refptr<CTraceController> controller;
    CJointInstance* instance = nullptr;
};

} // namespace

TEST_F(PlaybackTest, InstanceIsSizedByItsController)
{
    EXPECT_EQ(instance->getLayerCount(), 2);
    EXPECT_EQ(instance->getRootTrace()->getSlotCount(), 2);
    EXPECT_EQ(instance->getVariableCount(), 2);
    EXPECT_EQ(instance->getLocalDataCount(), 1);
    EXPECT_EQ(instance->getLayerBlendTime(1), 0.0f);
    instance->setLayerBlendTime(1, 0.3f);
    EXPECT_EQ(instance->getLayerBlendTime(1), 0.3f);
    EXPECT_EQ(instance->getLayerBlendTime(5), 0.0f);
}

TEST_F(PlaybackTest, BlendTimeAboveAHundredthCrossFades)
{
    instance->playAnimation(0, 0, 0.0f);
    auto* first = dynamic_cast<CInstancedAnimation*>(layer(0));
    ASSERT_NE(first, nullptr);
    instance->playAnimation(0, 1, 0.01f); // replaces at once
    auto* second = dynamic_cast<CInstancedAnimation*>(layer(0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getAnimation(), controller->getAnimation(1));

    instance->playAnimation(0, 0, 0.011f);
    auto* fade = dynamic_cast<CBlendAnimation*>(layer(0));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getFrom(), second);
    EXPECT_EQ(second->getParent(), fade);
    EXPECT_DOUBLE_EQ(fade->getDuration(), 0.011f);

    // A second play within the cross-fade nests the first fade as its from side.
    instance->playAnimation(0, 3, 0.5f);
    auto* outer = dynamic_cast<CBlendAnimation*>(layer(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getFrom(), fade);
    EXPECT_NE(dynamic_cast<CInstancedBlendTree*>(outer->getTo()), nullptr);
    EXPECT_EQ(poseX(instance).x.size(), 4u);
}

TEST_F(PlaybackTest, PlaysWithoutANewTraceOrOldOneNeverHalfFade)
{
    // A cross-fade asked for on an empty layer sets the new trace directly.
    instance->playAnimation(1, 1, 0.5f);
    EXPECT_NE(dynamic_cast<CInstancedAnimation*>(layer(1)), nullptr);
    // An id whose entry is a layer description, or beyond the list, clears
    // the layer, with or without a blend time.
    struct Case {
        int id;
        float blend;
    } cases[] = {{2, 0.0f}, {2, 0.5f}, {99, 0.0f}, {-1, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        instance->playAnimation(0, 0, 0.0f);
        ASSERT_NE(layer(0), nullptr);
        instance->playAnimation(0, c.id, c.blend);
        EXPECT_EQ(layer(0), nullptr);
    }
    // A layer outside the list changes nothing.
    instance->playAnimation(7, 0, 0.0f);
    instance->playAnimation(-1, 0, 0.5f);
    EXPECT_EQ(layer(0), nullptr);
    EXPECT_NE(layer(1), nullptr);
}

TEST_F(PlaybackTest, StopLayers)
{
    instance->playAnimation(0, 0, 0.0f);
    instance->playAnimation(1, 1, 0.0f);
    qel_refptr<CAnimationTrace> stopped = layer(0);
    instance->stopLayer(0);
    EXPECT_EQ(layer(0), nullptr);
    EXPECT_EQ(stopped->getParent(), nullptr);
    instance->stopLayer(0); // an empty layer is left alone
    instance->stopLayer(9);
    EXPECT_NE(layer(1), nullptr);
    instance->stopAllLayers();
    EXPECT_EQ(layer(1), nullptr);
}

TEST_F(PlaybackTest, SimpleAnimationFromASpecification)
{
    struct Case {
        const char16_t* spec;
        CAnimationManager* entry;
        std::vector<std::tuple<double, int, int>> commands; // empty: no command system
    } cases[] = {
        {u"walk", walk, {}},
        {u"run$0.5:3X7$1.25:1X2", run, {{0.5, 3, 7}, {1.25, 1, 2}}},
        {u"walk$1:2$abc$$2X3", walk, {}}, // no "X" after ":" or no ":": nothing
        {u"walk$1:2$ 2.5:4X9", walk, {{2.5, 4, 9}}},
        {u"Walk", nullptr, {}}, // names match exactly
        // Values that do not fit give no command.
        {u"walk$1e999:1X2$0.5:99999999999X2$0.5:1X-99999999999", walk, {}},
        {u"walk$0.5:1X-2$-2147483648:-2147483648X2147483647", walk, {{0.5, 1, -2}, {-2147483648.0, INT_MIN, INT_MAX}}},
    };
    // Numbers are read without the locale: also under a decimal comma.
    const std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            commaLocale = name;
            break;
        }
    struct Restore {
        const std::string& name;
        ~Restore() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } restore{savedLocale};
    SCOPED_TRACE(commaLocale ? commaLocale : "no decimal-comma locale installed");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.spec, c.spec + std::char_traits<char16_t>::length(c.spec)));
        instance->playAnimation(1, 0, 0.0f);
        instance->playSimpleAnimation(1, c.spec, 2.0f);
        auto* simple = dynamic_cast<CSimpleAnimation*>(layer(1));
        if (!c.entry) {
            EXPECT_EQ(layer(1), nullptr);
            continue;
        }
        ASSERT_NE(simple, nullptr);
        EXPECT_EQ(simple->getEntry(), c.entry);
        EXPECT_EQ(simple->getSpeed(), 2.0f);
        CAnimationCommandSystem* commands = simple->getCommands();
        EXPECT_EQ(commands == nullptr, c.commands.empty());
        for (size_t i = 0; commands && i < c.commands.size(); ++i) {
            ASSERT_LT(static_cast<int>(i), commands->getCount());
            EXPECT_DOUBLE_EQ(commands->getAt(static_cast<int>(i))->time, std::get<0>(c.commands[i]));
            EXPECT_EQ(commands->getAt(static_cast<int>(i))->widget, std::get<1>(c.commands[i]));
            EXPECT_EQ(commands->getAt(static_cast<int>(i))->subId, std::get<2>(c.commands[i]));
            EXPECT_TRUE(commands->getAt(static_cast<int>(i))->name.isEmpty());
        }
        if (commands) {
            EXPECT_EQ(commands->getCount(), static_cast<int>(c.commands.size()));
        }
    }
}

TEST_F(PlaybackTest, ReplacingTheSkeletonStopsTheLayers)
{
    instance->playAnimation(0, 0, 0.0f);
    instance->playAnimation(1, 1, 0.5f);
    instance->updateAnimation();
    instance->setSkeleton(joints[kSpine]); // a skeleton of another size
    EXPECT_EQ(layer(0), nullptr);
    EXPECT_EQ(layer(1), nullptr);
    EXPECT_EQ(instance->getPosePoolSize(), 0);
}

TEST_F(PlaybackTest, AdvancesByTheWorldClock)
{
    world.setWorldTime(10.0);
    instance->syncAnimationTime();
    instance->playAnimation(0, 1, 0.0f); // run: 4 s per run
    auto* trace = dynamic_cast<CInstancedAnimation*>(layer(0));
    ASSERT_NE(trace, nullptr);
    world.advanceWorldTime(1.0);
    instance->advanceAnimation();
    EXPECT_DOUBLE_EQ(trace->getPhase(), 0.25);
    instance->advanceAnimation(); // no time passed
    EXPECT_DOUBLE_EQ(trace->getPhase(), 0.25);
    world.advanceWorldTime(1.0);
    instance->updateAnimation();
    EXPECT_EQ(instance->getPoseDepth(), 0);
    // The pose reached the joints: run second 2 on the layer over the rest pose.
    EXPECT_FLOAT_EQ(joints[kChest]->getCoordinateSystem()->getPosition().x, 102.0f);
}

// A painted instance advances its animation by the world clock and leaves
// the pose of its skeleton in the bone block of each skinned slot; while
// hidden it paints nothing and the block keeps the last pose.
TEST_F(PlaybackTest, PaintedBoneBlocksFollowThePlayingAnimation)
{
    CGroup* body = group(main, u"body");
    child<scenetest::TestGeometry>(body, "skin");
    body->getAnimationController()->setTarget(joints[kHip]);
    instance->setHangInSlot(0, body);
    world.setWorldTime(10.0);
    instance->syncAnimationTime();
    instance->playAnimation(0, 0, 0.0f); // walk: every joint at x = t

    const SBoneBlock* block = nullptr;
    for (double t : {1.0, 1.5}) {
        SCOPED_TRACE(t);
        world.setWorldTime(10.0 + t);
        instance->paint();
        EXPECT_EQ(instance->getPoseDepth(), 0);
        EXPECT_EQ(instance->getSlotInstanceCount(0), 1);
        if (block) {
            EXPECT_EQ(instance->getBoneBlock(0), block); // kept in place
        }
        block = instance->getBoneBlock(0);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->boneCount, 4);
        const float x = static_cast<float>(t);
        const float expected[] = {x, 2 * x, 3 * x, 2 * x}; // hip > spine > chest, hip > leg
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(block->positions[j].x, expected[j], 1e-5f) << j;
            EXPECT_NEAR(block->rotations[j].w, 1.0f, 1e-5f) << j;
        }
    }
    instance->setVisible(false);
    world.setWorldTime(12.0);
    instance->paint();
    EXPECT_NEAR(instance->getBoneBlock(0)->positions[0].x, 1.5f, 1e-5f);
    EXPECT_EQ(instance->getBoneBlock(1), nullptr);
    EXPECT_EQ(instance->getBoneBlock(-1), nullptr);
}

TEST_F(PlaybackTest, CurveQueryReadsTheLayers)
{
    auto* curve = new CAnimationCurve();
    curve->setName(u"c");
    curve->setPoints({{0.0, 4.0f}, {4.0, 4.0f}});
    auto* run1 = static_cast<CGlobalAnimation*>(controller->getAnimation(1));
    run1->addCurve(curve);
    run1->registerIn(controller.get());
    instance->playAnimation(0, 1, 0.0f);
    EXPECT_FLOAT_EQ(instance->getCurveValue(u"c"), 4.0f);
    controller->getLayer(0)->setWeight(0.5f);
    EXPECT_FLOAT_EQ(instance->getCurveValue(u"c"), 2.0f);
    EXPECT_EQ(instance->getCurveValue(u"unknown"), 0.0f);
}

TEST_F(PlaybackTest, CommandsReachTheGroupCallbackAtTheirTimes)
{
    CJointInstance* plain = makeInstance(nullptr);
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    commands->addCommand(0.5, u"step", 1, 2);
    commands->addCommand(1.5, u"step", 3, 4);
    plain->syncAnimationTime();
    plain->getRootTrace()->setChild(0, new CSimpleAnimation(plain, nullptr, 0, walk, commands.get(), 1.0f));
    world.advanceWorldTime(0.4);
    plain->updateAnimation();
    EXPECT_TRUE(messages->messages.empty());
    world.advanceWorldTime(0.2);
    plain->updateAnimation();
    ASSERT_EQ(messages->messages.size(), 1u);
    EXPECT_EQ(messages->messages[0].name, u"step");
    EXPECT_EQ(messages->messages[0].b, 2);
    world.advanceWorldTime(1.0);
    plain->updateAnimation();
    EXPECT_EQ(messages->widgets(), (std::vector<int>{1, 3}));
    plain->sendMessage(u"direct", 5, 6);
    EXPECT_EQ(messages->messages.back().name, u"direct");
}

// A command reached by the rebuild the scene asks for before painting a slot
// instance waits for the next animation update: its handler may empty the
// slot, which would free the instance being painted.
TEST_F(PlaybackTest, CommandsReachedWhileASlotPaintsWaitForTheNextUpdate)
{
    struct EmptiesTheSlot : CGroupMessageCallback {
        void receiveGroupMessage(CGroup* group, const CQelString&, int a, int) override
        {
            widgets.push_back(a);
            static_cast<CJointInstance*>(group)->clearHangInSlot(0);
        }
        std::vector<int> widgets;
    };
    CJointInstance* plain = makeInstance(nullptr);
    qel_refptr<EmptiesTheSlot> handler = new EmptiesTheSlot();
    plain->setMessageCallback(handler.get());
    CGroup* cape = group(main, u"cape");
    plain->setHangInSlot(0, cape);
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    commands->addCommand(0.5, u"empty", 1, 0);
    commands->addCommand(1.5, u"empty", 2, 0);
    plain->syncAnimationTime();
    plain->getRootTrace()->setChild(0, new CSimpleAnimation(plain, nullptr, 0, walk, commands.get(), 1.0f));
    if (plain->isQueued())
        plain->unlinkFromQueue();

    world.advanceWorldTime(1.0);
    plain->getMeshCallback()->onInstancePaint(0, 1);
    EXPECT_TRUE(handler->widgets.empty()) << "nothing fires inside the paint";
    EXPECT_EQ(plain->getHangInSlot(0), cape);
    EXPECT_EQ(plain->getHeldCommandCount(), 1);
    auto* simple = dynamic_cast<CSimpleAnimation*>(plain->getRootTrace()->getChild(0));
    ASSERT_NE(simple, nullptr);
    EXPECT_DOUBLE_EQ(simple->getTime(), 1.0) << "the pose still follows the clock";

    // The next update sends the held command before the ones it reaches.
    world.advanceWorldTime(1.0);
    plain->updateAnimation();
    EXPECT_EQ(handler->widgets, (std::vector<int>{1, 2}));
    EXPECT_EQ(plain->getHangInSlot(0), nullptr);
    EXPECT_EQ(plain->getHeldCommandCount(), 0);
}

TEST(AnimationEntryRecord, WritesMillisecondsAndReadsOldNames)
{
    scenetest::SceneFixture scene;
    CGroup* model = scene.group(scene.main, u"model");
    struct Case {
        double seconds;
        int32_t ms;
        double readBack;
    } cases[] = {{2.75, 2750, 2.75}, {0.0004, 0, 0.0}, {0.0005, 1, 0.001}, {-0.0015, -2, -0.002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto* entry = new CAnimationManager(model, nullptr, 0);
        entry->setName(u"jump");
        entry->setLength(c.seconds);
        entry->setAnimationFlags(1);
        entry->setAnimationCode(createCode());
        CMemoryStream stream;
        EXPECT_EQ(entry->write(&stream, 0, 12), 0);
        // reserved, name (4 + 2 * 4), code 16, length, flags
        ASSERT_EQ(stream.getLength(), 4 + 12 + 16 + 4 + 4);
        int32_t ms = 0;
        std::memcpy(&ms, stream.getData() + 4 + 12 + 16, 4);
        EXPECT_EQ(ms, c.ms);
        stream.seek(0, 0);
        CAnimationManager back(nullptr, nullptr, 3);
        EXPECT_EQ(back.read(&stream, 0, 12), 0);
        EXPECT_EQ(back.getName(), CQelString(u"jump"));
        EXPECT_DOUBLE_EQ(back.getLength(), c.readBack);
        EXPECT_EQ(back.getAnimationFlags(), 1);
        EXPECT_TRUE(back.getAnimationCode() == entry->getAnimationCode());
        EXPECT_TRUE(back.repeats());
    }
    EXPECT_EQ(model->getAnimationEntryCount(), 4);
    EXPECT_EQ(model->getAnimationEntry(4), nullptr);
    EXPECT_EQ(CAnimationManager(nullptr, nullptr, 0).getName(), CQelString(u"Unbennant"));

    // Version 3: a signed count byte and 20 narrow characters, code 8 bytes.
    struct OldCase {
        int8_t count;
        const char16_t* name;
    } old[] = {{5, u"walkf"}, {0, u""}, {-3, u""}, {20, u"walkfastlyandlonger!"}, {100, u"walkfastlyandlonger!"}};
    for (const OldCase& c : old) {
        SCOPED_TRACE(static_cast<int>(c.count));
        uint8_t bytes[1 + 20 + 8 + 4 + 4] = {};
        bytes[0] = static_cast<uint8_t>(c.count);
        std::memcpy(bytes + 1, "walkfastlyandlonger!", 20);
        bytes[1 + 20] = 0x42;
        const int32_t ms = 1250, flags = 1;
        std::memcpy(bytes + 29, &ms, 4);
        std::memcpy(bytes + 33, &flags, 4);
        CMemoryStream stream(bytes, sizeof bytes, false);
        CAnimationManager entry(nullptr, nullptr, 0);
        EXPECT_EQ(entry.read(&stream, 0, 3), 0);
        EXPECT_EQ(entry.getName(), CQelString(c.name));
        EXPECT_EQ(entry.getAnimationCode().word0, 0x42);
        EXPECT_DOUBLE_EQ(entry.getLength(), 1.25);
        EXPECT_EQ(entry.getAnimationFlags(), 1);
    }
    // A record that ends early keeps what was not reached.
    uint8_t shortRecord[2] = {3, 'a'};
    CMemoryStream stream(shortRecord, 2, false);
    CAnimationManager entry(nullptr, nullptr, 0);
    EXPECT_EQ(entry.read(&stream, 0, 3), 0);
    EXPECT_EQ(entry.getName(), CQelString(u"a"));
}

TEST_F(PlaybackTest, ManyInstancesReachASteadyState)
{
    std::vector<CJointInstance*> instances;
    for (int i = 0; i < 20; ++i) {
        CJointInstance* in = makeInstance(controller.get());
        in->syncAnimationTime();
        in->playAnimation(0, 3, 0.0f);
        in->playAnimation(1, 1, 0.0f);
        in->playAnimation(1, 0, 0.5f); // a cross-fade on the add layer
        in->setVariable(0, 0.1f * static_cast<float>(i % 10));
        instances.push_back(in);
    }
    std::vector<int> pools;
    auto frame = [&] {
        world.advanceWorldTime(1.0 / 60.0);
        for (CJointInstance* in : instances) {
            in->updateAnimation();
            ASSERT_EQ(in->getPoseDepth(), 0);
        }
    };
    for (int f = 0; f < 60; ++f) // warm-up: the cross-fades complete
        frame();
    for (CJointInstance* in : instances) {
        pools.push_back(in->getPosePoolSize());
        ASSERT_NE(dynamic_cast<CInstancedAnimation*>(in->getRootTrace()->getChild(1)), nullptr);
    }
    testsupport::startAllocationCount();
    for (int f = 0; f < 120; ++f)
        frame();
    const long allocations = testsupport::stopAllocationCount();
    EXPECT_TRUE(testsupport::allocationCountAvailable());
    EXPECT_EQ(allocations, 0);
    for (size_t i = 0; i < instances.size(); ++i)
        EXPECT_EQ(instances[i]->getPosePoolSize(), pools[i]);
}

// A command handler may destroy the joint instance (a monster removed when
// its death animation says so), and may first take the playing trace out of
// the play tree. The update that sent the command stops there: neither the
// rest of the held commands nor the traces being advanced, in the tree or
// taken out of it, reach the freed instance (under AddressSanitizer a use
// after free fails the test), and a paint that ran the update returns.
TEST_F(PlaybackTest, AHandlerThatDestroysTheInstanceEndsTheUpdate)
{
    enum class First { nothing, play, stopLayer, stopAll };
    struct Destroys : CGroupMessageCallback {
        void receiveGroupMessage(CGroup* group, const CQelString&, int a, int) override
        {
            widgets.push_back(a);
            if (a != 1)
                return;
            auto* instance = static_cast<CJointInstance*>(group);
            if (first == First::play)
                instance->playAnimation(0, 0, 0.0f);
            else if (first == First::stopLayer)
                instance->stopLayer(0);
            else if (first == First::stopAll)
                instance->stopAllLayers();
            group->destroy();
        }
        First first = First::nothing;
        std::vector<int> widgets;
    };
    enum class Run { held, update, paint };
    const struct {
        const char* what;
        Run run;
        First first; // what the handler does before it destroys the instance
    } cases[] = {
        {"held commands sent by the update", Run::held, First::nothing},
        {"commands the update reaches", Run::update, First::nothing},
        {"commands the paint's update reaches", Run::paint, First::nothing},
        {"the handler plays another animation on the layer", Run::update, First::play},
        {"the handler stops the layer", Run::update, First::stopLayer},
        {"the handler stops all layers", Run::update, First::stopAll},
        {"the handler stops the layer in a paint", Run::paint, First::stopLayer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJointInstance* plain = makeInstance(c.first == First::play ? controller.get() : nullptr);
        qel_refptr<Destroys> handler = new Destroys();
        handler->first = c.first;
        plain->setMessageCallback(handler.get());
        qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
        commands->addCommand(0.25, u"die", 1, 0);
        commands->addCommand(0.5, u"after", 2, 0);
        plain->syncAnimationTime();
        // The second command is reached after the first one's handler ran.
        plain->getRootTrace()->setChild(0, new CSimpleAnimation(plain, nullptr, 0, walk, commands.get(), 1.0f));
        if (plain->isQueued())
            plain->unlinkFromQueue();
        world.advanceWorldTime(1.0);
        if (c.run == Run::held) {
            plain->getMeshCallback()->onInstancePaint(0, 1);
            ASSERT_EQ(plain->getHeldCommandCount(), 2);
            EXPECT_FALSE(plain->updateAnimation());
        } else if (c.run == Run::paint) {
            plain->paint();
        } else {
            EXPECT_FALSE(plain->updateAnimation());
        }
        EXPECT_EQ(handler->widgets, std::vector<int>{1}) << "nothing reached the instance after it went";
    }
}
