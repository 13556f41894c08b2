// The host of graphic editors: an "Editor" row in the engine GUI becomes a
// window with its view from the registry, a transform set up from the row,
// the panel update fed by the toolkit's events; a panel built for an object
// with its document makes editor drags undo steps there.
#include <gtest/gtest.h>

#include "../support/EngineGUIFixture.h"
#include "../support/GraphicEditorFixture.h"
#include "core/LogCapture.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicEditorHost.h"
#include "graphic-editor/PanelUpdate.h"
#include "graphic-editor/ViewRegistry.h"
#include "gui-description/GUICreator.h"

using namespace guitest;

namespace {

// An object whose panel is one editor over a model that answers the
// creator's undo document.
class EditedObject : public CQelOB {
public:
    explicit EditedObject(CallLog* log) : m_log(log) {}
    void createGUI(CGUICreator* creator, int, int) override
    {
        // The model takes the document that was handed to buildObjectPanel. With a null document
        // the model has none either, and that is the case the last test builds.
        model = new TestModel(creator->getUndoDocument());
        element = model->add(CRect(0, 0, 1, 1), "e");
        qel_refptr<CGraphicEditorDesc> editor = new CGraphicEditorDesc();
        // This name selects the view builder that SetUp registers, so the view gets the dragging
        // tool. Under a name without a builder the drags below would move nothing.
        editor->setName(CQelString(u"host drag"));
        editor->setModel(model.get());
        editor->setViewControl(new RecordingViewControl(m_log));
        editor->setPaintInterface(new QelDefaultPaintInterface());
        editor->setKeepAspect(false);
        editor->setMaxZoom(128.0f);
        // The zoom is in pixels per model unit, so at 32 a mouse path of 64 by 32 pixels covers 2
        // by 1 units.
        editor->setZoom(32.0f, 32.0f);
        creator->addDescription(CQelString(u"Editor"), editor.get());
    }
    qel_refptr<TestModel> model;
    // A plain pointer into the model, usable as long as the model keeps the element. It stays null
    // until createGUI has run.
    TestElement* element = nullptr;

private:
    CallLog* m_log;
};

// Surrounds each test with the two view registrations and removes them afterwards. The tools of
// the views write into the log of this fixture.
class HostTest : public EngineGUIForm {
protected:
    void SetUp() override
    {
        EngineGUIForm::SetUp();
        // Views made under these names get a tool that drags the first element
        // while a press lasts.
        for (const char16_t* name : {u"host view", u"host drag"}) {
            // The builder captures this fixture, so it must not stay registered after the test.
            // TearDown replaces it with null for that reason.
            setGraphicViewBuilder(CQelString(name), [this](QelGraphicView* view) {
                auto* tool = new RecordingTool(&log, "drag");
                tool->onMove = [view](QelToolEvent& e) {
                    // Moves also arrive while no button is held. Without this check the element
                    // would follow a hovering pointer.
                    if (!view->isButtonDown())
                        return;
                    QelGraphicModel* m = view->getModel();
                    // The element is put at the pointer's model position, not shifted by the
                    // distance moved. After a drag its corner therefore lies where the last move
                    // was, wherever the press began.
                    m->setElementPosition(m->getElement(0), e.position, 0);
                };
                view->addTool(tool);
            });
        }
    }
    void TearDown() override
    {
        setGraphicViewBuilder(CQelString(u"host view"), nullptr);
        setGraphicViewBuilder(CQelString(u"host drag"), nullptr);
        // The controller is a single shared instance, so it would carry views from one test into
        // the next. It is shut down before the base fixture is taken apart.
        QelGraphicViewController::getInstance()->shutdown();
        EngineGUIForm::TearDown();
    }
    // Plays a whole left-button drag, with both points given in window coordinates and converted
    // to global ones for the desktop.
    void drag(CEBaseWindow* window, CIVector2 from, CIVector2 to)
    {
        const CIVector2 a = window->toGlobal(from);
        const CIVector2 b = window->toGlobal(to);
        desktop->mouseDown(GuiButtonLeft, a.x, a.y);
        // The stop half way gives the tool two position changes during one press. From (10, 10) to
        // (74, 42) it lies at (42, 26), so the undo test also covers joining several changes into
        // one step.
        desktop->mouseMove(GuiButtonLeft, (a.x + b.x) / 2, (a.y + b.y) / 2);
        desktop->mouseMove(GuiButtonLeft, b.x, b.y);
        desktop->mouseUp(GuiButtonLeft, b.x, b.y);
    }

    CallLog log;
    testsupport::QuietLog quiet;
};

} // namespace

TEST_F(HostTest, AnEditorRowIsAWindowOnTheRegisteredViewWithTheRowsTransform)
{
    qel_refptr<TestModel> model = new TestModel();
    qel_refptr<RecordingViewControl> control = new RecordingViewControl(&log);
    auto* editor = new CGraphicEditorDesc(root.get());
    editor->setName(CQelString(u"host view"));
    editor->setModel(model.get());
    editor->setViewControl(control.get());
    editor->setPaintInterface(new QelDefaultPaintInterface());
    editor->setKeepAspect(false);
    editor->setMinZoom(0.5f);
    editor->setMaxZoom(128.0f);
    // With the aspect not kept, each axis is limited by itself: 32 stays as it is and 200 is cut
    // to the maximum of 128.
    editor->setZoom(32.0f, 200.0f);
    root->appendChild(editor);
    build();

    auto* element = rowAs<CEngineGUIGraphicEditor>(0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getRect().height(), CEngineGUIGraphicEditor::kEditorHeight);
    CEGraphicEditorWindow* window = element->getEditorWindow();
    ASSERT_NE(window, nullptr);
    // Looking the view up by the row's name and comparing pointers shows that the window uses the
    // controller's view and not one of its own.
    QelGraphicView* view = QelGraphicViewController::getInstance()->findView(CQelString(u"host view"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->getView(), view);
    // The single tool is the one the registered builder added.
    EXPECT_EQ(view->getToolCount(), 1);
    ASSERT_NE(view->getToolNames(), nullptr); // the chooser is set up

    QelStdTransform* transform = window->getTransform();
    EXPECT_FALSE(transform->getKeepAspect());
    EXPECT_EQ(transform->getZoomVector(), CVector2(32.0f, 128.0f));
    EXPECT_EQ(transform->getMinZoom(), 0.5f);
    // The view control and the paint interface must hold the very transform of the window. With
    // copies, a later zoom or scroll would reach one of them and not the others.
    EXPECT_EQ(control->getTransform(), transform);
    EXPECT_EQ(editor->getPaintInterface()->getTransform(), transform);
    // The window is the scroll host: the view size is the window's, and the
    // bars were reported for the attached model.
    EXPECT_EQ(transform->getViewWidth(), static_cast<float>(window->width()));
    EXPECT_EQ(transform->getViewHeight(), static_cast<float>(window->height()));
    int position = 0, page = 0, range = 0;
    window->getScrollBar(0, position, page, range);
    // A range larger than the page means that the window shows just a part of the scrollable area.
    EXPECT_GT(range, page);

    // The first paint gives the view control and paint interface the canvas.
    log.clear();
    desktop->paint(0.0);
    EXPECT_EQ(control->getCanvas(), &canvas);
    EXPECT_EQ(editor->getPaintInterface()->getCanvas(), &canvas);
    // The log was emptied before the paint, so this entry proves that the model was drawn by it
    // and not during the build.
    EXPECT_NE(std::find(log.begin(), log.end(), "model"), log.end());
}

TEST_F(HostTest, AnObjectPanelWithItsDocumentMakesAnEditorDragOneUndoStep)
{
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    EditedObject object(&log);
    qel_refptr<CEngineGUIBuilder> panel = buildObjectPanel(form, &object, document.get());
    panel->setBounds(0, 0, 400, 300);
    ASSERT_NE(object.model, nullptr);
    EXPECT_EQ(object.model->getUndoDocument(), document.get());
    auto* element = dynamic_cast<CEngineGUIGraphicEditor*>(panel->getRootElement()->getChild(0));
    ASSERT_NE(element, nullptr);
    CEGraphicEditorWindow* window = element->getEditorWindow();
    desktop->paint(0.0);

    // The count is compared with its value before the drag, so steps that building the panel might
    // leave do not matter.
    const int before = document->getUndoCount();
    drag(window, CIVector2(10, 10), CIVector2(74, 42));
    const CVector2 moved = object.element->rect.get().m_min;
    EXPECT_EQ(moved, window->getTransform()->pixelToModel(CVector2(74, 42)));
    // Two moves changed the position, yet the press and its release enclose them in one step.
    EXPECT_EQ(document->getUndoCount(), before + 1);
    document->undo();
    // One undo goes straight back to the starting corner and does not stop at the half-way
    // position.
    EXPECT_EQ(object.element->rect.get().m_min, CVector2(0, 0));
    panel = nullptr;
}

TEST_F(HostTest, WithoutADocumentTheEditorRefusesTheDrag)
{
    EditedObject object(&log);
    // The null document reaches the object through the creator, so the model it makes has no undo
    // document.
    qel_refptr<CEngineGUIBuilder> panel = buildObjectPanel(form, &object, nullptr);
    panel->setBounds(0, 0, 400, 300);
    auto* element = dynamic_cast<CEngineGUIGraphicEditor*>(panel->getRootElement()->getChild(0));
    ASSERT_NE(element, nullptr);
    // The capture starts after the panel is built, so the count below covers the drag alone.
    testsupport::LogCapture lines;
    drag(element->getEditorWindow(), CIVector2(10, 10), CIVector2(74, 42));
    // The press is refused once, and the moves that follow do not repeat the message.
    EXPECT_EQ(lines.countContaining("Error: No Undo Doc in panelupdate_OnLeftDown"), 1);
    // The events are the same as in the test before. The unchanged corner shows that the refusal
    // also keeps the later moves from editing.
    EXPECT_EQ(object.element->rect.get().m_min, CVector2(0, 0));
    panel = nullptr;
}
