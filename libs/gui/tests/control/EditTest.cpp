// The edit: keys and characters (one table), caret placement by the mouse,
// scrolling that keeps the caret in view, and the caret and anchor kept
// inside the text. The edit (20, 30) 122 x 24 lies in the form's client
// area; with the test font at the form painter's size 8 a character is 4
// wide and the visible text width is 122 - 16 - 6 = 100.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "control/Edit.h"
#include "painter/StdEditPainters.h"
#include "text/TextConvert.h"

namespace {

using guitest::GuiEventLog;

class EditControl : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        edit = new CEEdit(desktop.get(), form, new CEStdEditPainter());
        edit->setBounds(20, 30, 122, 24);
        edit->keyHandler = &log;
        form->setFocusedControl(edit);
    }
    void setState(const char16_t* text, int anchor, int cursor)
    {
        edit->setCaption(CQelString(text));
        edit->setSelectionStart(cursor);
        edit->setSelectionEnd(anchor);
    }
    std::string text() const { return toUtf8(edit->getCaption()); }
    size_t actions() const { return log.ofType(GuiEventAction).size(); }

    CEEdit* edit = nullptr;
    GuiEventLog log;
};

TEST_F(EditControl, KeysAndCharactersEditTheTextAndMoveTheCaret)
{
    constexpr int kChar = -1; // the case types `character` instead of a key
    struct Case {
        const char* what;
        const char16_t* text;
        int anchor, cursor;
        bool shift;
        std::vector<int> keys;
        char16_t character;
        const char* expected;
        int cursor2, anchor2;
        size_t actions;
    } cases[] = {
        {"Backspace at 0 removes nothing but still acts", u"abc", 0, 0, false, {QelKey::Backspace}, 0, "abc", 0, 0, 1},
        {"Backspace removes before the caret", u"abc", 2, 2, false, {QelKey::Backspace}, 0, "ac", 1, 1, 1},
        {"Backspace removes the selection", u"abcdefg", 2, 5, false, {QelKey::Backspace}, 0, "abfg", 2, 2, 1},
        {"Del removes the selection (anchor left)", u"abcdefg", 2, 5, false, {QelKey::Delete}, 0, "abfg", 2, 2, 1},
        {"Del removes the selection (anchor right)", u"abcdefg", 5, 2, false, {QelKey::Delete}, 0, "abfg", 2, 2, 1},
        {"Del removes at the caret", u"abc", 1, 1, false, {QelKey::Delete}, 0, "ac", 1, 1, 1},
        {"Del at the end removes nothing but acts", u"abc", 3, 3, false, {QelKey::Delete}, 0, "abc", 3, 3, 1},
        {"Left", u"abc", 2, 2, false, {QelKey::Left}, 0, "abc", 1, 1, 0},
        {"Left at 0 stays", u"abc", 0, 0, false, {QelKey::Left}, 0, "abc", 0, 0, 0},
        {"Right at the end stays", u"abc", 3, 3, false, {QelKey::Right}, 0, "abc", 3, 3, 0},
        {"Pos 1 and End", u"abcd", 2, 2, false, {QelKey::Home, QelKey::End}, 0, "abcd", 4, 4, 0},
        {"Left collapses a selection", u"abcdefg", 2, 5, false, {QelKey::Left}, 0, "abcdefg", 4, 4, 0},
        {"Shift+Left twice extends from 4", u"abcdefg", 4, 4, true, {QelKey::Left, QelKey::Left}, 0, "abcdefg", 2, 4, 0},
        {"Shift+Pos 1 selects to the start", u"abcdefg", 3, 3, true, {QelKey::Home}, 0, "abcdefg", 0, 3, 0},
        {"Shift+Backspace still deletes", u"abc", 3, 3, true, {QelKey::Backspace}, 0, "ab", 2, 2, 1},
        {"other keys do nothing", u"abc", 1, 1, false, {QelKey::Up, QelKey::Down, QelKey::Tab}, 0, "abc", 1, 1, 0},
        {"a character is inserted at the caret", u"abc", 1, 1, false, {kChar}, u'x', "axbc", 2, 2, 1},
        {"a character is appended at the end", u"abc", 3, 3, false, {kChar}, u'x', "abcx", 4, 4, 1},
        {"typing replaces the selection", u"abcdefg", 5, 2, false, {kChar}, u'X', "abXfg", 3, 3, 1},
        {"character 30 is taken", u"", 0, 0, false, {kChar}, char16_t(30), "\x1e", 1, 1, 1},
        {"character 255 is taken", u"ab", 1, 1, false, {kChar}, char16_t(255), "a\xc3\xbf" "b", 2, 2, 1},
        {"character 29 is refused", u"ab", 1, 1, false, {kChar}, char16_t(29), "ab", 1, 1, 0},
        {"character 256 is refused", u"ab", 1, 1, false, {kChar}, char16_t(256), "ab", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setState(c.text, c.anchor, c.cursor);
        log.clear();
        if (c.shift)
            holdShift(true);
        for (int key : c.keys) {
            if (key == kChar)
                input.key(QelKey::None, c.character);
            else
                input.key(key);
        }
        input.frame();
        if (c.shift)
            holdShift(false);
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(edit->getSelectionStart(), c.cursor2);
        EXPECT_EQ(edit->getSelectionEnd(), c.anchor2);
        EXPECT_EQ(actions(), c.actions);
        for (const GuiEventLog::Entry& e : log.ofType(GuiEventAction))
            EXPECT_EQ(e.param, -1);
    }
}

TEST_F(EditControl, NothingHappensWhileHiddenDisabledOrAMouseButtonIsHeld)
{
    setState(u"abc", 1, 1);
    edit->setEnabled(false);
    input.key(QelKey::Backspace).key(QelKey::None, u'x').frame();
    edit->setEnabled(true);
    edit->setVisible(false);
    input.key(QelKey::Delete).key(QelKey::None, u'x').frame();
    edit->setVisible(true);
    // A button held on the form's client area.
    desktop->mouseDown(GuiButtonLeft, 300, 250);
    input.key(QelKey::Backspace).key(QelKey::End).frame();
    desktop->mouseUp(GuiButtonLeft, 300, 250);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(edit->getSelectionStart(), 1);
    EXPECT_EQ(actions(), 0u);
}

TEST_F(EditControl, AClickPlacesTheCaretAndShiftClickExtendsTheSelection)
{
    setState(u"abcdefghij", 0, 0);
    // Text at 8 + 2 right of the edit's left edge: local x 19 lies 10 into
    // the text, in the third character.
    click(edit, 19, 10);
    EXPECT_EQ(edit->getSelectionStart(), 2);
    EXPECT_EQ(edit->getSelectionEnd(), 2);
    ASSERT_EQ(log.ofType(GuiEventAction).size(), 1u);
    EXPECT_EQ(log.ofType(GuiEventAction)[0].param, GuiButtonLeft);

    holdShift(true);
    click(edit, 35, 10, GuiButtonRight);
    holdShift(false);
    EXPECT_EQ(edit->getSelectionStart(), 6);
    EXPECT_EQ(edit->getSelectionEnd(), 2);
    EXPECT_EQ(log.ofType(GuiEventAction).back().param, GuiButtonRight);

    // Left of the text: the start. On the edge (not strictly inside): no
    // caret change and no action. Disabled: the same.
    click(edit, 1, 10);
    EXPECT_EQ(edit->getSelectionStart(), 0);
    log.clear();
    click(edit, 0, 10);
    click(edit, 60, 0);
    edit->setEnabled(false);
    click(edit, 60, 10);
    EXPECT_EQ(edit->getSelectionStart(), 0);
    EXPECT_TRUE(log.ofType(GuiEventAction).empty());
}

TEST_F(EditControl, TheOffsetKeepsTheCaretInViewInStepsOf30AndNeverGoesPositive)
{
    // 38 characters are 152 wide in a view of 100.
    setState(u"0123456789012345678901234567890123456_", 0, 0);
    input.key(QelKey::End).frame();
    EXPECT_EQ(edit->getScrollOffset(), -52);
    std::vector<int> offsets;
    for (int i = 0; i < 38; ++i) {
        input.key(QelKey::Left).frame();
        if (offsets.empty() || offsets.back() != edit->getScrollOffset())
            offsets.push_back(edit->getScrollOffset());
    }
    // Cursor 12 (x 48) leaves the view: one step of 30; cursor 5 (x 20) once
    // more, where a step would pass 0.
    EXPECT_EQ(offsets, (std::vector<int>{-52, -22, 0}));
    // Typing at the end scrolls left again by what is needed.
    input.key(QelKey::End).key(QelKey::None, u'x').frame();
    EXPECT_EQ(edit->getScrollOffset(), -56);
}

TEST_F(EditControl, CaretAndAnchorStayInsideANewOrShorterText)
{
    setState(u"abcdefg", 5, 7);
    edit->setCaption(CQelString(u"ab"));
    EXPECT_EQ(edit->getSelectionStart(), 2);
    EXPECT_EQ(edit->getSelectionEnd(), 2);
    input.key(QelKey::Backspace).key(QelKey::None, u'x').frame();
    EXPECT_EQ(text(), "ax");
    EXPECT_EQ(edit->getSelectionStart(), 2);

    // The setters keep them inside too.
    edit->setSelectionStart(99);
    edit->setSelectionEnd(-3);
    EXPECT_EQ(edit->getSelectionStart(), 2);
    EXPECT_EQ(edit->getSelectionEnd(), 0);
    input.key(QelKey::Delete).frame();
    EXPECT_EQ(text(), "");
    // A new edit shows "Caption" with the caret at 0.
    CEEdit* fresh = new CEEdit(desktop.get(), form, new CEStdEditPainter());
    EXPECT_EQ(toUtf8(fresh->getCaption()), "Caption");
    EXPECT_EQ(fresh->getSelectionStart(), 0);
}

} // namespace
