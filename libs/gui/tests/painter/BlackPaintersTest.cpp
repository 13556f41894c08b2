// The black form, panel, label, button and check-box painters and the
// family's drawing helpers, recorded on the skinned test desktop with the
// desktop clock driving the animations (support/BlackFixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/BlackFixture.h"
#include "canvas/PenBrush.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Label.h"
#include "font/QelFont.h"
#include "painter/BlackPainters.h"

namespace {

using guitest::isAlphaCombine;
using guitest::isNormal;
using testsupport::Record;

// Paints the black form, label, button and check box on a recording canvas and compares fills,
// bitmap draws, texts and sounds with values worked out by hand. Tests build a control, let
// frame(dt) advance the clock and paint, and then look at that frame through fills(), textOf() or
// drawsOf(). Sounds collect until played() returns and empties them. The last tests call the
// drawing helpers directly, without painting a control, and therefore clear the journal themselves
// between calls.
const CQelString kOpen(u"sound/ui/menuopen.wav");
const CQelString kClose(u"sound/ui/menuclose.wav");

class BlackPainters : public guitest::BlackDesktop {
protected:
    // A black form at (100, 100)-(400, 300) with a caption bar, caption
    // "Menu", and a label "Hi" at (10, 10) in its client area.
    CEForm* captionForm(int mode, double d, float backgroundAlpha)
    {
        // The form is complete before show() starts its opening, and no frame has been painted yet
        // when it is returned. The first frame's whole dt therefore counts towards the opening:
        // 0.25 s with d = 0.5 is half of the first stage.
        auto* f = new CEForm(desktop.get(), nullptr, new CEBlackFormPainter(mode, d, backgroundAlpha, kOpen, kClose));
        f->setCaption(CQelString(u"Menu"));
        f->setBounds(100, 100, 300, 200);
        auto* label = new CELabel(desktop.get(), f, new CEBlackLabelPainter(0, CVector3(1, 1, 1)));
        label->setText(CQelString(u"Hi"));
        label->setBounds(10, 10, 60, 20);
        f->show(false);
        return f;
    }
    std::vector<Record> fills() const { return outer(Record::RectangleFill); }
    std::vector<Record> texts() const { return outer(Record::Text); }
    // Returns null when the frame drew no such text. The pointer leads into a static vector that
    // the next call refills, so it has to be used before another text is looked up.
    const Record* textOf(const std::string& text) const
    {
        static std::vector<Record> found;
        found = texts();
        auto it = std::find_if(found.begin(), found.end(), [&](const Record& r) { return r.text == text; });
        return it == found.end() ? nullptr : &*it;
    }
    std::vector<Record> drawsOf(CQelBitmap* bitmap) const { return canvas.journal().withBitmap(bitmap); }
    // The nine parts of a frame skin, all at one alpha.
    void expectFrame(CQelBitmap* bitmap, float alpha)
    {
        // ASSERT_EQ leaves this helper, not the test that called it, so the caller's remaining
        // checks still run after a wrong count. A bitmap that was not drawn at all fails here; for
        // that case tests ask drawsOf() for an empty list.
        const std::vector<Record> draws = drawsOf(bitmap);
        ASSERT_EQ(draws.size(), 9u);
        for (const Record& r : draws) {
            EXPECT_TRUE(isAlphaCombine(r.info));
            EXPECT_NEAR(r.info.alpha, alpha, 1e-5f);
        }
    }
};

// ---------------------------------------------------------------------------
// Form

TEST_F(BlackPainters, FadingFormShowsBackgroundFirstThenContentAndPlaysItsSounds)
{
    CEForm* form = captionForm(0, 0.5, 0.8f);
    frame(0.25);
    ASSERT_EQ(fills().size(), 1u);
    EXPECT_EQ(fills()[0].destination, CRect(100, 100, 400, 300));
    // Half of the first 0.5 s has passed, so the background is at 0.8 x 0.5 = 0.4. The content
    // follows in the second 0.5 s and is at 0.5 when the clock shows 0.75 s.
    EXPECT_NEAR(fills()[0].brush.w, 0.4f, 1e-5f);
    EXPECT_EQ(fills()[0].brush.x, 0.0f);
    EXPECT_TRUE(texts().empty()) << "no caption and no children before the content rises";
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/menuopen.wav 0"}));

    frame(0.5); // 0.75 s
    EXPECT_NEAR(fills().at(0).brush.w, 0.8f, 1e-5f);
    ASSERT_NE(textOf("Menu"), nullptr);
    ASSERT_NE(textOf("Hi"), nullptr);
    EXPECT_NEAR(textOf("Menu")->colour.w, 0.5f, 1e-5f);
    EXPECT_NEAR(textOf("Hi")->colour.w, 0.5f, 1e-5f) << "the label reads its form's content alpha";
    // The caption is centred in white half a corner below the top.
    EXPECT_EQ(textOf("Menu")->points[0], CVector2(250 - 12, 108));
    EXPECT_EQ(textOf("Menu")->colour.x, 1.0f);

    frame(1.25); // fully open
    EXPECT_NEAR(textOf("Hi")->colour.w, 1.0f, 1e-5f);
    // The opening sound was already collected after the first frame; an empty list here means that
    // it is not repeated while the form goes on opening.
    EXPECT_TRUE(played().empty());

    // Closing: content fades over d while the background holds, then the
    // background fades; after 2 d nothing at all.
    form->hide();
    struct Step {
        double dt;
        float background; // < 0: nothing drawn
        // Opening runs backwards in two stages of 0.5 s. After 0.25 s the content is at 0.5, after
        // 0.5 s it is gone with the background still at 0.8, after 0.75 s the background is at 0.8
        // x 0.5 = 0.4, and after 1.0 s the form draws nothing.
        float content;    // < 0: no texts
    } steps[] = {{0.25, 0.8f, 0.5f}, {0.25, 0.8f, -1.0f}, {0.25, 0.4f, -1.0f}, {0.25, -1.0f, -1.0f}};
    for (const Step& s : steps) {
        frame(s.dt);
        SCOPED_TRACE("background " + std::to_string(s.background));
        if (s.background < 0.0f) {
            // Looks at the whole outer journal and not just at the fills, so a leftover window
            // push would be found too.
            EXPECT_TRUE(canvas.journal().outer().empty());
            continue;
        }
        ASSERT_EQ(fills().size(), 1u);
        EXPECT_NEAR(fills()[0].brush.w, s.background, 1e-5f);
        if (s.content < 0.0f)
            EXPECT_TRUE(texts().empty());
        else
            EXPECT_NEAR(textOf("Hi")->colour.w, s.content, 1e-5f);
    }
    // The close sound is counted over all four steps, so it has to come once for the whole
    // closing, not once per stage.
    EXPECT_EQ(played(), (std::vector<std::string>{"play sound/ui/menuclose.wav 0"}));
}

TEST_F(BlackPainters, BackgroundByModeAndTheSlideOfModeOne)
{
    // All cases are read at 0.25 s of d = 0.5. Mode 0 fades, 0.9 x 0.5 = 0.45. Mode 1 has its full
    // alpha at once and slides: -200 is half of the 400 from the desktop's left edge to the form's
    // right edge, and its children are already opaque. Mode 2 shows the full background while the
    // children still wait. The last two draw no background but still push the form's window.
    struct Case {
        int mode;
        bool background;
        float alpha;   // at background value 0.5
        float shift;   // of background and client window
        float content; // alpha of the children at 0.25 s (0: not painted)
    } cases[] = {
        {0, true, 0.45f, 0.0f, 0.0f},
        {1, true, 0.9f, -200.0f, 1.0f},
        {2, true, 0.9f, 0.0f, 0.0f},
        {3, false, 0.0f, 0.0f, 0.0f},
        {-1, false, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // A new desktop starts its clock at zero and holds no form of the case before. The sound
        // recorder belongs to the old desktop's setup and has to be given to the new one.
        desktop = new CEDesktop(&canvas);
        desktop->setSoundInterface(&sound);
        CEForm* form = captionForm(c.mode, 0.5, 0.9f);
        // Without the caption bar the client window is the form's whole rectangle, so the first
        // push can be compared with the same numbers as the background.
        form->setCaptionBar(false);
        frame(0.25);
        if (c.background) {
            ASSERT_EQ(fills().size(), 1u);
            EXPECT_EQ(fills()[0].destination, CRect(100 + c.shift, 100, 400 + c.shift, 300));
            EXPECT_NEAR(fills()[0].brush.w, c.alpha, 1e-5f);
        } else {
            EXPECT_TRUE(fills().empty());
        }
        const std::vector<Record> pushes = outer(Record::PushWindow);
        ASSERT_FALSE(pushes.empty());
        EXPECT_EQ(pushes[0].destination, CRect(100 + c.shift, 100, 400 + c.shift, 300));
        // Zero is a marker written literally in the table, so the exact comparison is sound; it
        // means that the label must not be recorded at all.
        if (c.content == 0.0f) {
            EXPECT_EQ(textOf("Hi"), nullptr);
        } else {
            ASSERT_NE(textOf("Hi"), nullptr);
            EXPECT_NEAR(textOf("Hi")->colour.w, c.content, 1e-5f);
        }
        played();
    }
}

TEST_F(BlackPainters, FixedOrderOrNoOpenAnimationDrawsOnlyTheChildren)
{
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant == 0 ? "fixed order" : "no open animation");
        desktop = new CEDesktop(&canvas);
        CEForm* form = captionForm(0, 0.5, 0.8f);
        if (variant == 0)
            form->setFixedOrder(true);
        else
            form->setOpenAnimation(false);
        // Neither variant draws background or caption, yet the children still keep the form's
        // timing: nothing at 0.25 s, full alpha at 1.0 s. Checking both moments shows that the
        // wait remains although the visible opening is gone.
        frame(0.25);
        EXPECT_TRUE(fills().empty());
        EXPECT_TRUE(texts().empty());
        frame(0.75);
        EXPECT_TRUE(fills().empty());
        EXPECT_EQ(textOf("Menu"), nullptr);
        ASSERT_NE(textOf("Hi"), nullptr);
        EXPECT_NEAR(textOf("Hi")->colour.w, 1.0f, 1e-5f);
    }
}

TEST_F(BlackPainters, FrameHitTestAndClientRectAgreeWithTheOuterSize)
{
    CEForm* form = captionForm(0, 0.5, 0.8f);
    auto* painter = dynamic_cast<CEFormPainter*>(form->getPainter());
    ASSERT_NE(painter, nullptr);
    // Corner grips 16 x 16, caption bitmap 24 high.
    struct Hit {
        // Code 1 is the caption strip, 2 to 5 are the corners from top left to bottom right, and 0
        // is everything else. Right and bottom edges are exclusive: x 399 is still a corner and
        // 400 is outside. The strip covers y 100 to 123, so 124 gives 0. Corners win over the
        // strip where they overlap.
        int x, y, code;
    } hits[] = {{100, 100, 2}, {399, 100, 3}, {100, 299, 4}, {399, 299, 5}, {200, 105, 1},
                {200, 123, 1}, {200, 124, 0}, {400, 100, 0}, {99, 150, 0}};
    for (const Hit& h : hits)
        EXPECT_EQ(painter->hitTestFrame(form, CIVector2(h.x, h.y)), h.code) << h.x << ", " << h.y;

    // No frame is painted in this test, and the caption bar's height comes from the canvas font,
    // so the size has to be set by hand before the client rectangle is asked for.
    canvas.Font()->setSize(12.0f);
    CIntRect client;
    painter->getClientRect(form, client);
    // Frame bitmaps 5 wide and 5 high; caption bar = text 12 + 2 x 8.
    EXPECT_EQ(client, CIntRect(105, 128, 395, 295));
    // The way back from the client size: 290 + 2 x 5 = 300 across, and 167 + 28 + 5 = 200 down.
    // The two functions must stay inverse to each other, with and without the caption bar.
    EXPECT_EQ(painter->getOuterSize(form, CIVector2(client.width(), client.height())), CIVector2(300, 200));
    form->setCaptionBar(false);
    painter->getClientRect(form, client);
    // Switching the caption bar off removes the 5 wide borders as well, so client and outer size
    // become equal.
    EXPECT_EQ(client, CIntRect(100, 100, 400, 300));
    EXPECT_EQ(painter->getOuterSize(form, CIVector2(300, 200)), CIVector2(300, 200));
}

// ---------------------------------------------------------------------------
// Label

TEST_F(BlackPainters, HighlightedLabelLiesOnTheColourField)
{
    CEForm* form = plainForm();
    for (int highlight : {0, 1}) {
        SCOPED_TRACE(highlight);
        form->clearChildren();
        auto* label = new CELabel(desktop.get(), form, new CEBlackLabelPainter(highlight, CVector3(1, 0, 0)));
        label->setText(CQelString(u"Ammo"));
        label->setBounds(20, 30, 100, 20);
        frame(1.0);
        const std::vector<Record> field = drawsOf(skin->colorField.get());
        // The field is drawn for the highlighted label alone. Text position and colour are the
        // same in both passes, so the highlight adds a background and moves nothing.
        ASSERT_EQ(field.size(), highlight ? 1u : 0u);
        if (highlight) {
            EXPECT_EQ(field[0].destination, CRect(20, 30, 120, 50));
            EXPECT_TRUE(isAlphaCombine(field[0].info));
            EXPECT_NEAR(field[0].info.alpha, 0.8f, 1e-5f);
        }
        ASSERT_NE(textOf("Ammo"), nullptr);
        EXPECT_EQ(textOf("Ammo")->points[0], CVector2(20, 30));
        EXPECT_EQ(textOf("Ammo")->colour, CVector4(1, 0, 0, 1));
    }
}

// ---------------------------------------------------------------------------
// Button

TEST_F(BlackPainters, PressedButtonFadesToThePressedFrameWithComplementaryCaptionAndOneClick)
{
    plainForm();
    auto* button = new CEButton(desktop.get(), desktop->getForm(0),
                                new CEBlackButtonPainter(CVector3(0.2f, 0.6f, 1.0f), CQelString(), CQelString(), 0));
    button->setCaption(CQelString(u"Go"));
    button->setBounds(50, 50, 80, 24);
    frame(1.0);
    // At rest the released frame is opaque and the pressed one is not drawn at all, which is why
    // the next line asks for an empty list and not for alpha 0.
    expectFrame(skin->blackFrame.get(), 1.0f);
    EXPECT_TRUE(drawsOf(skin->blackFrameDown.get()).empty());
    EXPECT_TRUE(played().empty());

    hoverAt(90, 62);
    desktop->mouseDown(-1, 90, 62);
    ASSERT_TRUE(button->isPressed());
    struct Step {
        double dt;
        // The press takes 0.2 s and counts from the first frame after it, so 0.1 s give 0.5. The
        // third step stays at 1 and checks that the fade does not run past its end.
        float p;
    } steps[] = {{0.1, 0.5f}, {0.1, 1.0f}, {0.5, 1.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.p);
        frame(s.dt);
        expectFrame(skin->blackFrameDown.get(), s.p);
        // The two frames cross-fade, their alphas adding up to 1. At p = 1 the released frame is
        // still recorded, nine draws at alpha 0, so expectFrame() holds in all three steps.
        expectFrame(skin->blackFrame.get(), 1.0f - s.p);
        ASSERT_NE(textOf("Go"), nullptr);
        const CVector4 c = textOf("Go")->colour;
        // The caption moves from the given colour c to 1 - c: (0.2, 0.6, 1.0) ends at (0.8, 0.4,
        // 0.0). Half way all three parts are 0.5.
        EXPECT_NEAR(c.x, 0.2f + s.p * 0.6f, 1e-5f);
        EXPECT_NEAR(c.y, 0.6f - s.p * 0.2f, 1e-5f);
        EXPECT_NEAR(c.z, 1.0f - s.p * 1.0f, 1e-5f);
        // The caption is centred in the inner rectangle (corners 16 x 16).
        EXPECT_EQ(textOf("Go")->points[0], CVector2(90 - 6, 62 - 6));
        EXPECT_EQ(drawsOf(skin->colorField.get()).size(), 1u) << "hovered";
    }
    std::vector<std::string> sounds = played();
    // Hover and click begin in the same frame and their order does not matter here, so the list is
    // sorted before comparing. Two entries after three frames also show that holding the button
    // repeats neither.
    std::sort(sounds.begin(), sounds.end());
    EXPECT_EQ(sounds, (std::vector<std::string>{"play sound/ui/clicksound1.wav 0", "play sound/ui/hover1.wav 0"}));
    desktop->mouseUp(-1, 90, 62);
}

TEST_F(BlackPainters, DisabledButtonIsGreyAndSilentAndTheHalfFrameStyle)
{
    plainForm();
    auto* button = new CEButton(desktop.get(), desktop->getForm(0),
                                new CEBlackButtonPainter(CVector3(1, 0, 0), CQelString(u"sound/ui/a.wav"),
                                                         CQelString(u"sound/ui/b.wav"), 1));
    button->setCaption(CQelString(u"Go"));
    button->setBounds(50, 50, 80, 24);
    button->setEnabled(false);
    frame(1.0);
    hoverAt(90, 62);
    frame(0.5);
    // The pointer is over the button, but while it is disabled this brings neither the hover sound
    // nor the colour field. The caption is grey in place of the painter's red.
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(drawsOf(skin->colorField.get()).empty());
    expectFrame(skin->blackHalfFrame.get(), 1.0f);
    EXPECT_TRUE(drawsOf(skin->blackFrame.get()).empty());
    EXPECT_EQ(textOf("Go")->colour, CVector4(0.5f, 0.5f, 0.5f, 1.0f));

    // Enabled, the given names are played in place of the defaults.
    button->setEnabled(true);
    // The pointer was already over the button while it was disabled. Taking it away for a painted
    // frame first gives the enabled button a real entry to react to.
    hoverNowhere();
    frame(0.5);
    hoverAt(90, 62);
    desktop->mouseDown(-1, 90, 62);
    frame(0.1);
    desktop->mouseUp(-1, 90, 62);
    std::vector<std::string> sounds = played();
    std::sort(sounds.begin(), sounds.end());
    EXPECT_EQ(sounds, (std::vector<std::string>{"play sound/ui/a.wav 0", "play sound/ui/b.wav 0"}));
}

TEST_F(BlackPainters, FocusedButtonPulsesInsideItsInnerRectangle)
{
    CEForm* form = plainForm();
    auto* button = new CEButton(desktop.get(), form,
                                new CEBlackButtonPainter(CVector3(0, 1, 0), CQelString(), CQelString(), 0));
    button->setBounds(50, 50, 80, 24);
    form->setFocusedControl(button);
    ASSERT_TRUE(button->hasFocus());
    frame(1.0);
    const std::vector<Record> pulse = outer(Record::FrameRect);
    ASSERT_EQ(pulse.size(), 1u);
    // The inner rectangle lies 8 inside the button, (58, 58) to (122, 66), and the pulse another 2
    // inside that. At t = 1 the alpha is 0.2 x cos 4 + 0.4, about 0.27; it swings between 0.2 and
    // 0.6.
    EXPECT_EQ(pulse[0].destination, CRect(60, 60, 120, 64));
    EXPECT_TRUE(isAlphaCombine(pulse[0].info));
    EXPECT_NEAR(pulse[0].brush.w, static_cast<float>(0.2 * std::cos(4.0) + 0.4), 1e-5f);
    EXPECT_EQ(pulse[0].brush.y, 1.0f);
}

// ---------------------------------------------------------------------------
// Check box

TEST_F(BlackPainters, CheckedFromCodeShowsAtOnceSilentlyWhileAUserCheckAnimatesAndClicks)
{
    plainForm();
    // The painter is kept in a variable because getSkinStyle() is asked of it directly further
    // down.
    auto* painter = new CEBlackCheckBoxPainter(7, CVector3(1, 1, 1), CQelString(), CQelString());
    auto* box = new CECheckBox(desktop.get(), desktop->getForm(0), painter);
    box->setStyle(2);
    box->setCaption(CQelString(u"Opt"));
    box->setBounds(50, 100, 80, 24);
    EXPECT_EQ(painter->getSkinStyle(box), 7) << "the skin style goes to the standard base";
    frame(1.0);
    hoverNowhere();
    played();

    box->setChecked(true);
    // A hundredth of a second is far too short for the 0.2 s fade, so full alpha here proves that
    // a change from code skips the animation. The same goes for unchecking below.
    frame(0.01);
    expectFrame(skin->blackFrameDown.get(), 1.0f);
    box->setChecked(false);
    frame(0.01);
    EXPECT_TRUE(drawsOf(skin->blackFrameDown.get()).empty());
    EXPECT_TRUE(played().empty());

    desktop->mouseDown(-1, 90, 112);
    desktop->mouseUp(-1, 90, 112);
    ASSERT_TRUE(box->isChecked());
    frame(0.1);
    // Press and release both come before this frame, and the check still animates: 0.1 of 0.2 s
    // gives both frames alpha 0.5.
    expectFrame(skin->blackFrameDown.get(), 0.5f);
    expectFrame(skin->blackFrame.get(), 0.5f);
    frame(0.1);
    expectFrame(skin->blackFrameDown.get(), 1.0f);
    const std::vector<std::string> sounds = played();
    // Only the click is counted, so other sounds, such as one for the pointer arriving, may be in
    // the list without failing the test.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "play sound/ui/clicksound1.wav 0"), 1);

    // Unchecking by the user is silent.
    desktop->mouseDown(-1, 90, 112);
    desktop->mouseUp(-1, 90, 112);
    frame(0.3);
    for (const std::string& s : played())
        EXPECT_NE(s, "play sound/ui/clicksound1.wav 0");
}

TEST_F(BlackPainters, CheckBoxAndRadioCellsOfTheButtonSheet)
{
    CEForm* form = plainForm();
    struct Case {
        int style;
        bool checked;
        // Cells of the sheet are 16 x 16, so column 2, row 2 is the source (32, 32) to (48, 48).
        // On the desktop the cell keeps that size, 1 to the right of the box's left edge and level
        // with its top.
        int column, row;
    } cases[] = {{0, true, 3, 0}, {0, false, 3, 2}, {1, true, 2, 2}, {1, false, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.checked ? " checked" : " unchecked"));
        form->clearChildren();
        auto* box = new CECheckBox(desktop.get(), form,
                                   new CEBlackCheckBoxPainter(0, CVector3(1, 1, 1), CQelString(), CQelString()));
        box->setStyle(c.style);
        box->setCaption(CQelString(u"Opt"));
        box->setBounds(50, 100, 80, 24);
        box->setChecked(c.checked);
        frame(1.0);
        const std::vector<Record> cells = drawsOf(skin->buttonSheet.get());
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].destination, CRect(51, 100, 67, 116));
        EXPECT_EQ(cells[0].source, CRect(c.column * 16.0f, c.row * 16.0f, c.column * 16.0f + 16, c.row * 16.0f + 16));
        // The caption right of the cell, centred over the box's whole height
        // (24), not cut to the inner rectangle's 8.
        const float size = canvas.Font()->getSize();
        canvas.Font()->setSize(textOf("Opt")->fontSize);
        const float line = canvas.TextHeight();
        canvas.Font()->setSize(size);
        EXPECT_EQ(textOf("Opt")->points[0], CVector2(16, std::floor(std::max(0.0f, (24 - line) / 2))));
        EXPECT_EQ(textOf("Opt")->colour, CVector4(1, 1, 1, 1));
    }
}

// ---------------------------------------------------------------------------
// Drawing helpers

TEST_F(BlackPainters, OutlineAndUnderlineBracketBars)
{
    const DrawInfo info = di_alpha_combine();
    drawRectOutline(&canvas, CIntRect(10, 20, 110, 60), info);
    std::vector<Record> bars = outer(Record::FrameRect);
    ASSERT_EQ(bars.size(), 4u);
    // Top and bottom bars take the full width and the sides fill just the 23 to 57 between them,
    // so the corners are covered once. That matters when the bars are blended. The order top,
    // bottom, left, right is part of the check.
    EXPECT_EQ(bars[0].destination, CRect(10, 20, 110, 23));
    EXPECT_EQ(bars[1].destination, CRect(10, 57, 110, 60));
    EXPECT_EQ(bars[2].destination, CRect(10, 23, 13, 57));
    EXPECT_EQ(bars[3].destination, CRect(107, 23, 110, 57));
    EXPECT_TRUE(isAlphaCombine(bars[0].info));

    // The helpers are called without a frame in between, so the bars of the previous call would
    // still be in the journal and upset the counts.
    canvas.clearJournal();
    // An odd height of 41 shows the rounding: the sides start at 20 + 41 / 2 = 40 with the half
    // dropped, and end at the top of the 2 thick bottom bar, 59.
    drawUnderlineBracket(&canvas, CIntRect(10, 20, 110, 61), 2, di_normal());
    bars = outer(Record::FrameRect);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].destination, CRect(10, 59, 110, 61));
    EXPECT_EQ(bars[1].destination, CRect(10, 40, 12, 59));
    EXPECT_EQ(bars[2].destination, CRect(108, 40, 110, 59));

    canvas.clearJournal();
    drawColorFieldOutline(desktop.get(), &canvas, CIntRect(10, 20, 110, 60), di_alpha_combine(0.5f));
    const std::vector<Record> field = drawsOf(skin->colorField.get());
    ASSERT_EQ(field.size(), 4u);
    // The colour field follows the same layout as the plain outline, so its last piece is the
    // right side.
    EXPECT_EQ(field[3].destination, CRect(107, 23, 110, 57));
}

TEST_F(BlackPainters, ColourFieldDriftsWithTheDesktopClock)
{
    struct Case {
        double t;
        // The source corners circle round (32, 32), the first at radius 32 and the second at 25.6.
        // At t = 0 that gives x 64 and 57.6, at t = pi 0 and 6.4. The first corner can thus be
        // larger than the second, and a side can have no length; these rectangles must not be put
        // in order.
        CRect source;
    } cases[] = {
        {0.0, CRect(64, 32, 57.6f, 32)},
        {M_PI / 2, CRect(32, 64, 32, 57.6f)},
        {M_PI, CRect(0, 32, 6.4f, 32)},
    };
    double now = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // paint() takes a time step, while the table holds absolute times, so the time already
        // reached is subtracted.
        desktop->paint(c.t - now);
        now = c.t;
        // Painting the desktop was needed just to move the clock; whatever it recorded is dropped
        // before the helper is called.
        canvas.clearJournal();
        drawColorField(desktop.get(), &canvas, CRect(1, 2, 3, 4), di_normal());
        const std::vector<Record> field = drawsOf(skin->colorField.get());
        ASSERT_EQ(field.size(), 1u);
        EXPECT_EQ(field[0].destination, CRect(1, 2, 3, 4));
        EXPECT_NEAR(field[0].source.m_min.x, c.source.m_min.x, 1e-3f);
        EXPECT_NEAR(field[0].source.m_min.y, c.source.m_min.y, 1e-3f);
        EXPECT_NEAR(field[0].source.m_max.x, c.source.m_max.x, 1e-3f);
        EXPECT_NEAR(field[0].source.m_max.y, c.source.m_max.y, 1e-3f);
    }
    // Without the image nothing is drawn.
    canvas.clearJournal();
    drawColorField(nullptr, &canvas, CRect(1, 2, 3, 4), di_normal());
    EXPECT_TRUE(canvas.journal().empty());
}

} // namespace
