// Layouts in the container's pass: the grid, text, layer and border layouts
// as one table of containers and the rectangles their children end up with,
// then the border layout's client rectangles and relative placement, and
// the guards: grids with fewer than one column, a layout replaced while it
// runs, and borders and shifts at the ends of their ranges.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "../support/GuiEventLog.h"
#include "core/RefPtr.h"
#include "form/Form.h"
#include "layout/BorderLayout.h"
#include "layout/GridLayout.h"
#include "layout/LayerLayout.h"
#include "layout/Layout.h"
#include "layout/TextLayout.h"
#include "window/Window.h"

namespace {

// A child that counts how often the pass lays it out and how often it hears
// that its rectangle changed; it may resize itself while it is laid out.
class CLayoutProbe : public CEBaseWindow {
public:
    explicit CLayoutProbe(CEBaseWindow* parent) : CEBaseWindow(nullptr, parent, nullptr)
    {
        eventReceiver = &m_changes;
    }
    void updateLayoutRecursive() override
    {
        ++laidOut;
        rectWhenLaidOut = getWindowRect();
        if (resizeTo) {
            setWidth(resizeTo->x);
            setHeight(resizeTo->y);
        }
        if (whileLaidOut)
            whileLaidOut();
        CEBaseWindow::updateLayoutRecursive();
    }
    void fireChanged() override
    {
        CEBaseWindow::fireChanged();
        if (whenChanged)
            whenChanged();
    }
    int changes() const { return m_changes.count(GuiEventChanged); }

    int laidOut = 0;
    CIntRect rectWhenLaidOut;
    std::optional<CIVector2> resizeTo;
    std::function<void()> whileLaidOut;
    std::function<void()> whenChanged;

private:
    guitest::GuiEventLog m_changes;
};

// The layout info a table row gives a child.
struct SInfo {
    enum EKind { None, Skip, Layer, Border } kind = None;
    int value = 0; // layer border or border position code
    CVector2 shift;
    CVector2 size;

    CEBaseLayoutInfo* make() const
    {
        switch (kind) {
        case Skip:
            return new CENoLayoutInfo();
        case Layer:
            return new CELayerLayoutInfo(value);
        case Border:
            return new CEBorderLayoutInfo(value, shift, size);
        case None:
            break;
        }
        return nullptr;
    }
};
SInfo skip() { return {SInfo::Skip, 0, {}, {}}; }
SInfo layer(int border) { return {SInfo::Layer, border, {}, {}}; }
SInfo at(int code, CVector2 shift = {}, CVector2 size = {}) { return {SInfo::Border, code, shift, size}; }

struct SChildCase {
    CIntRect start;
    SInfo info;
    CIntRect expected;
    int laidOut = 1;
    int changes = 0;
    std::optional<CIVector2> resizeTo = {};
    std::optional<CIntRect> rectWhenLaidOut = {};
};

struct SLayoutCase {
    std::string name;
    std::function<CEBaseLayout*()> layout;
    CIntRect container; // window = client rectangle of a panel
    int panelBorder;    // the panel's inner rectangle is inset by it
    std::vector<SChildCase> children;
};

// A form holding a panel with the layout; the pass runs through the form.
struct SLaidOutPanel {
    explicit SLaidOutPanel(const CIntRect& rect, int border = 0) : form(new CEForm(nullptr, nullptr, nullptr))
    {
        panel = new CEPanel(nullptr, form, nullptr);
        panel->setBoundsAndClientRect(rect);
        panel->setBorder(border);
    }
    CLayoutProbe* add(const CIntRect& rect, CEBaseLayoutInfo* info = nullptr)
    {
        auto* child = new CLayoutProbe(panel);
        child->setBoundsAndClientRect(rect);
        child->setLayoutInfo(info);
        return child;
    }
    void pass()
    {
        panel->requestParentLayout();
        form->layoutIfNeeded();
    }
    qel_refptr<CEForm> form;
    CEPanel* panel;
};

TEST(Layouts, PlaceChildrenInTheContainersPassOrder)
{
    const CIntRect k(0, 0, 10, 10);
    const std::vector<SLayoutCase> cases = {
        {"grid: three columns, skipped child, second row under the tallest",
         [] { return new CEGridLayout(3, 2, 4); },
         {0, 0, 120, 220},
         10,
         {{{0, 0, 10, 10}, {}, {2, 4, 31, 14}, 1, 1},
          {{7, 7, 17, 17}, skip(), {7, 7, 17, 17}, 1, 0},
          {{0, 0, 10, 30}, {}, {35, 4, 64, 34}, 1, 1},
          {{0, 0, 10, 20}, layer(9), {68, 4, 97, 24}, 1, 1},
          {{0, 0, 10, 15}, {}, {2, 38, 31, 53}, 1, 1}}},
        {"grid: widths set before the children lay out, tops after",
         [] { return new CEGridLayout(2, 0, 0); },
         {0, 0, 100, 200},
         0,
         {{{0, 20, 10, 30}, {}, {0, 0, 10, 50}, 1, 1, CIVector2(10, 50), CIntRect(0, 20, 50, 30)},
          {k, {}, {50, 0, 100, 10}, 1, 1},
          {k, {}, {0, 50, 50, 60}, 1, 1}}},
        {"text: two of 40 share a row, the third wraps, a fourth of 40 joins it",
         [] { return new CETextLayout(5, 3); },
         {0, 0, 100, 200},
         0,
         {{{0, 0, 40, 10}, {}, {5, 3, 45, 13}},
          {{0, 0, 40, 12}, {}, {50, 3, 90, 15}},
          {{0, 0, 40, 8}, {}, {5, 18, 45, 26}},
          {{0, 0, 40, 9}, {}, {50, 18, 90, 27}}}},
        {"text: a fourth of 60 wraps again, skipped children stay",
         [] { return new CETextLayout(5, 3); },
         {0, 0, 100, 200},
         0,
         {{{0, 0, 40, 10}, {}, {5, 3, 45, 13}},
          {{0, 0, 40, 12}, {}, {50, 3, 90, 15}},
          {{1, 1, 31, 11}, skip(), {1, 1, 31, 11}},
          {{0, 0, 40, 8}, {}, {5, 18, 45, 26}},
          {{0, 0, 60, 9}, {}, {5, 29, 65, 38}}}},
        {"text: places final sizes, a child wider than the container stays alone",
         [] { return new CETextLayout(5, 3); },
         {0, 0, 100, 200},
         0,
         {{k, {}, {5, 3, 125, 13}, 1, 0, CIVector2(120, 10)}, {{0, 0, 40, 10}, {}, {5, 16, 45, 26}}}},
        {"layer: inset by the info's border, whole area otherwise, before the children lay out",
         [] { return new CELayerLayout(); },
         {0, 0, 200, 100},
         0,
         {{k, layer(10), {10, 10, 190, 90}, 1, 1},
          {k, {}, {0, 0, 200, 100}, 1, 1},
          {k, at(4), {0, 0, 30, 40}, 1, 1, CIVector2(30, 40), CIntRect(0, 0, 200, 100)},
          {k, skip(), k, 1, 0}}},
        {"border: strips around the middle, pass order over child order, others untouched",
         [] { return new CEBorderLayout(0, 5, 0, 0); },
         {0, 0, 320, 220},
         10,
         {{k, at(4), {40, 25, 250, 170}, 1, 1},
          {{0, 0, 10, 20}, at(0), {0, 5, 320, 25}, 1, 1},
          {{0, 0, 10, 30}, at(1), {0, 170, 320, 200}, 1, 1},
          {{0, 0, 40, 10}, at(2), {0, 25, 40, 170}, 1, 1},
          {{0, 0, 50, 10}, at(3), {250, 25, 300, 170}, 1, 1},
          {k, at(7), k, 0, 0},
          {k, at(-1), k, 0, 0},
          {k, {}, k, 0, 0},
          {k, skip(), k, 0, 0},
          {k, layer(3), k, 0, 0}}},
        {"border: centred box and shifted middle",
         [] { return new CEBorderLayout(10, 25, 20, 25); },
         {0, 0, 230, 150},
         0,
         {{k, at(5, {}, {50, 20}), {85, 65, 135, 85}, 1, 1},
          {k, at(5, {-4.5f, 2.9f}, {50.9f, 20.2f}), {80, 67, 130, 87}, 1, 1},
          {k, at(4, {1, 2}), {11, 27, 211, 127}, 1, 1}}},
        {"border: several strips stack, sizes set while laid out give way but the stacking extent",
         [] { return new CEBorderLayout(0, 0, 0, 0); },
         {0, 0, 200, 100},
         0,
         {{{0, 0, 10, 10}, at(0), {0, 0, 200, 15}, 1, 1, CIVector2(30, 15), CIntRect(0, 0, 200, 10)},
          {{0, 0, 10, 20}, at(0, {3, 0}), {3, 15, 203, 35}, 1, 1},
          {{0, 0, 10, 10}, at(1), {0, 90, 200, 100}, 1, 1},
          {{0, 0, 10, 20}, at(1), {0, 70, 200, 90}, 1, 1},
          {{0, 0, 10, 10}, at(2), {0, 35, 10, 70}, 1, 1},
          {{0, 0, 20, 10}, at(2), {10, 35, 30, 70}, 1, 1},
          {{0, 0, 10, 10}, at(3), {190, 35, 200, 70}, 1, 1},
          {{0, 0, 30, 10}, at(3), {150, 35, 190, 70}, 1, 1, CIVector2(40, 99)},
          {k, at(4), {30, 35, 150, 70}, 1, 1, CIVector2(5, 5)},
          {k, at(4), {30, 35, 150, 70}, 1, 1}}},
        {"border: overfull strips leave a middle of height 0",
         [] { return new CEBorderLayout(0, 0, 0, 0); },
         {0, 0, 100, 50},
         0,
         {{{0, 0, 10, 40}, at(0), {0, 0, 100, 40}, 1, 1},
          {{0, 0, 10, 30}, at(1), {0, 20, 100, 50}, 1, 1},
          {{0, 0, 10, 10}, at(2), {0, 40, 10, 40}, 1, 1},
          {{0, 0, 10, 10}, at(3), {90, 40, 100, 40}, 1, 1},
          {k, at(4), {10, 40, 90, 40}, 1, 1}}},
    };
    for (const SLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLaidOutPanel setup(c.container, c.panelBorder);
        std::vector<CLayoutProbe*> children;
        bool resizing = false;
        for (const SChildCase& cc : c.children) {
            CLayoutProbe* child = setup.add(cc.start, cc.info.make());
            child->resizeTo = cc.resizeTo;
            resizing = resizing || cc.resizeTo.has_value();
            children.push_back(child);
        }
        setup.panel->setLayout(c.layout());
        setup.pass();
        EXPECT_FALSE(setup.form->isLayoutPending()) << "placement inside a pass starts no other pass";
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE("child " + std::to_string(i));
            const SChildCase& cc = c.children[i];
            EXPECT_EQ(children[i]->getWindowRect(), cc.expected);
            EXPECT_EQ(children[i]->laidOut, cc.laidOut);
            EXPECT_EQ(children[i]->changes(), cc.changes);
            if (cc.rectWhenLaidOut) {
                EXPECT_EQ(children[i]->rectWhenLaidOut, *cc.rectWhenLaidOut);
            }
        }
        if (resizing)
            continue;
        // Every pass computes from scratch: a second one moves nothing and
        // reports nothing.
        setup.pass();
        for (size_t i = 0; i < children.size(); ++i) {
            SCOPED_TRACE("second pass, child " + std::to_string(i));
            EXPECT_EQ(children[i]->getWindowRect(), c.children[i].expected);
            EXPECT_EQ(children[i]->changes(), c.children[i].changes);
        }
    }
}

// The client edges run from the container's client area (here smaller than
// its window: the container has grown against its reference size) and the
// children's client rectangles, apart from the placement edges.
TEST(BorderLayout, ClientRectanglesAndRelativePlacement)
{
    SLaidOutPanel setup({0, 0, 300, 200});
    setup.panel->setClientRect({0, 0, 200, 150});
    const auto add = [&](int code, const CIntRect& window, const CIntRect& client, CVector2 size = {}) {
        CLayoutProbe* child = setup.add(window, new CEBorderLayoutInfo(code, {}, size));
        child->setClientRect(client);
        return child;
    };
    CLayoutProbe* top = add(0, {0, 0, 10, 20}, {0, 0, 10, 12});
    CLayoutProbe* bottom = add(1, {0, 0, 10, 30}, {0, 0, 10, 25});
    CLayoutProbe* left = add(2, {0, 0, 40, 10}, {0, 0, 30, 10});
    CLayoutProbe* right = add(3, {0, 0, 50, 10}, {0, 0, 35, 10});
    CLayoutProbe* middle = add(4, {0, 0, 10, 10}, {0, 0, 10, 10});
    CLayoutProbe* centred = add(5, {0, 0, 10, 10}, {0, 0, 10, 10}, {50, 20});
    CLayoutProbe* untouched = add(7, {0, 0, 10, 10}, {0, 0, 10, 10});
    // Relative placement that would stretch the strip with the container's
    // growth of 100 x 50 as soon as its client rectangle is set.
    top->setRelativeRect(0, 0, 1, 1);
    top->setBounds(0, 0, 10, 20);
    untouched->setRelativeRect(0, 0, 1, 1);
    const CIntRect untouchedRect = untouched->getWindowRect();
    setup.panel->setLayout(new CEBorderLayout(4, 5, 6, 7));
    setup.pass();

    struct SExpect {
        CLayoutProbe* child;
        CIntRect window;
        CIntRect client;
    };
    const SExpect expected[] = {
        {top, {0, 5, 300, 25}, {0, 0, 200, 12}},
        {bottom, {0, 163, 300, 193}, {0, 0, 200, 25}},
        {left, {4, 25, 44, 163}, {0, 0, 30, 138}},
        {right, {244, 25, 294, 163}, {0, 0, 35, 138}},
        // Client edges: top 5 + 12, bottom 150 - 7 - 25, left 4 + 30,
        // right 200 - 6 - 35.
        {middle, {44, 25, 244, 163}, {0, 0, 125, 101}},
        {centred, {119, 84, 169, 104}, {0, 0, 50, 20}},
    };
    for (const SExpect& e : expected) {
        SCOPED_TRACE(e.child->getLayoutInfo() ? static_cast<CEBorderLayoutInfo*>(e.child->getLayoutInfo())->getPosition()
                                              : -1);
        EXPECT_EQ(e.child->getWindowRect(), e.window);
        EXPECT_EQ(e.child->getClientRect(), e.client);
        float relative[4];
        e.child->getRelativeRect(relative);
        for (float f : relative)
            EXPECT_EQ(f, -1.0f) << "relative placement cleared";
        e.child->applyRelativeRect();
        EXPECT_EQ(e.child->getWindowRect(), e.window);
    }
    EXPECT_EQ(untouched->getWindowRect(), untouchedRect);
    EXPECT_EQ(untouched->getClientRect(), CIntRect(0, 0, 10, 10));
    float relative[4];
    untouched->getRelativeRect(relative);
    EXPECT_EQ(relative[2], 1.0f) << "a child the layout leaves alone keeps its relative placement";
}

// A grid asked for fewer than one column lays its children out as one.
TEST(GridLayout, ColumnsBelowOneLayOutAsOneColumn)
{
    for (int columns : {0, -1, INT_MIN}) {
        SCOPED_TRACE(columns);
        SLaidOutPanel setup({0, 0, 100, 200});
        CLayoutProbe* a = setup.add({0, 0, 10, 10});
        CLayoutProbe* b = setup.add({0, 0, 10, 20});
        setup.panel->setLayout(new CEGridLayout(columns, 2, 4));
        setup.pass();
        EXPECT_EQ(a->getWindowRect(), CIntRect(2, 4, 98, 14));
        EXPECT_EQ(b->getWindowRect(), CIntRect(2, 18, 98, 38));
    }
}

// Code that runs inside a pass (a change handler, a child's own layout) may
// give the container another layout, or give it back the running one. The
// running one finishes the pass and is destroyed after it unless it is back;
// the next pass uses whichever the container holds.
TEST(LayoutPass, LayoutReplacedWhileItRuns)
{
    struct SCase {
        const char* name;
        std::function<CEBaseLayout*()> running;
        SInfo info;
        bool fromChangeHandler; // else from the first child's own layout
        bool restore;           // the running layout is set again at once
        CIntRect second;        // where the running layout puts the second child
    };
    const SCase cases[] = {
        {"grid, change handler", [] { return new CEGridLayout(2, 0, 0); }, {}, true, false, {50, 0, 100, 10}},
        {"layer, change handler", [] { return new CELayerLayout(); }, {}, true, false, {0, 0, 100, 200}},
        {"border, child's layout", [] { return new CEBorderLayout(0, 0, 0, 0); }, at(0), false, false, {0, 10, 100, 20}},
        {"grid, replaced and set again", [] { return new CEGridLayout(2, 0, 0); }, {}, true, true, {50, 0, 100, 10}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLaidOutPanel setup({0, 0, 100, 200});
        CLayoutProbe* first = setup.add({0, 0, 10, 10}, c.info.make());
        CLayoutProbe* second = setup.add({0, 0, 10, 10}, c.info.make());
        setup.panel->setLayout(c.running());
        CEBaseLayout* running = setup.panel->getLayout();
        bool replaced = false;
        std::function<void()> replace = [&] {
            if (replaced)
                return;
            replaced = true;
            setup.panel->setLayout(new CETextLayout(1, 1));
            if (c.restore)
                setup.panel->setLayout(running);
        };
        (c.fromChangeHandler ? first->whenChanged : first->whileLaidOut) = replace;
        setup.pass();
        EXPECT_EQ(second->getWindowRect(), c.second) << "the running layout finished the pass";
        setup.pass();
        if (c.restore) {
            EXPECT_EQ(setup.panel->getLayout(), running);
            EXPECT_EQ(second->getWindowRect(), c.second);
        } else {
            EXPECT_NE(dynamic_cast<CETextLayout*>(setup.panel->getLayout()), nullptr);
            EXPECT_EQ(first->getWindowRect().m_min, CIVector2(1, 1)) << "the next pass uses the new layout";
        }
    }
}

// Borders, shifts and sizes come from descriptions: at the ends of their
// ranges (and shifts that are not numbers) the layouts still give rectangles
// within the layout range with extents of at least 0, and never overflow.
TEST(LayoutPass, ExtremeBordersShiftsAndSizesStayInRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char* name;
        std::function<CEBaseLayout*()> layout;
        std::vector<SInfo> infos;
    };
    const SCase cases[] = {
        {"grid", [] { return new CEGridLayout(2, INT_MAX, INT_MIN); }, {{}, {}, {}}},
        {"grid, negative borders", [] { return new CEGridLayout(INT_MAX, INT_MIN, INT_MAX); }, {{}, {}}},
        {"text", [] { return new CETextLayout(INT_MAX, INT_MIN); }, {{}, {}, {}}},
        {"text, negative borders", [] { return new CETextLayout(INT_MIN, INT_MAX); }, {{}, {}, {}}},
        {"layer", [] { return new CELayerLayout(); }, {layer(INT_MIN), layer(INT_MAX)}},
        {"border",
         [] { return new CEBorderLayout(INT_MAX, INT_MIN, INT_MIN, INT_MAX); },
         {at(0, {nan, 1e30f}), at(1, {-1e30f, nan}), at(2, {inf, -inf}), at(3, {1e30f, 1e30f}),
          at(4, {-inf, nan}), at(5, {nan, nan}, {1e30f, -5}), at(5, {1, 1}, {nan, inf})}},
        {"border, negative borders",
         [] { return new CEBorderLayout(INT_MIN, INT_MAX, INT_MAX, INT_MIN); },
         {at(0), at(0), at(1), at(2), at(3), at(3), at(4), at(5, {}, {-inf, 1e30f})}},
    };
    const int64_t limit = kLayoutPixelLimit;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLaidOutPanel setup({0, 0, 100, 100});
        std::vector<CLayoutProbe*> children;
        for (const SInfo& info : c.infos)
            children.push_back(setup.add({0, 0, 10, 10}, info.make()));
        setup.panel->setLayout(c.layout());
        setup.pass();
        setup.pass();
        for (CLayoutProbe* child : children) {
            const CIntRect r = child->getWindowRect();
            EXPECT_GE(r.m_min.x, -limit);
            EXPECT_LE(r.m_min.x, limit);
            EXPECT_GE(r.m_min.y, -limit);
            EXPECT_LE(r.m_min.y, limit);
            EXPECT_GE(r.width(), 0);
            EXPECT_LE(r.width(), limit);
            EXPECT_GE(r.height(), 0);
            EXPECT_LE(r.height(), limit);
        }
    }
}

} // namespace
