// What Python's html.parser reads of a page (tests/scripts/html_tables.py):
// its tables with their rows, its lists with their items, its font texts and
// the text outside them, one line each, and every tag that does not nest.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "system/TempFolder.h"
#include "system/TestProcesses.h"

namespace gametest {

inline std::string readHtml(const std::string& html)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("page.html"), html);
    const testsupport::ProgramRun run = testsupport::runProcess(
        {"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/html_tables.py",
         folder.file("page.html")});
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    return run.output;
}

} // namespace gametest
