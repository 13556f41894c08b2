// The engine settings GUI builder: which element each description gets,
// where panels put their rows and preset buttons, notebook pages, and the
// lifetime of the element tree against the windows the desktop may hold.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "../support/EngineGUIFixture.h"
#include "control/Button.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "core/HotKey.h"
#include "platform/Keys.h"

namespace {

using guitest::EngineGUIForm;

// The sources in the rows point straight at these members, so a change made through a control can
// be read here. Some tests count on the starting value of 3.
class EngineGUIBuilder : public EngineGUIForm {
protected:
    int intValue = 3;
    float floatValue = 0.5f;
    bool boolValue = false;
    CQelString text;
    THotKey keys;
};

TEST_F(EngineGUIBuilder, EachDescriptionGetsItsElement)
{
    struct Case {
        const char* what;
        CBaseDesc* description;
        // The class is compared exactly through typeid, so an element of a derived class would not
        // pass for its base.
        const std::type_info* element; // null: none
    };
    auto intRow = [](int lo, int hi) {
        auto* d = new CIntDesc();
        d->setMin(lo);
        d->setMax(hi);
        return d;
    };
    auto floatRow = [](double lo, double hi) {
        auto* d = new CFloatDesc();
        d->setMin(lo);
        d->setMax(hi);
        return d;
    };
    auto enumRow = [](int items) {
        auto* d = new CEnumDesc();
        d->setEnumeration(numbered(items));
        return d;
    };
    auto group = [](int kind) {
        auto* g = new CGroupDesc();
        g->setLayoutKind(kind);
        return g;
    };
    // The table sits on the limits where the choice flips: 127 against 128, just under 1000
    // against 1000, 10 items against 11. In the full int range the distance from lowest to highest
    // does not fit an int; wrapped around it would be -1 and look small enough for a slider.
    const std::vector<Case> cases = {
        {"int 0..127", intRow(0, 127), &typeid(CEngineGUISlider)},
        {"int 0..128", intRow(0, 128), &typeid(CEngineGUIInteger)},
        {"int full range", intRow(-2147483647 - 1, 2147483647), &typeid(CEngineGUIInteger)},
        {"float 0..999.5", floatRow(0, 999.5), &typeid(CEngineFloatSlider)},
        {"float 0..1000", floatRow(0, 1000), &typeid(CEngineFloat)},
        {"10 items", enumRow(10), &typeid(CEngineGUIEnumSlider)},
        {"11 items", enumRow(11), &typeid(CEngineGUIEnum)},
        {"group kind 2", group(2), &typeid(CEngineGUINotebook)},
        {"group kind 0", group(0), &typeid(CEngineGUIPanel)},
        {"group kind 8", group(8), &typeid(CEngineGUIPanel)},
        {"bool", new CBoolDesc(), &typeid(CEngineBoolean)},
        {"string", new CStringDesc(), &typeid(CEngineString)},
        {"vector", new CVectorDesc(), &typeid(CEngineVector)},
        {"integer vector", new CIVectorDesc(), &typeid(CEngineIVector)},
        {"key binding", new CGeneralDesc<THotKey>(), &typeid(CEngineGUIKey)},
        {"label", new CLabelDesc(), nullptr},
        {"command", new CCommandDesc(), nullptr},
        {"general int", new CGeneralDesc<int>(), nullptr},
    };
    build();
    for (const Case& c : cases) {
        // This reference keeps the description alive after its element is gone, so its user count
        // can still be read. It does not count as a user itself: the count is 1 with the element
        // and 0 without.
        qel_refptr<CBaseDesc> hold(c.description);
        qel_refptr<CEngineGUIElement> element(
            createEngineGUIElement(builder.get(), builder->getRootElement(), c.description));
        if (!c.element) {
            EXPECT_EQ(element.get(), nullptr) << c.what;
            continue;
        }
        ASSERT_NE(element.get(), nullptr) << c.what;
        EXPECT_EQ(typeid(*element), *c.element) << c.what;
        EXPECT_EQ(c.description->getUserCount(), 1) << c.what;
        element = nullptr;
        EXPECT_EQ(c.description->getUserCount(), 0) << c.what;
    }
    EXPECT_EQ(createEngineGUIElement(builder.get(), builder->getRootElement(), nullptr), nullptr);
}

// A row of another kind gets nothing; the rows around it are placed as if it
// were not there.
TEST_F(EngineGUIBuilder, ADescriptionWithoutElementLeavesTheOtherRowsAlone)
{
    root->addInt(u"a", 0, 10, new CIntPointerSource(&intValue));
    root->appendChild(new CLabelDesc(root.get()));
    root->addBool(u"b", new CBoolPointerSource(&boolValue));
    build();
    ASSERT_EQ(builder->getRootElement()->getChildCount(), 2);
    EXPECT_NE(rowAs<CEngineGUISlider>(0), nullptr);
    EXPECT_NE(rowAs<CEngineBoolean>(1), nullptr);
    // 55 is one row of 20 and a gap of 5 below the first row at 30, so the label in between took
    // neither space nor an index.
    EXPECT_EQ(row(1)->getRect().m_min.y, 55);
}

TEST_F(EngineGUIBuilder, RowsFollowEachOtherByTheLooksSpacing)
{
    root->addInt(u"a", 0, 10, new CIntPointerSource(&intValue));
    // Twelve items are too many for the slider, so this row becomes a list, which is 200 high.
    root->addEnum(u"list", numbered(12), new CIntPointerSource(&intValue));
    root->addInt(u"b", 0, 10, new CIntPointerSource(&intValue));
    root->addBool(u"c", new CBoolPointerSource(&boolValue));
    // The dark look leaves 5 pixels between rows and the other look none. After the list that
    // gives 55 + 200 + 5 = 260 in one case and 50 + 200 = 250 in the other.
    struct Case {
        bool black;
        std::vector<int> tops;
    } cases[] = {{true, {30, 55, 260, 285}}, {false, {30, 50, 250, 270}}};
    for (const Case& c : cases) {
        build(800, 600, c.black);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(row(i)->getRect().m_min.y, c.tops[i]) << c.black << " row " << i;
            EXPECT_EQ(row(i)->getRect().m_min.x, 20);
            EXPECT_EQ(row(i)->getRect().m_max.x, 780);
        }
        EXPECT_EQ(row(1)->getHeight(), 200);
    }
}

TEST_F(EngineGUIBuilder, RowsThatDoNotFitStartTheNextColumnAndScrollInTheLast)
{
    for (int i = 0; i < 5; ++i)
        root->addInt(fromUtf8("r" + std::to_string(i)), 0, 10, new CIntPointerSource(&intValue));
    // The rows are looked up again on each use, so the check also works after a rebuild has
    // replaced them. Caption and control must agree: a row is shown or hidden as a whole.
    const auto expectRows = [&](const std::vector<CIVector2>& corners, const std::vector<bool>& shown, int width) {
        for (int i = 0; i < 5; ++i) {
            const CIntRect r = row(i)->getRect();
            EXPECT_EQ(r.m_min, corners[i]) << "row " << i;
            EXPECT_EQ(r.width(), width) << "row " << i;
            auto* caption = rowAs<CEngineGUILabel>(i)->getCaptionLabel();
            EXPECT_EQ(caption->isVisible(), shown[i]) << "row " << i;
            EXPECT_EQ(row(i)->getControl()->isVisible(), shown[i]) << "row " << i;
        }
    };
    // Two columns of 400 (margin 20), 100 high: the third row would end at
    // 105, so it starts the second column; the fifth fits below the fourth
    // there, and nothing scrolls.
    root->setColumns(2);
    build(800, 100);
    auto* panel = dynamic_cast<CEngineGUIPanel*>(builder->getRootElement());
    ASSERT_NE(panel, nullptr);
    // Each column is 400 wide and loses a margin of 20 on both sides, which leaves 360.
    expectRows({{20, 30}, {20, 55}, {420, 30}, {420, 55}, {420, 80}}, {true, true, true, true, true}, 360);
    EXPECT_EQ(panel->getScrollBar(), nullptr);

    // One column: the rows go on below the panel, which shows a scroll bar at
    // its right edge under the top strip and only the rows wholly inside.
    root->setColumns(1);
    build(800, 100);
    // The second build made a new root element, so the panel pointer from the first one must not
    // be used any more.
    panel = dynamic_cast<CEngineGUIPanel*>(builder->getRootElement());
    CEScrollBar* bar = panel->getScrollBar();
    ASSERT_NE(bar, nullptr);
    const int n = bar->getButtonSize().x;
    ASSERT_GT(n, 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getWindowRect(), CIntRect(800 - n, 30, 800, 100));
    // The bar's range is the part that sticks out: the rows end at 150 and the panel at 100.
    EXPECT_EQ(bar->getMax(), 50.0f); // the last row ends at 150
    // All rows give up the bar's width, not only those beside its arrows, and keep both margins of
    // 20.
    const int width = 800 - n - 40;
    expectRows({{20, 30}, {20, 55}, {20, 80}, {20, 105}, {20, 130}}, {true, true, true, false, false}, width);

    // The wheel over a caption moves the rows by one row and spacing; the
    // bar's arrow by as much again, up to the end.
    desktop->paint(0.0);
    const CIVector2 over = rowAs<CEngineGUILabel>(1)->getCaptionLabel()->toGlobal(CIVector2(5, 5));
    input.moveTo(static_cast<float>(over.x), static_cast<float>(over.y)).frame();
    input.wheelDown().frame();
    EXPECT_EQ(panel->getScrollOffset(), 25);
    // After 25 pixels the first row lies at 5, inside the strip above 30, and is hidden. The
    // fourth has come up to 80 and ends exactly at the lower edge, so it shows.
    expectRows({{20, 5}, {20, 30}, {20, 55}, {20, 80}, {20, 105}}, {false, true, true, true, false}, width);
    // Two clicks are one more than needed: the first reaches 50 and the second must not go beyond
    // it. The arrow is hit in the middle of its square at the bar's lower end.
    for (int i = 0; i < 2; ++i)
        click(bar, n / 2, bar->height() - n / 2);
    EXPECT_EQ(panel->getScrollOffset(), 50);
    expectRows({{20, -20}, {20, 5}, {20, 30}, {20, 55}, {20, 80}}, {false, false, true, true, true}, width);

    // Room for every row again: the bar goes, every row shows at its place.
    builder->setBounds(0, 0, 800, 400);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(panel->getScrollOffset(), 0);
    expectRows({{20, 30}, {20, 55}, {20, 80}, {20, 105}, {20, 130}}, {true, true, true, true, true}, 760);
}

TEST_F(EngineGUIBuilder, PresetButtonsLineUpAtTheTopRight)
{
    root->addInt(u"a", 0, 10, new CIntPointerSource(&intValue));
    const char* captions[] = {"Reset", "Low", "Middle", "High", "Ultra"};
    struct Case {
        int width;
        // Low starts 250 left of the right edge. In a panel 200 wide that is -50: the buttons are
        // neither squeezed nor moved, and the first one hangs over the left edge.
        int lowLeft;
    } cases[] = {{600, 350}, {200, -50}};
    for (const Case& c : cases) {
        build(c.width, 400, true, true);
        auto* panel = dynamic_cast<CEngineGUIPanel*>(builder->getRootElement());
        ASSERT_NE(panel, nullptr);
        // Index 0, Reset, sits outermost at the right; the four levels stand to its left in rising
        // order, each 50 wide.
        const int lefts[] = {c.width - 50, c.lowLeft, c.width - 200, c.width - 150, c.width - 100};
        for (int level = 0; level < 5; ++level) {
            CEButton* b = panel->getPresetButton(level);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(toUtf8(b->getCaption()), captions[level]);
            EXPECT_EQ(b->getWindowRect(), CIntRect(lefts[level], 0, lefts[level] + 50, 25)) << captions[level];
            // The buttons report to the panel itself, not to a row.
            EXPECT_EQ(b->keyHandler, panel);
        }
    }
    // The last argument turns the preset buttons off, and asking for one then gives null.
    build(600, 400, true, false);
    EXPECT_EQ(static_cast<CEngineGUIPanel*>(builder->getRootElement())->getPresetButton(0), nullptr);
}

// Titles and pages pair by index: a child that gets no element still gets an
// (empty) page, so every later title shows its own page.
TEST_F(EngineGUIBuilder, ANotebookGivesEveryChildItsPage)
{
    root->setLayoutKind(CGroupDesc::LayoutNotebook);
    auto* first = new CGroupDesc(root.get());
    first->setName(u"First");
    first->addInt(u"a", 0, 10, new CIntPointerSource(&intValue));
    root->appendChild(first);
    // A label gets no element in an ordinary panel, and the next group is invisible. These are the
    // two children that could lose their page and shift the ones after them.
    auto* info = new CLabelDesc(root.get());
    info->setName(u"Info");
    root->appendChild(info);
    auto* hidden = new CGroupDesc(root.get());
    hidden->setName(u"Hidden");
    hidden->setVisible(false);
    root->appendChild(hidden);
    auto* last = new CGroupDesc(root.get());
    last->setName(u"Last");
    last->addBool(u"b", new CBoolPointerSource(&boolValue));
    root->appendChild(last);
    build(800, 600);

    auto* book = dynamic_cast<CENotebook*>(builder->getRootElement()->getControl());
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->getPageTitleCount(), 4);
    ASSERT_EQ(book->getPageCount(), 4);
    ASSERT_EQ(builder->getRootElement()->getChildCount(), 4);
    const char* titles[] = {"First", "Info", "Hidden", "Last"};
    const CIntRect inner = book->getInnerRect();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toUtf8(book->getPageTitle(i)), titles[i]);
        CEngineGUIElement* page = builder->getRootElement()->getChild(i);
        EXPECT_EQ(book->getPage(i), page->getControl()) << titles[i];
        // Each page starts at the origin of the notebook's inner area and fills it completely.
        EXPECT_EQ(page->getRect(), CIntRect(0, 0, inner.width(), inner.height())) << titles[i];
    }
    // The row of the last group is found on the fourth page, which shows that the two odd children
    // before it shifted nothing. The label's page is a real window without content.
    EXPECT_EQ(builder->getRootElement()->getChild(3)->getChildCount(), 1);
    EXPECT_EQ(book->getPage(1)->getChildCount(), 0);
}

TEST_F(EngineGUIBuilder, BuildingAgainReplacesTheWindowsAndClearingRemovesThem)
{
    root->addInt(u"a", 0, 10, new CIntPointerSource(&intValue));
    // The count before building is also the index at which the builder's window appears, so the
    // test does not depend on what else the form holds.
    const int before = form->getChildCount();
    build();
    CEBaseWindow* firstPanel = builder->getRootElement()->getControl();
    EXPECT_EQ(form->getChildCount(), before + 1);
    builder->build();
    // An unchanged count after the second build means that the old window was taken out before or
    // when the new one came in.
    EXPECT_EQ(form->getChildCount(), before + 1);
    EXPECT_NE(form->getChild(before), nullptr);
    EXPECT_EQ(form->getChild(before), builder->getRootElement()->getControl());
    (void)firstPanel;
    EXPECT_EQ(root->getUserCount(), 2); // the builder and its root element
    builder->clear();
    EXPECT_EQ(form->getChildCount(), before);
    // Clearing also gives up the rows' use of their descriptions, while the descriptions
    // themselves stay with the root.
    EXPECT_EQ(root->getChild(0)->getUserCount(), 0);
    // A cleared builder has no root element; resizing and updating it must still be possible.
    builder->setBounds(0, 0, 10, 10); // nothing to place
    builder->updateAll();

    // Without a description build() leaves the builder without a root element instead of failing.
    qel_refptr<CEngineGUIBuilder> empty(new CEngineGUIBuilder(form, nullptr));
    empty->build();
    EXPECT_EQ(empty->getRootElement(), nullptr);
    EXPECT_EQ(toUtf8(empty->getClassName()), "CEngineGUIBuilder");
}

// The desktop may still hold a control (pressed, hovered, focused) when its
// row goes: the control no longer reports to the row.
TEST_F(EngineGUIBuilder, AControlThatOutlivesItsRowNoLongerReportsToIt)
{
    // The wide range gives an edit field and the short one a scroll bar, so both kinds of control
    // are tested.
    root->addInt(u"wide", 0, 1000, new CIntPointerSource(&intValue));
    root->addInt(u"slider", 0, 10, new CIntPointerSource(&intValue));
    build();
    // These references stand in for the desktop's: they keep the windows alive when clear()
    // removes the rows.
    qel_refptr<CEBaseWindow> edit = row(0)->getControl();
    qel_refptr<CEBaseWindow> bar = row(1)->getControl();
    // Checked first so that the null after clear() is known to come from clearing and not from a
    // handler that was never set.
    ASSERT_EQ(edit->keyHandler, row(0));
    builder->clear();
    EXPECT_EQ(edit->keyHandler, nullptr);
    EXPECT_EQ(bar->keyHandler, nullptr);
    // Both inputs would normally change the value. With the row gone a handler left in place would
    // point to freed memory; here the keys must lead nowhere and the value stays 3.
    edit->onChar(u'7', 0);
    bar->onKeyDown(QelKey::Right, 0);
    EXPECT_EQ(intValue, 3);
}

// A notice of one of the builder's controls may rebuild or clear the builder
// (a listener of the value does): the row finishes its notice safely.
TEST_F(EngineGUIBuilder, ANoticeMayRebuildOrClearTheBuilder)
{
    auto* source = new CIntPointerSource(&intValue);
    root->addInt(u"slider", 0, 10, source);
    for (bool rebuild : {true, false}) {
        build();
        // The listener runs while the row is still passing on the change, so the row and its
        // control lose their owner in the middle of their own calls.
        sigc::connection c = source->signalChanged.connect([this, rebuild](CQelOB*) {
            if (rebuild)
                builder->build();
            else
                builder->clear();
        });
        auto* bar = static_cast<CEScrollBar*>(row(0)->getControl());
        // The value carries over between the passes, 3 to 4 and then 4 to 5, so it is read afresh
        // each time.
        const int before = intValue;
        // The bar may be gone when this call returns, so nothing below touches it; only the value,
        // the form and the builder are checked.
        bar->onKeyDown(QelKey::Right, 0);
        // Without this the rebuilding listener would still be connected in the second pass and run
        // next to the clearing one.
        c.disconnect();
        EXPECT_EQ(intValue, before + 1) << rebuild;
        // Exactly one window after a rebuild and none after a clear: nothing of the old tree may
        // stay in the form because its notice was still running.
        EXPECT_EQ(form->getChildCount(), rebuild ? 1 : 0);
        if (rebuild) {
            EXPECT_NE(builder->getRootElement(), nullptr);
        } else {
            EXPECT_EQ(builder->getRootElement(), nullptr);
        }
    }
}

} // namespace
