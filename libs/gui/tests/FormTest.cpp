// Forms on a desktop with the standard form painter and the test skin:
// moving and resizing by the frame, showing and hiding, the keyboard focus
// with Tab and Shift+Tab, the client size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/StdPainters.h"
#include "platform/HeadlessPlatform.h"
#include "platform/Keys.h"
#include "platform/ScriptedInput.h"
#include "support/GuiEventLog.h"
#include "support/SkinFixture.h"
#include "window/Window.h"

namespace {

// A child that notes the visibility notices reaching it.
class NoticeWindow : public CEBaseWindow {
public:
    using CEBaseWindow::CEBaseWindow;
    void onVisibilityChanged(bool hidden, int reserved) override
    {
        notices.push_back(hidden);
        CEBaseWindow::onVisibilityChanged(hidden, reserved);
    }
    std::vector<bool> notices;
};

class Forms : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        form = newForm(CIntRect(100, 100, 400, 300));
        form->eventReceiver = &events;
        form->show(false);
        desktop->paint(0.0); // measures the caption and runs the pending layout
    }
    CEForm* newForm(const CIntRect& r, CEBasePainter* painter = new CEStdFormPainter())
    {
        auto* f = new CEForm(desktop.get(), nullptr, painter);
        f->setBounds(r);
        return f;
    }
    void drag(const CIVector2& from, const CIVector2& to)
    {
        desktop->mouseDown(GuiButtonLeft, from.x, from.y);
        desktop->mouseMove(GuiButtonLeft, (from.x + to.x) / 2, (from.y + to.y) / 2);
        desktop->mouseMove(GuiButtonLeft, to.x, to.y);
        desktop->mouseUp(GuiButtonLeft, to.x, to.y);
    }

    CEForm* form = nullptr;
    guitest::GuiEventLog events;
};

// The form is (100, 100, 400, 300); the caption bitmap is 24 high, the corner
// grips 16 x 16.
TEST_F(Forms, FrameDragsMoveAndResizeWithinTheLeastSize)
{
    struct Case {
        const char* what;
        CIVector2 from, by;
        bool sizeable, movable;
        CIntRect expected;
        bool layoutRequested;
    } cases[] = {
        {"caption", {250, 105}, {-150, 20}, true, true, {-50, 120, 250, 320}, false},
        {"caption, not movable", {250, 105}, {-150, 20}, true, false, {100, 100, 400, 300}, false},
        {"bottom-right to width 50", {398, 298}, {-250, 0}, true, true, {100, 100, 200, 300}, true},
        {"bottom-right below the caption", {398, 298}, {0, -195}, true, true, {100, 100, 400, 124}, true},
        {"top-left past both limits", {101, 101}, {280, 190}, true, true, {300, 276, 400, 300}, true},
        {"top-right", {398, 101}, {-250, -50}, true, true, {100, 50, 200, 300}, true},
        {"bottom-left", {101, 298}, {-20, 30}, true, true, {80, 100, 400, 330}, true},
        {"bottom-left, not sizeable", {101, 298}, {-20, 30}, false, true, {100, 100, 400, 300}, false},
        {"inside the client area", {250, 200}, {30, 30}, true, true, {100, 100, 400, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->setBounds(CIntRect(100, 100, 400, 300));
        form->setSizeable(c.sizeable);
        form->setMovable(c.movable);
        desktop->paint(0.0);
        ASSERT_FALSE(form->isLayoutPending());
        events.clear();
        drag(c.from, CIVector2(c.from.x + c.by.x, c.from.y + c.by.y));
        EXPECT_EQ(form->getWindowRect(), c.expected);
        EXPECT_EQ(form->isLayoutPending(), c.layoutRequested);
        const bool changed = !(c.expected == CIntRect(100, 100, 400, 300));
        EXPECT_EQ(events.count(GuiEventChanged), changed ? 2 : 0); // one per move
        EXPECT_EQ(form->getDragMode(), CEForm::DragNone);
    }
}

// A form painter may answer any number for a frame hit; only 0 to 5 mean
// something to the form.
TEST_F(Forms, FrameHitCodesOutsideTheKnownOnesAreNoHit)
{
    class OddPainter : public CEStdFormPainter {
    public:
        explicit OddPainter(int code) : m_code(code) {}
        int hitTestFrame(CEForm*, const CIVector2&) override { return m_code; }
        int m_code;
    };
    for (int code : {6, 7, 100, -1}) {
        SCOPED_TRACE(code);
        CEForm* odd = newForm(CIntRect(500, 100, 800, 300), new OddPainter(code));
        odd->show(false);
        desktop->mouseDown(GuiButtonLeft, 700, 290);
        EXPECT_EQ(odd->getDragMode(), CEForm::DragNone);
        desktop->mouseMove(GuiButtonLeft, 650, 250);
        desktop->mouseUp(GuiButtonLeft, 650, 250);
        EXPECT_EQ(odd->getWindowRect(), CIntRect(500, 100, 800, 300));
        odd->hide();
    }
}

TEST_F(Forms, ShowHideAndVisibilityNotices)
{
    auto* child = new NoticeWindow(desktop.get(), form, nullptr);
    form->hide();
    form->show(false);
    form->showModal(false); // no notice
    form->setVisible(false);
    form->setVisible(false); // no change, no notice
    form->setVisible(true);
    EXPECT_EQ(child->notices, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(form->isModal());
    form->hide();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isModal());

    // Centred on the 960 x 720 desktop, the size kept.
    form->show(true);
    EXPECT_EQ(form->getWindowRect(), CIntRect(330, 260, 630, 460));

    // While a modal form is shown, another form only becomes visible.
    CEForm* other = newForm(CIntRect(0, 0, 200, 100));
    other->hide();
    form->showModal(false);
    other->show(false);
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(desktop->getActiveForm(), form);
    EXPECT_EQ(desktop->getForm(desktop->getFormCount() - 1), form);
}

TEST_F(Forms, ClientSizeAddsTheFrameCaptionAndMenuLine)
{
    // The caption bar is 8 (text) + 2 x 8 (half the gray corners) = 24 high,
    // the side frames 5 wide, the bottom frame 5 high.
    form->setClientSize(200, 100);
    EXPECT_EQ(form->getWindowRect(), CIntRect(100, 100, 310, 229));
    desktop->paint(0.0);
    EXPECT_EQ(form->getInnerRect(), CIntRect(105, 124, 305, 224));

    std::unique_ptr<CEMenu> menu(new CEMenu(desktop.get(), form));
    form->setMenu(menu.get());
    desktop->paint(0.0);
    form->setClientSize(200, 100);
    EXPECT_EQ(form->getWindowRect(), CIntRect(100, 100, 310, 253));
    EXPECT_EQ(form->getInnerRect(), CIntRect(105, 148, 305, 248));

    form->setCaptionBar(false);
    form->setMenu(nullptr); // the menu is the test's again
    form->setClientSize(200, 100);
    EXPECT_EQ(form->getWindowRect(), CIntRect(100, 100, 300, 200));
}

// Tab and Shift+Tab through the headless platform's keyboard (Shift is read
// from the key state, as on a real keyboard).
class FormFocus : public Forms {
protected:
    void SetUp() override
    {
        Forms::SetUp();
        desktop->setComputer(&platform);
        input.setFrameHandler([this] { desktop->handleInput(); });
    }
    // Children of the form, each a focusable control.
    std::vector<CEBaseControl*> addControls(int count)
    {
        std::vector<CEBaseControl*> controls;
        for (int i = 0; i < count; ++i)
            controls.push_back(new CEBaseControl(desktop.get(), form, nullptr));
        return controls;
    }
    // Shift goes down a frame before the Tab and up a frame after it: the
    // key state is that of the end of a frame.
    void tab(bool shift)
    {
        if (shift)
            input.keyDown(QelKey::ShiftLeft, 0, TKeyEvent::FlagShift).frame();
        input.key(QelKey::Tab, u'\t', shift ? TKeyEvent::FlagShift : 0).frame();
        if (shift)
            input.keyUp(QelKey::ShiftLeft).frame();
    }
    int focusedIndex(const std::vector<CEBaseControl*>& controls)
    {
        for (size_t i = 0; i < controls.size(); ++i)
            if (form->getFocusedControl() == controls[i])
                return static_cast<int>(i);
        return form->getFocusedControl() ? 99 : -1;
    }

    CHeadlessComputer platform;
    testsupport::ScriptedInput input{&platform};
};

TEST_F(FormFocus, TabCyclesThroughTheFocusableChildren)
{
    std::vector<CEBaseControl*> c = addControls(3);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        tab(false);
        order.push_back(focusedIndex(c));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_TRUE(c[0]->hasFocus());
    EXPECT_FALSE(c[2]->hasFocus());

    // A hidden child is passed over.
    c[1]->setVisible(false);
    tab(false);
    EXPECT_EQ(focusedIndex(c), 2);
}

TEST_F(FormFocus, ShiftTabTakesThePreviousChildOrClears)
{
    struct Case {
        const char* what;
        int children;
        int focused; // index, or -2 for a control inside the first child
        int hidden;  // index of a hidden child, -1 none
        int expected;
    } cases[] = {
        {"from the first to the last", 3, 0, -1, 2},
        {"from the last", 3, 2, -1, 1},
        {"predecessor hidden", 3, 2, 1, -1},
        {"single child keeps the focus", 1, 0, -1, 0},
        {"focus below a child: the child before the last", 3, -2, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->setFocusedControl(nullptr);
        form->clearChildren();
        std::vector<CEBaseControl*> controls = addControls(c.children);
        if (c.hidden >= 0)
            controls[static_cast<size_t>(c.hidden)]->setVisible(false);
        if (c.focused == -2)
            form->setFocusedControl(new CEBaseControl(desktop.get(), controls[0], nullptr));
        else
            form->setFocusedControl(controls[static_cast<size_t>(c.focused)]);
        tab(true);
        EXPECT_EQ(focusedIndex(controls), c.expected);
    }
}

TEST_F(FormFocus, FocusOperations)
{
    std::vector<CEBaseControl*> c = addControls(3);
    EXPECT_EQ(form->getFocusableChildAt(-1), c[2]);
    EXPECT_EQ(form->getFocusableChildAt(0), c[0]);
    EXPECT_EQ(form->findFocusableChild(4), c[1]); // positions wrap
    c[2]->setVisible(false);
    EXPECT_EQ(form->getFocusableChildAt(-1), nullptr);
    EXPECT_EQ(form->findFocusableChild(2), c[0]);

    form->setFocusedControl(c[1]);
    EXPECT_TRUE(c[1]->hasFocus());
    form->setFocusedControl(c[0]);
    EXPECT_FALSE(c[1]->hasFocus());
    form->releaseFocus(c[1]); // not the focused one: nothing
    EXPECT_EQ(form->getFocusedControl(), c[0]);
    form->releaseFocus(c[0]);
    EXPECT_EQ(form->getFocusedControl(), nullptr);
    EXPECT_TRUE(c[0]->hasFocus()); // the flag stays

    // Keys go to the focused control only while the form is visible.
    guitest::GuiEventLog keys;
    c[1]->keyHandler = &keys;
    form->setFocusedControl(c[1]);
    input.key(QelKey::letter('a'), u'a').frame();
    EXPECT_EQ(keys.types(), (std::vector<int>{GuiEventKeyDown, GuiEventKeyDown, GuiEventKeyUp}));
    form->hide();
    input.key(QelKey::letter('b'), u'b').frame();
    EXPECT_EQ(keys.entries.size(), 3u);
}

} // namespace
