// A test whose files live in a fresh temporary folder (dir), removed after
// the test.
//
//   class Loading : public testsupport::TempFolderTest {};
//   TEST_F(Loading, ReadsBack)
//   {
//       putFile("maps/a.txt", "abc");          // makes maps/
//       load(path("maps/a.txt"));              // the path as the libraries take it
//       EXPECT_EQ(fileBytes("out.txt"), "abc");
//   }
//
// A fixture with a SetUp of its own calls TempFolderTest::SetUp() first.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "system/TempFolder.h"

namespace testsupport {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path().empty()) << "no temporary folder could be made"; }

    CQelString path(const std::string& name) const { return m_folder.wide(name); }
    // Writes the file, making the folders on its way.
    void putFile(const std::string& name, std::string_view bytes) const
    {
        std::filesystem::create_directories((dir / name).parent_path());
        writeFile(dir / name, bytes);
    }
    std::string fileBytes(const std::string& name) const { return readFile(dir / name); }

    TempFolder m_folder;
    const std::filesystem::path dir{m_folder.path()};
};

} // namespace testsupport
