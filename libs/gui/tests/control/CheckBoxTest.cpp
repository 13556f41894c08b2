// The check box in its four styles: radio groups among the children of one
// parent, toggles, keys, setChecked and a disabled or hidden box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "control/CheckBox.h"
#include "painter/Painter.h"

namespace {

using guitest::EventLog;

// Counts the checked-changed notices.
class NoticePainter : public CECheckBoxPainter {
public:
    int getSkinStyle(CEBaseWindow*) override { return 0; }
    void checkedChanged(CEBaseWindow*) override { ++notices; }
    bool queryOption(CEBaseWindow*) override { return true; }
    int notices = 0;
};

class CheckBox : public guitest::FormOnDesktop {
protected:
    // A box 60 x 16 in the i-th row of its parent.
    CECheckBox* add(CEBaseWindow* parent, int style, int group, bool checked = false)
    {
        auto* box = new CECheckBox(desktop.get(), parent, nullptr);
        box->setBounds(10, 5 + 20 * parent->getChildCount(), 60, 16);
        box->setStyle(style);
        box->setGroup(group);
        box->setChecked(checked);
        box->keyHandler = &actions;
        return box;
    }
    // A left click at a point of the box, in the box's coordinates.
    void click(CECheckBox* box, int x = 30, int y = 8)
    {
        const CIVector2 p = box->toGlobal(CIVector2(x, y));
        input.click(static_cast<float>(p.x), static_cast<float>(p.y)).frame();
    }
    static std::string states(const std::vector<CECheckBox*>& boxes)
    {
        std::string s;
        for (CECheckBox* b : boxes)
            s += b->isChecked() ? '1' : '0';
        return s;
    }

    EventLog actions;
};

TEST_F(CheckBox, RadioBoxesUncheckTheirGroupAmongSiblingsOnly)
{
    // Radio (1) and grouped toggle (3) boxes of groups 3 and 4, a toggle and a
    // check box in group 3, and a radio of group 3 under another parent.
    auto* other = new CEPanel(desktop.get(), form, nullptr);
    other->setBounds(200, 0, 80, 160);
    std::vector<CECheckBox*> b = {add(form, 1, 3),       add(form, 1, 3, true), add(form, 1, 4, true),
                                  add(form, 3, 3, true), add(form, 2, 3, true), add(form, 0, 3, true),
                                  add(other, 1, 3, true)};
    ASSERT_EQ(states(b), "0111111");

    click(b[0]);
    EXPECT_EQ(states(b), "1010111");
    EXPECT_EQ(actions.events, (std::vector<EventLog::SEvent>{{GuiEventAction, -1}}));

    // A checked radio box stays checked and sends nothing.
    actions.events.clear();
    click(b[0]);
    EXPECT_EQ(states(b), "1010111");
    EXPECT_TRUE(actions.events.empty());

    // setChecked leaves the group alone.
    b[1]->setChecked(true);
    EXPECT_EQ(states(b), "1110111");

    // The grouped toggle button is a radio box of its group.
    click(b[3]);
    EXPECT_EQ(states(b), "0011111");
    EXPECT_EQ(actions.ofType(GuiEventAction).size(), 1u);
}

TEST_F(CheckBox, TogglesPerClickStrictlyInsideAndOnEnterOrSpace)
{
    CECheckBox* toggle = add(form, 2, 0);
    CECheckBox* check = add(form, 0, 0);
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        click(toggle);
        seen += toggle->isChecked() ? '1' : '0';
    }
    EXPECT_EQ(seen, "101");
    EXPECT_EQ(actions.ofType(GuiEventAction).size(), 3u);

    // The border pixels are outside.
    actions.events.clear();
    click(check, 0, 8);
    click(check, 30, 0);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(actions.events.empty());

    // Keys: Enter and Space toggle on the press; no key events are sent and
    // the release does nothing.
    form->setFocusedControl(check);
    desktop->keyDown(QelKey::Enter, 0);
    EXPECT_TRUE(check->isChecked());
    desktop->keyUp(QelKey::Enter, 0);
    desktop->keyDown(QelKey::Space, 0);
    EXPECT_FALSE(check->isChecked());
    desktop->keyDown(QelKey::letter('x'), 0);
    EXPECT_EQ(actions.events, (std::vector<EventLog::SEvent>(2, {GuiEventAction, -1})));

    // Not while a mouse button is held.
    input.moveTo(600, 500).press().frame();
    desktop->keyDown(QelKey::Enter, 0);
    EXPECT_FALSE(check->isChecked());
}

TEST_F(CheckBox, SetCheckedTellsThePainterAndSendsNothing)
{
    qel_refptr<NoticePainter> painter = new NoticePainter;
    auto* box = new CECheckBox(desktop.get(), form, painter.get());
    box->setBounds(10, 10, 60, 16);
    box->keyHandler = &actions;
    box->setChecked(true);
    box->setChecked(true);
    EXPECT_EQ(painter->notices, 2);
    EXPECT_TRUE(actions.events.empty());
    // User changes do not call the hook.
    click(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(painter->notices, 2);
}

TEST_F(CheckBox, DisabledOrHiddenDoesNotToggle)
{
    CECheckBox* check = add(form, 0, 0);
    CECheckBox* radio = add(form, 1, 0);
    CECheckBox* partner = add(form, 1, 0, true);
    form->setFocusedControl(check);
    check->setEnabled(false);
    radio->setEnabled(false);
    click(check);
    click(radio);
    desktop->keyDown(QelKey::Space, 0);
    EXPECT_EQ(states({check, radio, partner}), "001");
    check->setEnabled(true);
    check->setVisible(false);
    desktop->keyDown(QelKey::Enter, 0);
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(actions.events.empty());
}

} // namespace
