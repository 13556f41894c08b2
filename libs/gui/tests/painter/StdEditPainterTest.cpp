// The standard edit and hot-key looks with the text painting of their bases,
// on the recording canvas: the sunken silver frame, the text inside the gray
// button's inner rectangle at the scroll offset, the caret, the selection
// bar, and the font size kept between paints. The edit (20, 30) 122 x 24 has
// the text rectangle (28, 38, 134, 46), 8 high; the test font at size 8 is
// 4 wide per character.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../support/EditFixture.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "painter/StdEditPainters.h"

namespace {

using testsupport::Record;

class StdEditPainter : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        painter = new CEStdEditPainter();
        edit = new CEEdit(desktop.get(), form, painter);
        edit->setBounds(20, 30, 122, 24);
        edit->setCaption(CQelString(u"abcdefg"));
    }
    // Paints the edit alone at the font size, with a red brush left on the
    // canvas, and returns what it drew.
    std::vector<Record> paintAt(CEBaseWindow* window, float size)
    {
        canvas.clearJournal();
        canvas.Font()->setSize(size);
        canvas.Brush()->setColor(CVector3(1.0f, 0.0f, 0.0f));
        window->paint();
        return canvas.journal().outer();
    }
    static std::vector<Record> ofKind(const std::vector<Record>& records, Record::Kind kind)
    {
        std::vector<Record> out;
        for (const Record& r : records)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    CEStdEditPainter* painter = nullptr;
    CEEdit* edit = nullptr;
};

TEST_F(StdEditPainter, SunkenFrameThenTextInsideTheInnerRectangle)
{
    const std::vector<Record> drawn = paintAt(edit, 8.0f);
    const std::vector<Record> frame = canvas.journal().withBitmap(skin->silverButton.pressed.get());
    ASSERT_EQ(frame.size(), 9u);
    EXPECT_EQ(frame[0].destination.m_min, CVector2(20, 30));
    EXPECT_EQ(frame[8].destination.m_max, CVector2(137, 49)); // the centre, split by the normal skin's inner part
    EXPECT_EQ(frame[0].info.blendingmode, di_alpha_combine().blendingmode);

    const std::vector<Record> windows = ofKind(drawn, Record::PushWindow);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].destination, CRect(28, 38, 134, 46));
    const std::vector<Record> texts = ofKind(drawn, Record::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "abcdefg");
    EXPECT_EQ(texts[0].points[0], CVector2(2, 1));
    EXPECT_EQ(ofKind(drawn, Record::PopWindow).size(), 1u);
    // Without the focus: no caret, no selection.
    edit->setSelectionStart(2);
    edit->setSelectionEnd(5);
    EXPECT_TRUE(ofKind(paintAt(edit, 8.0f), Record::FrameRect).empty());

    // A hidden edit draws nothing at all.
    edit->setVisible(false);
    EXPECT_TRUE(paintAt(edit, 8.0f).empty());
}

TEST_F(StdEditPainter, CaretAndSelectionBarOfAFocusedEdit)
{
    form->setFocusedControl(edit);
    struct Case {
        const char* what;
        int cursor, anchor;
        CRect caret;
        std::optional<CRect> bar;
    } cases[] = {
        {"caret at 0, no selection", 0, 0, CRect(1, 0, 2, 8), std::nullopt},
        {"caret at 5", 5, 5, CRect(21, 0, 22, 8), std::nullopt},
        {"anchor left of the caret", 5, 2, CRect(21, 0, 22, 8), CRect(21, 6, 9, 8)},
        {"anchor right of the caret", 2, 7, CRect(9, 0, 10, 8), CRect(9, 6, 29, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->setSelectionStart(c.cursor);
        edit->setSelectionEnd(c.anchor);
        const std::vector<Record> marks = ofKind(paintAt(edit, 8.0f), Record::FrameRect);
        ASSERT_EQ(marks.size(), c.bar ? 2u : 1u);
        EXPECT_EQ(marks[0].destination, c.caret);
        EXPECT_EQ(marks[0].brush, CVector4(0, 0, 0, 1));
        EXPECT_EQ(marks[0].info.blendingmode, di_normal().blendingmode);
        if (c.bar) {
            EXPECT_EQ(marks[1].destination, *c.bar);
        }
    }

    // Scrolled: 30 characters are 120 wide in a view of 100, so the End key
    // moves the text 20 to the left, the caret with it.
    edit->setCaption(CQelString(u"abcdefghijklmnopqrstuvwxyz0123"));
    input.key(QelKey::End).frame();
    ASSERT_EQ(edit->getScrollOffset(), -20);
    const std::vector<Record> drawn = paintAt(edit, 8.0f);
    EXPECT_EQ(ofKind(drawn, Record::Text)[0].points[0], CVector2(-18, 1));
    EXPECT_EQ(ofKind(drawn, Record::FrameRect)[0].destination, CRect(101, 0, 102, 8));
}

TEST_F(StdEditPainter, MeasuringUsesTheFontSizeOfTheLastPaint)
{
    // 8 before the first paint: local x 19 is 10 into the text, the third
    // character at 4 per character.
    EXPECT_EQ(painter->cursorFromPoint(edit, 0, CIVector2(19, 10), &canvas), 2);
    paintAt(edit, 16.0f);
    EXPECT_EQ(painter->getFontSize(), 16.0f);
    canvas.Font()->setSize(12.0f);
    EXPECT_EQ(painter->cursorFromPoint(edit, 0, CIVector2(19, 10), &canvas), 1);
    // With the scroll offset: the text has moved 16 to the left.
    EXPECT_EQ(painter->cursorFromPoint(edit, -16, CIVector2(19, 10), &canvas), 3);

    // Keeping the caret in view measures at 16 (30 characters are 240 wide)
    // and leaves the canvas's font as it found it.
    form->setFocusedControl(edit);
    edit->setCaption(CQelString(u"abcdefghijklmnopqrstuvwxyz0123"));
    canvas.Font()->setSize(12.0f);
    input.key(QelKey::End).frame();
    EXPECT_EQ(edit->getScrollOffset(), 100 - 240);
    EXPECT_EQ(canvas.Font()->getSize(), 12.0f);
}

TEST_F(StdEditPainter, HotKeyShowsItsKeyNameWithTheCaretBeforeIt)
{
    auto* hotKey = new CEHotKey(desktop.get(), form, new CEStdHotKeyPainter());
    hotKey->setBounds(20, 30, 122, 24);
    hotKey->setKeyCode(QelKey::function(5));
    std::vector<Record> drawn = paintAt(hotKey, 8.0f);
    EXPECT_EQ(canvas.journal().withBitmap(skin->silverButton.pressed.get()).size(), 9u);
    EXPECT_EQ(ofKind(drawn, Record::PushWindow)[0].destination, CRect(28, 38, 134, 46));
    ASSERT_EQ(ofKind(drawn, Record::Text).size(), 1u);
    EXPECT_EQ(ofKind(drawn, Record::Text)[0].text, "F5");
    EXPECT_EQ(ofKind(drawn, Record::Text)[0].points[0], CVector2(2, 1));
    EXPECT_TRUE(ofKind(drawn, Record::FrameRect).empty());

    // Focused, after Escape: "No Key" with the caret at its start.
    form->setFocusedControl(hotKey);
    input.key(QelKey::Escape).frame();
    drawn = paintAt(hotKey, 8.0f);
    EXPECT_EQ(ofKind(drawn, Record::Text)[0].text, "No Key");
    const std::vector<Record> caret = ofKind(drawn, Record::FrameRect);
    ASSERT_EQ(caret.size(), 1u);
    EXPECT_EQ(caret[0].destination, CRect(1, 0, 2, 8));
    EXPECT_EQ(caret[0].brush, CVector4(0, 0, 0, 1));
}

} // namespace
