// The translation table: "text$translation" lines of the domain's file in
// the named folder (the first "$" divides, CR LF ends a line as well, lines
// without "$" and empty keys are skipped, the first translation of a key
// stays), and texts the table lacks come back unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace {

class TranslationTest : public testsupport::TempFolderTest {
protected:
    void TearDown() override
    {
        CLanguageSystem::getInstance()->clearTexts();
        TempFolderTest::TearDown();
    }
    static std::string tr(const char* text) { return toUtf8(translated(fromUtf8(text))); }
};

TEST_F(TranslationTest, TheDomainsTableTranslatesAndOtherTextsStay)
{
    std::ofstream(dir / "game.txt", std::ios::binary)
        << "# no dollar: skipped\nSpeichern$Save\r\nDie Datei '$The file '\n$empty key\n"
        << "Preis$Cost: 5$ each\nSpeichern$Second\nL\xC3\xB6schen$Delete";
    CLanguageSystem* language = CLanguageSystem::getInstance();
    language->clearTexts();
    EXPECT_EQ(tr("Speichern"), "Speichern") << "no table yet";
    language->setFolder(fromUtf8(dir.string()));
    EXPECT_FALSE(language->selectDomain(CQelString(u"missing")));
    ASSERT_TRUE(language->selectDomain(CQelString(u"game")));
    EXPECT_EQ(language->getTextCount(), 4);
    EXPECT_EQ(tr("Speichern"), "Save");
    EXPECT_EQ(tr("Die Datei '"), "The file '");
    EXPECT_EQ(tr("Preis"), "Cost: 5$ each");
    EXPECT_EQ(tr("L\xC3\xB6schen"), "Delete");
    EXPECT_EQ(tr("Abbrechen"), "Abbrechen");
    EXPECT_EQ(tr(""), "");
}

} // namespace
