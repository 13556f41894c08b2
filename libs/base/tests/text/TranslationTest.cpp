// The translation table: "text$translation" lines of the domain's file in
// the named folder (the first "$" divides, CR LF ends a line as well, lines
// without "$" and empty keys are skipped, the first translation of a key
// stays), and texts the table lacks come back unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/LogCapture.h"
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

// One damaged line (a zero byte, bytes that are not UTF-8) is skipped and
// told in the log; every other line, a line of bare carriage returns and
// the umlauts of the good lines included, is used.
TEST_F(TranslationTest, ADamagedLineIsSkippedAndToldAndTheRestIsUsed)
{
    std::ofstream(dir / "game.txt", std::ios::binary)
        << std::string("Speichern$Save\nKaputt") + '\0' + "Zeile$Broken\n\r\r\r\nSchl\xFC\xFCssel$Key\n"
        << "L\xC3\xB6schen$Delete\r\nAbbrechen$Cancel";
    CLanguageSystem* language = CLanguageSystem::getInstance();
    language->clearTexts();
    language->setFolder(fromUtf8(dir.string()));
    testsupport::LogCapture log;
    ASSERT_TRUE(language->selectDomain(CQelString(u"game")));
    EXPECT_EQ(language->getTextCount(), 3);
    EXPECT_EQ(tr("Speichern"), "Save");
    EXPECT_EQ(tr("L\xC3\xB6schen"), "Delete");
    EXPECT_EQ(tr("Abbrechen"), "Cancel");
    EXPECT_TRUE(log.contains("has a damaged line 2 (not UTF-8 text); it is skipped.")) << log.lines.size();
    EXPECT_TRUE(log.contains("has a damaged line 4 (not UTF-8 text); it is skipped."));
}

// A table written in Windows-1252 throughout reads as that code page.
TEST_F(TranslationTest, AWindows1252TableReadsWhole)
{
    std::ofstream(dir / "game.txt", std::ios::binary) << "L\xF6schen$Delete\nSpeichern$Save\n";
    CLanguageSystem* language = CLanguageSystem::getInstance();
    language->clearTexts();
    language->setFolder(fromUtf8(dir.string()));
    ASSERT_TRUE(language->selectDomain(CQelString(u"game")));
    EXPECT_EQ(tr("L\xC3\xB6schen"), "Delete");
    EXPECT_EQ(tr("Speichern"), "Save");
}

} // namespace
