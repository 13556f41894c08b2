// The graphic view: mouse routing with overlay capture, the editing commands
// (reordering, group, delete, duplicate, clone, transforms) as undo steps,
// contexts and sub-models, the paint order and the panel rows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "../support/GraphicEditorFixture.h"
#include "core/LogCapture.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/Description.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/Enumeration.h"
#include "gui-description/GUICreator.h"
#include "undo/UndoControl.h"

using namespace guitest;

namespace {

// Puts one view on a model with an undo document. The context and the recording tools and overlays
// share one log, so a test can compare the order of calls across all of them.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = new CUndoDocument();
        model = new TestModel(document.get());
        view = new QelGraphicView2D();
        context = makeContext(model.get(), &log);
        // The context comes last because it needs the finished model, and the view reaches the
        // model through it.
        view->setGraphicContext(context.get());
    }

    // Elements labelled by the pattern; upper-case letters are selected.
    void fill(const std::string& pattern)
    {
        // The elements are 1 wide and start at x = 0, 2, 4 and so on, which leaves gaps between
        // them. The pattern is appended to what the model holds, so a test that reuses the model
        // clears it first.
        int x = 0;
        for (char c : pattern) {
            TestElement* e = model->add(CRect(float(x), 0, float(x + 1), 1), std::string(1, c));
            x += 2;
            if (std::isupper(static_cast<unsigned char>(c)))
                model->sel()->select(e, true);
        }
    }
    // Position and pixel start out equal. The view is expected to replace the position with model
    // coordinates and leave the pixel alone.
    QelToolEvent press(float x, float y)
    {
        QelToolEvent e;
        e.position = e.pixel = CVector2(x, y);
        return e;
    }

    CallLog log;
    qel_refptr<CUndoDocument> document;
    qel_refptr<TestModel> model;
    qel_refptr<QelGraphicView> view;
    qel_refptr<QelGraphicContext> context;
    testsupport::QuietLog quiet;
};

} // namespace

TEST_F(ViewTest, ReorderingCommandsMoveTheSelectedBlocks)
{
    // The last character is the topmost element. In "aBcDe" each selected element moves one place
    // past its unselected neighbour, giving "acBeD". Adjacent selected ones move as a block: "SSu"
    // becomes "uSS", and at the end of the list the block stays instead of changing places within
    // itself.
    struct Case {
        const char* before;
        // A pointer to a member function, so that each row of the table can name its own command.
        void (QelGraphicView::*command)();
        const char* after;
    } cases[] = {
        {"SSu", &QelGraphicView::bringForward, "uSS"},
        {"uSS", &QelGraphicView::bringForward, "uSS"},
        {"aBcDe", &QelGraphicView::bringForward, "acBeD"},
        {"aBcDe", &QelGraphicView::sendBackward, "BaDce"},
        {"SSu", &QelGraphicView::sendBackward, "SSu"},
        {"xSy", &QelGraphicView::sendToBack, "Sxy"},
        {"aBcDe", &QelGraphicView::sendToBack, "BDace"},
        {"aBcDe", &QelGraphicView::bringToFront, "aceBD"},
        {"uSS", &QelGraphicView::bringToFront, "uSS"},
    };
    for (const Case& c : cases) {
        model->elements.clear();
        // The rows share one model. Without this the selection would still contain the elements of
        // the row before.
        model->sel()->clear();
        model->changedCount = 0;
        fill(c.before);
        (view.get()->*c.command)();
        EXPECT_EQ(model->labels(), c.after) << c.before;
        // The model is told once per command, even where the order was already right, as with
        // "uSS" brought forward.
        EXPECT_EQ(model->changedCount, 1) << c.before;
    }
    // An unselected element that keeps its place is not written again.
    model->elements.clear();
    model->sel()->clear();
    fill("abC");
    model->setElementAtCount = 0;
    view->bringToFront();
    // a and b keep their places and are skipped, so the one write is that of the selected C.
    EXPECT_EQ(model->setElementAtCount, 1);
}

TEST_F(ViewTest, GroupingAsksTheModelAndKeepsTheSelectionWhenItDeclines)
{
    fill("aBC");
    view->groupSelection();
    // No group answer is set yet, so the model declines. It was still handed both selected
    // elements, and a change is still reported.
    EXPECT_EQ(model->grouped.size(), 2u);
    EXPECT_EQ(model->sel()->getCount(), 2);
    EXPECT_EQ(model->changedCount, 1);

    model->groupAnswer = new TestElement(CRect(), "g");
    view->groupSelection();
    // When the model answers a group, it replaces the two members in the selection.
    EXPECT_EQ(model->sel()->getCount(), 1);
    EXPECT_TRUE(model->sel()->isSelected(model->groupAnswer.get()));
    EXPECT_EQ(model->changedCount, 2);
}

TEST_F(ViewTest, DeleteDuplicateAndCloneSelectTheirResults)
{
    // Duplicates are added at the end with a mark on the label, while cloning declines with null.
    // One model thus covers both outcomes.
    class CopyModel : public TestModel {
    public:
        explicit CopyModel(CUndoDocument* d) : TestModel(d) {}
        QelElement* duplicateElement(QelElement* e) override
        {
            return add(getElementRect(e), static_cast<TestElement*>(e)->label + "'");
        }
        QelElement* cloneElement(QelElement*) override { return nullptr; }
    };
    qel_refptr<CopyModel> copies = new CopyModel(document.get());
    model = copies;
    // The context made in SetUp belongs to the earlier model, so the new model needs a context of
    // its own.
    context = makeContext(model.get(), &log);
    view->setGraphicContext(context.get());
    fill("aBC");
    view->duplicateSelection();
    EXPECT_EQ(model->labels(), "aBCB'C'");
    EXPECT_EQ(model->sel()->getCount(), 2);
    // Index 3 is B', the first of the copies: the selection has passed from the originals to them.
    EXPECT_TRUE(model->sel()->isSelected(model->at(3)));
    view->cloneSelection(); // answered null: nothing is selected afterwards
    EXPECT_EQ(model->sel()->getCount(), 0);
    model->sel()->select(model->at(0), true);
    // Indices 0 and 4 are a and C', the two ends of the list, so what remains is "BCB'".
    model->sel()->select(model->at(4), true);
    view->deleteSelection();
    EXPECT_EQ(model->labels(), "BCB'");
    EXPECT_EQ(model->sel()->getCount(), 0);
    // Duplicate, clone and delete report one change each, including the clone that produced
    // nothing.
    EXPECT_EQ(model->changedCount, 3);
}

TEST_F(ViewTest, TransformCommandsAreOneUndoStepAboutTheSelectionCentre)
{
    TestElement* a = model->add(CRect(0, 0, 2, 2), "a");
    TestElement* b = model->add(CRect(4, 0, 6, 2), "b");
    model->sel()->select(a, true);
    model->sel()->select(b, true);
    const int before = document->getUndoCount();
    // The two rectangles together span (0, 0) to (6, 2), which gives the centre (3, 1). A quarter
    // turn takes (x, y) to (4 - y, x - 2): a's corners become (4, -2) and (2, 0), so its minimum
    // is (2, -2), and b's corner (6, 2) goes to (2, 4).
    view->rotateSelection(90.0f); // about (3, 1)
    EXPECT_EQ(document->getUndoCount(), before + 1);
    EXPECT_NEAR(a->rect.get().m_min.x, 2.0f, 1e-5f);
    EXPECT_NEAR(a->rect.get().m_min.y, -2.0f, 1e-5f);
    EXPECT_NEAR(b->rect.get().m_max.y, 4.0f, 1e-5f);
    // A single undo has to bring back both elements.
    document->undo();
    EXPECT_EQ(a->rect.get().m_min, CVector2(0, 0));
    EXPECT_EQ(b->rect.get().m_max, CVector2(6, 2));

    // Distances from the centre are multiplied per axis: 3 + (0 - 3) * 2 = -3 for the left edge of
    // a and 1 + (2 - 1) * 3 = 4 for the upper edge of b.
    view->scaleSelection(CVector2(2, 3)); // about (3, 1)
    EXPECT_NEAR(a->rect.get().m_min.x, -3.0f, 1e-5f);
    EXPECT_NEAR(b->rect.get().m_max.y, 4.0f, 1e-5f);
    // The undo took the rotation off the count, so the scaling brings it back to one above the
    // start.
    EXPECT_EQ(document->getUndoCount(), before + 1);
    EXPECT_EQ(model->changedCount, 2);
}

TEST_F(ViewTest, RotatingNothingMakesNoUndoStep)
{
    fill("ab");
    const int before = document->getUndoCount();
    view->rotateSelection(45.0f);
    view->scaleSelection(CVector2(2, 2));
    EXPECT_EQ(document->getUndoCount(), before);
    EXPECT_TRUE(model->transformed.empty());
    // With nothing selected these commands leave the model alone and report no change, unlike the
    // reordering commands, which report one even when the order stays.
    EXPECT_EQ(model->changedCount, 0);
}

TEST_F(ViewTest, ACommandThatFailsStillClosesItsSnapshot)
{
    class Failing : public TestModel {
    public:
        explicit Failing(CUndoDocument* d) : TestModel(d) {}
        // Throws in the middle of the delete, after the command has begun its work.
        void removeElement(QelElement*) override { throw std::runtime_error("refused"); }
    };
    model = new Failing(document.get());
    context = makeContext(model.get(), &log);
    view->setGraphicContext(context.get());
    fill("A");
    EXPECT_THROW(view->deleteSelection(), std::runtime_error);
    // The undo control is reached through a static call and outlives the view's command. A depth
    // left above zero would draw later edits into the failed step, so both levels must be closed
    // while the exception passes through.
    EXPECT_EQ(CUndoControl::getCurrent()->getSnapshotDepth(), 0);
    EXPECT_EQ(CUndoControl::getCurrent()->getAttachDepth(), 0);
}

TEST_F(ViewTest, SelectionCommands)
{
    fill("aBc");
    view->selectAll();
    EXPECT_EQ(model->sel()->getCount(), 3);
    // With the middle element taken out, two of three are selected, and inverting leaves exactly
    // that one.
    model->sel()->select(model->at(1), false);
    view->inverseSelection();
    EXPECT_EQ(model->sel()->getCount(), 1);
    EXPECT_TRUE(model->sel()->isSelected(model->at(1)));
    view->deselectAll();
    EXPECT_EQ(model->sel()->getCount(), 0);
}

TEST_F(ViewTest, AnOverlayThatTookAPressGetsTheMovesAndTheRelease)
{
    qel_refptr<RecordingTool> tool = new RecordingTool(&log, "tool");
    view->addTool(tool.get());
    view->setTool(tool.get());
    // Overlays are asked from the last added to the first. The one on top declines here, so the
    // press goes on to the one below.
    view->addOverlay(new RecordingOverlay(&log, "low", true));
    view->addOverlay(new RecordingOverlay(&log, "high", false));
    context->getTransform()->setZoom(2.0f); // model = pixels / 2
    log.clear();

    QelToolEvent e = press(10, 20);
    EXPECT_TRUE(view->mouseDown(e));
    EXPECT_TRUE(e.handled);
    // The capture is kept as the index of the overlay that took the press, here the first one.
    EXPECT_EQ(view->getCaptureIndex(), 0);
    // This overlay would be asked before the others on a new press. During the capture it gets
    // nothing, and as it is added at the end, the captured index still names the same overlay.
    view->addOverlay(new RecordingOverlay(&log, "later", true)); // added meanwhile
    QelToolEvent m = press(12, 20);
    view->mouseMove(m);
    QelToolEvent u = press(14, 20);
    view->mouseUp(u);
    // The release has ended the capture, so this move goes to the tool instead of the overlay.
    QelToolEvent after = press(16, 20);
    view->mouseMove(after);
    // The positions are half the pixels: 10, 12, 14 and 16 arrive as 5, 6, 7 and 8.
    EXPECT_EQ(log, (CallLog{"high.down 5,10", "low.down 5,10", "low.move 6,10", "low.up 7,10", "tool.move 8,10"}));
    EXPECT_EQ(e.pixel, CVector2(10, 20)); // the pixel position is passed unchanged
    EXPECT_EQ(view->getCaptureIndex(), -1);
    EXPECT_FALSE(view->isButtonDown());

    // Without a taker the press goes to the tool, and its handled flag back.
    log.clear();
    // The overlays at 0 and 2 now decline like the one between them, so nothing stands in front of
    // the tool.
    static_cast<RecordingOverlay*>(view->getOverlay(0))->takesPress = false;
    static_cast<RecordingOverlay*>(view->getOverlay(2))->takesPress = false;
    tool->handle = true;
    QelToolEvent t = press(2, 2);
    EXPECT_TRUE(view->mouseDown(t));
    // Just the last entry is compared, because the overlays were asked first and left their own
    // lines.
    EXPECT_EQ(log.back(), "tool.down 1,1");
}

TEST_F(ViewTest, SnapPointRunsThroughTheOverlaysFromTheLast)
{
    auto* first = new RecordingOverlay(&log, "first");
    auto* second = new RecordingOverlay(&log, "second");
    first->snapBy = CVector2(1, 0);
    second->snapBy = CVector2(0, 2);
    view->addOverlay(first);
    view->addOverlay(second);
    CVector2 p(1, 1);
    view->snapPoint(p);
    // (1, 1) becomes (1, 3) through the second overlay and then (2, 3) through the first: each one
    // receives the point the previous one has changed.
    EXPECT_EQ(p, CVector2(2, 3));
    // The two offsets would add up to the same point in either order, so the log is what proves
    // the sequence.
    EXPECT_EQ(log, (CallLog{"second.snap", "first.snap"}));
}

TEST_F(ViewTest, SwitchingContextsLogsAndReactivatesTheToolOnlyOnAChange)
{
    view->setName(CQelString(u"curve"));
    qel_refptr<RecordingTool> tool = new RecordingTool(&log, "tool");
    view->addTool(tool.get());
    view->setTool(tool.get());
    log.clear();
    testsupport::LogCapture lines;
    // Setting the context that is already set must have no effect: no log line and no restart of
    // the tool.
    view->setGraphicContext(context.get());
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_TRUE(log.empty());

    // The new context shares the model with the old one and still counts as a change, since it is
    // a different context object.
    qel_refptr<QelGraphicContext> other = makeContext(model.get(), &log);
    view->setGraphicContext(other.get());
    EXPECT_EQ(log, (CallLog{"tool.deactivate", "tool.activate"}));
    ASSERT_EQ(lines.lines.size(), 1u);
    // Only the start of the line and its closing bracket are compared. The part between them is
    // left open.
    EXPECT_EQ(lines.lines[0].rfind("setGraphicContext(curve, ", 0), 0u);
    EXPECT_EQ(lines.lines[0].back(), ')');

    // restoreOwnContext takes the current one as its own the first time.
    view->restoreOwnContext();
    EXPECT_EQ(view->getOwnContext(), other.get());
    EXPECT_TRUE(view->usesOwnContext());
}

TEST_F(ViewTest, AnEditKindEditsThePartsOfTheSelectionThroughASubModel)
{
    TestElement* owner = model->add(CRect(), "o");
    owner->parts.emplace_back(new TestElement(CRect(), "p"));
    owner->parts.emplace_back(new TestElement(CRect(), "q"));
    // The part r belongs to an unselected owner and must not be counted until that owner is
    // selected.
    model->add(CRect(), "other")->parts.emplace_back(new TestElement(CRect(), "r"));
    EXPECT_EQ(view->getModel(), model.get());

    model->sel()->select(owner, true);
    view->setEditKind(1);
    QelGraphicModel* sub = view->getModel();
    ASSERT_NE(sub, model.get());
    EXPECT_EQ(sub->getElementCount(), 2);
    EXPECT_EQ(view->getModel(), sub); // cached
    // While parts are edited, the view's selection is that of the sub-model, so selecting parts
    // leaves the owners selected in the outer model.
    EXPECT_EQ(view->getSelection(), sub->getSelection());
    EXPECT_EQ(sub->getUndoDocument(), nullptr);

    // A new kind builds a new sub-model from the selection as it is now.
    model->sel()->select(model->at(1), true);
    view->setEditKind(2);
    // Asking for the model under kind 2 makes sure that the one built for kind 1 is no longer the
    // cached one when the kind is set back.
    view->getModel();
    view->setEditKind(1);
    // Two parts of the first owner and one of the second, now that both are selected.
    EXPECT_EQ(view->getModel()->getElementCount(), 3);
    view->setEditKind(0);
    EXPECT_EQ(view->getModel(), model.get());
    // Kind 0 edits the context's own model, and the sub-model is let go.
    EXPECT_EQ(context->getSubModel(), nullptr);
}

TEST_F(ViewTest, RepaintCallsTheHooksToolAndOverlaysInOrder)
{
    qel_refptr<RecordingTool> tool = new RecordingTool(&log, "tool");
    view->addTool(tool.get());
    view->setTool(tool.get());
    view->addOverlay(new RecordingOverlay(&log, "a"));
    view->addOverlay(new RecordingOverlay(&log, "b"));
    log.clear();
    view->repaint(true);
    // The two halves mirror each other around the model: below it the tool comes first and the
    // overlays follow from last to first, above it the overlays run from first to last and the
    // tool ends on top.
    EXPECT_EQ(log, (CallLog{"begin+", "hook1+", "hook2+", "hook3+", "model+", "tool.under", "b.under", "a.under",
                            "hook4+", "a.over", "b.over", "tool.over", "end+"}));
    log.clear();
    view->renderScene();
    view->presentScene();
    // The split pair gives the same sequence as one repaint, but without the second hook and
    // without the "+" that the full repaint leaves on its entries.
    EXPECT_EQ(log, (CallLog{"begin", "hook1", "hook3", "model", "tool.under", "b.under", "a.under", "hook4",
                            "a.over", "b.over", "tool.over", "end"}));
}

TEST_F(ViewTest, TheToolChooserAndTheCommandRows)
{
    qel_refptr<RecordingTool> first = new RecordingTool(&log, "first", 0);
    // The 3 is the edit kind of this tool. Choosing the tool sets it on the view, as checked
    // below.
    qel_refptr<RecordingTool> second = new RecordingTool(&log, "second", 3);
    view->addTool(first.get());
    view->addTool(second.get());
    view->addOverlay(new RecordingOverlay(&log, "grid"));
    view->initToolChooser();
    EXPECT_EQ(view->getTool(), first.get());
    view->setToolIndex(1); // a watched change activates the tool it names
    EXPECT_EQ(view->getTool(), second.get());
    EXPECT_EQ(view->getEditKind(), 3);
    // The index is past the two tools, so the lookup has to cope with a value that matches none.
    view->setToolIndex(5); // names no tool: the current one stays
    EXPECT_EQ(view->getTool(), second.get());

    qel_refptr<CGroupDesc> root = new CGroupDesc();
    {
        // The generator lives only within this block, while the rows it made stay in the group and
        // are read afterwards.
        qel_refptr<CGroupGUIGenerator> creator = new CGroupGUIGenerator(root.get(), nullptr);
        log.clear();
        for (int part : {0, 1, 2})
            view->createGUI(creator.get(), 0, part);
    }
    // The overlay is asked for parts 1 and 2 but not for part 0.
    EXPECT_EQ(log, (CallLog{"grid.gui 1", "grid.gui 2"}));
    std::vector<std::string> names;
    for (int i = 0; i < root->getChildCount(); ++i)
        names.push_back(toUtf8(root->getChild(i)->getName()));
    EXPECT_EQ(names, (std::vector<std::string>{"Tool", "selectall$select", "deselectall$deselect",
                                               "inverseSelection$inverseselection", "deleteObject$delete"}));
    auto* chooser = dynamic_cast<CEnumDesc*>(root->getChild(0));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->getItemCount(), 2);
    EXPECT_EQ(toUtf8(chooser->getEnumeration()->getItemName(1)), "second");

    // With edit kind 3 the delete below would work on a sub-model of parts. Kind 0 makes it work
    // on the elements themselves.
    view->setToolIndex(0); // back to edit kind 0
    fill("aB");
    // Index 4 is the delete row in the list above. Executing its source runs the command on the
    // view, which removes the selected B and leaves "a".
    auto* remove = dynamic_cast<CCommandClassSource*>(root->getChild(4)->getSource());
    ASSERT_NE(remove, nullptr);
    remove->execute();
    EXPECT_EQ(model->labels(), "a");

    // Set before the rows are made, because it decides which rows createGUI adds.
    view->setOfferDuplicate(true);
    qel_refptr<CGroupDesc> again = new CGroupDesc();
    {
        qel_refptr<CGroupGUIGenerator> creator = new CGroupGUIGenerator(again.get(), nullptr);
        view->createGUI(creator.get(), 0, 2);
    }
    // Part 2 alone has no chooser row in front, so the commands start at index 0 and the duplicate
    // row follows the three selection commands.
    EXPECT_EQ(toUtf8(again->getChild(3)->getName()), "duplicate$duplicate");
}
