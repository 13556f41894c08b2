// The 2D editor window and the sub-editor base: files and their views, the
// events of the scroll box, selection, dragging, panning and the tooltip.
#include <gtest/gtest.h>

#include "control/ScrollBox.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "gamedir/GameFile.h"
#include "support/ClassGraphFixture.h"
#include "view/EntityClassEditor.h"
#include "view/TwoDEditor.h"
#include "application/Application.h"
#include "platform/Keys.h"
#include "platform/ScriptedInput.h"
#include "window/Window.h"

using namespace QelGame;
using namespace QelEditor;
using namespace editortest;
using testsupport::Record;

namespace {

class TwoDEditorTest : public ClassGraphTest {
protected:
    void SetUp() override
    {
        ClassGraphTest::SetUp();
        desktop = new CEDesktop(&canvas);
        editor = new C2DEditor(desktop.get(), nullptr);
        editor->show();
        file = new GameEntityFile();
        file->setObject(entity.get());
        leaf = describe(u"TDLeaf", 0, {input(u"In"), event(u"Fire"), method(u"Do")});
    }
    void TearDown() override
    {
        editor = nullptr;
        file = nullptr;
        desktop = nullptr;
        ClassGraphTest::TearDown();
    }
    CEntityClassEditor* classEditor() const { return dynamic_cast<CEntityClassEditor*>(editor->getSubEditor()); }
    CEntityClassDataModel* classModel() const { return classEditor()->getClassModel(); }
    void send(int type, int x, int y, int button)
    {
        CEMouseEventData data(x, y, button);
        editor->receiveEvent(editor->getScrollBox(), type, 0, &data, nullptr);
    }
    // A mouse event over the model point, through the view's offset.
    void sendOver(int type, const CVector2& p, int button)
    {
        const SEditorView& v = editor->getView();
        send(type, static_cast<int>(p.x + v.x), static_cast<int>(p.y + v.y), button);
    }
    void paintView()
    {
        canvas.clearJournal();
        editor->receiveEvent(editor->getScrollBox(), GuiEventPaint, 0, &canvas, nullptr);
    }
    static SEditorMouseEvent at(const CVector2& p, bool shift = false)
    {
        SEditorMouseEvent e;
        e.x = p.x;
        e.y = p.y;
        e.shift = shift;
        return e;
    }

    void down(const CVector2& p, bool shift = false)
    {
        const SEditorMouseEvent e = at(p, shift);
        editor->getSubEditor()->mouseDown(&e, &editor->getView());
    }
    void move(const CVector2& p)
    {
        const SEditorMouseEvent e = at(p);
        editor->getSubEditor()->mouseMove(&e, &editor->getView());
    }
    void up(const CVector2& p)
    {
        const SEditorMouseEvent e = at(p);
        editor->getSubEditor()->mouseUp(&e, &editor->getView());
    }

    qel_refptr<CEDesktop> desktop;
    qel_refptr<C2DEditor> editor;
    qel_refptr<GameEntityFile> file;
    EntityModulDesc* leaf = nullptr;
};

TEST_F(TwoDEditorTest, FormStandsAtTheBottomLeft)
{
    CEForm* form = editor->getForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getWindowRect(), CIntRect(0, 720 - 300, 600, 720));
    EXPECT_EQ(form->getCaption(), CQelString(u"2D Editor"));
    const CIntRect client = form->getInnerRect();
    EXPECT_EQ(editor->getToolbar()->getWindowRect(), CIntRect(0, 0, client.width(), 20));
    EXPECT_EQ(editor->getScrollBox()->getWindowRect(), CIntRect(0, 20, client.width(), client.height()));
    EXPECT_FALSE(editor->getScrollBox()->getTranslateMouse());
    editor->show();
    EXPECT_EQ(editor->getForm(), form);
    EXPECT_EQ(desktop->getFormCount(), 1);
}

TEST_F(TwoDEditorTest, FilesGetTheirSubEditorAndKeepTheirViews)
{
    editor->openFile(file.get());
    CSubEditor* first = editor->getSubEditor();
    ASSERT_NE(classEditor(), nullptr);
    EXPECT_EQ(editor->getScrollBox()->getContentWidth(), 4196); // from x -100
    editor->openFile(file.get());
    EXPECT_EQ(editor->getSubEditor(), first);

    // A trigger class file: nothing to show, a 1000 x 1000 document.
    qel_refptr<GameTriggerClassFile> trigger(new GameTriggerClassFile());
    editor->openFile(trigger.get());
    EXPECT_EQ(editor->getSubEditor(), nullptr);
    EXPECT_EQ(editor->getScrollBox()->getContentWidth(), 1000);
    EXPECT_EQ(editor->getScrollBox()->getContentHeight(), 1000);
    EXPECT_NE(editor->findKeptView(file.get()), nullptr);

    // The kept view holds its file: dropped by everyone else, it stays, so
    // no new file can come to its address and find the view.
    GameEntityFile* raw = file.get();
    file = nullptr;
    EXPECT_EQ(raw->getRefCount(), 1);
    editor->openFile(nullptr);
    EXPECT_EQ(editor->getKeptViewCount(), 1); // an empty editor keeps no view
    editor->openFile(raw);
    ASSERT_NE(classEditor(), nullptr);
    EXPECT_EQ(classModel()->getEntityInstance(), entity.get());
}

TEST_F(TwoDEditorTest, PressSelectsThenASecondPressDragsTheSelection)
{
    EntityModulInstance* a = add(leaf, u"A");
    EntityModulInstance* b = add(leaf, u"B", nullptr, CVector2(400, 0));
    editor->openFile(file.get());
    paintView();
    CSubEditor* sub = editor->getSubEditor();
    const CVector2 inA = classModel()->getDescription(a)->box.center();
    const CVector2 inB = classModel()->getDescription(b)->box.center();
    const CVector2 startA = a->getPosition(), startB = b->getPosition();

    down(inA);
    EXPECT_TRUE(sub->isSelected(a));
    move(inA + CVector2(30, 0));
    up(inA + CVector2(30, 0));
    EXPECT_EQ(a->getPosition(), startA); // only selected

    down(inB, true); // Shift adds B
    EXPECT_TRUE(sub->isSelected(a));
    EXPECT_TRUE(sub->isSelected(b));
    EXPECT_EQ(sub->getDragMode(), CSubEditor::dragNone);
    up(inB);

    down(inA);
    EXPECT_EQ(sub->getDragMode(), CSubEditor::dragSelection);
    move(inA + CVector2(10, 5));
    move(inA + CVector2(25, 5)); // increments, no repaint between
    up(inA + CVector2(25, 5));
    EXPECT_EQ(a->getPosition(), startA + CVector2(25, 5));
    EXPECT_EQ(b->getPosition(), startB + CVector2(25, 5));
    // One drag, one step.
    document->undo();
    EXPECT_EQ(a->getPosition(), startA);
    EXPECT_EQ(b->getPosition(), startB);

    // Shift on a selected object takes it out; a click on nothing clears.
    down(inB, true);
    EXPECT_FALSE(sub->isSelected(b));
    up(inB);
    down(CVector2(-300, -300));
    EXPECT_TRUE(sub->getSelection().empty());
}

TEST_F(TwoDEditorTest, ShiftOnASlotNeverStartsAConnection)
{
    EntityModulInstance* a = add(leaf, u"A", nullptr, CVector2(120, 20));
    editor->openFile(file.get());
    paintView();
    CSubEditor* sub = editor->getSubEditor();
    EntityDescriptionSlot* fire = classModel()->findSlot(member<EntityModulProperty>(a, u"Fire"));
    down(fire->row.center(), true);
    EXPECT_EQ(sub->getDragMode(), CSubEditor::dragNone);
    up(fire->row.center());
    down(fire->row.center());
    EXPECT_EQ(sub->getDragMode(), CSubEditor::dragConnection);
    // The arrow from the press to the mouse while dragging.
    move(fire->row.center() + CVector2(50, 0));
    paintView();
    bool blueLine = false;
    for (const Record& r : canvas.journal().all(Record::Fill))
        blueLine = blueLine || r.pen == CVector4(0, 0, 1, 1);
    EXPECT_TRUE(blueLine);
}

TEST_F(TwoDEditorTest, SlotCaptionsOfABoxAtTheLeftEdgeStayInsideTheView)
{
    // A box at the document's left edge, its input rows to its left; painted
    // through the scroll box as the desktop paints it, unscrolled.
    EntityModulInstance* a = add(leaf, u"A", nullptr, CVector2(0, 0));
    editor->openFile(file.get());
    CEScrollBox* box = editor->getScrollBox();
    canvas.clearJournal();
    box->paint();
    const float viewWidth = static_cast<float>(box->getInnerRect().width());
    ASSERT_NE(classModel()->findSlot(member<EntityModulProperty>(a, u"In")), nullptr);
    // Inside the view's window: its own coordinates, 0 at the view's left.
    std::vector<Record> caption;
    for (const Record& r : canvas.journal().all(Record::Text))
        if (r.text == "N: In" || r.text.rfind("A (TDLeaf)", 0) == 0)
            caption.push_back(r);
    ASSERT_EQ(caption.size(), 2u);
    for (const Record& r : caption) {
        EXPECT_GE(r.points[0].x, 0.0f) << r.text;
        EXPECT_LT(r.points[0].x, viewWidth) << r.text;
    }
    // The row's left end too, with its mode button.
    bool rowSeen = false;
    for (const Record& r : canvas.journal().outer(Record::Rectangle)) {
        EXPECT_GE(r.destination.m_min.x, 0.0f);
        rowSeen = true;
    }
    EXPECT_TRUE(rowSeen);
    // What is shown there is still what a press hits.
    const CVector2 centre = classModel()->getDescription(a)->box.center();
    sendOver(GuiEventMouseDown, centre, GuiButtonLeft);
    EXPECT_TRUE(editor->getSubEditor()->isSelected(a));
    send(GuiEventMouseUp, 0, 0, GuiButtonLeft);
}

TEST_F(TwoDEditorTest, TooltipBoxIsTenWiderThanItsText)
{
    EntityModulInstance* a = add(leaf, u"A", nullptr, CVector2(120, 20));
    editor->openFile(file.get());
    paintView();
    CSubEditor* sub = editor->getSubEditor();
    EntityDescriptionSlot* in = classModel()->findSlot(member<EntityModulProperty>(a, u"In"));
    const CVector2 button(in->row.m_min.x + 5, in->row.center().y);
    move(button);
    EXPECT_EQ(sub->getToolTip(), CQelString(u"Make Static Property"));
    paintView();
    std::vector<Record> rects = canvas.journal().outer(Record::Rectangle);
    ASSERT_FALSE(rects.empty());
    const CRect box = rects.back().destination; // drawn last, over the graph
    EXPECT_EQ(box.getWidth(), 20 * 4 + 10);      // 20 characters of 4 at size 8
    EXPECT_EQ(box.m_min, CVector2(in->row.m_min.x + 5 + 15 + editor->getView().x, button.y + 15));
    EXPECT_EQ(box.getHeight(), 8);
    // Empty while a button is held, set again by the next move after it.
    down(CVector2(-300, -300));
    move(button);
    EXPECT_TRUE(sub->getToolTip().isEmpty());
    up(button);
    move(button);
    EXPECT_FALSE(sub->getToolTip().isEmpty());
}

TEST_F(TwoDEditorTest, EventsReachTheSubEditorInModelPoints)
{
    EntityModulInstance* a = add(leaf, u"A", nullptr, CVector2(100, 100));
    editor->openFile(file.get());
    paintView();
    CSubEditor* sub = editor->getSubEditor();
    const CVector2 centre = classModel()->getDescription(a)->box.center();
    sendOver(GuiEventMouseDown, centre, GuiButtonLeft);
    EXPECT_TRUE(sub->isSelected(a));
    EXPECT_TRUE(sub->isPressed());
    send(GuiEventMouseUp, 0, 0, GuiButtonLeft);
    EXPECT_FALSE(sub->isPressed());
    // The middle button does nothing; the right one pans without a press.
    send(GuiEventMouseDown, 5, 5, GuiButtonMiddle);
    EXPECT_FALSE(sub->isPressed());
    EXPECT_TRUE(sub->isSelected(a));
}

TEST_F(TwoDEditorTest, ShiftComesFromKeyboardZero)
{
    EntityModulInstance* a = add(leaf, u"A", nullptr, CVector2(100, 100));
    EntityModulInstance* b = add(leaf, u"B", nullptr, CVector2(400, 100));
    editor->openFile(file.get());
    paintView();
    createComputer(CQelString(CHeadlessComputer::kName));
    testsupport::ScriptedInput input;
    const CVector2 inA = classModel()->getDescription(a)->box.center();
    const CVector2 inB = classModel()->getDescription(b)->box.center();
    sendOver(GuiEventMouseDown, inA, GuiButtonLeft);
    sendOver(GuiEventMouseUp, inA, GuiButtonLeft);
    input.keyDown(QelKey::ShiftRight).frame();
    sendOver(GuiEventMouseDown, inB, GuiButtonLeft);
    sendOver(GuiEventMouseUp, inB, GuiButtonLeft);
    EXPECT_TRUE(editor->getSubEditor()->isSelected(a));
    EXPECT_TRUE(editor->getSubEditor()->isSelected(b));
    // Shift let go: a press on B no longer toggles it but starts the drag.
    input.keyUp(QelKey::ShiftRight).frame();
    sendOver(GuiEventMouseDown, inB, GuiButtonLeft);
    EXPECT_TRUE(editor->getSubEditor()->isSelected(b));
    EXPECT_EQ(editor->getSubEditor()->getDragMode(), CSubEditor::dragSelection);
    destroyComputer();
}

TEST_F(TwoDEditorTest, RightButtonDragScrollsAgainstTheMouse)
{
    add(leaf, u"A");
    editor->openFile(file.get());
    editor->getScrollBox()->paint(); // the bars take their ranges
    CEScrollBox* box = editor->getScrollBox();
    box->scrollBy(200, 100);
    box->paint(); // the offsets follow the bars at the paint
    const int x0 = box->getScrollX(), y0 = box->getScrollY();
    ASSERT_EQ(x0, -200);
    send(GuiEventMouseDown, 300, 150, GuiButtonRight);
    EXPECT_TRUE(editor->isPanning());
    EXPECT_FALSE(editor->getSubEditor()->isPressed());
    send(GuiEventMouseMove, 330, 140, GuiButtonRight);
    box->paint();
    EXPECT_EQ(box->getScrollX(), x0 + 30);
    EXPECT_EQ(box->getScrollY(), y0 - 10);
    send(GuiEventMouseUp, 330, 140, GuiButtonRight);
    EXPECT_FALSE(editor->isPanning());
    send(GuiEventMouseMove, 400, 140, 0);
    box->paint();
    EXPECT_EQ(box->getScrollX(), x0 + 30);
    // The next paint takes the view from the scroll position.
    paintView();
    EXPECT_EQ(editor->getView().x, static_cast<float>(x0 + 30) + CEntityClassDataModel::kSlotRowWidth);
}

} // namespace
