// The black scroll-bar, edit, hot-key, list-box and notebook painters,
// recorded on the skinned test desktop with the desktop clock driving their
// timed controls (support/BlackFixture.h: cells N = M = 16, hw = hh = 8,
// text 12 high and 6 per character at the frame's font size 12).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/BlackFixture.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"

namespace {

using guitest::isAlphaCombine;
using guitest::isNormal;
using testsupport::Record;

// Paints the black list-family controls on a recording canvas and compares the recorded windows,
// bars, texts and sounds with numbers worked out from the layout. A test puts a control with its
// painter on a form, calls frame(dt) to advance the desktop clock and paint, then reads that
// frame's records through outer(), text() or windowOfText(). Sounds pile up across frames until
// played() returns and empties them, so tests call it once before the part they measure. Timed
// changes are checked part way and after their end, which makes the order and length of the
// frame() calls part of each expectation.
const CVector3 kGrey(0.5f, 0.5f, 0.5f);

class BlackListPainters : public guitest::BlackDesktop {
protected:
    // The window pushed last before the text was drawn.
    CRect windowOfText(const std::string& text) const
    {
        // Keeps the latest pushed window while walking the records in drawing order and stops at
        // the first matching text. Pops are not followed, so the answer fits texts drawn directly
        // in the window pushed last. A text drawn before a push gives a default CRect.
        CRect window;
        for (const Record& r : canvas.journal().outer()) {
            if (r.kind == Record::PushWindow)
                window = r.destination;
            if (r.kind == Record::Text && r.text == text)
                return window;
        }
        // ADD_FAILURE marks the test failed without leaving it, which suits a function that has to
        // return a value; the ASSERT macros need a void function.
        ADD_FAILURE() << "no text " << text;
        return window;
    }
    // Finds the first text record equal to s, or null if the frame drew none. The records live in
    // a static vector so that the pointer outlasts the call, but the next call, for whatever
    // string, refills that vector. Use the result, or copy from it, before asking for another
    // text.
    const Record* text(const std::string& s) const
    {
        static std::vector<Record> found;
        found = outer(Record::Text);
        auto it = std::find_if(found.begin(), found.end(), [&](const Record& r) { return r.text == s; });
        return it == found.end() ? nullptr : &*it;
    }
};

// ---------------------------------------------------------------------------
// Scroll bar

TEST_F(BlackListPainters, ScrollBarThumbPlacementByPosition)
{
    CEForm* form = plainForm();
    // The thumb starts behind the first arrow and moves by f x 52. Position 5 of 0 to 10 gives f =
    // 0.5, so its left edge is 20 + 16 + 26 = 62. With min equal to max, -0.2 x 52 = -10.4 puts it
    // at 25.6, recorded as 26. Across the bar it takes 8 of the 16, as nothing hovers over it.
    struct Case {
        bool horizontal;
        float min, max, position;
        CRect thumb;
    } cases[] = {
        // 100 long, N = 16: the thumb travels 100 - 3 x 16 = 52 pixels.
        {true, 0, 10, 5, CRect(20 + 16 + 26, 40, 20 + 32 + 26, 48)},
        {true, 0, 10, 0, CRect(36, 40, 52, 48)},
        {true, 0, 10, 10, CRect(88, 40, 104, 48)},
        // No range: f = -0.2, partly over the decrement arrow.
        {true, 3, 3, 3, CRect(26, 40, 42, 48)},
        {false, 0, 10, 5, CRect(20, 40 + 16 + 26, 28, 40 + 32 + 26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + (c.horizontal ? " horizontal" : " vertical"));
        // The form is shared by the cases, so the previous bar has to go first; its fills would
        // otherwise add to the five expected below.
        form->clearChildren();
        auto* bar = new CEScrollBar(desktop.get(), form, new CEBlackScrollBarPainter(kGrey));
        bar->setOrientation(c.horizontal);
        if (c.horizontal)
            bar->setBounds(20, 40, 100, 16);
        else
            bar->setBounds(20, 40, 16, 100);
        bar->setMin(c.min);
        bar->setMax(c.max);
        bar->setPosition(c.position);
        frame(1.0);
        const std::vector<Record> fills = outer(Record::RectangleFill);
        ASSERT_EQ(fills.size(), 5u); // the form's background, track, two arrows, thumb
        EXPECT_EQ(fills[4].destination, c.thumb);
        EXPECT_EQ(fills[1].brush, CVector4(0.25f, 0.25f, 0.25f, 1.0f)) << "the track in half the colour";
        EXPECT_EQ(fills[2].brush, CVector4(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_EQ(fills[4].brush.x, 1.0f) << "white thumb without focus";
        // The pulse runs between 0.6 and 1.0 and depends on the absolute clock, which goes on from
        // case to case. After the first frame t = 1 and the alpha is about 0.67, after the second
        // t = 2 and it is about 0.77, hence getTime() in place of a constant.
        EXPECT_NEAR(fills[4].brush.w, static_cast<float>(0.2 * std::cos(4.0 * desktop->getTime()) + 0.8), 1e-5f);
        EXPECT_TRUE(isNormal(fills[4].info));
    }
}

TEST_F(BlackListPainters, HoveredScrollBarGrowsToFullHeight)
{
    CEForm* form = plainForm();
    auto* bar = new CEScrollBar(desktop.get(), form, new CEBlackScrollBarPainter(kGrey));
    bar->setOrientation(true);
    bar->setBounds(20, 40, 100, 16);
    frame(1.0);
    hoverAt(70, 48);
    // The bar covers y 40 to 56 and rests at half height, bottom 48. Growing by 8 takes 0.3 s, so
    // the first 0.15 s reach 52 and the second 56; the third frame shows that it stops there.
    const float expected[] = {52.0f, 56.0f, 56.0f};
    for (float bottom : expected) {
        frame(0.15);
        const std::vector<Record> fills = outer(Record::RectangleFill);
        ASSERT_EQ(fills.size(), 5u);
        // Fill 0 is the form's background, which does not grow, so the comparison starts with the
        // track.
        for (size_t i = 1; i < fills.size(); ++i)
            EXPECT_EQ(fills[i].destination.m_max.y, bottom);
    }
}

// ---------------------------------------------------------------------------
// Edit and hot key

TEST_F(BlackListPainters, EditBracketBlendsByTheFormsContentAlpha)
{
    // With d = 0.5 the content waits for the first half second and then rises over the next: at
    // 0.75 s its alpha is (0.75 - 0.5) / 0.5 = 0.5. The second step ends at 1.75 s, well past the
    // end of the fade.
    auto* form = new CEForm(desktop.get(), nullptr, new CEBlackFormPainter(0, 0.5, 1.0f, CQelString(), CQelString()));
    // Without a caption bar the client area begins at the form's own corner, here (0, 0), so the
    // edit's bounds can be compared directly with the recorded rectangles.
    form->setCaptionBar(false);
    form->setBounds(0, 0, 400, 300);
    form->show(false);
    auto* edit = new CEEdit(desktop.get(), form, new CEBlackEditPainter(CVector3(1, 0, 0), CQelString()));
    edit->setBounds(20, 20, 100, 24);
    edit->setCaption(CQelString(u"abc"));
    struct Step {
        double dt;
        float alpha;
    } steps[] = {{0.75, 0.5f}, {1.0, 1.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.alpha);
        frame(s.dt);
        const std::vector<Record> bars = outer(Record::FrameRect);
        ASSERT_EQ(bars.size(), 3u);
        // The field covers (20, 20) to (120, 44). The bottom bar is 2 thick, and the side bars run
        // from mid-height 32 down to its top edge at 42. The three meet without overlapping, so at
        // half alpha no pixel is blended twice.
        EXPECT_EQ(bars[0].destination, CRect(20, 42, 120, 44));
        EXPECT_EQ(bars[1].destination, CRect(20, 32, 22, 42));
        EXPECT_EQ(bars[2].destination, CRect(118, 32, 120, 42));
        for (const Record& bar : bars) {
            // The draw mode switches to normal at exactly 1.0, so the fade has to end on that
            // value and not just near it.
            EXPECT_EQ(isAlphaCombine(bar.info), s.alpha != 1.0f);
            EXPECT_EQ(isNormal(bar.info), s.alpha == 1.0f);
            EXPECT_EQ(bar.brush, CVector4(1, 0, 0, s.alpha));
        }
        // White text inside the inner rectangle's sides (corners 16 x 16),
        // in a band of the text's height centred in the field: the inner
        // rectangle is only 8 high.
        ASSERT_NE(text("abc"), nullptr);
        EXPECT_EQ(windowOfText("abc"), CRect(28, 26, 112, 38));
        EXPECT_EQ(text("abc")->points[0], CVector2(2, 0));
        // Checked in both steps: while the bracket is still at half alpha the text is already
        // drawn with alpha 1.
        EXPECT_EQ(text("abc")->colour, CVector4(1, 1, 1, 1));
    }
}

TEST_F(BlackListPainters, FieldTextIsNeverCutBelowALineOfText)
{
    // Field heights against the text window the painters draw in: the inner
    // rectangle where it holds a line (12 high), else a centred band of the
    // line, else the whole field. The 21 of the menu forms' edits.
    struct Case {
        // Worked for the fields starting at y 20: height 32 leaves an inner rectangle of 32 - 16 =
        // 16, enough for a line. Height 21 leaves 5, so a band of 12 starts at (21 - 12) / 2, cut
        // to 4, which is y 24. Height 13 rounds down to an offset of 0, and height 10 cannot hold
        // the line, so the window is the whole field.
        int height;
        CRect window;
    } const cases[] = {{32, CRect(28, 28, 112, 44)},
                       {21, CRect(28, 24, 112, 36)},
                       {13, CRect(28, 20, 112, 32)},
                       {10, CRect(28, 20, 112, 30)}};
    CEForm* form = plainForm();
    for (const Case& c : cases)
        for (bool hotKey : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.height << (hotKey ? " hot key" : " edit"));
            form->clearChildren();
            CEBaseWindow* field = nullptr;
            if (hotKey) {
                auto* key = new CEHotKey(desktop.get(), form, new CEBlackHotKeyPainter(CVector3(1, 0, 0), CQelString()));
                key->setKeyCode('a');
                field = key;
            } else {
                auto* edit = new CEEdit(desktop.get(), form, new CEBlackEditPainter(CVector3(1, 0, 0), CQelString()));
                edit->setCaption(CQelString(u"abc"));
                field = edit;
            }
            field->setBounds(20, 20, 100, c.height);
            frame(1.0);
            const std::vector<Record> texts = outer(Record::Text);
            ASSERT_EQ(texts.size(), 1u);
            // The recorded text itself serves as the key for the lookup, since the hot key draws a
            // key name and not the caption given to the edit.
            EXPECT_EQ(windowOfText(texts[0].text), c.window);
        }
}

TEST_F(BlackListPainters, FocusedEditDrawsCaretAndSelectionBarInWhite)
{
    CEForm* form = plainForm();
    auto* edit = new CEEdit(desktop.get(), form, new CEBlackEditPainter(CVector3(1, 0, 0), CQelString()));
    edit->setBounds(20, 20, 100, 32);
    edit->setCaption(CQelString(u"abcd"));
    form->setFocusedControl(edit);
    edit->setSelectionStart(1);
    edit->setSelectionEnd(3);
    frame(1.0);
    std::vector<Record> fills = outer(Record::FrameRect);
    // Three bracket bars come first, so the caret is fill 3 and the selection bar fill 4. Both are
    // in the coordinates of the text window, unlike the bracket.
    ASSERT_EQ(fills.size(), 5u); // bracket, caret, selection bar
    const int o = edit->getScrollOffset();
    // Font size 12: 6 per character; the text rectangle is 16 high.
    EXPECT_EQ(fills[3].destination, CRect(6 + o + 1, 0, 6 + o + 2, 16));
    // Characters 1 and 2 are selected, so the bar spans 6 to 18, moved by the scroll offset and 1
    // more. It is the lowest 2 of the window's 16. The caret stands at the selection's start, not
    // at its end.
    EXPECT_EQ(fills[4].destination, CRect(o + 6 + 1, 14, o + 18 + 1, 16));
    EXPECT_EQ(fills[3].brush, CVector4(1, 1, 1, 1));
}

TEST_F(BlackListPainters, TypingSoundPlaysOncePerAcceptedCharacterAndEmptyNameIsSilent)
{
    CEForm* form = plainForm();
    for (const char16_t* name : {u"sound/ui/type.wav", u""}) {
        form->clearChildren();
        auto* edit = new CEEdit(desktop.get(), form, new CEBlackEditPainter(CVector3(1, 1, 1), CQelString(name)));
        edit->setBounds(20, 20, 100, 24);
        edit->setCaption(CQelString(u""));
        form->setFocusedControl(edit);
        // Throws away whatever creating and focusing the edit may have played, so that the list
        // below holds the two key presses alone.
        played();
        desktop->keyPress(u'x', 0);
        desktop->keyPress(u'y', 0);
        // Both characters must have arrived before the sounds are judged; otherwise the silent
        // case would also pass if the keys had been refused.
        ASSERT_EQ(edit->getCaption(), CQelString(u"xy"));
        const std::vector<std::string> expected =
            name[0] ? std::vector<std::string>{"play sound/ui/type.wav 0", "play sound/ui/type.wav 0"}
                    : std::vector<std::string>{};
        EXPECT_EQ(played(), expected);
    }
}

TEST_F(BlackListPainters, HotKeyShowsTheKeyNameWithCaretWhenFocused)
{
    CEForm* form = plainForm();
    auto* key = new CEHotKey(desktop.get(), form, new CEBlackHotKeyPainter(CVector3(0, 1, 0), CQelString()));
    key->setBounds(20, 20, 100, 32);
    key->setKeyCode('a');
    form->setFocusedControl(key);
    frame(1.0);
    const CQelString name = key->getKeyName();
    const std::vector<Record> texts = outer(Record::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].colour, CVector4(1, 1, 1, 1));
    EXPECT_EQ(windowOfText(texts[0].text), CRect(28, 28, 112, 44));
    const std::vector<Record> fills = outer(Record::FrameRect);
    // Three bracket bars and the caret; there is no selection bar as in the focused edit. The
    // caret is 1 wide and as high as the text window, 44 - 28 = 16.
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[3].destination.m_max.y, 16.0f);
    EXPECT_EQ(fills[3].destination.m_max.x - fills[3].destination.m_min.x, 1.0f);
}

// ---------------------------------------------------------------------------
// List box

class BlackListBox : public BlackListPainters {
protected:
    // The base comes first because the desktop and canvas used here are its work. Moving the
    // pointer away, painting a full second and emptying the sounds leaves the list at rest, so a
    // test sees just the changes it makes itself.
    void SetUp() override
    {
        BlackListPainters::SetUp();
        form = plainForm();
        list = new CEListBox(desktop.get(), form, new CEBlackListBoxPainter(CVector3(0, 0, 1), CQelString(u"x.wav")));
        list->setBounds(20, 20, 200, 100);
        for (const char16_t* item : {u"zero", u"one", u"two"})
            list->addItem(CQelString(item));
        hoverNowhere();
        frame(1.0);
        played();
    }
    // The selection bars: brush alpha per item top (lines 12 high).
    std::vector<std::pair<float, float>> bars() const
    {
        // Selection bars are recorded in the item area's coordinates, so they start at x 0 and are
        // one line, 12, high. That tells them from the list's outline, whose bars start at 20 or
        // further right. Each pair is (top, alpha); item 2 has top 24.
        std::vector<std::pair<float, float>> out;
        for (const Record& r : outer(Record::FrameRect))
            if (r.destination.m_min.x == 0.0f && r.destination.m_max.y - r.destination.m_min.y == 12.0f)
                out.emplace_back(r.destination.m_min.y, r.brush.w);
        return out;
    }
    // The mouse over item k (the item area starts 3 inside the list).
    void hoverItem(int k) { hoverAt(60, 20 + 3 + 12 * k + 6); }

    CEForm* form = nullptr;
    CEListBox* list = nullptr;
};

TEST_F(BlackListBox, SelectionChangeClicksOnceAndCrossFadesTheBars)
{
    EXPECT_TRUE(bars().empty()) << "nothing selected at first";
    // The fade starts with the frame that sees the change.
    list->setSelectedIndex(1);
    frame(0.05);
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/clicksound3.wav 0"}));
    EXPECT_TRUE(bars().empty());
    frame(0.15);
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0].first, 12.0f);
    // The fade lasts 0.3 s and counts from the frame before, so 0.15 s give 0.5. The caption runs
    // the other way, from white to black, and is at 1 - 0.5 below.
    EXPECT_NEAR(bars()[0].second, 0.5f, 1e-5f);
    // The text turns black as the item becomes selected.
    const Record* one = text("one");
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->colour.x, 0.5f, 1e-5f);

    // Completes the first fade, 0.15 + 0.15 = 0.3 s, so the next change starts from a bar at full
    // alpha. It also shows that a running fade makes no further sound.
    frame(0.15);
    EXPECT_TRUE(played().empty());
    list->setSelectedIndex(2);
    frame(0.05);
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/clicksound3.wav 0"}));
    frame(0.15);
    const auto both = bars();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(both[0].second, 0.5f, 1e-5f);
    EXPECT_NEAR(both[1].second, 0.5f, 1e-5f);
    // Now 0.35 s into the second fade: the bar of item 1 has reached zero and is no longer
    // recorded, which leaves item 2 alone.
    frame(0.2);
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0].first, 24.0f);
}

TEST_F(BlackListBox, ItemUnderThePointerClicksOnEveryChange)
{
    // The three clicks come from entering item 0, moving on to item 2 and leaving the list.
    // Staying on item 0 for a second frame adds none, and leaving counts as a change just like
    // entering. A frame follows each move so that the painter sees it.
    hoverItem(0);
    frame(0.05);
    hoverItem(0);
    frame(0.05);
    hoverItem(2);
    frame(0.05);
    hoverNowhere();
    frame(0.05);
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/click1.wav 0", "play sound/ui/click1.wav 0",
                                                  "play sound/ui/click1.wav 0"}));
}

TEST_F(BlackListBox, FrameLeavesTheScrollBarColumnAndItemAreaIsInset)
{
    // Reads the frame painted at the end of SetUp. The outline's right edge is 20 + 200 - 16 =
    // 204, which leaves the scroll-bar column free. The item area is in the list's own coordinates
    // and ends at 200 - 3 - 16 = 181.
    const std::vector<Record> outline = outer(Record::FrameRect);
    ASSERT_GE(outline.size(), 4u);
    EXPECT_EQ(outline[0].destination, CRect(20, 20, 204, 23)); // 200 wide, N = 16
    EXPECT_EQ(outline[0].brush, CVector4(0, 0, 1, 1));
    EXPECT_EQ(list->getItemArea(), CIntRect(3, 3, 200 - 3 - 16, 97));
}

// ---------------------------------------------------------------------------
// Notebook

class BlackNotebook : public BlackListPainters {
protected:
    void SetUp() override
    {
        BlackListPainters::SetUp();
        form = plainForm();
        book = new CENotebook(desktop.get(), form,
                              new CEBlackNotebookPainter(desktop.get(), CVector3(1, 0, 0), CVector3(1, 0, 0),
                                                         CQelString(), CQelString()));
        book->setBounds(0, 0, 300, 200);
    }
    void addPages(int count)
    {
        // Page i is paired with child i by the order of adding. Tab captions read T0, T1 and pages
        // P0, P1, so a text lookup can tell a tab from its page. The number is a single character,
        // which limits count to 10. The labels fill the client area, 300 - 8 by 200 - 32.
        for (int i = 0; i < count; ++i) {
            const std::u16string name = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            book->addPage(CQelString((u"T" + name.substr(1)).c_str()));
            auto* page = new CELabel(desktop.get(), book, new CEBlackLabelPainter(0, CVector3(1, 1, 1)));
            page->setText(CQelString(name.c_str()));
            page->setBounds(0, 0, 292, 168);
        }
    }

    CEForm* form = nullptr;
    CENotebook* book = nullptr;
};

TEST_F(BlackNotebook, PagesSlideLeftTowardsALaterPageAndRightBack)
{
    addPages(3);
    frame(1.0);
    played();
    // Client window: (hw, tab height 28 + 4) to the notebook's corner.
    EXPECT_EQ(windowOfText("P0"), CRect(8, 32, 300, 200));

    book->setActivePage(2);
    frame(0.05); // the slide starts with the frame that sees the change
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/clicksound1.wav 0"}));
    frame(0.15); // half way: W = 292, H = 168
    // During a slide each page gets its own window inside the client window, hence top 0. At half
    // of the 0.3 s the old page has moved by -146, and the new one, which starts at 292, is at
    // 146. At rest the client window is again the last one pushed.
    EXPECT_EQ(windowOfText("P0"), CRect(-146, 0, 146, 168));
    EXPECT_EQ(windowOfText("P2"), CRect(146, 0, 438, 168));
    frame(0.2);
    EXPECT_EQ(text("P0"), nullptr);
    EXPECT_EQ(windowOfText("P2"), CRect(8, 32, 300, 200));

    book->setActivePage(0);
    frame(0.05);
    frame(0.15);
    // P0 lies left of P2 on the way back too, so here the old page leaves to the right. With the
    // direction reversed P2 would be at -146.
    EXPECT_EQ(windowOfText("P2"), CRect(146, 0, 438, 168));
    EXPECT_EQ(windowOfText("P0"), CRect(-146, 0, 146, 168));
    EXPECT_EQ(outer(Record::PushWindow).size(), outer(Record::PopWindow).size());
}

TEST_F(BlackNotebook, TwoSwitchesWithinASlidePlayOneAfterTheOther)
{
    addPages(3);
    frame(1.0);
    book->setActivePage(1);
    frame(0.05);
    frame(0.15);
    book->setActivePage(2);
    // The first slide stands at 0.15 + 0.1 = 0.25 s of its 0.3 s, so the request for page 2 is
    // still waiting. The next 0.1 s pass that end and start the slide from P1 to P2.
    frame(0.1); // 0.25 of the first slide
    EXPECT_NE(text("P0"), nullptr);
    EXPECT_EQ(text("P2"), nullptr);
    frame(0.1); // the second slide has begun
    EXPECT_EQ(text("P0"), nullptr);
    EXPECT_NE(text("P1"), nullptr);
    EXPECT_NE(text("P2"), nullptr);
}

TEST_F(BlackNotebook, WithoutPagesNothingIsDrawnAndTheWindowStackStaysBalanced)
{
    book->setActivePage(3);
    frame(1.0);
    // A second, short frame falls where a slide would be running if the switch to page 3 had
    // started one, so that drawing path is covered as well.
    frame(0.1);
    EXPECT_EQ(outer(Record::PushWindow).size(), outer(Record::PopWindow).size());
    EXPECT_TRUE(outer(Record::Text).empty());
    EXPECT_TRUE(outer(Record::FrameRect).empty());
}

TEST_F(BlackNotebook, TabsAreOutlinedBySelectionAndTheHoveredTabGetsTheField)
{
    addPages(2);
    book->setActivePage(1);
    frame(1.0);
    // The first frame sees the new selection and this one completes its fade.
    frame(0.3);
    // Tabs: "P0" 12 wide + 2 hw -> (8, 8, 36, 36), next at 36 + 24.
    const std::vector<Record> outline = outer(Record::FrameRect);
    // Four bars for each of the two tabs, so tab 1 starts at index 4. The outline reaches 1 beyond
    // the tab on either side: 8 to 36 becomes 7 to 37, and 60 to 88 becomes 59 to 89. The
    // unselected tab keeps half alpha.
    ASSERT_EQ(outline.size(), 8u);
    EXPECT_EQ(outline[0].destination, CRect(7, 8, 37, 11));
    EXPECT_NEAR(outline[0].brush.w, 0.5f, 1e-5f);
    EXPECT_EQ(outline[4].destination, CRect(59, 8, 89, 11));
    EXPECT_NEAR(outline[4].brush.w, 1.0f, 1e-5f);
    EXPECT_EQ(text("T0")->colour, CVector4(1, 0, 0, 1));
    EXPECT_TRUE(canvas.journal().withBitmap(skin->colorField.get()).empty());

    played();
    hoverAt(20, 20);
    frame(0.1);
    frame(0.3);
    const std::vector<Record> field = canvas.journal().withBitmap(skin->colorField.get());
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(field[0].destination, CRect(8, 8, 36, 36));
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/hover1.wav 0"}));
    // On the field the hovered caption is white, the other one stays red.
    EXPECT_EQ(text("T0")->colour, CVector4(1, 1, 1, 1));
    EXPECT_EQ(text("T1")->colour, CVector4(1, 0, 0, 1));
    // While the field fades out the caption goes back towards red with it.
    hoverAt(200, 150);
    // This frame notices that the pointer has left and the next one lands inside the fade. Between
    // white and red the red part stays 1 while green and blue fall together, so they must be equal
    // and strictly between the two ends.
    frame(0.1);
    frame(0.15);
    const CVector4 fading = text("T0")->colour;
    EXPECT_EQ(fading.x, 1.0f);
    EXPECT_GT(fading.y, 0.1f);
    EXPECT_LT(fading.y, 0.9f);
    EXPECT_EQ(fading.z, fading.y);
    frame(0.3);
    EXPECT_EQ(text("T0")->colour, CVector4(1, 0, 0, 1));
}

} // namespace
