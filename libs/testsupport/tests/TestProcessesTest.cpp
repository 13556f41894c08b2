// Outside programs as the tests start them: the shell of the system stands in
// for any tool.
#include <gtest/gtest.h>

#include <string>

#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace testsupport;

TEST(TestProcesses, OutputErrorsInputAndEnvironmentReachTheirPlaces)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    writeFile(folder.file("in.txt"), "line 1\nline 2\n");
    const std::string script = "cat; printf 'x=%s\\n' \"$ORB_PROBE\"; echo oops >&2; exit 3";

    RunOptions apart;
    apart.input = folder.file("in.txt");
    apart.errors = RunOptions::Errors::apart;
    apart.environment = environmentWith({}, {"ORB_PROBE=7"});
    ProgramRun run = runProcess({"sh", "-c", script}, apart);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.output, "line 1\nline 2\nx=7\n");
    EXPECT_EQ(run.errors, "oops\n");

    // Merged, without input (/dev/null) and in this process's environment.
    run = runProcess({"sh", "-c", script});
    EXPECT_EQ(run.output, "x=\noops\n");
    EXPECT_EQ(run.errors, "");

    std::string out = "untouched";
    EXPECT_EQ(runTool({"sh", "-c", "echo hi; exit 5"}, &out), 5);
    EXPECT_EQ(out, "hi\n");
    EXPECT_EQ(runTool({"/no/such/program"}, &out), -1);
    EXPECT_EQ(out, "hi\n");
    EXPECT_FALSE(runProcess({"/no/such/program"}).started);
}

// A program that fills the error pipe before it writes any output must not
// wait for ever on a reader that waits for its output.
TEST(TestProcesses, BothPipesFullAtOnceAreReadToTheEnd)
{
    RunOptions options;
    options.errors = RunOptions::Errors::apart;
    options.timeoutSeconds = 60;
    const ProgramRun run =
        runProcess({"sh", "-c", "head -c 300000 /dev/zero >&2; head -c 200000 /dev/zero; head -c 1000 /dev/zero >&2"},
                   options);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output.size(), 200000u);
    EXPECT_EQ(run.errors.size(), 301000u);
}

TEST(TestProcesses, AProgramPastItsTimeIsKilled)
{
    const ProgramRun run = runProgram("/bin/sh", {"-c", "echo started; exec sleep 60"}, environmentWith({}, {}), 1);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.output, "started\n");
}
