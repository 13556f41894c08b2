// The standard painters of labels, bevels, buttons, check boxes, status bars
// and progress bars, on the recording canvas with the flat-colour test skin
// (grey corners 16 x 16, so hw = hh = 8; sheet cells 16 x 16; framed skins
// 32 x 32 with a 5-pixel border) and the test font at size 8 (a character
// 4 wide, a line 8 high).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/SkinFixture.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Label.h"
#include "control/ProgressBar.h"
#include "control/StatusBar.h"
#include "form/Form.h"
#include "painter/StdButtonPainters.h"

namespace {

using testsupport::Record;

// Each test puts a control with a standard painter on a form, calls paint() on it, and compares
// the records the canvas journal kept. The journal keeps growing until clearJournal(), so a test
// that paints more than once must clear it before each paint it examines. Mouse position, focus
// and the canvas font and brush carry over between paints within a test, which is why the loops
// reset whatever they depend on.
class StdButtonPainters : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        // Has to run first, since the lines below already use the desktop, and the canvas font is
        // set last so that these values are the ones a test starts with.
        SkinnedDesktop::SetUp();
        form = new CEForm(desktop.get(), nullptr, nullptr);
        form->setBounds(0, 0, 960, 720);
        form->show(false);
        // Expected text positions count on 4 x 8 characters, which holds only at this size.
        canvas.Font()->setSize(8.0f);
        canvas.Font()->setColor(CVector3(0, 0, 0)); // as every frame starts
    }
    // The mouse over a desktop point (hover), or away from every control.
    void hoverAt(int x, int y) { desktop->mouseMove(-1, x, y); }
    // This point is still on the 960 x 720 form but outside the bounds of every control the tests
    // create, so new controls must stay clear of it.
    void hoverNowhere() { hoverAt(900, 700); }
    // Returns copies in drawing order, so a list taken before clearJournal() stays usable and
    // index 0 is the first part drawn.
    std::vector<Record> bitmapDraws() const
    {
        std::vector<Record> out;
        for (const Record& r : records())
            if (r.drawsBitmap())
                out.push_back(r);
        return out;
    }
    std::vector<Record> texts() const { return canvas.journal().outer(Record::Text); }
    // Every bitmap draw used this bitmap, and the nine parts of a skin frame
    // were drawn with the blending and alpha given.
    void expectOnlySkin(CQelBitmap* bitmap, float alpha)
    {
        const std::vector<Record> draws = bitmapDraws();
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with its
        // next check.
        ASSERT_EQ(draws.size(), 9u);
        for (const Record& r : draws) {
            EXPECT_EQ(r.bitmap, bitmap);
            EXPECT_EQ(r.info.blendingmode, di_alpha_combine().blendingmode);
            EXPECT_FLOAT_EQ(r.info.alpha, alpha);
        }
    }
    // The grey pieces: four corner parts of the normal or the pressed set;
    // besides them only the bitmap given.
    void expectOnlyGrey(bool pressed, CQelBitmap* besides = nullptr)
    {
        // The edge bitmaps below follow the same flag, so a frame mixing normal and pressed pieces
        // fails, while the background is shared by both sets.
        CQelBitmap* corners = pressed ? skin->grayCornersPressed.get() : skin->grayCorners.get();
        // Only the corners are counted. Edges and background are merely permitted, so a test that
        // needs the total must check it itself.
        EXPECT_EQ(canvas.journal().withBitmap(corners).size(), 4u);
        for (const Record& r : bitmapDraws())
            EXPECT_TRUE(r.bitmap == corners || r.bitmap == skin->grayBackground.get() || r.bitmap == besides ||
                        r.bitmap == (pressed ? skin->grayTopBottomPressed : skin->grayTopBottom).get() ||
                        r.bitmap == (pressed ? skin->grayLeftRightPressed : skin->grayLeftRight).get());
    }

    CEForm* form = nullptr;
};

TEST_F(StdButtonPainters, SkinStyleTableWithPressedOverHoverAndHoverOnlyWhenEnabled)
{
    using Family = CEDesktopSkin::SButtonFamily;
    struct Case {
        int style;
        const Family* family; // null: grey pieces (grey) or nothing
        bool grey;
        // The 0.8 rows repeat an opaque family: 8 is 0, 3 is 1, 4 is 2, 7 is 5 and 10 is 9 made
        // translucent. Styles 11 and -1 lie just outside the table on either side and get no frame
        // at all.
        float alpha;
    } cases[] = {
        {0, &skin->silverButton, false, 1.0f},    {1, &skin->blueButton, false, 1.0f},
        {2, &skin->otherButton, false, 1.0f},     {3, &skin->blueButton, false, 0.8f},
        {4, &skin->otherButton, false, 0.8f},     {5, &skin->lightBlueButton, false, 1.0f},
        {6, nullptr, true, 1.0f},                 {7, &skin->lightBlueButton, false, 0.8f},
        {8, &skin->silverButton, false, 0.8f},    {9, &skin->redButton, false, 1.0f},
        {10, &skin->redButton, false, 0.8f},      {11, nullptr, false, 1.0f},
        {-1, nullptr, false, 1.0f},
    };
    enum Look { Normal, Hover, Pressed, HoverDisabled };
    for (const Case& c : cases) {
        for (Look look : {Normal, Hover, Pressed, HoverDisabled}) {
            SCOPED_TRACE("style " + std::to_string(c.style) + " look " + std::to_string(look));
            // Drops the button of the previous pass, which had the same bounds and would otherwise
            // share the mouse point with the new one.
            form->clearChildren();
            auto* button = new CEButton(desktop.get(), form, new CEStdButtonPainter(c.style));
            button->setBounds(100, 100, 80, 24);
            button->setEnabled(look != HoverDisabled);
            // The last pass may have left the mouse at (140, 112), so it is moved off first and
            // every look starts without hover.
            hoverNowhere();
            if (look != Normal)
                hoverAt(140, 112);
            // The point is the centre of the button, 100 + 80 / 2 and 100 + 24 / 2. The press
            // follows the move there, so the button is hovered as well and the pressed skin has to
            // win.
            if (look == Pressed)
                desktop->mouseDown(-1, 140, 112);
            ASSERT_EQ(button->isPressed(), look == Pressed);
            // Cleared after the mouse input, so that the checks see just the one paint() that
            // follows.
            canvas.clearJournal();
            button->paint();
            // Released only after painting, because the pressed look needs the button held, and
            // before the next pass, which must not begin with it down.
            if (look == Pressed)
                desktop->mouseUp(-1, 140, 112);

            EXPECT_EQ(texts().size(), 1u); // the caption in every case
            if (c.family) {
                const Family& f = *c.family;
                // HoverDisabled falls through to the normal skin: the mouse is over the button,
                // but a disabled one shows no hover.
                expectOnlySkin(look == Pressed ? f.pressed.get() : look == Hover ? f.hover.get() : f.normal.get(),
                               c.alpha);
                // The first of the nine parts is the top left corner, as large as the 5-pixel
                // border.
                EXPECT_EQ(bitmapDraws()[0].destination, CRect(100, 100, 105, 105));
            } else if (c.grey) {
                // The grey style has no hover pieces, so a hovered button shows the normal set.
                expectOnlyGrey(look == Pressed);
            } else {
                EXPECT_TRUE(bitmapDraws().empty());
            }
        }
    }
}

TEST_F(StdButtonPainters, ButtonCaptionCentredGreyWhenDisabledAndFocusBar)
{
    auto* button = new CEButton(desktop.get(), form, new CEStdButtonPainter(0));
    button->setBounds(100, 100, 80, 24);
    button->setCaption(CQelString(u"OK"));
    // Red font and white brush are left on the canvas on purpose: the black caption and black
    // focus bar below show that the painter sets its own colours.
    canvas.Font()->setColor(CVector3(1, 0, 0));
    canvas.Brush()->setColor(CVector3(1, 1, 1));

    // Inner rectangle (108, 108)-(172, 116); "OK" is 8 x 8.
    button->paint();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "OK");
    // Centred across the inner width: 108 + (64 - 8) / 2 = 136. The inner height equals the line
    // height, so y stays at 108.
    EXPECT_EQ(texts()[0].points[0], CVector2(136, 108));
    EXPECT_EQ(texts()[0].colour, CVector4(0, 0, 0, 1));
    EXPECT_TRUE(canvas.journal().outer(Record::FrameRect).empty());

    button->setEnabled(false);
    // Focus is given to a disabled button, so the grey caption and the focus bar are checked in
    // one paint.
    form->setFocusedControl(button);
    canvas.clearJournal();
    button->paint();
    EXPECT_EQ(texts()[0].colour, CVector4(0.5f, 0.5f, 0.5f, 1));
    // The grey is used for the caption only; the font must be black again afterwards, or later
    // text on this canvas would come out grey.
    EXPECT_EQ(canvas.Font()->getColor(), CVector3(0, 0, 0));
    const std::vector<Record> bars = canvas.journal().outer(Record::FrameRect);
    ASSERT_EQ(bars.size(), 1u);
    // The bar spans the inner width and takes its last two pixel rows, 114 to 116.
    EXPECT_EQ(bars[0].destination, CRect(108, 114, 172, 116));
    EXPECT_EQ(bars[0].brush, CVector4(0, 0, 0, 1));
}

TEST_F(StdButtonPainters, SmallFontButtonDrawsAtEightAndRestoresTheSize)
{
    class Counting : public CEStdButtonSmallFontPainter {
    public:
        void paintOverlay(CEBaseWindow*, CQelCanvas*) override { ++overlays; }
        int overlays = 0;
    };
    // The test holds its own reference beside the button's use of the painter, so the counter can
    // still be read after painting.
    qel_refptr<Counting> painter = new Counting;
    auto* button = new CEButton(desktop.get(), form, painter.get());
    button->setBounds(100, 100, 80, 24);
    // Any size other than 8 would do; it lets the switch to 8 for the caption be told apart from
    // the return to 12 afterwards.
    canvas.Font()->setSize(12.0f);
    canvas.Font()->setColor(CVector3(1, 0, 0));
    button->paint();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].fontSize, 8.0f);
    EXPECT_EQ(texts()[0].colour, CVector4(0, 0, 0, 1));
    EXPECT_EQ(canvas.Font()->getSize(), 12.0f);
    // A single paint() reaches the overlay hook twice, so an override has to tolerate being called
    // more than once per paint.
    EXPECT_EQ(painter->overlays, 2);
    expectOnlySkin(skin->silverButton.normal.get(), 1.0f);
}

TEST_F(StdButtonPainters, CheckAndRadioCellsBeforeTheCaption)
{
    struct Case {
        int style;
        bool checked;
        int column, row;
    } cases[] = {{0, true, 3, 0}, {0, false, 3, 2}, {1, true, 2, 2}, {1, false, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.checked ? " checked" : ""));
        form->clearChildren();
        // Skin style 9 would mean a red frame on a button. The single cell drawn below shows that
        // box styles 0 and 1 ignore it.
        auto* box = new CECheckBox(desktop.get(), form, new CEStdCheckBoxPainter(9));
        box->setBounds(100, 100, 80, 24);
        box->setStyle(c.style);
        box->setChecked(c.checked);
        box->setCaption(CQelString(u"Yes"));
        form->setFocusedControl(box);
        canvas.clearJournal();
        box->paint();

        const std::vector<Record> draws = bitmapDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].bitmap, skin->buttonSheet.get());
        EXPECT_EQ(draws[0].destination, CRect(100, 100, 116, 116));
        // Column and row become sheet pixels: checked style 0 is column 3, row 0, so the source is
        // (48, 0)-(64, 16).
        EXPECT_EQ(draws[0].source, CRect(16.0f * c.column, 16.0f * c.row, 16.0f * (c.column + 1), 16.0f * (c.row + 1)));
        // In the inner rectangle: the caption a cell to the right, the
        // focus bar along its bottom.
        const std::vector<Record> pushed = canvas.journal().outer(Record::PushWindow);
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].destination, CRect(108, 108, 172, 116));
        ASSERT_EQ(texts().size(), 1u);
        // Positions inside the pushed window count from its own corner, so 16 is one cell width
        // and the bar below starts at 0, not 108.
        EXPECT_EQ(texts()[0].points[0], CVector2(16, 0));
        const std::vector<Record> bars = canvas.journal().outer(Record::FrameRect);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].destination, CRect(0, 6, 64, 8));
    }
}

TEST_F(StdButtonPainters, ButtonLookCheckBoxIsRedWhenCheckedWhateverItsSkinStyle)
{
    struct Case {
        const char* what;
        int style, skinStyle;
        bool checked, hover, enabled;
        // Skin styles are numbered as in the button table: 0 silver, 1 blue, 3 blue at 0.8, 6
        // grey. A checked box overrides them all, even 12, which alone would give no frame.
        CQelBitmap* expected; // null: the normal grey pieces
        float alpha;
    } cases[] = {
        {"checked silver", 2, 0, true, false, true, skin->redButton.pressed.get(), 1.0f},
        {"checked grey", 3, 6, true, true, true, skin->redButton.pressed.get(), 1.0f},
        {"checked, style outside the table", 2, 12, true, false, true, skin->redButton.pressed.get(), 1.0f},
        {"hovered blue", 2, 1, false, true, true, skin->blueButton.hover.get(), 1.0f},
        {"hovered but disabled", 2, 1, false, true, false, skin->blueButton.normal.get(), 1.0f},
        {"translucent blue", 3, 3, false, false, true, skin->blueButton.normal.get(), 0.8f},
        {"hovered grey", 2, 6, false, true, true, nullptr, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->clearChildren();
        auto* box = new CECheckBox(desktop.get(), form, new CEStdCheckBoxPainter(c.skinStyle));
        box->setBounds(100, 100, 80, 24);
        box->setStyle(c.style);
        box->setChecked(c.checked);
        box->setEnabled(c.enabled);
        hoverNowhere();
        if (c.hover)
            hoverAt(140, 112);
        canvas.clearJournal();
        box->paint();
        if (c.expected)
            expectOnlySkin(c.expected, c.alpha);
        else
            expectOnlyGrey(false);
        // The caption at the inner rectangle's corner, grey while disabled.
        ASSERT_EQ(texts().size(), 1u);
        // Unlike a button's caption, this one is not centred but starts at the inner corner.
        EXPECT_EQ(texts()[0].points[0], CVector2(108, 108));
        EXPECT_EQ(texts()[0].colour.x, c.enabled ? 0.0f : 0.5f);
    }
}

TEST_F(StdButtonPainters, StatusBarPanelsStartHalfACornerInAndZeroWidthsTakeNoRoom)
{
    auto* bar = new CEStatusBar(desktop.get(), form, new CEStdStatusBarPainter());
    bar->setBounds(10, 50, 400, 40);
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    for (int k = 0; k < 10; ++k) {
        bar->setPanelText(k, CQelString(fromUtf8(names[k])));
        // All ten widths are set to zero first, so that only panels 0, 2 and 9 below take room.
        bar->setPanelWidth(k, 0);
    }
    bar->setPanelWidth(0, 50);
    bar->setPanelWidth(2, 30);
    bar->setPanelWidth(9, 20);
    bar->paint();

    // Exactly four corner draws also means one frame for the whole bar and none around the single
    // panels.
    expectOnlyGrey(false);
    // Panels (18, 58)-(68, 81), (68, 58)-(98, 81), (98, 58)-(118, 81), each
    // clipped to its inner rectangle with the text at its corner.
    const std::vector<Record> pushed = canvas.journal().outer(Record::PushWindow);
    ASSERT_EQ(pushed.size(), 3u);
    // Each panel shrinks by 8 on every side: (18, 58)-(68, 81) becomes (26, 66)-(60, 73). The 20
    // wide last panel keeps just 4.
    EXPECT_EQ(pushed[0].destination, CRect(26, 66, 60, 73));
    EXPECT_EQ(pushed[1].destination, CRect(76, 66, 90, 73));
    EXPECT_EQ(pushed[2].destination, CRect(106, 66, 110, 73));
    const std::vector<Record> t = texts();
    ASSERT_EQ(t.size(), 3u);
    // Panels appear in index order, and those of zero width draw no text either.
    EXPECT_EQ(t[0].text + t[1].text + t[2].text, "acj");
    EXPECT_EQ(t[2].points[0], CVector2(0, 0));
}

TEST_F(StdButtonPainters, ProgressBarFillsTheClampedFractionAndEmptyRangesAreEmpty)
{
    // Frame inset to (108, 108)-(292, 132); the track from (111, 111),
    // 179 x 19.
    struct Case {
        const char* what;
        // The filled share is (position - minimum) / (maximum - minimum), held to 0..1. Reversed,
        // (25 - 100) / (0 - 100) = 0.75, and 111 + 179 x 0.75 = 245.25. With equal ends the
        // division has no meaning, so no bar is expected wherever the position lies.
        float minimum, maximum, position;
        bool horizontal;
        CRect bar; // empty: no bar drawn
    } cases[] = {
        {"half", 0, 100, 50, true, CRect(111, 111, 200.5f, 130)},
        {"above the maximum is full", 0, 100, 150, true, CRect(111, 111, 290, 130)},
        {"below the minimum is empty", 0, 100, -5, true, CRect()},
        {"vertical half covers the upper half", 0, 100, 50, false, CRect(111, 111, 290, 120.5f)},
        {"reversed range", 100, 0, 25, true, CRect(111, 111, 245.25f, 130)},
        {"empty range at its value", 5, 5, 5, true, CRect()},
        {"empty range above its value", 5, 5, 7, true, CRect()},
        {"empty range below its value", 5, 5, 3, false, CRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->clearChildren();
        auto* bar = new CEProgressBar(desktop.get(), form, new CEStdProgressBarPainter());
        bar->setBounds(100, 100, 200, 40);
        bar->setMinimum(c.minimum);
        bar->setMaximum(c.maximum);
        bar->setPosition(c.position);
        bar->setHorizontal(c.horizontal);
        canvas.clearJournal();
        bar->paint();
        // The frame is in the journal too, so the bar is picked out by its bitmap.
        const std::vector<Record> fill = canvas.journal().withBitmap(skin->progress.get());
        if (c.bar.getWidth() > 0) {
            ASSERT_EQ(fill.size(), 1u);
            // The bar is tiled over its rectangle rather than stretched, so its pattern keeps its
            // scale at any fraction.
            EXPECT_EQ(fill[0].kind, Record::Repeat);
            EXPECT_EQ(fill[0].destination, c.bar);
        } else {
            EXPECT_TRUE(fill.empty());
        }
    }
}

TEST_F(StdButtonPainters, ProgressBarFrameAndMargin)
{
    struct Case {
        bool frame, sunken;
        int margin;
        int grey; // 0 none, 1 normal pieces, 2 pressed pieces
        // The full track lies 3 inside at the left and top and 2 at the right and bottom, after 8
        // for a frame and then the margin: 100 + 8 + 3 + 4 = 115 and 300 - 8 - 2 - 4 = 286.
        CRect bar;
    } cases[] = {
        {true, true, 0, 2, CRect(111, 111, 290, 130)},
        {true, false, 4, 1, CRect(115, 115, 286, 126)},
        {false, true, 0, 0, CRect(103, 103, 298, 138)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        canvas.clearJournal();
        // Calls the drawing function directly, without a control, in the same rectangle as the
        // bars of the test above.
        drawProgressBar(desktop.get(), &canvas, CIntRect(100, 100, 300, 140), 1.0f, true, c.frame, c.sunken,
                        c.margin);
        if (c.grey)
            expectOnlyGrey(c.grey == 2, skin->progress.get());
        const std::vector<Record> fill = canvas.journal().withBitmap(skin->progress.get());
        ASSERT_EQ(fill.size(), 1u);
        EXPECT_EQ(fill[0].destination, c.bar);
        // Nine grey pieces and the bar, or the bar alone; this catches a missing edge, which
        // expectOnlyGrey() lets pass.
        EXPECT_EQ(bitmapDraws().size(), c.grey ? 10u : 1u);
    }
}

TEST_F(StdButtonPainters, LabelAndBevel)
{
    auto* label = new CELabel(desktop.get(), form, new CEStdLabelPainter(true));
    label->setBounds(100, 100, 80, 24);
    label->paint();
    expectOnlySkin(skin->silverButton.normal.get(), 1.0f);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].text, "Text");
    // Label text starts at the outer corner, even with a frame, where buttons keep to the inner
    // rectangle.
    EXPECT_EQ(texts()[0].points[0], CVector2(100, 100));
    label->setPainter(new CEStdLabelPainter(false));
    canvas.clearJournal();
    label->paint();
    EXPECT_TRUE(bitmapDraws().empty());
    EXPECT_EQ(texts().size(), 1u);

    auto* bevel = new CEBevel(desktop.get(), form, new CEStdBevelPainter(false));
    bevel->setBounds(100, 100, 80, 24);
    for (bool sunken : {true, false}) {
        bevel->setSunken(sunken);
        canvas.clearJournal();
        // Only the bevel is painted, so the label with the same bounds adds nothing to the
        // journal.
        bevel->paint();
        expectOnlyGrey(sunken);
    }
    // A separator: only a line along the top edge.
    bevel->setPainter(new CEStdBevelPainter(true));
    canvas.clearJournal();
    bevel->paint();
    EXPECT_TRUE(bitmapDraws().empty());
    const std::vector<Record> fills = canvas.journal().outer(Record::Fill);
    // Without this the loop below would pass with nothing drawn.
    ASSERT_FALSE(fills.empty());
    for (const Record& r : fills)
        for (const CVector2& p : r.points) {
            // One pixel of slack each way leaves room for the line's thickness around y = 100 and
            // its ends at x = 100 and 180.
            EXPECT_NEAR(p.y, 100.0f, 1.0f);
            EXPECT_TRUE(p.x >= 99.0f && p.x <= 181.0f) << p.x;
        }
}

} // namespace
