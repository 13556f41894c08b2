#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BaseLogging.h"
#include "core/Log.h"
#include "core/Report.h"
#include "text/TextConvert.h"

namespace {

// Captures the log lines and the boxes of one test.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = qelSetLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override
    {
        qelSetLogSink(m_previousSink);
        qelSetMessageBoxHandler(nullptr);
    }
    void captureBoxes()
    {
        qelSetMessageBoxHandler([this](const CQelString& text, const CQelString& title) {
            m_boxes.push_back(toUtf8(title) + "|" + toUtf8(text));
        });
    }

    std::vector<std::string> m_log;
    std::vector<std::string> m_boxes;
    QelLogSink m_previousSink;
};

int checkedDivide(int a, int b)
{
    if (!QEL_ASSERT(b != 0, u"division by zero"))
        return -1;
    return a / b;
}

} // namespace

TEST_F(ReportTest, DefaultErrorBoxReturnsAtOnceAndLogsOneLine)
{
    testing::internal::CaptureStderr();
    showErrorBox(u"disk full");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: disk full\n");
    EXPECT_EQ(m_log, (std::vector<std::string>{"disk full"}));

    showErrorBox(static_cast<const char16_t*>(nullptr));
    showErrorBox(CQelString(u"after"));
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[2], "after");
}

TEST_F(ReportTest, ReplaceableHandlerGetsTitleAndText)
{
    captureBoxes();
    showErrorBox(CQelString(u"\u00e9"));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error|\xC3\xA9"}));
    EXPECT_EQ(m_log, (std::vector<std::string>{"\xC3\xA9"}));
}

TEST_F(ReportTest, AssertWithMessageHasTheExactTextAndReturns)
{
    captureBoxes();
    assertFailedMessage(u"false", "src/a.cpp", 234, "Jan  1 2024", CQelString(u"m"));
    const std::string box =
        "QEL_ASSERTfalse\n\n Datei: src/a.cpp \n Zeile: 234 \n Datum der Komplierung: Jan  1 2024\n Message: m";
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error|" + box}));
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[0], "QEL_ASSERTfalse in src/a.cpp on line 234 date Jan  1 2024");
    EXPECT_EQ(m_log[1], box);
}

TEST_F(ReportTest, AssertMacroReportsAndLetsTheCallerFail)
{
    captureBoxes();
    EXPECT_EQ(checkedDivide(6, 3), 2);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(checkedDivide(6, 0), -1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Error|QEL_ASSERTb != 0\n\n Datei: ", 0), 0u) << m_boxes[0];
    EXPECT_NE(m_boxes[0].find("ReportTest.cpp"), std::string::npos);
    EXPECT_NE(m_boxes[0].find("\n Message: division by zero"), std::string::npos);
}

TEST_F(ReportTest, FixedReportIsCutTo255Units)
{
    captureBoxes();
    assertReport(CQelString(u"x"), CQelString(u"f.cpp"), 7, CQelString(u"today"), CQelString(u"msg"));
    const std::string text = "QELASSERT: x \n\n Datei: f.cpp \n Zeile: 7 \n Datum der Kompilierung: today\n\nmsg";
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error|" + text}));
    EXPECT_EQ(m_log, (std::vector<std::string>{text}));

    CQelString longMessage;
    longMessage.setBlanks(400);
    assertReport(CQelString(u"x"), CQelString(u"f.cpp"), 7, CQelString(u"today"), longMessage);
    EXPECT_EQ(m_log[1].size(), 255u);
}

TEST(ReportDeath, FatalAssertReportsAndEndsTheProcess)
{
    EXPECT_EXIT(
        {
            qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
            QELASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(QEL_ASSERT_EXIT_CODE),
        "");
    EXPECT_EXIT(assertFailed(u"p", "f.cpp", 9, "d"), testing::ExitedWithCode(QEL_ASSERT_EXIT_CODE),
                "QELASSERT: p \n\n Datei: f.cpp \n Zeile: 9 \n Datum der Kompilierung: d");
}

TEST_F(ReportTest, GeneralGuiWritesTitledLines)
{
    EXPECT_EQ(CQelGeneralGUI::peekInstance(), nullptr);
    CQelGeneralGUI::errorMessage(1, CQelString(u"abc"));
    EXPECT_NE(CQelGeneralGUI::peekInstance(), nullptr);
    EXPECT_EQ(CQelGeneralGUI::getInstance(), CQelGeneralGUI::peekInstance());
    CQelGeneralGUI::logMessage(1, CQelString(u"started"));
    CQelGeneralGUI::titledMessage(CQelString(u"Sound"), CQelString(u" no device"));
    CQelGeneralGUI::getInstance()->getInterface()->errorMessage(1, CQelString(u"direct"));
    EXPECT_EQ(m_log, (std::vector<std::string>{"Error:abc", "Log:started", "Sound: no device", "Error:direct"}));
}

TEST(BaseLogging, BaseLogsNothing)
{
    CBaseLogging log;
    EXPECT_EQ(log.getFrameCount(), 0);
    CVector4 v = log.addImage(CQelString(u"shot"), CVector3(1, 2, 3), 0, 64, 64, 1);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    log.addMessage(CQelString(u"m"), 0, 2);
    log.finish();
}
