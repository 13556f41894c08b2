// The push button: the strictly-inside press, tracking while a mouse button
// is held, Enter and Space, and a hidden or disabled button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "control/Button.h"
#include "painter/Painter.h"

namespace {

using guitest::EventLog;

// Counts the frames it is asked to paint.
class CountingPainter : public CEButtonPainter {
public:
    void paint(CEBaseWindow*, CQelCanvas*) override { ++paints; }
    int paints = 0;
};

// A button 80 x 20 at (10, 10) of the form's client area; points below are
// local to it.
class Button : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        button = new CEButton(desktop.get(), form, painter);
        button->setBounds(10, 10, 80, 20);
        button->keyHandler = &actions;
        button->eventReceiver = &received;
    }
    void moveTo(int x, int y)
    {
        const CIVector2 p = button->toGlobal(CIVector2(x, y));
        input.moveTo(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    void down(int x, int y, int mouseButton = 0)
    {
        moveTo(x, y);
        input.press(mouseButton).frame();
    }
    void move(int x, int y)
    {
        moveTo(x, y);
        input.frame();
    }
    void up(int mouseButton = 0) { input.release(mouseButton).frame(); }
    // Desktop points off the form.
    void pressElsewhere() { input.moveTo(600, 500).press().frame(); }

    qel_refptr<CountingPainter> painter{new CountingPainter};
    CEButton* button = nullptr;
    EventLog actions;
    EventLog received;
};

TEST_F(Button, PressesStrictlyInsideAndActsOnAReleaseOverIt)
{
    // Steps: d press at, m move to, u release; after each the pressed flag.
    struct Step {
        char what;
        int x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string pressed; // '1' or '0' after each step
        int actions;
    } cases[] = {
        {"left border is outside", {{'d', 0, 10}, {'u', 0, 0}}, "00", 0},
        {"top border is outside", {{'d', 40, 0}, {'u', 0, 0}}, "00", 0},
        {"first pixel inside", {{'d', 1, 10}, {'u', 0, 0}}, "10", 1},
        {"last pixel inside", {{'d', 79, 19}, {'u', 0, 0}}, "10", 1},
        {"out and back in", {{'d', 40, 10}, {'m', 100, 10}, {'m', 40, 10}, {'u', 0, 0}}, "1010", 1},
        {"out only", {{'d', 40, 10}, {'m', 40, 30}, {'u', 0, 0}}, "100", 0},
        {"onto the border", {{'d', 40, 10}, {'m', 0, 10}, {'u', 0, 0}}, "100", 0},
        {"started outside, moved in", {{'d', 0, 5}, {'m', 40, 10}, {'u', 0, 0}}, "000", 0},
        {"any mouse button", {{'r', 40, 10}, {'R', 0, 0}}, "10", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actions.events.clear();
        input.moveTo(600, 500).frame();
        std::string pressed;
        for (const Step& s : c.steps) {
            switch (s.what) {
            case 'd': down(s.x, s.y); break;
            case 'm': move(s.x, s.y); break;
            case 'u': up(); break;
            case 'r': down(s.x, s.y, 2); break;
            case 'R': up(2); break;
            }
            pressed += button->isPressed() ? '1' : '0';
        }
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(actions.events, (std::vector<EventLog::SEvent>(c.actions, {GuiEventAction, -1})));
    }
}

TEST_F(Button, EnterAndSpacePressAndActOnRelease)
{
    form->setFocusedControl(button);
    for (int key : {QelKey::Enter, QelKey::Space}) {
        SCOPED_TRACE(key);
        actions.events.clear();
        input.keyDown(key).frame();
        EXPECT_TRUE(button->isPressed());
        input.keyUp(key).frame();
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(actions.ofType(GuiEventAction).size(), 1u);
        // The key events reach the handler too, before the action.
        EXPECT_EQ(actions.events.front(), (EventLog::SEvent{GuiEventKeyDown, key}));
    }

    // Other keys only notify.
    actions.events.clear();
    input.keyDown(QelKey::letter('a')).frame();
    EXPECT_FALSE(button->isPressed());
    input.keyUp(QelKey::letter('a')).frame();
    EXPECT_EQ(actions.events, (std::vector<EventLog::SEvent>{
                                  {GuiEventKeyDown, QelKey::letter('a')}, {GuiEventKeyDown, 0}, {GuiEventKeyUp, QelKey::letter('a')}}));

    // Enter while a mouse button is held elsewhere does not press, but its
    // release still acts.
    actions.events.clear();
    pressElsewhere();
    input.keyDown(QelKey::Enter).frame();
    EXPECT_FALSE(button->isPressed());
    input.release().frame();
    input.keyUp(QelKey::Enter).frame();
    EXPECT_EQ(actions.ofType(GuiEventAction).size(), 1u);
}

TEST_F(Button, HiddenOrDisabledIgnoresEverythingAndDropsThePress)
{
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        auto off = [&](bool v) { hide ? button->setVisible(!v) : button->setEnabled(!v); };
        form->setFocusedControl(nullptr);
        actions.events.clear();
        received.events.clear();

        // Turning it off while pressed clears the press; setting the flag it
        // already has does not.
        down(40, 10);
        ASSERT_TRUE(button->isPressed());
        off(false);
        EXPECT_TRUE(button->isPressed());
        off(true);
        EXPECT_FALSE(button->isPressed());
        up();

        form->setFocusedControl(button);
        received.events.clear();
        actions.events.clear();
        down(40, 10);
        move(50, 10);
        EXPECT_FALSE(button->isPressed());
        up();
        input.key(QelKey::Enter).type(u"a").wheelUp().frame();
        EXPECT_TRUE(actions.events.empty());
        EXPECT_TRUE(received.events.empty());
        off(false);
    }

    // Only a visible button is painted.
    button->paint();
    EXPECT_EQ(painter->paints, 1);
    button->setVisible(false);
    button->paint();
    EXPECT_EQ(painter->paints, 1);
}

} // namespace
