// The first free numbered name: gaps are filled, the first number counts.
#include <gtest/gtest.h>

#include <fstream>

#include "io/FreeFileName.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"

class FreeFileName : public testsupport::TempFolderTest {};

TEST_F(FreeFileName, TheFirstNumberWithoutAFile)
{
    // The prefix carries the full folder path, as the expected results are simply prefix, number
    // and ending joined.
    const CQelString prefix = fromUtf8((dir / "NewWorld").string());
    EXPECT_EQ(toUtf8(findFreeFileName(prefix, CQelString(u".ozemap"), 1)), (dir / "NewWorld1.ozemap").string());
    std::ofstream(dir / "NewWorld2.ozemap") << "x";
    // Number 2 is taken but 1 is still free, so the search does not continue from the highest
    // existing number.
    EXPECT_EQ(toUtf8(findFreeFileName(prefix, CQelString(u".ozemap"), 1)), (dir / "NewWorld1.ozemap").string());
    std::ofstream(dir / "NewWorld1.ozemap") << "x";
    EXPECT_EQ(toUtf8(findFreeFileName(prefix, CQelString(u".ozemap"), 1)), (dir / "NewWorld3.ozemap").string());
    // The ending is part of the name looked for: the .ozemap files do not count here, and 0 is
    // returned as the first number tried.
    EXPECT_EQ(toUtf8(findFreeFileName(prefix, CQelString(u".jpg"), 0)), (dir / "NewWorld0.jpg").string());
}
