// The hot-key field: the name of every code of the key-name table, capturing
// keys, the wheel and (after half a second of focus) mouse buttons, and the
// action event that tells the owner about every stored code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "application/TestClocks.h"
#include "control/HotKey.h"
#include "painter/StdEditPainters.h"
#include "text/TextConvert.h"

namespace {

using guitest::GuiEventLog;

// Looks each code up through the static CEHotKey::keyName, so no desktop or field is needed.
// Expected names are UTF-8 bytes, compared after toUtf8.
TEST(HotKeyNames, EveryCodeOfTheTableAndNothingElse)
{
    struct Row {
        int code;
        const char* name;
    };
    // Names are not unique: 0x6008 and 0xFFAA both give "*", 0x6009 and 0xFFAE both give ".", so a
    // name cannot be turned back into its code. The last row guards against cutting a code to 16
    // bits: 0x10000 + 0x41 would then become 0x41 and be named "A".
    const std::vector<Row> rows = {
        // Keys that name themselves.
        {0x30, "0"}, {0x31, "1"}, {0x35, "5"}, {0x39, "9"}, {0x41, "A"}, {0x51, "Q"}, {0x5A, "Z"}, {0x5F, "_"},
        {0x1002, ","}, {0xFFAE, "."}, {0x400D, "\xe2\x82\xac"}, {0x6001, "\""}, {0x6005, "'"}, {0x600B, "<"},
        {0x600C, ">"},
        // The table.
        {0, "No Key"}, {1, "Mouse Left"}, {2, "Mouse Right"}, {3, "Mouse Middle"}, {4, "Mouse Wheel Up"},
        {5, "Mouse Wheel Down"}, {0x200, ", Keypad"}, {0x201, "/ Keypad"}, {0x202, "* Keypad"},
        {0x203, "- Keypad"}, {0x204, "+ Keypad"}, {0x205, "Equal Keypad"}, {0x206, "Enter Keypad"},
        {0x230, "Num 0"}, {0x231, "Num 1"}, {0x232, "Num 2"}, {0x233, "Num 3"}, {0x234, "Num 4"},
        {0x235, "Num 5"}, {0x236, "Num 6"}, {0x237, "Num 7"}, {0x238, "Num 8"}, {0x239, "Num 9"},
        {0x1000, "Enter"}, {0x4008, "Print"}, {0x4009, "Sysreq"}, {0x400A, "Break"}, {0x6002, "#"},
        {0x6003, "$"}, {0x6004, "&"}, {0x6006, "("}, {0x6007, ")"}, {0x6008, "*"}, {0x6009, "."},
        {0x600A, "/"}, {0x600D, "^"}, {0xFF08, "Backspace"}, {0xFF09, "Tab"}, {0xFF13, "Pause"},
        {0xFF1B, "Escape"}, {0xFF80, "Space"}, {0xFF95, "Pos 1"}, {0xFF96, "Left"}, {0xFF97, "Up"},
        {0xFF98, "Right"}, {0xFF99, "Down"}, {0xFF9A, "Page up"}, {0xFF9B, "Page down"}, {0xFF9C, "End"},
        {0xFF9E, "Insert"}, {0xFFAA, "*"}, {0xFFAB, "+"}, {0xFFAD, "-"}, {0xFFAF, "/"}, {0xFFBE, "F1"},
        {0xFFBF, "F2"}, {0xFFC0, "F3"}, {0xFFC1, "F4"}, {0xFFC2, "F5"}, {0xFFC3, "F6"}, {0xFFC4, "F7"},
        {0xFFC5, "F8"}, {0xFFC6, "F9"}, {0xFFC7, "F10"}, {0xFFC8, "F11"}, {0xFFC9, "F12"},
        {0xFFE1, "Shift Left"}, {0xFFE2, "Shift Right"}, {0xFFE3, "Control Left"}, {0xFFE4, "Control Right"},
        {0xFFE5, "Caps Lock"}, {0xFFE6, "Shift Lock"}, {0xFFE9, "Alt Left"}, {0xFFEA, "Alt Right"},
        {0xFFFF, "Del"},
        // Neighbours of the ranges and codes the table does not list.
        {0x7000, "Invalid Key"}, {-1, "Invalid Key"}, {6, "Invalid Key"}, {0x2F, "Invalid Key"},
        {0x3A, "Invalid Key"}, {0x40, "Invalid Key"}, {0x5B, "Invalid Key"}, {0x61, "Invalid Key"},
        {0x207, "Invalid Key"}, {0x22F, "Invalid Key"}, {0x23A, "Invalid Key"}, {0x6000, "Invalid Key"},
        {0x600E, "Invalid Key"}, {0xFF0B, "Invalid Key"}, {0xFFBD, "Invalid Key"}, {0xFFCA, "Invalid Key"},
        {0xFFE7, "Invalid Key"}, {0x10000 + 0x41, "Invalid Key"},
    };
    // A failing row prints its code in hex, to match the way the table is written.
    for (const Row& row : rows)
        EXPECT_EQ(toUtf8(CEHotKey::keyName(row.code)), row.name) << std::hex << row.code;
}

// A hot-key field beside a plain control that holds the focus at the start, so a test's first
// click on the field is the one that focuses it.
class HotKeyField : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        other = new CEBaseControl(desktop.get(), form, nullptr);
        other->setBounds(200, 30, 50, 20);
        hotKey = new CEHotKey(desktop.get(), form, new CEStdHotKeyPainter());
        hotKey->setBounds(20, 30, 120, 24);
        // The delay after focusing is measured on this hand-set clock, so a test picks the exact
        // time of each click.
        hotKey->setClock(clock.reader());
        hotKey->keyHandler = &log;
        form->setFocusedControl(other);
    }
    size_t actions() const { return log.ofType(GuiEventAction).size(); }

    // Starts at 10.0 rather than 0, so a focus time read from this clock differs from an unset
    // zero.
    testsupport::HandClock clock{10.0};
    CEBaseControl* other = nullptr;
    CEHotKey* hotKey = nullptr;
    GuiEventLog log;
};

// The cases run on one field that is never refocused, so each builds on the focus time and the
// code left by the one before.
TEST_F(HotKeyField, TheFocusingClickOnlyFocusesALaterOneCapturesItsButton)
{
    // A known code that no mouse button yields, so a wrongly captured click would show.
    hotKey->setKeyCode(QelKey::A);
    click(hotKey, 30, 10, GuiButtonRight);
    EXPECT_TRUE(hotKey->hasFocus());
    EXPECT_EQ(hotKey->getFocusTime(), 10.0);
    EXPECT_EQ(hotKey->getKeyCode(), QelKey::A);
    // The focusing click sends its action although it stores nothing.
    EXPECT_EQ(actions(), 1u);

    struct Case {
        double after; // seconds since the focus
        int button;
        int code;
    } cases[] = {
        {0.5, GuiButtonRight, QelKey::A}, // not later than half a second
        {0.6, GuiButtonRight, QelKey::MouseRight},
        {0.6, GuiButtonLeft, QelKey::MouseLeft},
        {0.6, GuiButtonMiddle, QelKey::MouseMiddle},
        {0.6, 7, QelKey::MouseMiddle}, // no such button: unchanged
    };
    for (const Case& c : cases) {
        clock.set(10.0 + c.after);
        log.clear();
        click(hotKey, 30, 10, c.button);
        EXPECT_EQ(hotKey->getKeyCode(), c.code) << c.after << " " << c.button;
        // Every click inside acts, captured or not.
        ASSERT_EQ(actions(), 1u);
        // The parameter is -1 whichever button was used; the button is found only in the stored
        // code.
        EXPECT_EQ(log.ofType(GuiEventAction)[0].param, -1);
    }
    // On the edge: no capture, no action.
    log.clear();
    // Local x 0 is the border column, which does not count as inside even though the delay is long
    // over.
    click(hotKey, 0, 10, GuiButtonLeft);
    EXPECT_EQ(hotKey->getKeyCode(), QelKey::MouseMiddle);
    EXPECT_EQ(actions(), 0u);
}

TEST_F(HotKeyField, TheDelayRunsOnTheGuiClockByDefault)
{
    // A null clock puts the field back on the GUI's own time, which desktop->paint moves on by its
    // argument. The second click comes at 0.4 s and is too early; the third comes at 0.4 + 0.2 =
    // 0.6 s and captures.
    hotKey->setClock(nullptr);
    click(hotKey, 30, 10, GuiButtonRight);
    desktop->paint(0.4);
    click(hotKey, 30, 10, GuiButtonRight);
    EXPECT_EQ(hotKey->getKeyCode(), QelKey::None);
    desktop->paint(0.2);
    click(hotKey, 30, 10, GuiButtonRight);
    EXPECT_EQ(hotKey->getKeyCode(), QelKey::MouseRight);
}

// Every key or wheel code the field stores reaches the key handler as an
// action, so a key-binding row learns the key typed into it.
TEST_F(HotKeyField, StoredKeysAndWheelTurnsAreReportedAsActions)
{
    form->setFocusedControl(hotKey);
    struct Case {
        // One row is one input: a nonzero key is typed, while key 0 turns the wheel by steps,
        // where 0 steps must store nothing.
        const char* what;
        int start;
        int key;   // 0: a wheel turn by `steps`
        int steps;
        int code;
        size_t actions;
    } cases[] = {
        {"a letter", 0, QelKey::A + 6, 0, QelKey::A + 6, 1},
        {"a key without name", 0, 0x4000, 0, 0x4000, 1},
        {"Escape clears the binding", QelKey::F1, QelKey::Escape, 0, QelKey::None, 1},
        {"Tab keeps it", QelKey::F1, QelKey::Tab, 0, QelKey::F1, 0},
        {"wheel up", 0, 0, 1, QelKey::MouseWheelUp, 1},
        {"wheel down", 0, 0, -2, QelKey::MouseWheelDown, 1},
        {"no wheel step", QelKey::F1, 0, 0, QelKey::F1, 0},
    };
    // The Tab row hands the focus to the other control, so rows that type a key must stand before
    // it. The wheel rows after it show that the wheel is captured without the focus.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hotKey->setKeyCode(c.start);
        log.clear();
        if (c.key != 0) {
            input.key(c.key).frame();
        } else {
            // mouseWheel takes no position, so the pointer is first moved over the field, in
            // desktop coordinates.
            const CIVector2 g = hotKey->toGlobal(CIVector2(30, 10));
            desktop->mouseMove(GuiButtonLeft, g.x, g.y);
            // Only the sign of the steps picks the code: -2 stores MouseWheelDown once and sends
            // one action, not two.
            desktop->mouseWheel(static_cast<float>(c.steps), c.steps);
        }
        EXPECT_EQ(hotKey->getKeyCode(), c.code);
        // Compares the whole log, so a separate key notice would fail the row too; a count of 0
        // makes an empty list.
        EXPECT_EQ(log.events(), (std::vector<GuiEventLog::SEvent>(c.actions, GuiEventLog::SEvent{GuiEventAction, -1})));
    }
    // Tab still moves the focus on.
    EXPECT_EQ(form->getFocusedControl(), other);

    // Keys pressed while a mouse button is held store nothing.
    form->setFocusedControl(hotKey);
    // Escape would clear this code and A would replace it, so finding F1 afterwards proves that
    // neither key was stored.
    hotKey->setKeyCode(QelKey::F1);
    log.clear();
    // The button goes down at a point off the field and stays down until both keys have been
    // handled.
    desktop->mouseDown(GuiButtonLeft, 300, 250);
    input.key(QelKey::Escape).key(QelKey::A).frame();
    desktop->mouseUp(GuiButtonLeft, 300, 250);
    EXPECT_EQ(hotKey->getKeyCode(), QelKey::F1);
    EXPECT_TRUE(log.entries.empty());
}

} // namespace
