// Hang-ins: advancing and setting the time of the current animation, the
// time windows that decide the visibility of the hanging group, selection and
// name resolution by message, and the written record read back.
#include <gtest/gtest.h>

#include "animation/AnimationManager.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/HangIn.h"
#include "support/SceneFixture.h"

using namespace scenetest;

namespace {

// A model group with the entries "walk" (2 s, repeating) and "jump" (1 s),
// a hang-in below it hiding the group "sword" in the window [1000, 2000) ms
// of walk.
struct HangInFixture : SceneFixture {
    HangInFixture()
    {
        model = group(main, u"model");
        walk = new CAnimationManager(model, &world, 0);
        walk->setName(CQelString(u"walk"));
        walk->setLength(2.0);
        walk->setAnimationFlags(CAnimationManager::kFlagRepeat);
        walk->setAnimationCode(SCode(501));
        jump = new CAnimationManager(model, &world, 1);
        jump->setName(CQelString(u"jump"));
        jump->setLength(1.0);
        jump->setAnimationCode(SCode(502));
        sword = group(main, u"sword");
        sword->setObjectCode(SCode(77));
        hangIn = child<CHangIn>(model, &world);
        hangIn->targetCode = SCode(77);
        addWindow(u"walk", 1000, 2000);
        addWindow(u"nothing", 0, 100000);
    }
    void addWindow(const char16_t* name, int32_t start, int32_t end)
    {
        auto window = std::make_unique<CVC>(hangIn);
        window->animationName = CQelString(name);
        window->start = start;
        window->end = end;
        hangIn->windows.push_back(std::move(window));
    }
    void send(int kind, double time = 0.0, const SCode* code = nullptr)
    {
        SAnimationMessage m;
        m.code = kind;
        m.time = time;
        m.animationCode = code;
        hangIn->handleAnimationMessage(m);
    }
    CGroup* model = nullptr;
    CGroup* sword = nullptr;
    CAnimationManager* walk = nullptr;
    CAnimationManager* jump = nullptr;
    CHangIn* hangIn = nullptr;
};

} // namespace

TEST(HangInMessages, ResolveSelectStopAndAdvanceByRepeatRules)
{
    HangInFixture f;
    f.hangIn->animationName = CQelString(u"jump");
    f.send(7);
    EXPECT_EQ(f.hangIn->currentAnimation, f.jump);
    EXPECT_EQ(f.hangIn->windows[0]->animation, f.walk);
    EXPECT_EQ(f.hangIn->windows[1]->animation, nullptr) << "unknown names stay unresolved";
    EXPECT_EQ(f.hangIn->getTargetGroup(), f.sword);

    // A non-repeating animation advanced exactly to its length ends.
    f.send(0, 0.5);
    EXPECT_DOUBLE_EQ(f.hangIn->time, 0.5);
    f.send(0, 0.5);
    EXPECT_EQ(f.hangIn->currentAnimation, nullptr);
    f.send(0, 0.5);  // nothing to advance
    EXPECT_DOUBLE_EQ(f.hangIn->time, 1.0);

    // Selection by code: the window's animation with that code; time 0.
    const SCode walkCode(501), unknown(999);
    f.send(2, 0.0, &walkCode);
    EXPECT_EQ(f.hangIn->currentAnimation, f.walk);
    EXPECT_DOUBLE_EQ(f.hangIn->time, 0.0);
    // A repeating one wraps only beyond its length, by one length per message.
    struct Step {
        double dt, want;
    } steps[] = {{2.0, 2.0}, {0.5, 0.5}, {5.0, 3.5}, {0.25, 1.75}};
    for (const Step& s : steps) {
        f.send(0, s.dt);
        EXPECT_DOUBLE_EQ(f.hangIn->time, s.want) << "after " << s.dt;
    }
    EXPECT_EQ(f.hangIn->currentAnimation, f.walk);
    f.send(2, 0.0, &unknown);
    EXPECT_EQ(f.hangIn->currentAnimation, nullptr);
    f.send(2, 0.0, &walkCode);
    f.send(3);
    EXPECT_EQ(f.hangIn->currentAnimation, nullptr);
    EXPECT_DOUBLE_EQ(f.hangIn->time, 0.0);
}

// Kind 1 sets the time: beyond the length a non-repeating animation restarts
// at 0 (it does not end), a repeating one wraps by one length.
TEST(HangInMessages, SetTimeRestartsOrWraps)
{
    HangInFixture f;
    f.send(7);
    struct Case {
        CAnimationManager* animation;
        double time, want;
    } cases[] = {{f.jump, 0.5, 0.5}, {f.jump, 1.0, 0.0}, {f.jump, 7.0, 0.0},
                 {f.walk, 2.0, 2.0}, {f.walk, 2.5, 0.5}, {f.walk, 7.0, 5.0}};
    for (const Case& c : cases) {
        f.hangIn->currentAnimation = c.animation;
        f.send(1, c.time);
        EXPECT_DOUBLE_EQ(f.hangIn->time, c.want) << c.time;
        EXPECT_EQ(f.hangIn->currentAnimation, c.animation);
    }
}

// [1000, 2000) ms covers 1.0 s but not 2.0 s; inside a window the result is
// the inverse of the invert flag, without a window for the animation the
// flag itself.
TEST(HangInVisibility, WindowsAndTheInvertFlag)
{
    HangInFixture f;
    f.send(7);
    struct Case {
        uint8_t invert;
        CAnimationManager* animation;
        double time;
        bool visible;
    } cases[] = {
        {1, f.walk, 0.999, true}, {1, f.walk, 1.0, false}, {1, f.walk, 1.999, false}, {1, f.walk, 2.0, true},
        {0, f.walk, 1.0, true},   {0, f.walk, 2.0, false}, {1, f.jump, 1.5, true},    {0, f.jump, 1.5, false},
    };
    for (const Case& c : cases) {
        f.hangIn->invert = c.invert;
        f.hangIn->currentAnimation = c.animation;
        f.hangIn->time = c.time;
        EXPECT_EQ(f.hangIn->isVisibleDuring(c.animation), c.visible) << int(c.invert) << " " << c.time;
        EXPECT_EQ(f.hangIn->computeVisibility(), c.visible) << int(c.invert) << " " << c.time;
    }
    // Advancing stores the visibility.
    f.hangIn->invert = 1;
    f.hangIn->currentAnimation = f.walk;
    f.hangIn->time = 0.5;
    f.send(0, 0.75);
    EXPECT_FALSE(f.hangIn->getVisibility());
    // Without a current animation, or with a target that cannot be found
    // (the code is then forgotten), nothing is visible.
    f.hangIn->currentAnimation = nullptr;
    EXPECT_FALSE(f.hangIn->computeVisibility());
    f.hangIn->currentAnimation = f.jump;
    f.hangIn->setTargetGroup(nullptr);
    f.hangIn->targetCode = SCode(78);
    EXPECT_FALSE(f.hangIn->computeVisibility());
    EXPECT_TRUE(f.hangIn->targetCode == SCode());
}

// Windows are written as their reader expects, so a hang-in reads back whole;
// a damaged record leaves the hang-in as it was.
TEST(HangInRecord, WrittenAndReadBackKeepsItsWindows)
{
    HangInFixture f;
    f.hangIn->name = CQelString(u"grip");
    f.hangIn->animationName = CQelString(u"walk");
    f.hangIn->time = 0.25;
    f.hangIn->invert = 0;
    f.hangIn->getCoordinateSystem()->setPosition(CVector3(1, 2, 3));
    qel_refptr<CMemoryStream> out = new CMemoryStream();
    ASSERT_EQ(f.hangIn->write(out.get(), 0, 18), 0);
    const int size = static_cast<int>(out->getSize());

    auto* back = f.child<CHangIn>(f.model, &f.world);
    out->seek(0, CStream::SeekSet);
    ASSERT_EQ(back->read(out.get(), 0, 18), kSceneReadOk);
    EXPECT_EQ(out->tellRead(), size);
    EXPECT_TRUE(back->name == CQelString(u"grip"));
    EXPECT_TRUE(back->animationName == CQelString(u"walk"));
    EXPECT_DOUBLE_EQ(back->time, 0.25);
    EXPECT_EQ(back->invert, 0);
    EXPECT_FALSE(back->getVisibility()) << "the visibility starts as the invert flag";
    EXPECT_TRUE(back->targetCode == SCode(77));
    EXPECT_FLOAT_EQ(back->getCoordinateSystem()->getPosition().y, 2.0f);
    ASSERT_EQ(back->windows.size(), 2u);
    EXPECT_TRUE(back->windows[0]->animationName == CQelString(u"walk"));
    EXPECT_EQ(back->windows[0]->start, 1000);
    EXPECT_EQ(back->windows[0]->end, 2000);
    EXPECT_EQ(back->windows[1]->getOwner(), back);
    SAnimationMessage resolve;
    resolve.code = 7;
    back->handleAnimationMessage(resolve);
    EXPECT_EQ(back->windows[0]->animation, f.walk);

    // Cut records and a damaged window count keep what was there.
    testsupport::QuietLog quiet;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    out->seek(0, CStream::SeekSet);
    out->read(bytes.data(), size);
    for (int cut : {size - 1, size - 25, 40}) {
        CMemoryStream in(bytes.data(), cut, false);
        EXPECT_NE(back->read(&in, 0, 18), kSceneReadOk) << cut;
        EXPECT_EQ(back->windows.size(), 2u);
        EXPECT_TRUE(back->name == CQelString(u"grip"));
    }
    std::vector<uint8_t> damaged = bytes;
    // The count is the int32 before the two 44-byte windows (code of 16 bytes,
    // name "walk" / "nothing": 4 + 16 + 4 + 2n + 8).
    const size_t countAt = damaged.size() - (4 + 16 + 4 + 8 + 8) - (4 + 16 + 4 + 14 + 8) - 4;
    ASSERT_EQ(damaged[countAt], 2);
    for (int32_t bad : {-1, 3, 0x7fffffff}) {
        for (int k = 0; k < 4; ++k)
            damaged[countAt + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(bad) >> (8 * k));
        CMemoryStream in(damaged.data(), static_cast<int>(damaged.size()), false);
        EXPECT_NE(back->read(&in, 0, 18), kSceneReadOk) << bad;
        EXPECT_EQ(back->windows.size(), 2u);
    }
}

TEST(HangInInstance, PlacementFromTheHangInSystemAndName)
{
    HangInFixture f;
    f.hangIn->name = CQelString(u"grip");
    f.hangIn->getCoordinateSystem()->setPosition(CVector3(0, 0, 4));
    qel_refptr<CHangInInstance> instance = new CHangInInstance(nullptr);
    EXPECT_TRUE(instance->getName().isEmpty());
    instance->setHangIn(f.hangIn);
    EXPECT_TRUE(instance->getName() == CQelString(u"grip"));
    EXPECT_FLOAT_EQ(instance->computeMatrix().getPosition().z, 4.0f);
    EXPECT_FLOAT_EQ(instance->getInverseMatrix().getPosition().z, -4.0f);
    EXPECT_FLOAT_EQ(instance->transformPoint(CVector3(1, 0, 0)).z, 4.0f);
}
