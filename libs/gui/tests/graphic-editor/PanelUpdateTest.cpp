// The default panel update (a left press and its drag are one undo step; a
// press without an undo document is refused) and the view registry.
#include <gtest/gtest.h>

#include "../support/GraphicEditorFixture.h"
#include "application/Application.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "graphic-editor/PanelUpdate.h"
#include "graphic-editor/ViewRegistry.h"
#include "platform/HeadlessPlatform.h"
#include "undo/UndoControl.h"

using namespace guitest;

namespace {

// Drives a default panel update with mouse events and a paint, and checks the registry that finds
// views by name. SetUp builds the chain the events travel: the panel update passes them to the
// view, whose tool notes them in a shared log and moves one element of a model tied to an undo
// document. The tests then compare that log, the document's undo count and the depths kept by the
// current undo control. The registry tests stand apart from this chain and work on one shared
// instance, so each leaves it empty.
class PanelUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = new CUndoDocument();
        model = new TestModel(document.get());
        element = model->add(CRect(0, 0, 4, 4), "e");
        view = new QelGraphicView2D();
        tool = new RecordingTool(&log, "tool");
        // The tool drags the element along with the mouse (watched changes).
        tool->onMove = [this](QelToolEvent& e) { model->setElementPosition(element, e.position, 0); };
        view->addTool(tool.get());
        view->initToolChooser();
        control = new RecordingViewControl(&log);
        // The last three arguments are the paint interface, the transform and the owner; null for
        // the first two makes create build its own.
        update = QelDefaultPanelUpdate::create(view.get(), control.get(), model.get(), nullptr, nullptr, nullptr);
        // Drops what the setup itself noted, so that a test may look at the first entry or expect
        // an empty log.
        log.clear();
    }
    // Model position and pixel get the same numbers without going through the transform, so a log
    // entry such as "tool.down 1,1" shows the values passed in.
    QelToolEvent at(float x, float y)
    {
        QelToolEvent e;
        e.position = e.pixel = CVector2(x, y);
        return e;
    }

    // The tool and the view control are given the address of this log, so it is declared before
    // them and destroyed after them.
    CallLog log;
    qel_refptr<CUndoDocument> document;
    qel_refptr<TestModel> model;
    TestElement* element = nullptr;
    qel_refptr<QelGraphicView> view;
    qel_refptr<RecordingTool> tool;
    qel_refptr<RecordingViewControl> control;
    qel_refptr<QelDefaultPanelUpdate> update;
    testsupport::QuietLog quiet;
};

} // namespace

TEST_F(PanelUpdateTest, CreateMakesTheMissingPartsAndAttachesTheModel)
{
    ASSERT_NE(update->getTransform(), nullptr);
    EXPECT_EQ(control->getTransform(), update->getTransform());
    auto* paint = dynamic_cast<QelDefaultPaintInterface*>(update->getPaintInterface());
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->getTransform(), update->getTransform());
    QelGraphicContext* context = update->getContext();
    EXPECT_EQ(context->getModel(), model.get());
    EXPECT_EQ(context->getSelection(), model->getSelection());
    EXPECT_EQ(context->getViewControl(), control.get());
    // Attached: the scroll range is the model's bounds widened by the view.
    auto* transform = static_cast<QelStdTransform*>(update->getTransform());
    // The model's bounds begin at x 0 and one visible width of 256 units is added on the left: 0 -
    // 256 = -256.
    EXPECT_FLOAT_EQ(transform->getScrollRange().m_min.x, -256.0f);

    // Given parts are used as they are.
    qel_refptr<QelStdTransform> own = new QelStdTransform();
    qel_refptr<QelDefaultPaintInterface> ownPaint = new QelDefaultPaintInterface();
    qel_refptr<QelDefaultPanelUpdate> second =
        QelDefaultPanelUpdate::create(view.get(), control.get(), model.get(), ownPaint.get(), own.get(), model.get());
    EXPECT_EQ(second->getTransform(), own.get());
    EXPECT_EQ(second->getPaintInterface(), ownPaint.get());
    EXPECT_EQ(second->getContext()->getOwner(), model.get());
}

TEST_F(PanelUpdateTest, APressAndItsDragAreOneUndoStep)
{
    int changed = 0;
    update->changed.connect([&] { ++changed; });
    // Compared as a difference, because the setup adds an element to the same document and may
    // already have left steps in it.
    const int before = document->getUndoCount();
    QelToolEvent down = at(1, 1);
    // The tool does not claim this press, so the button stays marked and the moves that follow
    // belong to the same step.
    update->OnLeftDown(down);
    EXPECT_TRUE(update->isLeftPressed());
    for (float x : {2.0f, 3.0f, 5.0f}) {
        QelToolEvent move = at(x, 1);
        update->OnMouseMove(move);
    }
    QelToolEvent up = at(5, 1);
    update->OnLeftUp(up);
    EXPECT_EQ(document->getUndoCount(), before + 1);
    EXPECT_EQ(element->rect.get().m_min, CVector2(5, 1));
    EXPECT_EQ(CUndoControl::getCurrent()->getAttachDepth(), 0);
    EXPECT_EQ(CUndoControl::getCurrent()->getSnapshotDepth(), 0);
    EXPECT_GE(changed, 2);
    // One undo has to skip the stops at x 2 and 3 and bring the element from (5, 1) straight back
    // to (0, 0).
    document->undo();
    EXPECT_EQ(element->rect.get().m_min, CVector2(0, 0));
    // The release repainted the view.
    EXPECT_NE(std::find(log.begin(), log.end(), "model"), log.end());
}

TEST_F(PanelUpdateTest, AHandledPressClosesItsUndoStepAtOnce)
{
    // With the press claimed by the tool, both depths must be back at 0 before a release arrives:
    // the release below is not passed on, so it could not be relied on to close the step.
    tool->handle = true;
    QelToolEvent down = at(1, 1);
    update->OnLeftDown(down);
    EXPECT_FALSE(update->isLeftPressed());
    EXPECT_EQ(CUndoControl::getCurrent()->getSnapshotDepth(), 0);
    EXPECT_EQ(CUndoControl::getCurrent()->getAttachDepth(), 0);
    log.clear();
    QelToolEvent up = at(1, 1);
    update->OnLeftUp(up); // the button is no longer marked: not passed on
    EXPECT_TRUE(log.empty());
}

TEST_F(PanelUpdateTest, ALeftPressWithoutUndoDocumentIsRefusedWithALogLine)
{
    qel_refptr<TestModel> bare = new TestModel();
    qel_refptr<QelDefaultPanelUpdate> plain =
        QelDefaultPanelUpdate::create(view.get(), control.get(), bare.get(), nullptr, nullptr, nullptr);
    testsupport::LogCapture lines;
    log.clear();
    QelToolEvent down = at(1, 1);
    plain->OnLeftDown(down);
    EXPECT_FALSE(plain->isLeftPressed());
    EXPECT_EQ(lines.countContaining("Error: No Undo Doc in panelupdate_OnLeftDown"), 1);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "tool.down 1,1") == log.end());

    // The other buttons go on without a document.
    plain->OnSecondDown(down);
    plain->OnSecondUp(down);
    plain->OnThirdDown(down);
    plain->OnThirdUp(down);
    // The second and third button write the same text, so 2 stands for one press of each; a left
    // press that got through would have made it 3.
    EXPECT_EQ(std::count(log.begin(), log.end(), "tool.down 1,1"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "tool.up 1,1"), 2);
    EXPECT_EQ(CUndoControl::getCurrent()->getAttachDepth(), 0);
}

TEST_F(PanelUpdateTest, PaintHandsTheCanvasToTheDefaultPaintInterfaceAndReturnsToTheOwnContext)
{
    testsupport::QuietLog quietLines;
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas();
    qel_refptr<QelGraphicContext> elsewhere = makeContext(model.get(), &log);
    view->setOwnContext(elsewhere.get());
    update->onPaint(canvas.get());
    EXPECT_EQ(update->getPaintInterface()->getCanvas(), canvas.get());
    EXPECT_EQ(view->getGraphicContext(), elsewhere.get());
    // Switched to the update's context (the tool deactivated and activated),
    // painted, and switched back.
    const auto begin = std::find(log.begin(), log.end(), "begin");
    const auto end = std::find(log.begin(), log.end(), "end");
    // If "begin" is missing, its iterator equals log.end(), which lies before nothing, so the
    // first half fails for that case too.
    EXPECT_TRUE(begin < end && end != log.end());
    EXPECT_EQ(log.front(), "tool.deactivate");
}

// ---------------------------------------------------------------------------
TEST(ViewRegistry, FindsViewsByNameAndKeepsTheFirstUnderATakenName)
{
    QelGraphicViewController* registry = QelGraphicViewController::getInstance();
    EXPECT_EQ(registry, QelGraphicViewController::getInstance());
    EXPECT_EQ(registry->findView(CQelString(u"never entered")), nullptr);
    qel_refptr<QelGraphicView> first = new QelGraphicView();
    qel_refptr<QelGraphicView> second = new QelGraphicView2D();
    registry->registerView(CQelString(u"registry test"), first.get());
    // The name is taken, so the registry keeps the first view. The second still receives the name
    // but no reference: its count stays at the 1 held here.
    registry->registerView(CQelString(u"registry test"), second.get());
    EXPECT_EQ(registry->findView(CQelString(u"registry test")), first.get());
    EXPECT_EQ(toUtf8(second->getName()), "registry test");
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_EQ(registry->createPanelUpdate(CQelString(u"none"), nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    registry->shutdown();
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(registry->findView(CQelString(u"registry test")), nullptr);
}

TEST(ViewRegistry, GivesUpItsViewsWhenThePlatformGoes)
{
    testsupport::QuietLog quiet;
    qel_refptr<QelGraphicView> view = new QelGraphicView();
    QelGraphicViewController::getInstance()->registerView(CQelString(u"until shutdown"), view.get());
    ASSERT_NE(createComputer(CQelString(CHeadlessComputer::kName)), nullptr);
    // One reference is held here and one by the registry; creating the platform leaves the
    // registration alone.
    EXPECT_EQ(view->getRefCount(), 2);
    destroyComputer(); // the canvas and GL context go with it
    EXPECT_EQ(view->getRefCount(), 1);
    EXPECT_EQ(QelGraphicViewController::getInstance()->getViewCount(), 0);
}
