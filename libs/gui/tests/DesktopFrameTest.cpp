// One desktop frame: reading the platform queues of the headless platform
// (pointer, then keys, then mouse buttons), and painting in stacking order on
// the recording canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/PenBrush.h"
#include "canvas/RecordingCanvas.h"
#include "desktop/Desktop.h"
#include "desktop/DragAndDrop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "painter/Painter.h"
#include "platform/HeadlessPlatform.h"
#include "platform/ScriptedInput.h"
#include "window/Window.h"

namespace {

using testsupport::Record;
using testsupport::RecordingCanvas;

// Logs what the desktop delivers, as text.
class CLoggingControl : public CEBaseControl {
public:
    CLoggingControl(CEDesktop* desktop, CEBaseWindow* parent, std::vector<std::string>* log)
        : CEBaseControl(desktop, parent, nullptr), m_log(log)
    {
        // Large enough to hold the points used in the tests, and placed at the origin so that
        // logged coordinates equal canvas coordinates.
        setBounds(0, 0, 600, 400);
    }
    // The overrides do not call the base handlers, so logging is all that a delivered event does
    // here.
    void onMouseDown(int x, int y, int b) override { add("down", x, y, b); }
    void onMouseUp(int x, int y, int b) override { add("up", x, y, b); }
    void onMouseMove(int x, int y, int b) override { add("move", x, y, b); }
    // The wheel step is cut to a whole number and followed by the second argument; the last field
    // stays 0, as in "wheel -1 -1 0".
    void onMouseWheel(float d, int s) override { add("wheel", static_cast<int>(d), s); }
    // The second argument is left out of the log, so key lines end in two zeros.
    void onKeyDown(int k, int) override { add("key", k); }
    void onKeyUp(int k, int) override { add("release", k); }
    void onChar(char16_t c, int) override { add("char", c); }

private:
    // Pads each entry to three numbers, so that a single string comparison checks kind, values and
    // order: a key of 65 becomes "key 65 0 0".
    void add(const char* what, int a, int b = 0, int c = 0)
    {
        m_log->push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                         std::to_string(c));
    }
    std::vector<std::string>* m_log;
};

// A desktop with one shown form and a logging control that fills most of it. Events posted through
// input wait in the headless computer's queues until frame() runs the desktop's handleInput.
class DesktopQueues : public ::testing::Test {
protected:
    DesktopQueues() : canvas(640, 480), desktop(new CEDesktop(&canvas))
    {
        // Equal to the canvas size, so pointer positions pass through unscaled unless a test
        // changes it.
        canvas.setPixelSize(CIVector2(640, 480)); // the window's pixels
        desktop->setComputer(&computer);
        form = new CEForm(desktop, nullptr, nullptr);
        form->setBounds(0, 0, 640, 480);
        form->show(false);
        control = new CLoggingControl(desktop, form, &log);
        // Keys go to the focused control of the active form; without this line the log would hold
        // no key entries.
        form->setFocusedControl(control);
        input.setFrameHandler([this] { desktop->handleInput(); });
    }

    // Declaration order matters: input takes the address of the computer and the desktop that of
    // the canvas, so each is built before its user and destroyed after it.
    CHeadlessComputer computer;
    testsupport::ScriptedInput input{&computer};
    RecordingCanvas canvas;
    qel_refptr<CEDesktop> desktop;
    CEForm* form;
    CLoggingControl* control;
    std::vector<std::string> log;
};

TEST_F(DesktopQueues, PointerThenKeysThenButtonsInOneFrame)
{
    // Left is 0xff96, logged as 65430, and gives no char entry; the typed letter gives key 65,
    // char 97 and release 65. The default button is logged as -1.
    input.moveTo(30.0f, 40.0f).key(QelKey::Left).type(u"a").press().release().wheelDown().frame();
    const std::vector<std::string> expected = {
        "move 30 40 -1", "key 65430 0 0", "release 65430 0 0", "key 65 0 0",  "char 97 0 0",
        "release 65 0 0", "down 30 40 -1", "up 30 40 -1",      "wheel -1 -1 0",
    };
    EXPECT_EQ(log, expected);

    // Posted in another order, read in the same one: pointer, keys, buttons.
    log.clear();
    // Button numbers in the script are one above the logged ones: 2 is logged as 1, 1 as 0 and 0
    // as -1. The press is posted before the move but logged at 31, because the pointer is read
    // first.
    input.press(2).keyDown('B', u'b').moveTo(31.0f, 40.0f).release(2).frame();
    const std::vector<std::string> expected2 = {"move 31 40 -1", "key 66 0 0", "char 98 0 0", "down 31 40 1",
                                                "up 31 40 1"};
    EXPECT_EQ(log, expected2);

    // An unchanged pointer gives no move; the wheel up, the middle button,
    // and unknown codes, which are dropped.
    log.clear();
    // The pointer still rests at (31, 40) from the frame before, so the button entries repeat that
    // point without a move in front.
    input.wheelUp().press(1).release(1).mouseEvent(7).frame();
    const std::vector<std::string> expected3 = {"wheel 1 1 0", "down 31 40 0", "up 31 40 0"};
    EXPECT_EQ(log, expected3);
}

TEST_F(DesktopQueues, KeysThatGiveNoCharacter)
{
    // For these codes the press is delivered but no character follows.
    const int silent[] = {0xff08, 0xff95, 0xff96, 0xff97, 0xff98, 0xff99, 0xff9c, 0xffe1, 0xffe2, 0xffe9, 0xffea, 0xffff};
    for (int code : silent) {
        log.clear();
        // A character is passed along on purpose: its absence from the log shows that the key code
        // decides, not an empty character.
        input.keyDown(code, u'x').frame();
        EXPECT_EQ(log, std::vector<std::string>{"key " + std::to_string(code) + " 0 0"}) << std::hex << code;
    }
    // Every other press gives a character, whatever its value.
    const int speaking[] = {0xff09, 0xff1b, 0x1000, 0xffc7, 'Q'};
    for (int code : speaking) {
        log.clear();
        // No character is given, yet a char entry with value 0 is expected, so a zero character
        // does not suppress the event.
        input.keyDown(code).frame();
        EXPECT_EQ(log, (std::vector<std::string>{"key " + std::to_string(code) + " 0 0", "char 0 0 0"}))
            << std::hex << code;
    }
}

TEST_F(DesktopQueues, PointerIsScaledToTheCanvasAndRounded)
{
    // The window is twice the canvas; the size the application asked for
    // (the canvas's window size) plays no part.
    canvas.setPixelSize(CIVector2(1280, 960));
    // A size that would show if it were used: scaling by 640 / 960 would put the pointer at x 14
    // instead of 11.
    canvas.setWindowSize(CIVector2(960, 720));
    // The canvas is half the window each way: 21.2 becomes 10.6 and rounds to 11, 41.4 becomes
    // 20.7 and rounds to 21.
    input.moveTo(21.2f, 41.4f).press(0).release(0).press(2).release(2).frame(); // canvas (10.6, 20.7)
    const std::vector<std::string> expected = {"move 11 21 -1", "down 11 21 -1", "up 11 21 -1", "down 11 21 1",
                                               "up 11 21 1"};
    EXPECT_EQ(log, expected);
    EXPECT_FLOAT_EQ(desktop->getMousePosition().y, 21.0f) << "the move stores the rounded point";

    // A pointer resting between pixels gives no further moves.
    log.clear();
    // The pointer still reads 20.7 against a stored 21; comparing unrounded values would report a
    // move in every frame.
    input.frame();
    input.frame();
    EXPECT_TRUE(log.empty());

    // A window smaller than the canvas (a canvas of 640 x 480 shown in
    // 320 x 240 pixels) scales the other way.
    canvas.setPixelSize(CIVector2(320, 240));
    log.clear();
    // The factor is now 640 / 320 = 2, so (100, 50) arrives as (200, 100).
    input.moveTo(100.0f, 50.0f).frame();
    EXPECT_EQ(log, (std::vector<std::string>{"move 200 100 -1"}));
}

// ---------------------------------------------------------------------------
// Writes a note into the journal whenever it is asked to paint.
class CNotePainter : public CEDesktopPainter {
public:
    CNotePainter(RecordingCanvas* canvas, std::string name) : m_canvas(canvas), m_name(std::move(name)) {}
    // Notes the name and does not paint the children, so each form adds a single entry to the
    // journal.
    void paint(CEBaseWindow*, CQelCanvas*) override { m_canvas->journal().note(m_name); }
    void paintBackground(CEDesktop*, CQelCanvas* canvas) override
    {
        // Written to the same journal as the canvas calls, which puts notes and drawing in one
        // sequence.
        m_canvas->journal().note("background");
        // The frame starts from a reset canvas state.
        EXPECT_EQ(canvas->Font()->getSize(), 12.0f);
        EXPECT_EQ(canvas->Font()->getColor().x, 0.0f);
        EXPECT_EQ(canvas->Brush()->getColor().y, 0.0f);
        EXPECT_EQ(canvas->Pen()->getColor().z, 0.0f);
    }
    void paintForeground(CEDesktop*, CQelCanvas*) override { m_canvas->journal().note("foreground"); }

private:
    RecordingCanvas* m_canvas;
    std::string m_name;
};

class CNoteDragObject : public CDragAndDropObject {
public:
    explicit CNoteDragObject(RecordingCanvas* canvas) : m_canvas(canvas) {}
    void paint(CQelCanvas*, float x, float y) override
    {
        // The coordinates become part of the note, so the order test also checks where the drag
        // object is painted.
        m_canvas->journal().note("drag " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
    }

private:
    RecordingCanvas* m_canvas;
};

class CDragSource : public CEBaseControl {
public:
    CDragSource(CEDesktop* desktop, CEBaseWindow* parent, RecordingCanvas* canvas)
        : CEBaseControl(desktop, parent, nullptr), m_canvas(canvas)
    {
    }
    // Hands over a new object at each request; the desktop releases it when the drag ends.
    CDragAndDropObject* createDragObject(const CIVector2&) override { return new CNoteDragObject(m_canvas); }

private:
    RecordingCanvas* m_canvas;
};

// An 8 x 8 cursor of the canvas in the desktop's skin.
qel_refptr<CQelBitmap> addCursor(RecordingCanvas& canvas, CEDesktop* desktop)
{
    qel_refptr<CQelBitmap> cursor = canvas.CreateCBitmap();
    cursor->setSize(8, 8, 3);
    // The bitmap is also returned so that a test can find its draws in the journal by address.
    desktop->getSkin()->cursor = cursor.get();
    return cursor;
}

// Checks a whole frame: background, forms from bottom to top, the dragged object, the foreground
// and last the cursor, so that nothing covers the pointer.
TEST(DesktopPaint, StackingOrderAndCursor)
{
    RecordingCanvas canvas(640, 480);
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    qel_refptr<CQelBitmap> cursor = addCursor(canvas, desktop.get());
    desktop->painter = new CNotePainter(&canvas, "desktop");

    auto* bottom = new CEForm(desktop, nullptr, new CNotePainter(&canvas, "bottom"));
    bottom->show(false);
    auto* hidden = new CEForm(desktop, nullptr, new CNotePainter(&canvas, "hidden"));
    hidden->show(false);
    // Hiding does not take the form out of the desktop's paint loop: "hidden" is still expected
    // below. Skipping an invisible form is left to its painter, as CEStdFormPainter does.
    hidden->hide();
    auto* top = new CEForm(desktop, nullptr, new CNotePainter(&canvas, "top"));
    top->show(false);
    new CDragSource(desktop, top, &canvas);
    desktop->mouseDown(-1, 10, 10);
    // Moves 10 and 20 pixels from the press, far enough to count as a drag and not a click.
    desktop->mouseMove(-1, 20, 30);
    ASSERT_NE(desktop->getDragObject(), nullptr);

    // These values differ from the ones paintBackground expects, so its checks pass only if the
    // desktop resets font, brush and pen before the background.
    canvas.Font()->setSize(30.0f);
    canvas.Font()->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas.Brush()->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas.Pen()->setColor(CVector3(1.0f, 1.0f, 1.0f));
    // Drops what the setup recorded, leaving just the one frame to compare.
    canvas.clearJournal();
    desktop->paint(0.02);
    std::vector<std::string> labels;
    for (const Record& r : canvas.journal().outer())
        labels.push_back(r.kind == Record::Note ? r.text : testsupport::kindName(r.kind));
    // The drag object is painted 6 pixels right of and below the pointer at (20, 30). The closing
    // "draw" is the cursor.
    const std::vector<std::string> expected = {"background", "bottom", "hidden", "top",
                                               "drag 26 36", "foreground", "draw"};
    EXPECT_EQ(labels, expected);
    const std::vector<Record> cursorDraws = canvas.journal().withBitmap(cursor.get());
    ASSERT_EQ(cursorDraws.size(), 1u);
    // The cursor's top-left corner sits on the pointer itself, without the drag object's offset.
    EXPECT_EQ(cursorDraws[0].destination.m_min, CVector2(20.0f, 30.0f));
    EXPECT_EQ(cursorDraws[0].info.alphatest, di_alpha_test_greater().alphatest);
    // Half transparent is the expected look of the cursor in this frame, in which a drag is
    // running.
    EXPECT_EQ(cursorDraws[0].info.alpha, 0.5f);
    EXPECT_TRUE(desktop->isMouseWanted());
}

TEST(DesktopPaint, NoFormsNoCursorAndPressesIgnored)
{
    RecordingCanvas canvas(640, 480);
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    // The skin does have a cursor, so its absence from the journal comes from the missing forms
    // and not from a missing bitmap.
    qel_refptr<CQelBitmap> cursor = addCursor(canvas, desktop.get());
    canvas.clearJournal();
    // Must run before isMouseWanted is asked: the answer is worked out by the paint and is true on
    // a new desktop.
    desktop->paint(0.02);
    EXPECT_TRUE(canvas.journal().withBitmap(cursor.get()).empty());
    EXPECT_FALSE(desktop->isMouseWanted());
    desktop->mouseDown(-1, 5, 5);
    // There is no window under the pointer to take the wheel; the call has to get by without one.
    desktop->mouseWheel(1.0f, 1);
    EXPECT_FALSE(desktop->isButtonHeld());
}

// Stands in for the owner of a paint box and notes when the paint event arrives.
class CPaintReceiver : public CQelOB {
public:
    explicit CPaintReceiver(RecordingCanvas* canvas) : m_canvas(canvas) {}
    int receiveEvent(CQelOB*, int type, int, CQelOB* object, bool*) override
    {
        EXPECT_EQ(type, GuiEventPaint);
        // The event carries the canvas as its object, which is how the owner learns what to draw
        // on.
        EXPECT_EQ(object, m_canvas);
        m_canvas->journal().note("owner paints");
        return 0;
    }

private:
    RecordingCanvas* m_canvas;
};

TEST(DesktopPaint, PaintBoxPushesItsWindowAroundTheOwnersPaint)
{
    RecordingCanvas canvas(640, 480);
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    // Made without a parent, so the test's own reference keeps it alive.
    qel_refptr<CEPaintBox> box = new CEPaintBox(desktop, nullptr);
    box->setBounds(10, 20, 30, 40);
    canvas.clearJournal();
    box->paint();
    ASSERT_EQ(canvas.journal().labels(), (std::vector<std::string>{"pushWindow", "popWindow"}))
        << "without key handler it still pushes and pops";
    // The bounds are position and size, the pushed window two corners: 10 + 30 = 40 and 20 + 40 =
    // 60.
    EXPECT_EQ(canvas.journal()[0].destination, CRect(10.0f, 20.0f, 40.0f, 60.0f));

    CPaintReceiver owner(&canvas);
    // The paint event goes to the key handler, so setting it is enough for the owner to be called.
    box->setKeyHandler(&owner);
    canvas.clearJournal();
    box->paint();
    EXPECT_EQ(canvas.journal().labels(), (std::vector<std::string>{"pushWindow", "owner paints", "popWindow"}));
    // Back to no pushed window, so each push was matched by a pop, with and without an owner.
    EXPECT_EQ(canvas.getWindowIndex(), -1);
}

} // namespace
