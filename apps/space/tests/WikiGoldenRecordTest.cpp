// The wiki export of the built-in content, made by the program's hidden
// option "--export-wiki FOLDER" (no window), against the golden record of
// apps/space/game/tests/data/wiki/: every text file byte for byte, every
// picture by size and pixel signature (ImageMagick). A difference is a
// change of the content: review it, then refresh the record with the
// script the failure names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "system/TempFolder.h"
#include "system/TestProcesses.h"

#ifdef ORB_SPACE_PROGRAM
namespace {

namespace fs = std::filesystem;

const std::string kRecord = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/wiki";
const std::string kScript = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/wiki_record.sh";

std::vector<std::string> filesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WikiGoldenRecord, TheExportOfTheBuiltInContentIsTheRecordedOne)
{
    testsupport::TempFolder folder;
    const std::string fresh = folder.file("fresh");
    const testsupport::ProgramRun made = testsupport::runProcess({"bash", kScript, ORB_SPACE_PROGRAM, fresh});
    ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.output;
    const std::string refresh = "after review, refresh the record: " + kScript + " " + ORB_SPACE_PROGRAM + " " + kRecord;
    ASSERT_EQ(filesOf(fresh), filesOf(kRecord)) << refresh;
    for (const std::string& name : filesOf(kRecord)) {
        const std::string recorded = testsupport::readFile(kRecord + "/" + name);
        const std::string exported = testsupport::readFile(fresh + "/" + name);
        if (recorded == exported)
            continue;
        std::string diff;
        testsupport::runTool({"diff", "-u", kRecord + "/" + name, fresh + "/" + name}, &diff);
        ADD_FAILURE() << name << " differs from the record (" << refresh << "):\n" << diff.substr(0, 4000);
    }
}

// The option writes nothing beside its folder and fails for a folder that
// cannot be made.
TEST(WikiGoldenRecord, TheOptionFailsForAFolderThatCannotBeMade)
{
    testsupport::TempFolder home;
    testsupport::writeFile(home.file("blocked"), "a file where the folder should be");
    testsupport::RunOptions options;
    options.environment = testsupport::environmentWith(
        {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"},
        {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file("c"), "XDG_DATA_HOME=" + home.file("d")});
    options.workingDirectory = fs::path(ORB_SPACE_PROGRAM).parent_path().string();
    options.timeoutSeconds = 120;
    const testsupport::ProgramRun run =
        testsupport::runProcess({ORB_SPACE_PROGRAM, "--nojava", "--export-wiki", home.file("blocked/wiki")}, options);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("The wiki export failed."), std::string::npos) << run.output;
}

} // namespace
#endif
