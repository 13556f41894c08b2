// Scripted input reaches the headless platform's queues as one frame.
#include <gtest/gtest.h>

#include <vector>

#include "application/Application.h"
#include "platform/ScriptedInput.h"

using namespace testsupport;

namespace {

struct Key {
    int key;
    char16_t character;
    uint8_t flags;
    bool operator==(const Key&) const = default;
};

class ScriptedInputFrames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(createComputer(CQelString(CHeadlessComputer::kName)), nullptr); }
    void TearDown() override { destroyComputer(); }

    // What a reader sees at the end of a frame, as a desktop reads it.
    void read()
    {
        CHeadlessComputer* p = CHeadlessComputer::current();
        pointer = p->headlessMouse().getPosition();
        while (p->headlessKeyboard().hasEvents()) {
            const TKeyEvent e = p->headlessKeyboard().popEvent();
            keys.push_back({e.key, e.character, e.flags});
        }
        while (p->headlessMouse().hasEvents())
            mouse.push_back(p->headlessMouse().popEvent());
    }

    CVector3 pointer;
    std::vector<Key> keys;
    std::vector<int> mouse;
};

} // namespace

TEST_F(ScriptedInputFrames, AFrameDeliversThePointerKeysAndMouseCodes)
{
    ScriptedInput input;
    int frames = 0;
    input.setFrameHandler([&] {
        ++frames;
        read();
    });
    input.moveTo(10, 12).key(QelKey::Left).type(u"aB1\n").press().release().wheelDown();
    EXPECT_TRUE(CHeadlessComputer::current()->headlessMouse().hasEvents() == false) << "nothing before the frame";
    ASSERT_TRUE(input.frame());
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(pointer, CVector3(10, 12, 0));
    const uint8_t down = TKeyEvent::FlagPressed, shift = TKeyEvent::FlagShift;
    const std::vector<Key> expected = {
        {QelKey::Left, 0, down}, {QelKey::Left, 0, 0},
        {QelKey::A, u'a', down}, {QelKey::A, 0, 0},
        {QelKey::A + 1, u'B', uint8_t(down | shift)}, {QelKey::A + 1, 0, shift},
        {QelKey::digit(1), u'1', down}, {QelKey::digit(1), 0, 0},
        {QelKey::Enter, u'\r', down}, {QelKey::Enter, 0, 0},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(mouse, (std::vector<int>{QelMouseEvent::LeftDown, QelMouseEvent::LeftUp, QelMouseEvent::WheelDown}));

    // A click moves first; the right button has its own codes.
    mouse.clear();
    input.click(3, 4, 2).frame();
    EXPECT_EQ(pointer, CVector3(3, 4, 0));
    EXPECT_EQ(mouse, (std::vector<int>{QelMouseEvent::RightDown, QelMouseEvent::RightUp}));
    // A click within one frame is down in that frame, as a tap, and up in the next.
    EXPECT_TRUE(CHeadlessComputer::current()->headlessMouse().isButtonDown(2));
    input.frame();
    EXPECT_FALSE(CHeadlessComputer::current()->headlessMouse().isButtonDown(2));
}

TEST(ScriptedInputWithoutPlatform, PostsNothingAndReportsNoFrame)
{
    ScriptedInput input;
    input.key(QelKey::Escape).click(1, 1);
    EXPECT_FALSE(input.frame());
}
