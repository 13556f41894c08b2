// The record of a save of several files as one step: it reads back what it
// writes and refuses every text that is not a whole record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/SaveSet.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

TEST(SaveSetRecord, ReadsWhatItWritesAndRefusesEverythingElse)
{
    // The world document lies beside the folder, under a name that is also
    // one in the folder.
    SSaveSetRecord record{
        7, {{"segmentp0xp0.ozeterr", 1234, 0xdeadbeef}, {"player.xqel", 0, 0}, {"player.xqel", 5, 1, true}}};
    const std::string text = CSaveSet::formatRecord(record);
    SSaveSetRecord back;
    ASSERT_TRUE(CSaveSet::parseRecord(text, back));
    EXPECT_EQ(back.generation, 7);
    ASSERT_EQ(back.files.size(), 3u);
    EXPECT_EQ(back.files[0].name, "segmentp0xp0.ozeterr");
    EXPECT_EQ(back.files[0].size, 1234);
    EXPECT_EQ(back.files[0].crc, 0xdeadbeefu);
    EXPECT_FALSE(back.files[1].beside);
    EXPECT_TRUE(back.files[2].beside);
    EXPECT_EQ(back.files[2].size, 5);
    EXPECT_EQ(CSaveSet::formatRecord(back), text);
    const std::string bad[] = {
        "",
        text.substr(0, text.size() - 4),                                        // cut before "end"
        text + "file 1 00000000 more\n",                                        // after the end
        "orbendal save generation 1\ngeneration 0\nend\n",                      // generation 0
        "orbendal save generation 1\ngeneration 1e3\nend\n",                    // not a whole number
        "orbendal save generation 1\ngeneration 1\nfile 1 0000000 a\nend\n",    // short checksum
        "orbendal save generation 1\ngeneration 1\nfile -1 00000000 a\nend\n",  // negative size
        "orbendal save generation 1\ngeneration 1\nfile 1 00000000 ../a\nend\n", // leaves the folder
        "orbendal save generation 1\ngeneration 1\nfile 1 00000000 a\nfile 2 00000000 a\nend\n", // twice
        "orbendal save generation 1\ngeneration 1\nbeside 1 00000000 maps/a\nend\n",  // not a plain name
        "orbendal save generation 1\ngeneration 1\nbeside 1 00000000 ..\nend\n",      // the folder above
        "orbendal save generation 1\ngeneration 1\nbesides 1 00000000 a\nend\n",      // another kind
        "orbendal save generation 2\ngeneration 1\nend\n",                      // another format
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(CSaveSet::parseRecord(b, back)) << b;
}

// Beside its folder a save touches only the files the folder's saves hold:
// a save cut short leaves none of their staged versions, and a record that
// names another file there leaves that file and its staged version alone.
TEST(SaveSetRecord, BesideTheFolderOnlyTheWorldsFilesAreTouched)
{
    testsupport::TempFolder dir;
    const std::string terrain = dir.file("W_terrain/");
    std::filesystem::create_directories(terrain);
    testsupport::writeFile(dir.file("W"), "old");
    testsupport::writeFile(dir.file("other"), "other");
    auto stage = [&](CSaveSet& set, const std::string& path, const std::string& text) {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream);
        bytes->write(text.data(), int(text.size()));
        return set.stage(fromUtf8(path), *bytes);
    };
    {
        CSaveSet cut(fromUtf8(terrain));
        ASSERT_EQ(stage(cut, terrain + "a", "new"), 0);
        ASSERT_EQ(stage(cut, dir.file("W"), "new"), 0);
        EXPECT_NE(stage(cut, dir.file("../W"), "new"), 0) << "not beside the folder";
    }
    testsupport::writeFile(dir.file("other.staged"), "other staged");
    SSaveSetReport report = CSaveSet::recover(fromUtf8(terrain), {"W"});
    EXPECT_TRUE(report.fellBack);
    EXPECT_FALSE(std::filesystem::exists(dir.file("W.staged")));
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "old");

    // A whole save beside, then a record that also names "other".
    CSaveSet save(fromUtf8(terrain));
    ASSERT_EQ(stage(save, dir.file("W"), "new"), 0);
    ASSERT_EQ(save.commit(), 0);
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "new");
    EXPECT_EQ(testsupport::readFile(dir.file("Wold1")), "old");
    std::string record = testsupport::readFile(terrain + CSaveSet::kRecordName);
    record.insert(record.size() - 4, "beside 12 00000000 other\n");
    testsupport::writeFile(terrain + CSaveSet::kRecordName, record);
    testsupport::LogCapture log;
    report = CSaveSet::recover(fromUtf8(terrain), {"W"});
    EXPECT_EQ(report.damaged, std::vector<std::string>{"other"});
    EXPECT_TRUE(log.contains("which no save of this folder holds; it is left alone"));
    EXPECT_EQ(testsupport::readFile(dir.file("other")), "other");
    EXPECT_EQ(testsupport::readFile(dir.file("other.staged")), "other staged");
    EXPECT_EQ(testsupport::readFile(dir.file("W")), "new");
}
