// The desktop: activation, modality and validation of the form stack; the
// routing of single events (capture, click and drag, drop, wheel, keys); the
// clock; the pointer; and the lifetime rules between the desktop and the
// windows it points at.
#include <gtest/gtest.h>

#include <vector>

#include "canvas/RecordingCanvas.h"
#include "desktop/Desktop.h"
#include "desktop/DragAndDrop.h"
#include "desktop/GUISound.h"
#include "sound/RecordingSound.h"
#include "form/Form.h"
#include "platform/HeadlessPlatform.h"
#include "platform/ScriptedInput.h"
#include "support/GuiEventLog.h"
#include "window/Window.h"

namespace {

// What a test window received, in its own coordinates.
struct SHit {
    char kind; // 'd' down, 'u' up, 'm' move, 'w' wheel, 'k' key down, 'K' key up, 'c' char, 'D' drop
    int a, b, c;
    bool operator==(const SHit&) const = default;
};

// Drag objects released so far (they may outlive the window they came from).
int g_dragDeaths = 0;

class CDragObject : public CDragAndDropObject {
public:
    ~CDragObject() override { ++g_dragDeaths; }
};

// A control that logs its input and can offer a drag object.
class CTestControl : public CEBaseControl {
public:
    struct SBounds {
        int x, y, width, height;
    };
    CTestControl(CEDesktop* desktop, CEBaseWindow* parent, SBounds b) : CEBaseControl(desktop, parent, nullptr)
    {
        setBounds(b.x, b.y, b.width, b.height);
    }
    void onMouseDown(int x, int y, int b) override
    {
        hits.push_back({'d', x, y, b});
        CEBaseControl::onMouseDown(x, y, b);
    }
    void onMouseUp(int x, int y, int b) override
    {
        hits.push_back({'u', x, y, b});
        CEBaseControl::onMouseUp(x, y, b);
    }
    void onMouseMove(int x, int y, int b) override
    {
        hits.push_back({'m', x, y, b});
        CEBaseControl::onMouseMove(x, y, b);
    }
    void onMouseWheel(float d, int s) override { hits.push_back({'w', static_cast<int>(d), s, 0}); }
    void onKeyDown(int k, int m) override { hits.push_back({'k', k, m, 0}); }
    void onKeyUp(int k, int m) override { hits.push_back({'K', k, m, 0}); }
    void onChar(char16_t c, int m) override { hits.push_back({'c', c, m, 0}); }
    CDragAndDropObject* createDragObject(const CIVector2& p) override
    {
        ++dragRequests;
        dragPoint = p;
        return offerDrag ? new CDragObject : nullptr;
    }
    void onDrop(CEBaseWindow* source, const CIVector2& p, CDragAndDropObject* object) override
    {
        hits.push_back({'D', p.x, p.y, 0});
        dropSource = source;
        dropObject = object;
    }

    std::vector<SHit> hits;
    int dragRequests = 0;
    CIVector2 dragPoint;
    bool offerDrag = true;
    CEBaseWindow* dropSource = nullptr;
    CDragAndDropObject* dropObject = nullptr;
};

class DesktopFixture : public ::testing::Test {
protected:
    DesktopFixture() : canvas(640, 480), desktop(new CEDesktop(&canvas))
    {
        g_dragDeaths = 0;
        canvas.setPixelSize(CIVector2(640, 480)); // the window's pixels
        desktop->setComputer(&computer);
        input.setFrameHandler([this] { desktop->handleInput(); });
    }
    // A shown form at the rectangle, without painter (no frame dragging).
    CEForm* addForm(CIntRect r)
    {
        auto* form = new CEForm(desktop, nullptr, nullptr);
        form->setBounds(r.m_min.x, r.m_min.y, r.width(), r.height());
        form->show(false);
        return form;
    }

    CHeadlessComputer computer;
    testsupport::ScriptedInput input{&computer};
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
};

using DesktopForms = DesktopFixture;

TEST_F(DesktopForms, ActivationRaisesBySwapAndKeepsFixedOrder)
{
    CEForm* f1 = addForm({0, 0, 100, 100});
    CEForm* f2 = addForm({0, 0, 100, 100});
    CEForm* f3 = addForm({0, 0, 100, 100});
    ASSERT_EQ(desktop->getFormCount(), 3);
    EXPECT_EQ(desktop->getActiveForm(), f3);
    // show raised each form in turn; put them back bottom to top F1, F2, F3.
    ASSERT_EQ(desktop->getForm(0), f1);
    ASSERT_EQ(desktop->getForm(2), f3);

    desktop->activateForm(f1);
    EXPECT_EQ(desktop->getActiveForm(), f1);
    EXPECT_EQ(desktop->getForm(0), f3);
    EXPECT_EQ(desktop->getForm(1), f2);
    EXPECT_EQ(desktop->getForm(2), f1);

    f2->setFixedOrder(true);
    desktop->activateForm(f2);
    EXPECT_EQ(desktop->getActiveForm(), f2);
    EXPECT_EQ(desktop->getForm(1), f2) << "a fixed-order form is not raised";
}

TEST_F(DesktopForms, VisibleModalFormKeepsActivation)
{
    CEForm* below = addForm({0, 0, 300, 300});
    auto* belowChild = new CTestControl(desktop, below, {0, 0, 300, 300});
    CEForm* modal = addForm({200, 200, 400, 400});
    auto* modalChild = new CTestControl(desktop, modal, {0, 0, 200, 200});
    modal->showModal(false);
    EXPECT_EQ(desktop->getActiveForm(), modal);

    desktop->activateForm(below);
    EXPECT_EQ(desktop->getActiveForm(), modal);
    EXPECT_EQ(desktop->getForm(1), modal) << "the other form is not raised";

    desktop->mouseDown(-1, 50, 50); // on the lower form, outside the modal one
    desktop->mouseUp(-1, 50, 50);
    EXPECT_EQ(desktop->getActiveForm(), modal);
    EXPECT_TRUE(belowChild->hits.empty()) << "the press reaches no window";
    EXPECT_TRUE(modalChild->hits.empty());
    EXPECT_EQ(desktop->getPressedWindow(), nullptr);

    desktop->mouseDown(-1, 250, 250);
    EXPECT_EQ(modalChild->hits, (std::vector<SHit>{{'d', 50, 50, -1}}));
    desktop->mouseUp(-1, 250, 250);

    // Hidden, the modal form no longer holds on.
    modal->hide();
    desktop->activateForm(below);
    EXPECT_EQ(desktop->getActiveForm(), below);
}

// A message box shown before the form it tells about, then a form made
// and shown after it, then a modal dialog: the box stays last in the paint
// order, takes the press where it overlaps them, and a press on it is
// its own even while the dialog is modal.
TEST_F(DesktopForms, AFormThatStaysInFrontIsDrawnAndHitBeforeFormsShownLater)
{
    CEForm* box = new CEForm(desktop, nullptr, nullptr);
    box->setBounds(100, 100, 200, 100);
    box->setStaysInFront(true);
    auto* boxChild = new CTestControl(desktop, box, {0, 0, 200, 100});
    box->show(false);
    CEForm* list = addForm({0, 0, 400, 400});
    auto* listChild = new CTestControl(desktop, list, {0, 0, 400, 400});
    ASSERT_EQ(desktop->getFormCount(), 2);
    EXPECT_EQ(desktop->getForm(1), box) << "the list shown last stays behind the box";
    CEForm* later = addForm({0, 0, 10, 10});
    EXPECT_EQ(desktop->getForm(2), box) << "a form made later too";
    EXPECT_EQ(desktop->getForm(1), later);

    desktop->mouseDown(-1, 150, 150);
    desktop->mouseUp(-1, 150, 150);
    EXPECT_EQ(boxChild->hits.size(), 2u);
    EXPECT_TRUE(listChild->hits.empty());

    CEForm* dialog = addForm({0, 0, 400, 400});
    dialog->showModal(false);
    EXPECT_EQ(desktop->getForm(3), box);
    desktop->mouseDown(-1, 150, 150);
    EXPECT_EQ(desktop->getActiveForm(), box) << "a modal dialog does not hold the box's press";
    EXPECT_EQ(boxChild->hits.size(), 3u);
    desktop->mouseUp(-1, 150, 150);
}

TEST_F(DesktopForms, ValidationMovesActivationDownTheStack)
{
    CEForm* f1 = addForm({0, 0, 10, 10});
    CEForm* f2 = addForm({0, 0, 10, 10});
    CEForm* f3 = addForm({0, 0, 10, 10});
    f2->hide();
    f3->hide();
    desktop->validateActiveForm();
    EXPECT_EQ(desktop->getActiveForm(), f1) << "the first visible form below";

    EXPECT_EQ(desktop->getForm(2), f1) << "and raised it";

    f1->hide();
    desktop->validateActiveForm();
    EXPECT_EQ(desktop->getActiveForm(), nullptr) << "no visible form below leaves none";
    desktop->validateActiveForm();
    EXPECT_EQ(desktop->getActiveForm(), desktop->getForm(0)) << "the next validation takes the bottom form";
    EXPECT_FALSE(desktop->getActiveForm()->isVisible());

    // The active form at the bottom, hidden: none, even with visible forms above.
    f2->setVisible(true); // visible above, not activated
    desktop->validateActiveForm();
    EXPECT_EQ(desktop->getActiveForm(), nullptr);

}

TEST_F(DesktopForms, ClockAndFrameStep)
{
    desktop->paint(-1.0);
    EXPECT_DOUBLE_EQ(desktop->getTime(), -1.0);
    EXPECT_DOUBLE_EQ(desktop->getFrameStep(), 0.0);
    desktop->paint(0.5);
    EXPECT_DOUBLE_EQ(desktop->getTime(), -0.5);
    EXPECT_DOUBLE_EQ(desktop->getFrameStep(), 0.25);
    desktop->paint(0.125);
    EXPECT_DOUBLE_EQ(desktop->getFrameStep(), 0.125);
}

TEST_F(DesktopForms, MoveMouseByStaysOnTheDesktop)
{
    addForm({0, 0, 10, 10});
    ASSERT_EQ(desktop->getWidth(), 640) << "the canvas size";
    ASSERT_EQ(desktop->getHeight(), 480);
    desktop->mouseMove(-1, 10, 20);
    struct Case {
        CVector3 by;
        CVector2 expected;
    };
    const Case cases[] = {
        {{-50.0f, 0.0f, 0.0f}, {0.0f, 20.0f}},
        {{1000.0f, 0.0f, 0.0f}, {640.0f, 20.0f}},
        {{0.0f, 1000.0f, 0.0f}, {640.0f, 480.0f}},
        {{0.0005f, 0.0f, 0.0f}, {640.0f, 480.0f}}, // too short, ignored
        {{-0.6f, -0.6f, 0.0f}, {639.0f, 479.0f}},  // truncated
    };
    for (const Case& c : cases) {
        desktop->moveMouseBy(c.by);
        EXPECT_EQ(desktop->getMousePosition().x, c.expected.x);
        EXPECT_EQ(desktop->getMousePosition().y, c.expected.y);
    }
    // The owner may change the size the pointer is bound to.
    desktop->setWidth(100);
    desktop->moveMouseBy(CVector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(desktop->getMousePosition().x, 100.0f);
}

using DesktopMouse = DesktopFixture;

TEST_F(DesktopMouse, PressWithinTwoPixelsIsAClickBeyondItADrag)
{
    CEForm* form = addForm({100, 100, 300, 300});
    auto* source = new CTestControl(desktop, form, {0, 0, 50, 50});
    auto* target = new CTestControl(desktop, form, {100, 100, 50, 50});

    // Through the platform queues, one frame per step.
    input.moveTo(110, 110).press().frame();
    input.moveTo(112, 110).frame();
    input.release().frame();
    EXPECT_EQ(source->dragRequests, 0);
    EXPECT_EQ(source->hits,
              (std::vector<SHit>{{'m', 10, 10, -1}, {'d', 10, 10, -1}, {'m', 12, 10, -1}, {'u', 12, 10, -1}}));
    EXPECT_EQ(desktop->getDragObject(), nullptr);

    input.moveTo(110, 110).press().frame();
    input.moveTo(112, 111).frame();
    input.moveTo(150, 150).frame();
    input.moveTo(210, 220).frame();
    EXPECT_EQ(source->dragRequests, 1) << "asked exactly once";
    EXPECT_EQ(source->dragPoint, CIVector2(10, 10)) << "at the press point";
    EXPECT_TRUE(desktop->isDragging());
    ASSERT_NE(desktop->getDragObject(), nullptr);
    input.release().frame();
    EXPECT_EQ(target->hits.back(), (SHit{'D', 10, 20, 0})) << "the drop in the target's coordinates";
    EXPECT_EQ(target->dropSource, source);
    EXPECT_EQ(g_dragDeaths, 1) << "the drag object is released after the drop";
    EXPECT_EQ(desktop->getDragObject(), nullptr);
    EXPECT_EQ(desktop->getPressedWindow(), nullptr);
    EXPECT_FALSE(desktop->isButtonHeld());
}

TEST_F(DesktopMouse, ButtonEventsOfOneFrameAreHandledWhereTheyHappened)
{
    CEForm* form = addForm({100, 100, 300, 300});
    auto* source = new CTestControl(desktop, form, {0, 0, 50, 50});
    auto* target = new CTestControl(desktop, form, {100, 100, 50, 50});

    // A slow frame holds the press on the source and the moves of the drag
    // after it: the press is the source's, and the drag starts from it.
    input.moveTo(110, 110).mouseEventAt(QelMouseEvent::LeftDown, 110, 110).moveTo(150, 150).moveTo(210, 220).frame();
    ASSERT_GE(source->hits.size(), 2u);
    EXPECT_EQ(source->hits[0], (SHit{'m', 10, 10, -1}));
    EXPECT_EQ(source->hits[1], (SHit{'d', 10, 10, -1}));
    EXPECT_EQ(source->dragRequests, 1);
    EXPECT_EQ(source->dragPoint, CIVector2(10, 10));
    EXPECT_TRUE(desktop->isDragging());
    input.release().frame();
    ASSERT_FALSE(target->hits.empty());
    EXPECT_EQ(target->hits.back(), (SHit{'D', 10, 20, 0}));
    EXPECT_EQ(target->dropSource, source);

    // A whole click on the source in a frame that ends with the pointer on
    // the target: the source has its click, the target only the pointer.
    source->hits.clear();
    target->hits.clear();
    input.mouseEventAt(QelMouseEvent::LeftDown, 120, 130)
        .mouseEventAt(QelMouseEvent::LeftUp, 120, 130)
        .moveTo(205, 205)
        .frame();
    EXPECT_EQ(source->hits, (std::vector<SHit>{{'m', 20, 30, -1}, {'d', 20, 30, -1}, {'u', 20, 30, -1}}));
    EXPECT_EQ(target->hits, (std::vector<SHit>{{'m', 5, 5, -1}}));
    EXPECT_EQ(desktop->getHoverWindow(), target);
    EXPECT_EQ(source->dragRequests, 1) << "no drag from the click";
}

TEST_F(DesktopMouse, CaptureWheelAndHover)
{
    CEForm* form = addForm({0, 0, 200, 200});
    auto* a = new CTestControl(desktop, form, {0, 0, 50, 50});
    auto* b = new CTestControl(desktop, form, {100, 100, 50, 50});
    a->offerDrag = false;

    desktop->mouseMove(-1, 110, 120);
    EXPECT_EQ(desktop->getHoverWindow(), b);
    EXPECT_EQ(b->hits, (std::vector<SHit>{{'m', 10, 20, -1}}));

    desktop->mouseDown(1, 10, 10);
    EXPECT_EQ(desktop->getPressedWindow(), a);
    EXPECT_TRUE(desktop->isButtonHeld());
    desktop->mouseMove(-1, 120, 120); // outside a: a still gets it, and b too
    desktop->mouseUp(1, 120, 120);
    EXPECT_EQ(a->hits, (std::vector<SHit>{{'d', 10, 10, 1}, {'m', 120, 120, -1}, {'u', 120, 120, 1}}));
    EXPECT_EQ(b->hits.back(), (SHit{'m', 20, 20, -1}));
    EXPECT_EQ(form->getFocusedControl(), a) << "the press focused a";

    desktop->mouseDown(-1, 10, 10);
    desktop->mouseMove(-1, 120, 120);
    desktop->mouseWheel(-1.0f, -1); // under the pointer, not the pressed window
    EXPECT_EQ(b->hits.back(), (SHit{'w', -1, -1, 0}));
    desktop->mouseUp(-1, 120, 120);

    desktop->mouseMove(-1, 500, 500);
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
}

TEST_F(DesktopMouse, KeysGoToTheActiveFormsFocusedControl)
{
    CEForm* f1 = addForm({0, 0, 100, 100});
    auto* c1 = new CTestControl(desktop, f1, {0, 0, 50, 50});
    CEForm* f2 = addForm({200, 0, 300, 100});
    auto* c2 = new CTestControl(desktop, f2, {0, 0, 50, 50});
    f1->setFocusedControl(c1);
    f2->setFocusedControl(c2);
    desktop->keyDown('A', 1);
    desktop->keyPress(u'a', 2);
    desktop->keyUp('A', 3);
    EXPECT_TRUE(c1->hits.empty());
    EXPECT_EQ(c2->hits, (std::vector<SHit>{{'k', 'A', 1, 0}, {'c', 'a', 2, 0}, {'K', 'A', 3, 0}}));
    desktop->mouseDown(-1, 10, 10); // activates f1
    EXPECT_EQ(desktop->getActiveForm(), f1);
    desktop->keyDown('B', 0);
    EXPECT_EQ(c1->hits.back(), (SHit{'k', 'B', 0, 0}));
}

TEST_F(DesktopMouse, WithoutFormsThePointerIsNotWanted)
{
    EXPECT_TRUE(desktop->isMouseWanted());
    desktop->paint(0.0);
    EXPECT_FALSE(desktop->isMouseWanted());
    desktop->mouseDown(-1, 5, 5);
    EXPECT_FALSE(desktop->isButtonHeld()) << "the press is ignored";
    desktop->mouseMove(-1, 7, 8);
    EXPECT_EQ(desktop->getMousePosition().x, 7.0f) << "the position is still stored";

    // A form whose showsMouse is off does not want it either; one that is
    // visible and has it does.
    CEForm* form = addForm({0, 0, 100, 100});
    bool off = false;
    form->setShowsMouse(off);
    desktop->paint(0.0);
    EXPECT_FALSE(desktop->isMouseWanted());
    bool on = true;
    form->setShowsMouse(on);
    desktop->paint(0.0);
    EXPECT_TRUE(desktop->isMouseWanted());
    form->hide();
    desktop->paint(0.0);
    EXPECT_FALSE(desktop->isMouseWanted());
}

using DesktopLifetime = DesktopFixture;

// The pressed window's handler removes it during its own mouse-up.
TEST_F(DesktopLifetime, PressedWindowRemovedByItsOwnMouseUp)
{
    CEForm* form = addForm({0, 0, 200, 200});
    auto* window = new CTestControl(desktop, form, {0, 0, 50, 50});
    guitest::GuiEventLog receiver;
    receiver.action = [&](int type) {
        if (type == GuiEventMouseUp)
            window->removeFromParent();
    };
    window->eventReceiver = &receiver;
    window->setKeyHandler(&receiver);
    desktop->mouseDown(-1, 10, 10);
    desktop->mouseMove(-1, 30, 30); // a drag runs as well
    desktop->mouseUp(-1, 30, 30);
    EXPECT_EQ(form->getChildCount(), 0);
    EXPECT_EQ(desktop->getPressedWindow(), nullptr);
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
    EXPECT_EQ(form->getFocusedControl(), nullptr);
    desktop->mouseMove(-1, 10, 10);
    desktop->paint(0.1);
}

// Pressed on a window that dies before the release: the capture ends with it.
TEST_F(DesktopLifetime, PressedWindowDestroyedBeforeTheRelease)
{
    CEForm* form = addForm({0, 0, 200, 200});
    auto* window = new CTestControl(desktop, form, {0, 0, 50, 50});
    desktop->mouseDown(-1, 10, 10);
    desktop->mouseMove(-1, 20, 20);
    ASSERT_EQ(desktop->getPressedWindow(), window);
    ASSERT_NE(desktop->getDragObject(), nullptr);
    form->clearChildren();
    EXPECT_EQ(desktop->getPressedWindow(), nullptr);
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
    desktop->mouseMove(-1, 25, 25);
    desktop->mouseUp(-1, 25, 25);
    EXPECT_FALSE(desktop->isButtonHeld());
    EXPECT_EQ(desktop->getDragObject(), nullptr);
}

// The hover window is compared by address: a new window at the address of
// a dead one must not count as hovered.
TEST_F(DesktopLifetime, HoverWindowForgottenWhenItDies)
{
    CEForm* form = addForm({0, 0, 200, 200});
    auto* window = new CTestControl(desktop, form, {0, 0, 50, 50});
    desktop->mouseMove(-1, 10, 10);
    ASSERT_EQ(desktop->getHoverWindow(), window);
    window->removeFromParent();
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
    auto* successor = new CTestControl(desktop, form, {100, 100, 50, 50});
    EXPECT_NE(desktop->getHoverWindow(), successor);
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
}

TEST_F(DesktopLifetime, ActiveFormForgottenWhenItDies)
{
    CEForm* outer = addForm({0, 0, 200, 200});
    auto* inner = new CEForm(desktop, outer, nullptr); // a form inside a form is not in the list
    desktop->activateForm(inner);
    ASSERT_EQ(desktop->getActiveForm(), inner);
    outer->removeChild(inner);
    EXPECT_NE(desktop->getActiveForm(), inner);
    desktop->keyDown('A', 0);
    desktop->validateActiveForm();
    EXPECT_EQ(desktop->getActiveForm(), outer);
}

// Game-side code holds a form and a control past the desktop's end.
TEST(DesktopLifetimeEnd, WindowsOutlivingTheirDesktop)
{
    qel_refptr<CEForm> form;
    qel_refptr<CEBaseWindow> control;
    {
        qel_refptr<CEDesktop> desktop = new CEDesktop(nullptr);
        form = new CEForm(desktop, nullptr, nullptr);
        control = new CTestControl(desktop, form, {0, 0, 50, 50});
        form->show(false);
        desktop->mouseDown(-1, 10, 10);
        desktop->mouseMove(-1, 11, 11);
        ASSERT_EQ(control->getDesktop(), desktop.get());
    }
    EXPECT_EQ(form->getDesktop(), nullptr);
    EXPECT_EQ(control->getDesktop(), nullptr);
    EXPECT_EQ(control->getParent(), form.get()) << "the tree itself stays";
    form->paint();
    form->show(true);
    form->hide();
    control->onMouseDown(5, 5, -1);
    form->removeChild(control);
    control = nullptr;
    form = nullptr;
}

using DesktopSounds = DesktopFixture;

TEST_F(DesktopSounds, CreatedThroughTheEnginesPlayer)
{
    EXPECT_EQ(qel_refptr<CGUISound>(desktop->createSound(u"sound/ui/x.wav")).get(), nullptr) << "no sound interface";

    testsupport::RecordingSoundEngine engine;
    desktop->setSoundInterface(&engine);
    EXPECT_EQ(qel_refptr<CGUISound>(desktop->createSound(CQelString())).get(), nullptr) << "empty name";

    qel_refptr<CGUISound> hover = desktop->createSound(CQelString(), desktop->getDefaultHoverSound());
    qel_refptr<CGUISound> click = desktop->createSound(CQelString(), desktop->getDefaultClickSound());
    qel_refptr<CGUISound> own = desktop->createSound(u"sound/ui/own.wav", desktop->getDefaultClickSound());
    ASSERT_NE(hover.get(), nullptr);
    ASSERT_NE(click.get(), nullptr);
    ASSERT_NE(own.get(), nullptr);
    hover->play();
    own->play();
    const std::vector<std::string> expected = {
        "precache sound/ui/hover1.wav", "precache sound/ui/clicksound1.wav", "precache sound/ui/own.wav",
        "play sound/ui/hover1.wav 0",   "play sound/ui/own.wav 0",
    };
    EXPECT_EQ(engine.player().log, expected);

    // An engine without player makes sounds that stay silent.
    engine.setSoundProvider(nullptr);
    qel_refptr<CGUISound> mute = desktop->createSound(u"sound/ui/mute.wav");
    ASSERT_NE(mute.get(), nullptr);
    mute->play();
    EXPECT_EQ(engine.player().log.size(), expected.size());
}

} // namespace
