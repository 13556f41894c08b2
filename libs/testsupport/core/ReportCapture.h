// The log lines and the message boxes while it lives, for code that reports
// both ways (a box is logged too).
//
//   testsupport::ReportCapture reports;
//   files.openFile(u"missing.txt", otRead);
//   EXPECT_TRUE(reports.boxes.contains("missing.txt"));
//   EXPECT_EQ(reports.log.lines.size(), 1u);
#pragma once

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"

namespace testsupport {

struct ReportCapture {
    LogCapture log;
    MessageBoxCapture boxes;
};

} // namespace testsupport
