// The control log writes only the lines that are new or moved since the last
// description it was given, so a program may describe its controls every
// frame.
#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "desktop/ControlLog.h"

// A menu with two separators "-" describes two entries of one name: each is
// logged once, and again only when it moves.
TEST(ControlLogLines, EntriesOfOneNameAreLoggedOnceEachAndAgainOnlyWhenTheyMove)
{
    const std::string frame = "control form/Project Window 0,0,400,200\n"
                              "control menu/Project Window/Game/- 5,40,90,44\n"
                              "control menu/Project Window/Game/Play 5,44,90,60\n"
                              "control menu/Project Window/Game/- 5,120,90,124\n";
    CEControlLog controls;
    testsupport::LogCapture log;
    controls.logChanged(frame);
    EXPECT_EQ(log.countStartingWith("control "), 4);
    controls.logChanged(frame);
    controls.logChanged(frame);
    EXPECT_EQ(log.countStartingWith("control "), 4) << "an unchanged description logs nothing";

    // The second separator moves with its menu; the first stays.
    controls.logChanged("control form/Project Window 0,0,400,200\n"
                        "control menu/Project Window/Game/- 5,40,90,44\n"
                        "control menu/Project Window/Game/Play 5,44,90,60\n"
                        "control menu/Project Window/Game/- 5,130,90,134\n");
    ASSERT_EQ(log.countStartingWith("control "), 5);
    EXPECT_EQ(log.lines.back(), "control menu/Project Window/Game/- 5,130,90,134");

    controls.reset();
    controls.logChanged(frame);
    EXPECT_EQ(log.countStartingWith("control "), 9) << "after a reset the next description is logged whole";
}
