// A program whose files are limited from the test as a full disk limits
// them, its log kept whole through the pipe: the shell stands in for the
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/ScreenCheck.h"
#include "system/FileSizeLimit.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using namespace testsupport;

// The shell waits for the file "go", then writes 40 bytes into a file and
// says how that went, in a line longer than the limit.
TEST(FileSizeLimit, ALimitedProgramsWritesStopAtTheLimitWhileItsPipedLogStaysWhole)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string script =
        "while [ ! -e go ]; do sleep 0.05; done; "
        "if printf 0123456789012345678901234567890123456789 > big; then echo written in full; "
        "else echo the write was refused past the limit; fi";
    IgnoredFileSizeSignal ignored;
    BackgroundProgram program({"/bin/sh", "-c", script}, environmentWith({}, {}), folder.path(), folder.file("log"),
                              BackgroundProgram::Log::piped);
    ASSERT_TRUE(program.started());
    {
        ProcessFileSizeLimit limit(program.pid(), 16);
        ASSERT_TRUE(limit.isSet());
        writeFile(folder.file("go"), "");
        int status = 0;
        ASSERT_TRUE(program.waitForEnd(20, &status));
    }
    EXPECT_EQ(std::filesystem::file_size(folder.file("big")), 16u);
    EXPECT_NE(program.log().find("the write was refused past the limit\n"), std::string::npos) << program.log();
}
