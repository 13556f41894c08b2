// The record of a save of several files as one step: it reads back what it
// writes and refuses every text that is not a whole record.
#include <gtest/gtest.h>

#include <string>

#include "io/SaveSet.h"

TEST(SaveSetRecord, ReadsWhatItWritesAndRefusesEverythingElse)
{
    SSaveSetRecord record{7, {{"segmentp0xp0.ozeterr", 1234, 0xdeadbeef}, {"player.xqel", 0, 0}}};
    const std::string text = CSaveSet::formatRecord(record);
    SSaveSetRecord back;
    ASSERT_TRUE(CSaveSet::parseRecord(text, back));
    EXPECT_EQ(back.generation, 7);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[0].name, "segmentp0xp0.ozeterr");
    EXPECT_EQ(back.files[0].size, 1234);
    EXPECT_EQ(back.files[0].crc, 0xdeadbeefu);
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
        "orbendal save generation 2\ngeneration 1\nend\n",                      // another format
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(CSaveSet::parseRecord(b, back)) << b;
}
