// The window tree: defaults and geometry, hit testing, event dispatch and
// click focus, the child array, and the lifetime rules (parent pointers,
// handlers that destroy the window they are called from).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "form/Form.h"
#include "layout/Layout.h"
#include "painter/Painter.h"
#include "support/GuiEventLog.h"
#include "window/Window.h"

namespace {

using guitest::GuiEventLog;

// A painter that writes its hook calls into a shared journal.
class CHookPainter : public CEBasePainter {
public:
    // The journal is borrowed, not owned, so it has to outlive the window that holds this painter.
    // The tests declare the vector before the window, which makes the window go first.
    explicit CHookPainter(std::vector<std::string>* journal) : m_journal(journal) {}
    void onMouseDown(CEBaseWindow*, int x, int y, int b) override { log("down", x, y, b); }
    void onMouseUp(CEBaseWindow*, int x, int y, int b) override { log("up", x, y, b); }
    void onMouseMove(CEBaseWindow*, int x, int y, int b) override { log("move", x, y, b); }
    // The wheel delta is cut to an int for the log, so a fraction such as 0.5 would be recorded as
    // 0. The tests pass whole deltas.
    void onMouseWheel(CEBaseWindow*, float d, int s) override { log("wheel", static_cast<int>(d), s, 0); }
    void onKeyDown(CEBaseWindow*, int k, int m) override { log("keydown", k, m, 0); }
    void onKeyUp(CEBaseWindow*, int k, int m) override { log("keyup", k, m, 0); }
    void onChar(CEBaseWindow*, char16_t c, int m) override { log("char", c, m, 0); }
    void onFocusGained(CEBaseWindow*) override { m_journal->push_back("gained"); }
    void onFocusLost(CEBaseWindow*) override { m_journal->push_back("lost"); }
    // Shrinks the window rectangle by the inset on all four sides, in the parent's coordinates. A
    // window of (100, 50, 300, 250) with an inset of 4 gives (104, 54, 296, 246).
    void getClientRect(CEBaseWindow* w, CIntRect& out) override
    {
        const CIntRect r = w->getWindowRect();
        out = CIntRect(r.m_min.x + inset, r.m_min.y + inset, r.m_max.x - inset, r.m_max.y - inset);
    }
    // Zero makes the client rectangle equal to the window rectangle. A test that needs a frame
    // sets this before it reads positions or sizes.
    int inset = 0;

private:
    // Writes the name and always three numbers, so hooks with fewer arguments pad with 0: a key
    // down with code 65430 and modifiers 3 becomes "keydown 65430 3 0". Expected strings must
    // include the padding. The focus hooks don't go through here and log a bare word.
    void log(const char* what, int a, int b, int c)
    {
        m_journal->push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                             std::to_string(c));
    }
    std::vector<std::string>* m_journal;
};

// Counts its destruction.
class CCountedWindow : public CEBaseControl {
public:
    // The counter belongs to the test and must outlive the window, because the destructor writes
    // through the pointer. With a null parent nobody holds a reference to the new window.
    CCountedWindow(CEBaseWindow* parent, int* deaths) : CEBaseControl(nullptr, parent, nullptr), m_deaths(deaths) {}
    ~CCountedWindow() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST(WindowGeometry, DefaultsAndRectangles)
{
    qel_refptr<CEBaseWindow> window = new CEBaseWindow(nullptr, nullptr, nullptr);
    EXPECT_EQ(window->getWindowRect(), CIntRect(0, 0, 100, 100));
    EXPECT_EQ(window->getClientRect(), CIntRect(0, 0, 100, 100));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->getText().isEmpty());
    EXPECT_FALSE(window->canFocus());
    // A control differs from a plain window in its defaults: it has a caption text and can take
    // focus.
    qel_refptr<CEBaseControl> control = new CEBaseControl(nullptr, nullptr, nullptr);
    EXPECT_TRUE(control->getCaption() == CQelString(u"Caption"));
    EXPECT_TRUE(control->canFocus());

    // The 5-pixel minimum applies to the rectangle form only.
    window->setBounds(CIntRect(10, 10, 12, 200));
    // The rectangle asked for is 2 wide (10 to 12), so the right edge is pushed to 10 + 5 = 15.
    // The left edge and the height stay as given.
    EXPECT_EQ(window->getWindowRect(), CIntRect(10, 10, 15, 200));
    EXPECT_EQ(window->getClientRect(), CIntRect(0, 0, 100, 100)) << "moving leaves the client rectangle";
    // Moving the left edge carries the right edge along: the width of 5 is kept, giving 30 to 35.
    window->setLeft(30);
    EXPECT_EQ(window->getWindowRect(), CIntRect(30, 10, 35, 200));
}

// Each edge of the child is its client rectangle edge plus a fraction of the parent's growth,
// where growth is the parent's current size minus its client size.
TEST(WindowGeometry, RelativePlacementFollowsTheParentsGrowth)
{
    qel_refptr<CEBaseWindow> parent = new CEBaseWindow(nullptr, nullptr, nullptr);
    parent->setBoundsAndClientRect(CIntRect(0, 0, 100, 50));
    // The four-number form takes x, y, width and height and leaves the client rectangle alone.
    // That difference is the growth the child reacts to: 150 - 100 = 50 across and 50 - 50 = 0
    // down.
    parent->setBounds(0, 0, 150, 50); // grown by 50 across, client stays 100 wide
    auto* child = new CEBaseWindow(nullptr, parent, nullptr);
    child->setClientRect(CIntRect(10, 10, 90, 40));
    // Left is 10 + 0 x 50 = 10 and right is 90 + 1 x 50 = 140. Top and bottom stay at 10 and 40,
    // since the parent did not grow in height.
    child->setRelativeRect(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(child->getWindowRect(), CIntRect(10, 10, 140, 40));

    // Fractions outside [0, 1] are clamped; (1, 0, 1, 0) keeps the size.
    child->setRelativeRect(2.0f, 0.0f, 1.0f, 0.0f);
    // The left fraction 2 counts as 1, so left is 10 + 50 = 60 and right is 90 + 50 = 140. The
    // width is still the original 80.
    EXPECT_EQ(child->getWindowRect(), CIntRect(60, 10, 140, 40));

    // Switched off: the window keeps what was set last.
    child->setRelativeRect(-1.0f, -1.0f, -1.0f, -1.0f);
    child->setBounds(CIntRect(1, 2, 30, 40));
    child->updateLayoutRecursive();
    EXPECT_EQ(child->getWindowRect(), CIntRect(1, 2, 30, 40));
}

// A container's absolute position is that of its inner area, so its own frame is already counted:
// 100 + 4 and 50 + 4. The child adds its offset to that, 104 + 10 and 54 + 20, and toLocal and
// toGlobal subtract and add the resulting (114, 74).
TEST(WindowGeometry, AbsolutePositionCountsTheInnerOriginOfContainers)
{
    std::vector<std::string> journal;
    auto* painter = new CHookPainter(&journal);
    painter->inset = 4;
    qel_refptr<CEBaseContainer> outer = new CEBaseContainer(nullptr, nullptr, painter);
    outer->setBounds(100, 50, 200, 200);
    auto* plain = new CEBaseWindow(nullptr, outer, nullptr);
    plain->setBounds(10, 20, 50, 50);
    EXPECT_EQ(outer->getAbsolutePosition(), CIVector2(104, 54));
    EXPECT_EQ(plain->getAbsolutePosition(), CIVector2(114, 74));
    EXPECT_EQ(plain->toLocal(CIVector2(120, 80)), CIVector2(6, 6));
    EXPECT_EQ(plain->toGlobal(CIVector2(6, 6)), CIVector2(120, 80));
    // getWidth() takes the inset off both sides, 200 - 2 x 4 = 192, while width() gives the outer
    // size. The two are not interchangeable for containers.
    EXPECT_EQ(outer->getWidth(), 192) << "a container's width is its inner width";
    EXPECT_EQ(outer->width(), 200);
}

// Points are given in the coordinates of the panel's parent. The panel subtracts its inner origin
// (10, 10) before it asks its children, so a child position is relative to the inner area.
TEST(WindowHitTest, EdgesOfWindowsAndContainers)
{
    qel_refptr<CEPanel> panel = new CEPanel(nullptr, nullptr, nullptr);
    panel->setBounds(0, 0, 100, 100);
    panel->setBorder(10); // inner (10, 10, 90, 90), 80 wide
    auto* child = new CEBaseWindow(nullptr, panel, nullptr);
    // In the panel's own coordinates the child covers x from 80 to 110 and y from 10 to 30, while
    // the inner area ends at x = 90. Only the part inside the inner area can be hit.
    child->setBounds(70, 0, 30, 20); // reaches past the inner right edge

    struct Case {
        CIVector2 p;
        CEBaseWindow* expected;
        const char* what;
    };
    // The inner right edge counts as inside, unlike the right edge of a window: (90, 15) becomes
    // (80, 5) and finds the child, but (91, 15) stays with the panel although the child extends
    // there. (85, 45) becomes (75, 35), below the child's height of 20.
    const Case cases[] = {
        {{100, 5}, nullptr, "the right edge misses"},
        {{5, 100}, nullptr, "the bottom edge misses"},
        {{0, 0}, panel.get(), "the top-left corner hits"},
        {{5, 15}, panel.get(), "the border is the container"},
        {{90, 15}, child, "the inner right edge reaches the children"},
        {{91, 15}, panel.get(), "beyond the inner right edge is the container"},
        {{85, 15}, child, "inside the child"},
        {{85, 45}, panel.get(), "inside, below the child"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel->hitTest(c.p), c.expected) << c.what;

    auto* plain = new CEBaseWindow(nullptr, panel, nullptr);
    plain->setBounds(0, 0, 20, 20);
    // With the default bounds of 100 x 100 this grandchild covers (19, 19), yet the test below
    // must still return the plain window.
    new CEBaseWindow(nullptr, plain, nullptr); // a plain window's children are never tested
    EXPECT_EQ(plain->hitTest(CIVector2(19, 19)), plain);
    EXPECT_EQ(plain->hitTest(CIVector2(20, 19)), nullptr);
    EXPECT_EQ(panel->hitTest(CIVector2(11, 11)), plain) << "the last child is tested first";
    // The point (11, 11) is (1, 1) in the inner area. Once this window is hidden nothing else lies
    // there, so the hit falls back to the panel.
    plain->setVisible(false);
    EXPECT_EQ(panel->hitTest(CIVector2(11, 11)), panel.get()) << "hidden windows are skipped";
}

// Painter hook, key handler and receiver all write into one journal, which shows their relative
// order. The two event logs show separately which events reach each listener and with what
// arguments.
TEST(WindowEvents, PainterHookFirstThenKeyHandlerThenReceiver)
{
    std::vector<std::string> journal;
    qel_refptr<CEBaseWindow> window = new CEBaseWindow(nullptr, nullptr, new CHookPainter(&journal));
    GuiEventLog keys, receiver;
    keys.checkCalls = receiver.checkCalls = true;
    window->setKeyHandler(&keys);
    window->eventReceiver = &receiver;
    keys.action = [&](int) { journal.push_back("key handler"); };
    receiver.action = [&](int) { journal.push_back("receiver"); };

    // 0xff96 is 65430 in the journal. The modifiers 3 reach the painter hook but do not appear in
    // the event entries.
    window->onKeyDown(0xff96, 3);
    window->onChar(u'a', 0);
    window->onKeyUp(0xff96, 0);
    window->onMouseDown(4, 5, -1);
    window->onMouseUp(6, 7, 1);
    window->onMouseMove(8, 9, 0);
    window->onMouseWheel(-1.0f, -1);
    window->fireChanged();

    CEBaseWindow* w = window.get();
    // The key handler sees only the three keyboard events. Key down and character arrive under the
    // same code 16, so a handler can't tell them apart by the code alone.
    const std::vector<GuiEventLog::Entry> expectedKeys = {{w, 16, 0xff96}, {w, 16, 'a'}, {w, 15, 0xff96}};
    EXPECT_EQ(keys.entries, expectedKeys);
    const std::vector<GuiEventLog::Entry> expectedReceiver = {
        {w, 16, 0xff96}, {w, 16, 'a'}, {w, 15, 0xff96},          {w, 12, 0, 4, 5, -1},
        {w, 14, 0, 6, 7, 1}, {w, 11, 0, 8, 9, 0}, {w, 13, -1}, {w, 19, 0},
    };
    EXPECT_EQ(receiver.entries, expectedReceiver);
    // Keyboard events leave three lines each, and mouse events two because the key handler is
    // skipped. The last lone "receiver" comes from fireChanged(), which calls no painter hook.
    const std::vector<std::string> expectedJournal = {
        "keydown 65430 3 0", "key handler", "receiver", "char 97 0 0", "key handler", "receiver",
        "keyup 65430 0 0",   "key handler", "receiver", "down 4 5 -1",  "receiver",    "up 6 7 1",
        "receiver",          "move 8 9 0",  "receiver", "wheel -1 -1 0", "receiver",   "receiver",
    };
    EXPECT_EQ(journal, expectedJournal);
}

// Focus moves only if 0 < x < width and 0 < y < height, which is stricter than hit testing, where
// the top-left corner counts. The event itself is dispatched whether or not the point qualifies.
TEST(WindowEvents, ClickFocusNeedsAPointStrictlyInside)
{
    std::vector<std::string> journal;
    qel_refptr<CEForm> form = new CEForm(nullptr, nullptr, nullptr);
    auto* first = new CEBaseControl(nullptr, form, new CHookPainter(&journal));
    auto* second = new CEBaseControl(nullptr, form, nullptr);
    first->setBounds(0, 0, 50, 20);
    GuiEventLog receiver;
    receiver.checkCalls = true;
    first->eventReceiver = &receiver;

    first->onMouseDown(0, 5, -1);
    EXPECT_EQ(receiver.entries.size(), 1u) << "the press is dispatched";
    EXPECT_EQ(form->getFocusedControl(), nullptr) << "x = 0 does not move the focus";
    first->onMouseDown(50, 5, -1);
    EXPECT_EQ(form->getFocusedControl(), nullptr) << "x = width does not either";

    // On a control of 50 x 20, (1, 19) is the bottom-left point that still counts as strictly
    // inside.
    first->onMouseDown(1, 19, -1);
    EXPECT_EQ(form->getFocusedControl(), first);
    EXPECT_TRUE(first->hasFocus());
    // The second control keeps its default size of 100 x 100, so (3, 3) is inside. The button
    // value differs from the earlier presses, and focus moves all the same.
    second->onMouseDown(3, 3, 1);
    EXPECT_EQ(form->getFocusedControl(), second);
    EXPECT_FALSE(first->hasFocus());
    EXPECT_TRUE(second->hasFocus());
    // The press reaches the painter before the focus changes, hence "down" ahead of "gained". Only
    // the first control has a recording painter, so the second one's focus gain leaves no line.
    const std::vector<std::string> expected = {"down 0 5 -1", "down 50 5 -1", "down 1 19 -1", "gained", "lost"};
    EXPECT_EQ(journal, expected);

    // A control outside any form never takes focus.
    qel_refptr<CEBaseControl> loose = new CEBaseControl(nullptr, nullptr, nullptr);
    // The point is strictly inside the default bounds, so the missing form is the only thing that
    // keeps focus away.
    loose->onMouseDown(5, 5, -1);
    EXPECT_FALSE(loose->hasFocus());
}

// The raw pointers are valid only while the parent holds the children. After a child is removed
// its pointer may be compared but no longer followed.
TEST(WindowChildren, ArrayOrderAndBounds)
{
    qel_refptr<CEBaseWindow> parent = new CEBaseWindow(nullptr, nullptr, nullptr);
    auto* a = new CEBaseWindow(nullptr, parent, nullptr);
    auto* b = new CEBaseWindow(nullptr, parent, nullptr);
    auto* c = new CEBaseWindow(nullptr, parent, nullptr);
    EXPECT_EQ(a->getRefCount(), 1) << "the parent holds the first reference";
    qel_refptr<CEBaseWindow> stranger = new CEBaseWindow(nullptr, nullptr, nullptr);
    // Removing a window that is not a child, or null, must leave the array untouched, so the count
    // is still 3.
    parent->removeChild(stranger);
    parent->removeChild(nullptr);
    ASSERT_EQ(parent->getChildCount(), 3);
    parent->removeChild(b);
    ASSERT_EQ(parent->getChildCount(), 2);
    EXPECT_EQ(parent->getChild(0), a);
    // The array closes the gap: c moves from index 2 to 1, and index 2 is now out of range and
    // yields null, as a negative index does.
    EXPECT_EQ(parent->getChild(1), c);
    EXPECT_EQ(parent->getChild(2), nullptr);
    EXPECT_EQ(parent->getChild(-1), nullptr);
    parent->clearChildren();
    EXPECT_EQ(parent->getChildCount(), 0);
    EXPECT_EQ(parent->getChild(0), nullptr);
}

// The counted references keep the children alive after the parent lets go of them. A stale parent
// pointer would then lead to freed memory, so each of the three ways to part must reset it: single
// removal, clearing, and the parent's destruction.
TEST(WindowLifetime, RemovedChildrenForgetTheirParent)
{
    qel_refptr<CEBaseWindow> kept1, kept2, kept3;
    {
        qel_refptr<CEBaseWindow> parent = new CEBaseWindow(nullptr, nullptr, nullptr);
        kept1 = new CEBaseWindow(nullptr, parent, nullptr);
        kept2 = new CEBaseWindow(nullptr, parent, nullptr);
        kept3 = new CEBaseWindow(nullptr, parent, nullptr);
        parent->removeChild(kept1);
        EXPECT_EQ(kept1->getParent(), nullptr) << "removeChild";
        // This child is held by the parent alone, so clearChildren() has to deal with children
        // that die and children that survive in the same pass.
        new CEBaseWindow(nullptr, parent, nullptr);
        parent->clearChildren();
        EXPECT_EQ(kept2->getParent(), nullptr) << "clearChildren";
        // The earlier kept3 already left the parent, so this assignment drops its last reference.
        // The new one stays attached until the scope ends and covers the parent's death.
        kept3 = new CEBaseWindow(nullptr, parent, nullptr);
        EXPECT_EQ(kept3->getParent(), parent.get());
    }
    // The parent is gone; the survivors must not reach it.
    EXPECT_EQ(kept3->getParent(), nullptr) << "the parent's death";
    for (CEBaseWindow* w : {kept1.get(), kept2.get(), kept3.get()}) {
        EXPECT_EQ(w->getTopLevel(), nullptr);
        EXPECT_EQ(w->getForm(), nullptr);
        // Both calls must cope with a null parent; there is nothing to notify and nothing to
        // leave.
        w->requestParentLayout();
        w->removeFromParent();
    }
}

// The form has to forget its focused control even when that control is not the removed child but
// sits deeper in its subtree. Otherwise it would keep a pointer to a destroyed window.
TEST(WindowLifetime, FocusedControlLeavesTheFormWithItsSubtree)
{
    qel_refptr<CEForm> form = new CEForm(nullptr, nullptr, nullptr);
    auto* panel = new CEPanel(nullptr, form, nullptr);
    auto* inner = new CEBaseControl(nullptr, panel, nullptr);
    form->setFocusedControl(inner);
    form->removeChild(panel); // the panel and its control die
    EXPECT_EQ(form->getFocusedControl(), nullptr);

    auto* direct = new CEBaseControl(nullptr, form, nullptr);
    form->setFocusedControl(direct);
    form->clearChildren();
    EXPECT_EQ(form->getFocusedControl(), nullptr);
}

// A handler removes the window it is called from. The window must live to
// the end of the call and die right after it.
TEST(WindowLifetime, HandlerMayRemoveTheCallingWindow)
{
    struct Case {
        const char* what;
        std::function<void(CEBaseWindow*)> fire;
        // Chooses which listener does the removal: the key handler, with a separate receiver
        // attached to see whether dispatch goes on, or the receiver itself.
        bool viaKeyHandler;
    };
    const Case cases[] = {
        {"mouse down", [](CEBaseWindow* w) { w->onMouseDown(5, 5, -1); }, false},
        {"mouse up", [](CEBaseWindow* w) { w->onMouseUp(5, 5, -1); }, false},
        {"mouse move", [](CEBaseWindow* w) { w->onMouseMove(5, 5, -1); }, false},
        {"wheel", [](CEBaseWindow* w) { w->onMouseWheel(1.0f, 1); }, false},
        {"key down", [](CEBaseWindow* w) { w->onKeyDown('A', 0); }, true},
        {"key up", [](CEBaseWindow* w) { w->onKeyUp('A', 0); }, true},
        {"character", [](CEBaseWindow* w) { w->onChar(u'a', 0); }, true},
        {"changed", [](CEBaseWindow* w) { w->fireChanged(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int deaths = 0;
        qel_refptr<CEForm> form = new CEForm(nullptr, nullptr, nullptr);
        // The form's child array holds the only reference, so removal alone would destroy the
        // window in the middle of its own event method.
        auto* window = new CCountedWindow(form, &deaths);
        form->setFocusedControl(window);
        GuiEventLog handler, receiver;
        handler.checkCalls = receiver.checkCalls = true;
        // Starts at -1 so that a handler that never ran can't be mistaken for one that ran and saw
        // no death.
        int deathsInCall = -1;
        // Removal drops the form's reference while dispatch is still running. The count read right
        // after it must be 0, because the dispatching method holds the window until it returns.
        handler.action = [&](int) {
            window->removeFromParent();
            deathsInCall = deaths;
        };
        if (c.viaKeyHandler) {
            window->setKeyHandler(&handler);
            window->eventReceiver = &receiver;
        } else {
            window->eventReceiver = &handler;
        }
        c.fire(window);
        EXPECT_EQ(deathsInCall, 0) << "alive during the call";
        EXPECT_EQ(deaths, 1) << "gone after it";
        EXPECT_EQ(form->getFocusedControl(), nullptr);
        EXPECT_EQ(form->getChildCount(), 0);
        // For key events the handler removes the window first, and the receiver must still be
        // called afterwards, giving one entry. In the other cases this receiver was never attached
        // and stays empty.
        EXPECT_EQ(receiver.entries.size(), c.viaKeyHandler ? 1u : 0u) << "the receiver still gets key events";
    }
}

// A window that nobody holds by count belongs to its creator: dispatch must
// not take and drop a reference that would destroy it.
TEST(WindowLifetime, UncountedWindowSurvivesDispatch)
{
    int deaths = 0;
    // Without a parent the reference count is zero. Taking a reference for the call and dropping
    // it would go 0, 1, 0 and destroy the window, and the delete below would then free it twice.
    auto* window = new CCountedWindow(nullptr, &deaths);
    window->onMouseDown(5, 5, -1);
    window->onKeyDown('A', 0);
    window->paint();
    EXPECT_EQ(deaths, 0);
    delete window;
    EXPECT_EQ(deaths, 1);
}

// Logs each layout call, and its own destruction, into a journal that it does not own. The flag
// passed in decides which path the container takes between the horizontal and the vertical pass.
class CRecordingLayout : public CEBaseLayout {
public:
    explicit CRecordingLayout(std::vector<std::string>* journal, bool complete) : m_journal(journal), m_complete(complete)
    {
    }
    ~CRecordingLayout() override { m_journal->push_back("deleted"); }
    void setContainer(CEBaseContainer* c) override
    {
        // The base call stores the container, which getContainer() is later expected to return.
        // Without it the log would look right but the layout would not be attached.
        CEBaseLayout::setContainer(c);
        m_journal->push_back("container");
    }
    void layoutHorizontal() override { m_journal->push_back("horizontal"); }
    bool isCompleteLayout() override { return m_complete; }
    void layoutComplete() override { m_journal->push_back("complete"); }
    void layoutVertical() override { m_journal->push_back("vertical"); }

private:
    std::vector<std::string>* m_journal;
    bool m_complete;
};

// Keeps every notified size in a list rather than just the last, so a repeated or extra
// notification would show up as a second element.
class CRecordingLayoutInfo : public CEBaseLayoutInfo {
public:
    void onWidthChanged(int w) override { widths.push_back(w); }
    void onHeightChanged(int h) override { heights.push_back(h); }
    std::vector<int> widths, heights;
};

class CLayoutChild : public CEBaseWindow {
public:
    CLayoutChild(CEBaseWindow* parent, std::vector<std::string>* journal)
        : CEBaseWindow(nullptr, parent, nullptr), m_journal(journal)
    {
    }
    // Does not call the base method, so the log marks only the moment when the container reaches
    // this child.
    void updateLayoutRecursive() override { m_journal->push_back("child"); }

private:
    std::vector<std::string>* m_journal;
};

TEST(WindowLayout, ContainersRunTheirLayoutAndRequestsReachTheForm)
{
    // Must be declared before the form. The form is destroyed first and takes the container's
    // layout with it, whose destructor still writes "deleted" here.
    std::vector<std::string> journal;
    qel_refptr<CEForm> form = new CEForm(nullptr, nullptr, nullptr);
    auto* container = new CEBaseContainer(nullptr, form, nullptr);
    new CLayoutChild(container, &journal);
    // Clears the request left over from building the tree, so that the pending flag seen below can
    // only come from setLayout().
    form->layoutIfNeeded();
    EXPECT_FALSE(form->isLayoutPending());

    container->setLayout(new CRecordingLayout(&journal, false));
    EXPECT_TRUE(form->isLayoutPending()) << "setLayout requests a layout";
    EXPECT_EQ(container->getLayout()->getContainer(), container);
    journal.clear();
    container->updateLayoutRecursive();
    // An incomplete layout leaves the children to the container, which updates them after the
    // horizontal pass and before the vertical one.
    EXPECT_EQ(journal, (std::vector<std::string>{"horizontal", "child", "vertical"}));

    journal.clear();
    // The container owns its layout and destroys the old one before it attaches the new one, as
    // the journal order shows. A pointer to the replaced layout is dead after this call.
    container->setLayout(new CRecordingLayout(&journal, true));
    EXPECT_EQ(journal, (std::vector<std::string>{"deleted", "container"}));
    journal.clear();
    container->updateLayoutRecursive();
    // A complete layout takes over the middle step, so layoutComplete() runs in place of the
    // container's own walk and the child is not visited.
    EXPECT_EQ(journal, (std::vector<std::string>{"horizontal", "complete", "vertical"}));

    auto* info = new CRecordingLayoutInfo;
    container->setLayoutInfo(info);
    // Resets the pending flag again, so the last check shows that changing the bounds requests a
    // layout by itself.
    form->layoutIfNeeded();
    container->setBounds(1, 2, 30, 40);
    EXPECT_EQ(info->widths, std::vector<int>{30});
    EXPECT_EQ(info->heights, std::vector<int>{40});
    EXPECT_TRUE(form->isLayoutPending());
}

// A painter finds the form painter through the window it is attached to. Never attached, or
// attached to a window outside any form, both give null, so callers have to expect it.
TEST(PainterBase, HintsAttachAndFormPainter)
{
    qel_refptr<CEBasePainter> loose = new CEBasePainter();
    EXPECT_EQ(loose->getFormPainter(), nullptr) << "never attached";
    // The size hints and the opaque flag are fixed defaults that don't need a window, hence the
    // null argument.
    EXPECT_EQ(loose->getMaxSize(nullptr), CIVector2(32000, 32000));
    EXPECT_EQ(loose->getMinSize(nullptr), CIVector2(0, 0));
    EXPECT_EQ(loose->getPreferredSize(nullptr), CIVector2(100, 20));
    EXPECT_TRUE(loose->isOpaque(nullptr));

    auto* formPainter = new CEBasePainter();
    auto* childPainter = new CEBasePainter();
    qel_refptr<CEForm> form = new CEForm(nullptr, nullptr, formPainter);
    auto* child = new CEBaseWindow(nullptr, form, childPainter);
    // Handing the painter to the window's constructor is enough to attach it; no separate call is
    // made.
    EXPECT_EQ(childPainter->getWindow(), child);
    EXPECT_EQ(childPainter->getFormPainter(), formPainter);
    EXPECT_EQ(formPainter->getFormPainter(), formPainter) << "a form painter gets itself";

    // The base client rectangle is the window rectangle, inverted ones too.
    child->setBounds(CIntRect(10, 10, 20, 20));
    CIntRect r;
    childPainter->getClientRect(child, r);
    EXPECT_EQ(r, CIntRect(10, 10, 20, 20));
    qel_refptr<CEBaseWindow> outside = new CEBaseWindow(nullptr, nullptr, new CEBasePainter());
    EXPECT_EQ(outside->getPainter()->getFormPainter(), nullptr) << "a window outside any form";
}

} // namespace
