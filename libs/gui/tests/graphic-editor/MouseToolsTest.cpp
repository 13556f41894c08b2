// The mouse tools, their pluggable parts and the standard tool sets, driven
// through a graphic view over the test model at zoom 1 (pixels = units).
#include <gtest/gtest.h>

#include "../support/GraphicToolsFixture.h"
#include "gui-description/Description.h"
#include "gui-description/GUICreator.h"
#include "graphic-editor/tools/MouseTools.h"
#include "graphic-editor/tools/Overlays.h"
#include "graphic-editor/tools/SelectionRectOverlay.h"
#include "graphic-editor/tools/ToolBehaviours.h"

using namespace guitest;

namespace {

// A test model that makes rectangle elements of no size (or none); no
// element operation may reach it with a null element.
class CreatingModel : public TestModel {
public:
    // With makesNone set, createElement returns null, which lets a test follow a tool through a
    // failed creation.
    explicit CreatingModel(bool makesNone = false) : m_makesNone(makesNone) {}
    QelElement* createElement(int /*kind*/) override
    {
        // Counted before the result is chosen, so calls that return null count as well.
        ++created;
        return m_makesNone ? nullptr : add(CRect(0, 0, 0, 0), "n");
    }
    void setElementRect(QelElement* e, const CRect& r) override
    {
        EXPECT_NE(e, nullptr);
        // EXPECT_NE records a failure but does not leave the function, so the pointer needs its
        // own check before it is used.
        if (e)
            static_cast<TestElement*>(e)->rect = r;
    }
    bool isDegenerate(QelElement* e) override
    {
        EXPECT_NE(e, nullptr);
        return e && TestModel::isDegenerate(e);
    }
    void removeElement(QelElement* e) override
    {
        EXPECT_NE(e, nullptr);
        TestModel::removeElement(e);
    }
    int created = 0;

private:
    bool m_makesNone;
};

// A point collector that keeps the points without drawing.
class PointLog : public QelPointInfo {
public:
    void clearPoints() override { points.clear(); }
    void addPoint(const CVector2& p) override { points.push_back(p); }
    // Does nothing while there are no points, because back() and pop_back() on an empty vector are
    // undefined.
    void moveLastPoint(const CVector2& p) override
    {
        if (!points.empty())
            points.back() = p;
    }
    void removeLastPoint() override
    {
        if (!points.empty())
            points.pop_back();
    }
    void finishPoints() override { ++finished; }
    std::vector<CVector2> points;
    int finished = 0;
};

// Counts the calls and ignores both elements and the rectangle, which is enough to tell whether a
// drag reached the action.
class TwoPointLog : public QelCreateTwoPoint {
public:
    void apply(QelElement*, QelElement*, const CRect&) override { ++applied; }
    int applied = 0;
};

// Makes the tool current, after the tool chooser has been set up. The cast is unchecked: the
// result may be used as a rectangle tool only if tool is one. The callers here pass other kinds of
// tools too and drop the result.
QelRectTool* currentRectTool(ToolView& v, QelGraphicTool* tool)
{
    v.view->initToolChooser();
    v.view->setTool(tool);
    return static_cast<QelRectTool*>(tool);
}

TEST(RectTool, SquareDragsCopyTheLongerSignedSideAndTheStatusShowsTheSize)
{
    // The tool has square mode on in all three cases, but the last shows that it takes the third
    // modifier as well. For (-10, 4) the side -10 is longer, so y becomes -10 too, sign included,
    // although the pointer went to +4. The rectangles run from the press to the pointer and are
    // not sorted.
    struct Case {
        CVector2 to;
        bool third;
        CRect rect;
    } cases[] = {{CVector2(-10, 4), true, CRect(0, 0, -10, -10)},
                 {CVector2(3, -7), true, CRect(0, 0, -7, -7)},
                 {CVector2(-10, 4), false, CRect(0, 0, -10, 4)}};
    for (const Case& c : cases) {
        ToolView v;
        auto* tool = new QelRectTool();
        tool->setSquare(true);
        v.view->addTool(tool);
        currentRectTool(v, tool);
        QelToolEvent down = ToolView::event(0, 0, 0, false, c.third);
        QelToolEvent move = ToolView::event(c.to.x, c.to.y, 0, false, c.third);
        v.view->mouseDown(down);
        v.view->mouseMove(move);
        EXPECT_EQ(tool->getRect(), c.rect);
    }
    ToolView v;
    auto* tool = new QelRectTool();
    v.view->addTool(tool);
    currentRectTool(v, tool);
    // The size in the status is the pointer minus the press: 12 - 2 = 10 wide and 7 - 3 = 4 high.
    QelToolEvent down = ToolView::event(2, 3), move = ToolView::event(12, 7);
    v.view->mouseDown(down);
    v.view->mouseMove(move);
    EXPECT_EQ(v.control->status, "w: 10.000000 h: 4.000000");
    EXPECT_EQ(v.control->statusWhat, 1);
    v.view->mouseUp(move);
    EXPECT_EQ(v.control->status, "");
    // Another button is ignored, but its release still clears the status.
    v.control->status = "x";
    QelToolEvent other = ToolView::event(2, 3, 1);
    v.view->mouseDown(other);
    EXPECT_FALSE(tool->isDragging());
    v.view->mouseUp(other);
    EXPECT_EQ(v.control->status, "");
}

TEST(ZoomTool, StepsAskTheTransformForTheCappedZoomAndZoomSelectionNeedsASelection)
{
    ToolView v;
    auto* zoom = static_cast<QelZoomTool*>(v.view->addZoomTool(u"Zoom"));
    v.transform->setMaxZoom(64.0f);
    v.transform->setMinZoom(0.01f);
    v.transform->setZoom(20.0f);
    zoom->zoomIn();
    v.transform->setZoom(0.05f);
    zoom->zoomOut();
    // The list also holds the two setZoom calls made above, hence four entries. The steps land on
    // powers of two: 32 is the next one above 20, and 0.03125 = 1/32 the next one below 0.05.
    EXPECT_EQ(v.transform->asked, (std::vector<float>{20.0f, 32.0f, 0.05f, 0.03125f}));
    v.transform->asked.clear();
    const CVector2 before = v.transform->getZoomVector();
    zoom->zoomSelection();
    EXPECT_EQ(v.transform->getZoomVector(), before);
    v.selection()->select(v.model->add(CRect(0, 0, 64, 32)), true);
    zoom->zoomSelection();
    // The height alone would allow 256 / 32 = 8, but the smaller factor is used on both axes so
    // that the whole selection fits.
    EXPECT_EQ(v.transform->getZoomVector(), CVector2(4.0f, 4.0f)); // 256 / 64, a power of two
}

TEST(ZoomTool, AClickZoomsInByTwoAndADragFitsTheDraggedRectangle)
{
    ToolView v;
    currentRectTool(v, v.view->addZoomTool(u"Zoom"));
    v.transform->setKeepAspect(false);
    v.transform->setScrollRange(CRect(-1000, -1000, 1000, 1000)); // room for the offset
    // A move of one pixel in each direction still counts as a click.
    v.drag({CVector2(10, 10), CVector2(11, 11)});
    EXPECT_EQ(v.transform->getZoomVector(), CVector2(2, 2));
    // Back to zoom 1, so that the pixels of the next drag are model units again.
    v.transform->setZoom(1.0f);
    v.drag({CVector2(64, 32), CVector2(0, 0), CVector2(128, 96)}); // fitted whichever way it went
    // The rectangle runs from the press (64, 32) to the release (128, 96), and the detour through
    // (0, 0) leaves no trace. It is 64 units on each side, so the zoom is 256 / 64 = 4 and its low
    // corner becomes the offset.
    EXPECT_EQ(v.transform->getZoomVector(), CVector2(4, 4));
    EXPECT_EQ(v.transform->getOffset(), CVector2(64, 32));
}

TEST(PointTool, ClickModeCollectsUntilTheSecondButtonAndFreehandKeepsADistance)
{
    ToolView v;
    auto* tool = new QelPointTool();
    qel_refptr<PointLog> points = new PointLog();
    tool->setPoints(points.get());
    v.view->addTool(tool);
    v.view->initToolChooser();
    // The last event carries button 2, which ends the line. In click mode the moves shift just the
    // moving end, so (5, 5) and (15, 5) must not appear among the collected points.
    QelToolEvent events[] = {ToolView::event(0, 0), ToolView::event(5, 5), ToolView::event(10, 0),
                             ToolView::event(15, 5), ToolView::event(20, 0, 2)};
    v.view->mouseDown(events[0]);
    v.view->mouseMove(events[1]);
    v.view->mouseDown(events[2]);
    v.view->mouseMove(events[3]);
    v.view->mouseDown(events[4]);
    EXPECT_EQ(points->points, (std::vector<CVector2>{CVector2(0, 0), CVector2(10, 0), CVector2(20, 0)}));
    EXPECT_EQ(points->finished, 1);
    // Deactivating during a line drops the moving end.
    v.view->mouseDown(events[0]);
    v.view->setTool(nullptr);
    // The three points of the finished line are gone as well: the press that begins a new line
    // clears the collector first.
    EXPECT_EQ(points->points, (std::vector<CVector2>{CVector2(0, 0)}));

    tool->setFreehand(true);
    // Even with a distance of 0 the move to tooClose, about a millionth of a unit away, must add
    // no point. The release does add one, although it repeats the position of b.
    tool->setMinDistance(0.0f);
    v.view->setTool(tool);
    QelToolEvent a = ToolView::event(1, 1), tooClose = ToolView::event(1.000001f, 1), b = ToolView::event(3, 1);
    v.view->mouseDown(a);
    v.view->mouseMove(tooClose);
    v.view->mouseMove(b);
    v.view->mouseUp(b);
    EXPECT_EQ(points->points.size(), 3u); // press, b, release
}

TEST(PaintPointInfo, EditsOfAnEmptyCollectorChangeNothing)
{
    ToolView v;
    qel_refptr<QelPaintPointInfo> points = new QelPaintPointInfo();
    points->setView(v.view.get());
    points->removeLastPoint();
    points->moveLastPoint(CVector2(1, 1));
    EXPECT_TRUE(points->getPoints().empty());
    points->addPoint(CVector2(0, 0));
    points->addPoint(CVector2(4, 0));
    // A segment needs two points, so the first addPoint draws nothing and the second draws the one
    // line.
    ASSERT_EQ(v.paint->of("line").size(), 1u);
    EXPECT_EQ(v.paint->of("line")[0].flags, 1);
}

TEST(TwoObjectTool, ADragEndingOverEmptySpaceCallsNoAction)
{
    ToolView v;
    v.model->add(CRect(0, 0, 10, 10));
    v.model->add(CRect(50, 50, 60, 60));
    auto* tool = new QelTwoObjectTool();
    qel_refptr<TwoPointLog> action = new TwoPointLog();
    auto* painter = new QelDefaultXOR();
    painter->setView(v.view.get());
    tool->setPainter(painter);
    tool->setCreator(action.get());
    v.view->addTool(tool);
    v.view->initToolChooser();
    // (100, 100) lies in neither element, so the drag has a first object but no second. The next
    // drag ends at (55, 55), inside the second element, and calls the action once.
    v.drag({CVector2(5, 5), CVector2(100, 100)});
    EXPECT_EQ(action->applied, 0);
    v.drag({CVector2(5, 5), CVector2(55, 55)});
    EXPECT_EQ(action->applied, 1);
    EXPECT_TRUE(v.paint->of("rect").size() >= 2);
    for (const PaintCall& c : v.paint->of("rect"))
        EXPECT_EQ(c.flags, 1); // drawn as nothing by the default paint interface
}

// A view with selection handles, the default tools and two unselected elements that stand side by
// side with a gap of 10. Rotation has to be enabled, as otherwise the handles stay in mode 0 and a
// click on the selection would have no mode to switch to.
struct DefaultToolsView : ToolView {
    DefaultToolsView()
    {
        handles = static_cast<QelSelectionRectOverlay*>(view->addSelectionRectOverlay());
        handles->setRotationEnabled(true);
        tool = static_cast<QelDefaultMouseTool*>(view->addDefaultTools(u"Select", 0));
        view->initToolChooser();
        a = model->add(CRect(10, 10, 20, 20), "a");
        b = model->add(CRect(30, 10, 40, 20), "b");
    }
    QelSelectionRectOverlay* handles;
    QelDefaultMouseTool* tool;
    TestElement* a;
    TestElement* b;
};

TEST(DefaultMouseTool, ShortMovesSwitchTheHandlesAndLongerOnesMoveTheSelection)
{
    DefaultToolsView v;
    // One pixel in each direction is below the drag threshold, so the press selects the element
    // but does not move it.
    v.drag({CVector2(15, 15), CVector2(16, 16)});
    EXPECT_EQ(v.a->rect.get(), CRect(10, 10, 20, 20));
    EXPECT_TRUE(v.selection()->isSelected(v.a));
    EXPECT_EQ(v.handles->getMode(), 0); // newly selected: toggled on the press, back on the release
    v.view->paintOver();
    v.drag({CVector2(15, 15), CVector2(16, 15)});
    EXPECT_EQ(v.handles->getMode(), 1); // a click on the selection switches the mode
    v.handles->resetMode(); // no pivot handle over the element
    v.view->paintOver();
    v.drag({CVector2(15, 15), CVector2(20, 17), CVector2(25, 18)});
    // Moved by the whole way from press to release, (10, 3), with the intermediate point adding
    // nothing of its own. The other element is not selected and stays.
    EXPECT_EQ(v.a->rect.get(), CRect(20, 13, 30, 23));
    EXPECT_EQ(v.b->rect.get(), CRect(30, 10, 40, 20));
}

TEST(DefaultMouseTool, MovesSnapTheCornerThatNeedsTheSmallestCorrection)
{
    DefaultToolsView v;
    auto* g = static_cast<QelGridOverlay*>(v.view->addGridOverlay(false));
    g->setSnap(true);
    g->setSpacing(CVector2(8, 8));
    // A side of 11 on a grid of 8 means that two opposite corners can't both lie on grid lines, so
    // the tool has to choose one.
    v.a->rect = CRect(10, 10, 21, 21);
    v.drag({CVector2(15, 15), CVector2(18, 16), CVector2(21, 15)});
    // Moved by (6, 0): corners at 16, 27; the x0 corner snaps by 0, y by -2
    // (y1 21 to 24 is 3 away, y0 10 to 8 is 2).
    EXPECT_EQ(v.a->rect.get(), CRect(16, 8, 27, 19));
}

TEST(DefaultMouseTool, RubberBandsSelectTheSameWhicheverWayTheyAreDrawn)
{
    for (bool backwards : {false, true}) {
        DefaultToolsView v;
        // Lies outside the band in both directions, so a count of 2 shows that it was left out.
        v.model->add(CRect(100, 100, 110, 110), "c");
        if (backwards)
            v.drag({CVector2(35, 25), CVector2(0, 0)});
        else
            v.drag({CVector2(0, 0), CVector2(35, 25)});
        EXPECT_TRUE(v.selection()->isSelected(v.a));
        EXPECT_TRUE(v.selection()->isSelected(v.b)); // touched
        EXPECT_EQ(v.selection()->getCount(), 2);
    }
}

TEST(DefaultMouseTool, TheFirstModifierTogglesWithoutClearingTheSelection)
{
    DefaultToolsView v;
    v.selection()->select(v.a, true);
    // Press and release at the same point make a click, and the last argument holds the first
    // modifier. The click on the second element adds it, the later one on the first element takes
    // that one out again.
    v.drag({CVector2(35, 15), CVector2(35, 15)}, true);
    EXPECT_TRUE(v.selection()->isSelected(v.a));
    EXPECT_TRUE(v.selection()->isSelected(v.b));
    v.drag({CVector2(15, 15), CVector2(15, 15)}, true);
    EXPECT_FALSE(v.selection()->isSelected(v.a));
    // The part that handled the press is let go once the button is released.
    EXPECT_EQ(v.tool->getActiveTool(), nullptr);
}

TEST(CreateTools, AClickOfTheRectangleToolRemovesItsEmptyElementAndTheCreateToolKeepsIt)
{
    // Both tools get the same click and the same drag, and differ in what remains after the click.
    for (bool rectangleTool : {true, false}) {
        qel_refptr<CreatingModel> model = new CreatingModel();
        ToolView v(model.get());
        QelGraphicTool* tool = rectangleTool ? v.view->addCreateRectTool(u"Rect", 1) : v.view->addCreateTool(u"New", 1);
        currentRectTool(v, tool);
        v.drag({CVector2(5, 5), CVector2(5, 5)});
        EXPECT_EQ(model->created, 1);
        // The click gives an element without size. The rectangle tool finds it degenerate and
        // removes it, while the create tool leaves it in the model.
        EXPECT_EQ(model->getElementCount(), rectangleTool ? 0 : 1);
        v.drag({CVector2(5, 5), CVector2(9, 12)});
        // The newest element is last, so back() is the one made by this drag whether or not the
        // click left one behind.
        EXPECT_EQ(model->elements.back()->rect.get(), CRect(5, 5, 9, 12));
        EXPECT_GE(model->changedCount, 2);
    }
    // A model that makes no element gets no call with a null one.
    qel_refptr<CreatingModel> none = new CreatingModel(true);
    ToolView v(none.get());
    currentRectTool(v, v.view->addCreateRectTool(u"Rect", 1));
    v.drag({CVector2(5, 5), CVector2(5, 5)});
    v.drag({CVector2(5, 5), CVector2(9, 12)});
    EXPECT_EQ(none->created, 2);
    EXPECT_EQ(none->getElementCount(), 0);
    // Both gestures still report a change although no element came of them. The checks in
    // CreatingModel fail the test if a null element is passed on.
    EXPECT_EQ(none->changedCount, 2);
}

TEST(HelpLineTools, EachToolMakesItsLineAndShortSlantedDragsMakeNone)
{
    // The field which picks the tool: 0 horizontal, 1 vertical, 2 slanted. The first two have a
    // fixed normal whatever the drag. The slanted one takes the normal across the drag, so (0, 10)
    // gives (1, 0), and makes no line for the last case, whose drag is about 0.007 long.
    struct Case {
        int which;
        CVector2 from, to;
        int lines;
        CVector2 normal;
    } cases[] = {{0, CVector2(1, 1), CVector2(5, 9), 1, CVector2(0, 1)},
                 {1, CVector2(1, 1), CVector2(5, 9), 1, CVector2(1, 0)},
                 {2, CVector2(0, 0), CVector2(0, 10), 1, CVector2(1, 0)},
                 {2, CVector2(3, 3), CVector2(3.005f, 3.005f), 0, CVector2()}};
    for (const Case& c : cases) {
        ToolView v;
        QelGraphicTool* tools[] = {v.view->addHorizontalHelpLineTool(u"H"), v.view->addVerticalHelpLineTool(u"V"),
                                   v.view->addSlantedHelpLineTool(u"S")};
        currentRectTool(v, tools[c.which]);
        v.drag({c.from, c.to});
        // Has to stop the test on a mismatch, since the checks below index the first line.
        ASSERT_EQ(static_cast<int>(v.model->helpLines.size()), c.lines) << c.which;
        if (c.lines) {
            // The line passes through the release point, not through the press.
            EXPECT_EQ(v.model->helpLines[0].point, c.to);
            EXPECT_NEAR(v.model->helpLines[0].normal.x, c.normal.x, 1e-6f);
            EXPECT_NEAR(v.model->helpLines[0].normal.y, c.normal.y, 1e-6f);
            EXPECT_EQ(v.model->helpLines[0].extra[2], 1.0f);
        }
    }
    ToolView v;
    currentRectTool(v, v.view->addDeleteHelpLineTool(u"D"));
    QelHelpLine line;
    line.normal = CVector2(0, 1);
    // A horizontal line at y = 40. The click is one unit off it and at another x, and still finds
    // it.
    line.point = CVector2(0, 40);
    v.model->helpLines = {line};
    v.drag({CVector2(7, 41), CVector2(7, 41.5f)});
    EXPECT_TRUE(v.model->helpLines.empty());
}

TEST(ToolRows, TheZoomToolDescribesItsCommandsAfterItsParts)
{
    ToolView v;
    QelGraphicTool* zoom = v.view->addZoomTool(u"Zoom");
    qel_refptr<CGroupDesc> root = new CGroupDesc();
    qel_refptr<CGroupGUIGenerator> generator = new CGroupGUIGenerator(root.get(), nullptr);
    zoom->createGUI(generator.get(), 0, 0);
    std::vector<std::string> names;
    for (int i = 0; i < root->getChildCount(); ++i)
        names.push_back(toUtf8(root->getChild(i)->getName()));
    // Stops the test before front(), back() and the fixed index are used on a list of another
    // length.
    ASSERT_EQ(names.size(), 13u);
    EXPECT_EQ(names.front(), "Zoom Document");
    EXPECT_EQ(names[2], "Zoom +");
    EXPECT_EQ(names.back(), "Zoom 1600%");
}

} // namespace
