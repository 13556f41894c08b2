// The control bridges both ways: check box, edit, list box and scroll bar
// follow the game and write the user's changes back once; button, progress
// bar and the labels follow their elements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/ProgressBar.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDEdit.h"
#include "hud/HUDLabels.h"
#include "hudbridge/ControlBridges.h"
#include "hudbridge/LabelBridges.h"
#include "painter/BlackPainters.h"
#include "support/ClientWorld.h"
#include "support/FiringLog.h"
#include "support/RecordingListModel.h"
#include "text/TextConvert.h"
#include "window/Window.h"

using namespace QelGame;
using gametest::FixedValue;
using testsupport::Record;

namespace {

// Tests follow one order: create elements in panel(), call bind() so that bridges and widgets
// exist, run think() to let the two sides exchange values, then read the widget or the entity. A
// value changed on either side is checked after the next think().
struct ControlBridgeTest : ::testing::Test, gametest::ClientWorld {
    // A form holding the elements, bound with the player.
    HUDForm* panel()
    {
        // The form is made on the first call and reused after that, so the elements of a test
        // share one parent and their bridges are numbered in the order of creation.
        if (!holder) {
            holder = form(u"controls", false);
            holder->setAnimatedLook(0);
            holder->setShowsPointer(true); // the desktop takes the mouse
            holder->setPosition(0, 0, 600, 400);
        }
        return holder;
    }
    // The panel's form is the one these tests read as bridge 0, and n counts its elements from 0
    // as they were created. Usable after bind().
    BaseHUDBridge* child(int n) { return bridge(0)->getChild(n); }
    template <class W>
    W* widgetOf(int n)
    {
        // The cast gives null if the bridge made another kind of widget, so callers assert on the
        // result before they use it.
        return dynamic_cast<W*>(child(n)->getWidget());
    }
    // A left click in the middle of the window, through the client's input.
    void click(CEBaseWindow* window)
    {
        client->draw();
        // The middle is worked out in the window's own coordinates and then made global, because
        // the client takes desktop positions. For a 40 by 40 check box the local point is (20,
        // 20).
        const CIVector2 at = window->toGlobal(CIVector2(window->width() / 2, window->height() / 2));
        NetMouseEvent e;
        e.x = at.x;
        e.y = at.y;
        e.button = -1;
        // One event serves for move, press and release, so all three hit the same point and count
        // as a click rather than a drag.
        client->mousePosition(e);
        client->mouseDown(e);
        client->mouseUp(e);
    }

    // Null until panel() is first called. Google Test builds a new fixture for each test, so no
    // form is carried over.
    HUDForm* holder = nullptr;
    gametest::FiringLog log;
};

TEST_F(ControlBridgeTest, ACheckBoxTakesTheGamesChangeOverTheUsersAndFiresTheUsersOnce)
{
    auto* box = element<HUDCheckBox>(u"light", panel());
    box->setPosition(10, 10, 40, 40);
    // The log counts firings from here on, and the counts below are totals for the whole test, not
    // per step.
    log.watch(box->getEventSource(), box, "changed");
    bind();
    client->think(0.1);
    auto* widget = widgetOf<CECheckBox>(0);
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(widget->isChecked());

    // The user ticks it: within the next frame the value is the entity's
    // and the change fires once.
    click(widget);
    // The click changes the widget by itself. The entity is checked after the think() that
    // follows, where the bridge carries the tick over.
    ASSERT_TRUE(widget->isChecked());
    client->think(0.1);
    EXPECT_TRUE(box->getValue(player));
    ASSERT_EQ(log.firings.size(), 1u);
    // A second frame without any change must not write or fire again, so the count stays at 1.
    client->think(0.1);
    EXPECT_EQ(log.firings.size(), 1u);

    // The user unticks while the game sets true... and the game sets false
    // in the same frame: the game's value shows and nothing fires.
    click(widget);
    // Entity and widget both start this step at true and both are changed before one think(). They
    // end at false either way, so it is the count staying at 1 that shows the user's change was
    // dropped.
    box->setValue(player, false);
    client->think(0.1);
    EXPECT_FALSE(widget->isChecked());
    EXPECT_FALSE(box->getValue(player));
    EXPECT_EQ(log.firings.size(), 1u);
}

TEST_F(ControlBridgeTest, AnEditFollowsTheGameAndWritesTheUsersText)
{
    auto* edit = element<HUDEdit>(u"name", panel());
    // The entity has no text of its own yet, so the first think() shows this default in the
    // widget.
    edit->setDefaultText(CQelString(u"Tovak"));
    log.watch(edit->getValueChangedSource(), edit, "changed");
    bind();
    client->think(0.1);
    auto* widget = widgetOf<CEEdit>(0);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(toUtf8(widget->getCaption()), "Tovak");
    // Setting the caption stands in for typing: the bridge finds a widget text that differs from
    // what it last showed.
    widget->setCaption(CQelString(u"Tova"));
    client->think(0.1);
    EXPECT_EQ(toUtf8(edit->getValue(player)), "Tova");
    // One firing in total, so showing the default text earlier did not count as a change by the
    // user.
    EXPECT_EQ(log.firings.size(), 1u);
    // The game clears it while the user types: the user's text is lost.
    edit->setValue(player, CQelString());
    // The user's text is set after the game's, yet it loses. What counts is that both changed
    // before the same think(), not which came last.
    widget->setCaption(CQelString(u"Typed"));
    client->think(0.1);
    EXPECT_EQ(toUtf8(widget->getCaption()), "");
    // The count is still 1, so the discarded text was not reported as a change either.
    EXPECT_EQ(log.firings.size(), 1u);
}

TEST_F(ControlBridgeTest, AListBoxFollowsItsModelAndKeepsItsSelection)
{
    gametest::RecordingListModel model({CQelString(u"a"), CQelString(u"b"), CQelString(u"c"), CQelString(u"d"),
                                        CQelString(u"e")});
    auto* list = element<HUDListBox>(u"list", panel());
    list->setStoreFlag(true);
    list->setKeepSelection(true);
    list->setDataModel(&model);
    bind();
    client->think(0.1);
    auto* widget = widgetOf<CEListBox>(0);
    ASSERT_NE(widget, nullptr);
    ASSERT_EQ(widget->getItemCount(), 5);
    // The new content is shorter and also differs in place: five entries become three and "b"
    // becomes "B". Nothing here tells the widget, so the next think() has to notice both.
    model.entries = {CQelString(u"a"), CQelString(u"B"), CQelString(u"c")};
    client->think(0.1);
    ASSERT_EQ(widget->getItemCount(), 3);
    EXPECT_EQ(toUtf8(widget->getItemText(1)), "B");
    EXPECT_EQ(toUtf8(widget->getItemText(2)), "c");

    // The user picks one: it is stored; the user clears it: -1 is never
    // written.
    widget->setSelectedIndex(2);
    client->think(0.1);
    EXPECT_EQ(list->getValue(player), 2);
    widget->setSelectedIndex(-1);
    // Clearing leaves the widget at -1 while the entity keeps 2. The second frame shows that the
    // write is not merely delayed.
    client->think(0.1);
    client->think(0.1);
    EXPECT_EQ(list->getValue(player), 2);
    // The game's change shows.
    list->setValue(player, 1);
    client->think(0.1);
    EXPECT_EQ(widget->getSelectedIndex(), 1);
    // A confirmed selection activates the item.
    log.watch(list->getEventSource(), list, "activated");
    // The action goes straight to the bridge, as if the widget had sent it. The log began watching
    // just before, so the selections made above are not in the count.
    bridge(0)->getChild(0)->receiveEvent(widget, GuiEventAction, -1, nullptr, nullptr);
    ASSERT_EQ(log.firings.size(), 1u);
    // The firing carries the selected index, here the 1 that the game set.
    EXPECT_EQ(log.firings[0].numbers, std::vector<double>{1});
}

TEST_F(ControlBridgeTest, AScrollBarTakesItsRangeAndWritesTheUsersPosition)
{
    auto* bar = element<HUDScrollBar>(u"bar", panel());
    // The limits are read through sources, so the test can move the range later by assigning to
    // value.
    FixedValue<float> low(0), high(10);
    bar->setMinimumSource(&low);
    bar->setMaximumSource(&high);
    log.watch(bar->getEventSource(), bar, "moved");
    bind();
    client->think(0.1);
    auto* widget = widgetOf<CEScrollBar>(0);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getMax(), 10.0f);
    // Position 4 lies inside 0 to 10, so it reaches the entity unchanged and fires once.
    widget->setPosition(4);
    client->think(0.1);
    EXPECT_EQ(bar->getValue(player), 4.0f);
    EXPECT_EQ(log.firings.size(), 1u);
    bar->setValue(player, 7);
    client->think(0.1);
    EXPECT_EQ(widget->getPosition(), 7.0f);
    // The range shrinks to 0 to 5 while the bar stands at 7, so the position is pulled down to the
    // new maximum.
    high.value = 5;
    client->think(0.1);
    EXPECT_EQ(widget->getPosition(), 5.0f) << "the bar keeps its position in the range";
}

TEST_F(ControlBridgeTest, ButtonsProgressBarsAndLabelsFollowTheirElements)
{
    FixedValue<CQelString> caption(CQelString(u"Go"));
    auto* button = element<HUDButton>(u"go", panel());
    button->setText(&caption);
    auto* progress = element<HUDProgressBar>(u"load", panel());
    FixedValue<float> zero(0), fifty(50), quarter(25);
    progress->setMinimumSource(&zero);
    progress->setMaximumSource(&fifty);
    progress->setValueSource(&quarter);
    // Expected painter for each id: 0 and 6 give a black painter, while 7 and -1 lie outside the
    // known ids and give none.
    struct Painter {
        int id;
        bool black;
    } painters[] = {{0, true}, {6, true}, {7, false}, {-1, false}};
    // The labels are created after the button and the progress bar, so label i is child 2 + i.
    // They share the button's caption source.
    for (const Painter& p : painters) {
        auto* label = element<HUDLabel>(u"label", panel());
        label->setPainter(p.id);
        label->setText(&caption);
    }
    log.watch(button->getEventSource(), button, "pressed");
    bind();
    client->think(0.1);

    auto* b = widgetOf<CEButton>(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(toUtf8(b->getCaption()), "Go");
    // Only the source changes. Both the button and, further down, the four labels must pick up the
    // new text in the next frame.
    caption.value = CQelString(u"Stop");
    client->think(0.1);
    EXPECT_EQ(toUtf8(b->getCaption()), "Stop");
    child(0)->receiveEvent(b, GuiEventAction, -1, nullptr, nullptr);
    EXPECT_EQ(log.firings.size(), 1u);

    auto* bar = widgetOf<CEProgressBar>(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getMaximum(), 50.0f);
    EXPECT_EQ(bar->getPosition(), 25.0f);
    // The fraction is the value's place in the range: (25 - 0) / (50 - 0) = 0.5.
    EXPECT_EQ(progress->getFraction(player), 0.5f);

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(painters[i].id);
        auto* label = widgetOf<CELabel>(2 + i);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(toUtf8(label->getText()), "Stop");
        EXPECT_EQ(dynamic_cast<CEBlackLabelPainter*>(label->getPainter()) != nullptr, painters[i].black);
        // An id without a black painter must leave the label with no painter at all, not with one
        // of another type.
        if (!painters[i].black) {
            EXPECT_EQ(label->getPainter(), nullptr);
        }
    }
}

// ---- the health bars on the recording canvas

struct HealthBarTest : ControlBridgeTest {
    // The member initialisers run before this body, so both sources already hold 100 when the
    // label is bound and the first frames run.
    HealthBarTest()
    {
        label = element<HUDHealthLabel>(u"health", panel());
        label->setPosition(5, 5, 210, 40);
        label->setHealthSource(&health);
        label->setAirSource(&air);
        bind();
        client->think(5); // past the fade-in
        bar = dynamic_cast<HealthLabelHUDBridge*>(child(0));
        // The bridge asks this function for the time, so a test picks a moment of the blinking by
        // assigning to clock instead of waiting.
        bar->setClock([this] { return clock; });
    }
    // The bars' fills and texts of one paint of the box.
    std::vector<Record> paint(Record::Kind kind)
    {
        // Clearing first limits the result to this one paint. Each call paints again, so asking
        // for fills and then for texts gives two paints of the same state.
        canvas.clearJournal();
        // No think() is needed between changing a source and painting: the bridge reads health and
        // air while it handles the paint event.
        bar->receiveEvent(bar->getWidget(), GuiEventPaint, 0, &canvas, nullptr);
        return canvas.journal().all(kind);
    }
    // The texts keep their drawing order, which puts the health number before the air number.
    std::vector<std::string> texts()
    {
        std::vector<std::string> t;
        for (const Record& r : paint(Record::Text))
            t.push_back(r.text);
        return t;
    }

    FixedValue<float> health{100};
    FixedValue<float> air{100};
    double clock = 0;
    HUDHealthLabel* label;
    HealthLabelHUDBridge* bar;
};

TEST_F(HealthBarTest, FullHealthIsAGreenBarWithItsNumber)
{
    const std::vector<Record> fills = paint(Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u) << "the full bar has no rest, and no air bar above 99 percent";
    EXPECT_EQ(fills[0].destination.m_min.x, 1.0f);
    // The bar runs from 1 to 201, so it is 200 wide and each percent takes 2 units.
    EXPECT_EQ(fills[0].destination.m_max.x, 201.0f);
    EXPECT_EQ(fills[0].brush.y, 1.0f);
    EXPECT_EQ(fills[0].brush.x, 0.0f);
    EXPECT_EQ(texts(), (std::vector<std::string>{"100"}));
    const std::vector<Record> text = paint(Record::Text);
    // Red and green are both full here. The low health text differs by having no green.
    EXPECT_EQ(text[0].colour.x, 1.0f);
    EXPECT_EQ(text[0].colour.y, 1.0f);
}

TEST_F(HealthBarTest, LowHealthBlinksEveryHalfSecondAndTheTextTurnsRed)
{
    health.value = 25;
    std::vector<Record> text = paint(Record::Text);
    EXPECT_EQ(text[0].colour.y, 0.0f) << "red at 25 percent";
    EXPECT_EQ(paint(Record::RectangleFill)[0].brush.y, 1.0f) << "still green above 15 percent";
    // At 15 percent the bar itself turns red and its brightness follows the clock: 2.25 lies in
    // the first half of a second and is bright, 2.75 in the second half and is dark, 3.1 is bright
    // again.
    health.value = 15;
    clock = 2.25;
    EXPECT_EQ(paint(Record::RectangleFill)[0].brush.x, 1.0f);
    clock = 2.75;
    EXPECT_NEAR(paint(Record::RectangleFill)[0].brush.x, 68.0f / 255.0f, 1e-6f);
    clock = 3.1;
    EXPECT_EQ(paint(Record::RectangleFill)[0].brush.x, 1.0f);
}

TEST_F(HealthBarTest, PercentagesRoundHalvesUpAndOddValuesStayInTheBar)
{
    // Each row gives the health, its number and the x where the filled part ends. 12.4 fills 1 +
    // 24.8 = 25.8. The number is not limited, so 150 shows as "150" while the bar stops at 201;
    // NaN and infinity count as 0.
    struct Case {
        float value;
        const char* text;
        float split;
    } cases[] = {
        {12.5f, "13", 26},
        {12.4f, "12", 25.8f},
        {150, "150", 201},
        {-20, "-20", 1},
        {std::numeric_limits<float>::quiet_NaN(), "0", 1},
        {std::numeric_limits<float>::infinity(), "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        health.value = c.value;
        EXPECT_EQ(texts(), (std::vector<std::string>{c.text}));
        const std::vector<Record> fills = paint(Record::RectangleFill);
        ASSERT_FALSE(fills.empty());
        for (const Record& f : fills) {
            EXPECT_GE(f.destination.m_min.x, 1.0f);
            EXPECT_LE(f.destination.m_max.x, 201.0f);
        }
        // With two fills the right edge of the first is the split. A single fill has no such edge,
        // so it is read as 201 if both the fill and the row end there, and as 1 otherwise.
        const float split = fills.size() == 2 ? fills[0].destination.m_max.x
                                              : (fills[0].destination.m_max.x == 201 && c.split == 201 ? 201 : 1);
        EXPECT_NEAR(split, c.split, 1e-3f);
    }
}

TEST_F(HealthBarTest, TheAirBarShowsBelow99PercentFivePixelsUnderTheHealthBar)
{
    // Exactly 99 still hides the air bar, so only the fill of the full health bar is drawn.
    air.value = 99;
    EXPECT_EQ(paint(Record::RectangleFill).size(), 1u);
    air.value = 50;
    const std::vector<Record> fills = paint(Record::RectangleFill);
    // One fill for the full health bar, then the air bar's filled part and its rest.
    ASSERT_EQ(fills.size(), 3u);
    // The health bar ends at t + 1, so the air bar's top at t + 6 is five lower, and its bottom at
    // 2t + 6 makes it t high. Half of 200 puts the right edge at 101.
    const float t = fills[0].destination.m_max.y - 1;
    EXPECT_EQ(fills[1].destination.m_min.y, t + 6);
    EXPECT_EQ(fills[1].destination.m_max.y, 2 * t + 6);
    EXPECT_EQ(fills[1].destination.m_max.x, 101.0f);
    EXPECT_EQ(fills[1].brush.z, 1.0f) << "full blue";
    EXPECT_EQ(texts(), (std::vector<std::string>{"100", "50"}));
}

} // namespace

namespace {

struct WeaponLabelTest : ControlBridgeTest {
    // The weapon label is created first and the compass second, so they are children 0 and 1.
    WeaponLabelTest()
    {
        label = element<HUDWeaponLabel>(u"weapon", panel());
        label->setPosition(0, 0, 300, 120);
        label->setPrimaryValueSource(&mainValue);
        label->setSecondaryValueSource(&secondValue);
        label->setDisplayModeSource(&mode);
        label->setSizeIndexSource(&size);
        label->setTextSource(&text);
        compass = element<HUDCompassLabel>(u"compass", panel());
        compass->setPosition(0, 130, 64, 64);
        bind();
        client->think(5);
        bridgeOf = dynamic_cast<WeaponLabelHUDBridge*>(child(0));
    }
    std::vector<std::string> paint(int* lines = nullptr)
    {
        canvas.clearJournal();
        bridgeOf->receiveEvent(bridgeOf->getWidget(), GuiEventPaint, 0, &canvas, nullptr);
        std::vector<std::string> texts;
        // The animated labels fade the previous (here empty) text out.
        for (const Record& r : canvas.journal().all(Record::Text))
            if (!r.text.empty())
                texts.push_back(r.text);
        // The number of outer fills is handed back on request, so that a test can tell whether a
        // separator was drawn.
        if (lines)
            *lines = static_cast<int>(canvas.journal().outer(Record::Fill).size());
        return texts;
    }
    // With -1 in the values and the size, each of these parts is left out and just the text
    // remains.
    FixedValue<int> mainValue{-1}, secondValue{-1}, mode{0}, size{-1};
    FixedValue<CQelString> text{CQelString(u"Stone")};
    HUDWeaponLabel* label;
    HUDCompassLabel* compass;
    WeaponLabelHUDBridge* bridgeOf;
};

TEST_F(WeaponLabelTest, NumbersAmountsAndShapeSizes)
{
    ASSERT_NE(bridgeOf, nullptr);
    int lines = -1;
    EXPECT_EQ(paint(&lines), (std::vector<std::string>{"Stone"})) << "main value -1: the text line only";
    const int textOnlyFills = lines;
    mainValue.value = 130;
    mode.value = 1; // voxels of a block: counted as the recipes count them
    EXPECT_EQ(paint(&lines), (std::vector<std::string>{"130", "Stone"}));
    EXPECT_GT(lines, textOnlyFills) << "a separator under the number";
    mode.value = 0;
    // The second value is drawn before the main one, hence "7" ahead of "130".
    secondValue.value = 7;
    EXPECT_EQ(paint(), (std::vector<std::string>{"7", "130", "Stone"}));
    // With the main value back at -1 the second value disappears too, although its source still
    // holds 7.
    mainValue.value = -1;
    // Size 9 has no shape text but still adds the dash, whereas -1 at the start added neither.
    // Size 4 fills the place before the dash with "2x1x2".
    size.value = 9;
    EXPECT_EQ(paint(), (std::vector<std::string>{" - Stone"}));
    size.value = 4;
    EXPECT_EQ(paint(), (std::vector<std::string>{"2x1x2 - Stone"}));
    EXPECT_EQ(toUtf8(WeaponLabelHUDBridge::shapeSizeText(8)), "1x4x1");
    EXPECT_EQ(toUtf8(WeaponLabelHUDBridge::shapeSizeText(-1)), "");
}

TEST_F(WeaponLabelTest, TheCompassStaysEmptyWithoutAWorld)
{
    auto* c = dynamic_cast<CompassLabelHUDBridge*>(child(1));
    ASSERT_NE(c, nullptr);
    canvas.clearJournal();
    c->receiveEvent(c->getWidget(), GuiEventPaint, 0, &canvas, nullptr);
    // The journal must hold nothing at all, so not even a background may be painted.
    EXPECT_TRUE(canvas.journal().empty());
}

} // namespace

namespace {

TEST_F(ControlBridgeTest, ABitmapWithoutPictureOrWithAnEmptyFrameDrawsNothing)
{
    auto* missing = element<HUDBitmap>(u"missing", panel());
    missing->setImageName(CQelString(u"hud/no_such_picture.png"));
    auto* empty = element<HUDBitmap>(u"empty", panel());
    empty->setImageName(CQelString(u"hud/no_such_picture.png"));
    // A frame of zero width and height, followed below by one with negative extents. Neither may
    // lead to a stretched picture.
    empty->addRect(10, 10, 0, 0);
    auto* inverted = element<HUDBitmap>(u"inverted", panel());
    inverted->setImageName(CQelString(u"hud/no_such_picture.png"));
    inverted->addRect(50, 50, -20, -20);
    bind();
    client->think(5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* b = dynamic_cast<BitmapHUDBridge*>(child(i));
        ASSERT_NE(b, nullptr);
        canvas.clearJournal();
        b->receiveEvent(b->getWidget(), GuiEventPaint, 0, &canvas, nullptr);
        // Only stretched pictures are counted, so other kinds of drawing would not fail this test.
        EXPECT_EQ(canvas.journal().count(Record::Stretch), 0);
    }
}

} // namespace
