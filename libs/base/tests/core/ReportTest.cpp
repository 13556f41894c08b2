/*
 * Checks the traces a report leaves: the title and text given to a replaceable box handler, the
 * log lines, the bytes on standard error, and the exit code of a fatal assert. Fixture tests
 * collect log lines from the start and swap in a box capture on request, so a test without one
 * sees the default box. The test for reports written once has no fixture, since a log sink would
 * change where lines go; it points the process's own output descriptors at temporary files. Fatal
 * asserts run in death tests because they end the process. The closing tests cover the titled GUI
 * messages and the base logger.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/BaseLogging.h"
#include "core/Log.h"
#include "core/LogCapture.h"
#include "core/MessageBox.h"
#include "core/MessageBoxCapture.h"
#include "core/Report.h"
#include "text/TextConvert.h"

namespace {

// Captures the log lines and, after captureBoxes(), the boxes of one test.
class ReportTest : public ::testing::Test {
protected:
    // Left to the test, because installing the capture replaces the default box. While m_shown is
    // empty, showErrorBox takes its default route to standard error.
    void captureBoxes() { m_shown.emplace(); }
    // One "title|text" a box.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> all;
        // An empty m_shown ends the loop at once, so no capture and no box both give an empty
        // list. Titles and texts are parallel lists, with one entry in both for a box.
        for (size_t i = 0; m_shown && i < m_shown->texts.size(); ++i)
            all.push_back(m_shown->titles[i] + "|" + m_shown->texts[i]);
        return all;
    }

    testsupport::LogCapture m_log;
    std::optional<testsupport::MessageBoxCapture> m_shown;
};

struct Streams {
    std::string out, err;
};

// Rewinds first, because the writes left the file position at the end. The character stays an int
// until after the comparison, so a 0xFF byte is not mistaken for EOF.
std::string contents(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// What the call writes with standard output and standard error in one file
// (as in a terminal or one pipe) or in two; the log has no sink of its own.
Streams written(bool oneFile, const std::function<void()>& call)
{
    // Text that stdio buffered earlier has to leave before the switch, or it would turn up in the
    // temporary file.
    std::fflush(stdout);
    std::fflush(stderr);
    // The duplicates keep the real targets open while descriptors 1 and 2 lead to the files;
    // without them there would be nothing to restore.
    const int out = dup(STDOUT_FILENO), err = dup(STDERR_FILENO);
    std::FILE* first = std::tmpfile();
    // With one file, both descriptors share a single file offset, so output and error text follow
    // one another and do not overwrite each other.
    std::FILE* second = oneFile ? first : std::tmpfile();
    dup2(fileno(first), STDOUT_FILENO);
    dup2(fileno(second), STDERR_FILENO);
    call();
    // Flushed while the descriptors still lead to the files; after the restore, buffered text
    // would go to the real output and be missing from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    // Has to come before fclose, which deletes a tmpfile. In the one-file case everything is in
    // out and err stays empty.
    Streams streams{contents(first), oneFile ? std::string() : contents(second)};
    std::fclose(first);
    if (!oneFile)
        std::fclose(second);
    return streams;
}

// Shows the macro used as a condition: it yields the outcome of the check, so with b = 0 it
// reports, the function returns -1, and the division is not reached.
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
    // No box capture is installed here, so the default box writes title and text to standard
    // error, while the log gets the text without the title.
    showErrorBox(u"disk full");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: disk full\n");
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"disk full"}));

    showErrorBox(static_cast<const char16_t*>(nullptr));
    showErrorBox(CQelString(u"after"));
    // The null text counts as a report too: "disk full", the null one and "after" make three
    // lines.
    ASSERT_EQ(m_log.lines.size(), 3u);
    EXPECT_EQ(m_log.lines[2], "after");
}

// Reports go to standard error and the log; where both land in one file a
// person reads them once.
TEST(ReportOnce, WhereTheLogIsTheErrorStreamAReportIsWrittenOnce)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string error; // on standard error
        std::string log;   // the log's lines on standard output
    };
    const Case cases[] = {
        {"report", [] { qelReportError("No display\nDISPLAY is not set"); }, "No display\nDISPLAY is not set\n",
         "No display\nDISPLAY is not set\n"},
        {"error box", [] { showErrorBox(u"disk full"); }, "Error: disk full\n", "disk full\n"},
        {"message box", [] { showMessageBox(CQelString(u"kept"), CQelString(u"Title")); }, "Title: kept\n",
         "kept\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With two files both copies are visible: the titled form on standard error, and the plain
        // log lines behind the marker on standard output.
        const Streams apart = written(false, [&] {
            qelLogLine(std::string_view("before"));
            c.call();
        });
        EXPECT_EQ(apart.err, c.error);
        EXPECT_EQ(apart.out, "before\n" + c.log);
        const Streams one = written(true, [&] {
            qelLogLine(std::string_view("before"));
            c.call();
        });
        // The log's copy is left out here: for the error box the file holds "before" and "Error:
        // disk full", with no second "disk full". The marker comes first only if the log line
        // reaches the file before the error text does.
        EXPECT_EQ(one.out, "before\n" + c.error);
    }
    // A sink of the program's own always gets the lines.
    testsupport::LogCapture log;
    const Streams one = written(true, [] { qelReportError("a\nb"); });
    EXPECT_EQ(one.out, "a\nb\n");
    // The sink gets the report split at the line break, one entry per line, although the shared
    // file already has the text.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ReportTest, ReplaceableHandlerGetsTitleAndText)
{
    captureBoxes();
    showErrorBox(CQelString(u"\u00e9"));
    // The single UTF-16 unit U+00E9 arrives as the two UTF-8 bytes C3 A9, in the box and in the
    // log.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Error|\xC3\xA9"}));
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"\xC3\xA9"}));
}

TEST_F(ReportTest, AssertWithMessageHasTheExactTextAndReturns)
{
    captureBoxes();
    assertFailedMessage(u"false", "src/a.cpp", 234, "Jan  1 2024", CQelString(u"m"));
    const std::string box =
        "QEL_ASSERTfalse\n\n Datei: src/a.cpp \n Zeile: 234 \n Datum der Komplierung: Jan  1 2024\n Message: m";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Error|" + box}));
    // Two entries: a short form with condition, file, line and date, then the whole box text as
    // one entry with its line breaks kept.
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_EQ(m_log.lines[0], "QEL_ASSERTfalse in src/a.cpp on line 234 date Jan  1 2024");
    EXPECT_EQ(m_log.lines[1], box);
}

TEST_F(ReportTest, AssertMacroReportsAndLetsTheCallerFail)
{
    captureBoxes();
    EXPECT_EQ(checkedDivide(6, 3), 2);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(checkedDivide(6, 0), -1);
    ASSERT_EQ(boxes().size(), 1u);
    // rfind with position 0 can match at the start only, so this is a prefix test. The rest of the
    // box depends on the path and the build date and is searched in pieces.
    EXPECT_EQ(boxes()[0].rfind("Error|QEL_ASSERTb != 0\n\n Datei: ", 0), 0u) << boxes()[0];
    EXPECT_NE(boxes()[0].find("ReportTest.cpp"), std::string::npos);
    EXPECT_NE(boxes()[0].find("\n Message: division by zero"), std::string::npos);
}

TEST_F(ReportTest, FixedReportIsCutTo255Units)
{
    captureBoxes();
    assertReport(CQelString(u"x"), CQelString(u"f.cpp"), 7, CQelString(u"today"), CQelString(u"msg"));
    // Well under 255 units, so box and log both hold it uncut, message included.
    const std::string text = "QELASSERT: x \n\n Datei: f.cpp \n Zeile: 7 \n Datum der Kompilierung: today\n\nmsg";
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Error|" + text}));
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{text}));

    CQelString longMessage;
    longMessage.setBlanks(400);
    assertReport(CQelString(u"x"), CQelString(u"f.cpp"), 7, CQelString(u"today"), longMessage);
    // Index 1, because the short report above was entry 0. The 400 blanks alone exceed the limit,
    // and as the text is plain ASCII, bytes and units agree.
    EXPECT_EQ(m_log.lines[1].size(), 255u);
}

// Reports name the source file below the source root, however long the
// way from the build folder is, so the cut report keeps its message.
TEST_F(ReportTest, ReportsNameTheSourceFileBelowTheSourceRoot)
{
    EXPECT_EQ(toUtf8(reportSourceName(fromUtf8(__FILE__))), "libs/base/tests/core/ReportTest.cpp");
    // Leading ".." parts are dropped, "." vanishes, and a folder followed by ".." cancels out:
    // "a/./b/../c.cpp" becomes "a/c.cpp".
    const std::pair<const char*, const char*> names[] = {
        {"src/a.cpp", "src/a.cpp"},
        {"../../../x/y.cpp", "x/y.cpp"},
        {"a/./b/../c.cpp", "a/c.cpp"},
        {"f.cpp", "f.cpp"},
    };
    for (const auto& [given, reported] : names)
        EXPECT_EQ(toUtf8(reportSourceName(fromUtf8(given))), reported) << given;

    // The same file by a long way round, as a build far from the sources
    // names it.
    std::string file = __FILE__;
    // If the path has no slash, rfind gives npos, adding 1 wraps to 0, and the folder is empty.
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    std::string longWay = folder;
    // Sixty "deeper/" and sixty "../" add 600 characters that cancel out. Unshortened, the name
    // alone would fill the 255 units and push the message out of the report.
    for (int i = 0; i < 60; ++i)
        longWay += "deeper/";
    for (int i = 0; i < 60; ++i)
        longWay += "../";
    longWay += "ReportTest.cpp";
    captureBoxes();
    assertReport(CQelString(u"i < n"), fromUtf8(longWay), 12, CQelString(u"today"), CQelString(u"the message"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("Datei: libs/base/tests/core/ReportTest.cpp \n"), std::string::npos) << boxes()[0];
    EXPECT_NE(boxes()[0].find("\n\nthe message"), std::string::npos) << boxes()[0];
}

TEST(ReportDeath, FatalAssertReportsAndEndsTheProcess)
{
    // The statement runs in a child process, so the silent handler set there does not reach the
    // other tests.
    EXPECT_EXIT(
        {
            qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
            QELASSERT(1 + 1 == 3);
        },
        testing::ExitedWithCode(QEL_ASSERT_EXIT_CODE),
        "");
    // No handler is replaced this time, so the report text itself must show up on the child's
    // standard error.
    EXPECT_EXIT(assertFailed(u"p", "f.cpp", 9, "d"), testing::ExitedWithCode(QEL_ASSERT_EXIT_CODE),
                "QELASSERT: p \n\n Datei: f.cpp \n Zeile: 9 \n Datum der Kompilierung: d");
}

TEST_F(ReportTest, GeneralGuiWritesTitledLines)
{
    // peekInstance looks without creating, so it gives null until errorMessage makes the instance
    // on demand. The expectation needs a process in which nothing has created it earlier.
    EXPECT_EQ(CQelGeneralGUI::peekInstance(), nullptr);
    CQelGeneralGUI::errorMessage(1, CQelString(u"abc"));
    EXPECT_NE(CQelGeneralGUI::peekInstance(), nullptr);
    EXPECT_EQ(CQelGeneralGUI::getInstance(), CQelGeneralGUI::peekInstance());
    CQelGeneralGUI::logMessage(1, CQelString(u"started"));
    CQelGeneralGUI::titledMessage(CQelString(u"Sound"), CQelString(u" no device"));
    CQelGeneralGUI::getInstance()->getInterface()->errorMessage(1, CQelString(u"direct"));
    // Title and text are joined by a bare colon; the blank in "Sound: no device" comes from the
    // text passed in.
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"Error:abc", "Log:started", "Sound: no device", "Error:direct"}));
}

TEST(BaseLogging, BaseLogsNothing)
{
    CBaseLogging log;
    EXPECT_EQ(log.getFrameCount(), 0);
    // The position 1, 2, 3 must not come back: the base class answers with a zero vector.
    // addMessage and finish just have to be callable.
    CVector4 v = log.addImage(CQelString(u"shot"), CVector3(1, 2, 3), 0, 64, 64, 1);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    log.addMessage(CQelString(u"m"), 0, 2);
    log.finish();
}
