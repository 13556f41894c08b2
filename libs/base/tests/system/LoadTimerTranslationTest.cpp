/*
 * Exercises load-time sums and the text lookup. The timing tests work on one shared instance whose
 * sums last for the whole process, so they depend on order: the all-zero printout has to come
 * before the test that adds seconds. The language tests use a shared instance too, whose folder is
 * unset until a test sets it. Log output is captured as lines and compared with the expected text.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "system/LoadTimer.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

TEST(LoadTimer, PrintWithNothingMeasured)
{
    testsupport::LogCapture log;
    CCentralTimeMeasurement::getInstance()->print();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Total Time: ", "   Model Loading: 0", "   Texture Loading: 0",
                                               "   Sound Loading: 0"}));
}

TEST(LoadTimer, ScopesAddToTheSumOfTheirKind)
{
    CCentralTimeMeasurement* sums = CCentralTimeMeasurement::getInstance();
    CTimeMeasurementScope other;
    // Kind 3 matches none of the three sums, so a finished scope of that kind must leave them at
    // exactly zero.
    other.start(3);
    other.stop();
    EXPECT_EQ(sums->getTextureSeconds(), 0.0);
    EXPECT_EQ(sums->getModelSeconds(), 0.0);
    EXPECT_EQ(sums->getSoundSeconds(), 0.0);

    CTimeMeasurementScope model;
    model.start(CCentralTimeMeasurement::KindModel);
    model.stop();
    // The scope ends at once, so its time may round to zero; a strict greater-than would fail now
    // and then.
    EXPECT_GE(sums->getModelSeconds(), 0.0);
    EXPECT_EQ(sums->getTextureSeconds(), 0.0);

    sums->add(CCentralTimeMeasurement::KindTexture, 1.25);
    sums->add(CCentralTimeMeasurement::KindSound, 0.5);
    sums->add(CCentralTimeMeasurement::KindSound, 0.25);
    // Exact comparison works because 1.25, 0.5 and 0.25 have exact binary forms.
    EXPECT_EQ(sums->getTextureSeconds(), 1.25);
    EXPECT_EQ(sums->getSoundSeconds(), 0.75);

    testsupport::LogCapture log;
    sums->add(CCentralTimeMeasurement::KindTexture, 1.0 / 3.0);
    sums->print();
    ASSERT_EQ(log.lines.size(), 4u);
    // 1.25 plus a third is 1.58333 when printed with six significant digits.
    EXPECT_EQ(log.lines[2], "   Texture Loading: 1.58333");
    EXPECT_EQ(log.lines[3], "   Sound Loading: 0.75");
}

TEST(Translation, TextsComeBackUnchanged)
{
    CLanguageSystem* languages = CLanguageSystem::getInstance();
    EXPECT_EQ(languages, CLanguageSystem::getInstance());
    EXPECT_EQ(languages->translate(CQelString()).length(), 0);
    const CQelString text(u"Neues Spiel \u00e9");
    CQelString translated = languages->translate(text);
    EXPECT_TRUE(translated.equals(text));
    EXPECT_EQ(translated.c_str(), text.c_str()); // shares the buffer

    EXPECT_FALSE(languages->isFolderGiven());
    languages->setFolder(CQelString(u"./languages"));
    languages->selectDomain(CQelString(u"orbendal"));
    languages->setLocale(std::locale::classic());
    EXPECT_TRUE(languages->isFolderGiven());
    EXPECT_EQ(toUtf8(languages->translate(CQelString(u"Optionen"))), "Optionen");
}

TEST(Translation, EveryMarkOfATextTakesTheValue)
{
    const struct {
        const char16_t* text;
        const char* shown;
    } cases[] = {
        {u"The file %s is kept as %s.damaged.", "The file a.cfg is kept as a.cfg.damaged."},
        {u"No mark.", "No mark."},
        {u"%s", "a.cfg"},
        {u"100%", "100%"},
    };
    // The value goes in for both marks of the first text, while the lone percent sign in "100%" is
    // not a mark and stays.
    for (const auto& c : cases)
        EXPECT_EQ(toUtf8(translatedWith(c.text, CQelString(u"a.cfg"))), c.shown);
}
