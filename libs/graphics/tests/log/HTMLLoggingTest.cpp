/*
 * Drives the HTML log through messages, frames and images and checks the lines it gathers and the
 * page it writes at the thirtieth frame. A canvas that records read-back requests stands in for
 * real buffers, so the tests see which buffer an image kind asks for. Lines are mostly read from
 * the end of the log, because new content is appended there. Frame and image counts carry over
 * from call to call, so the order of calls inside a test decides the expected names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "log/HTMLLogging.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

// One read-back request. Depth reads keep the kind and scale they were called with; colour reads
// store 0 and region reads -2 as the kind, both with scale 0.
struct Capture {
    std::string file;
    int width, height, kind;
    float scale;
};

// Records requests without writing any image file. The first component returned differs by method
// (1, 5 or 6), which shows whose result reached the caller.
class CaptureCanvas : public testsupport::RecordingCanvas {
public:
    CVector4 readColorBuffer(const CQelString& file, int w, int h) override
    {
        captures.push_back({toUtf8(file), w, h, 0, 0.0f});
        return CVector4(1, 2, 3, 4);
    }
    CVector4 readDepthBuffer(const CQelString& file, int w, int h, int kind, float scale) override
    {
        captures.push_back({toUtf8(file), w, h, kind, scale});
        return CVector4(5, 0, 0, 0);
    }
    CVector4 readBufferRegion(const CQelString& file, int w, int h) override
    {
        captures.push_back({toUtf8(file), w, h, -2, 0.0f});
        return CVector4(6, 0, 0, 0);
    }
    std::vector<Capture> captures;
};

// Counts back from the newest line: with 10 lines, fromEnd 3 reads index 6. There is no range
// check, so the log must hold more than fromEnd lines.
std::string line(CHTMLLogging& log, int fromEnd)
{
    CStrings* l = log.getLines();
    return toUtf8(l->getConst(l->size() - 1 - fromEnd));
}

class HTMLLog : public ::testing::Test {
protected:
    // Declared before the log because members are built in order and the log's path prefix comes
    // from this folder.
    testsupport::TempFolder folder;
    qel_refptr<CaptureCanvas> canvas = new CaptureCanvas();
    qel_refptr<CHTMLLogging> log = new CHTMLLogging(canvas.get(), folder.wide("frames"));
};

} // namespace

TEST_F(HTMLLog, HeaderMessagesAndPlayer)
{
    const int header = log->getLines()->size();
    EXPECT_EQ(header, 8);
    EXPECT_EQ(line(*log, 0), "<body>");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(toUtf8(log->getLines()->getConst(0)).rfind("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict", 0),
              0u);
    // Kinds 0 to 3 have a label. Others, negative ones included, are still logged, with nothing
    // before the colon.
    const std::pair<int, std::string> kinds[] = {
        {0, "Engine: hi<br>"}, {1, "Main: hi<br>"}, {2, "Game Logic: hi<br>"}, {3, "Sound: hi<br>"},
        {7, ": hi<br>"},       {-1, ": hi<br>"}};
    for (const auto& [kind, expected] : kinds) {
        log->addMessage(u"hi", 0, kind);
        EXPECT_EQ(line(*log, 0), expected) << kind;
    }
    log->addPlayer(CVector3(1, 2, 3), CVector3(-1, 0.5f, 0));
    const std::string player = line(*log, 0);
    EXPECT_EQ(player.rfind("<h3>Player: (1", 0), 0u) << player;
    EXPECT_NE(player.find(")-("), std::string::npos) << player;
    // The last 10 characters are exactly ")</h3><br>"; the vectors' number format is left open.
    EXPECT_EQ(player.substr(player.size() - 10), ")</h3><br>");
}

TEST_F(HTMLLog, ThirtiethFrameSavesThePage)
{
    for (int i = 0; i < 29; ++i)
        log->newFrame();
    EXPECT_EQ(log->getFrameCount(), 29);
    EXPECT_TRUE(log->getLastPageName().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("frames30.html")));
    log->addMessage(u"last of the page", 0, 1);
    // The thirtieth call saves the page before adding its own heading, so the file ends with frame
    // 29 and this message, and heading 30 opens the next page.
    log->newFrame();
    ASSERT_TRUE(std::filesystem::exists(folder.file("frames30.html")));
    EXPECT_TRUE(log->lastSaveSucceeded());
    // The new page: the header and the heading of frame 30.
    EXPECT_EQ(log->getLines()->size(), 9);
    EXPECT_EQ(line(*log, 0), "<h1> Frame 30</h1><br>");

    const auto bytes = testsupport::readBytes(folder.file("frames30.html"));
    const std::string page(bytes.begin(), bytes.end());
    // The closing tag keeps "Frame 1" from matching "Frame 10" and later headings.
    EXPECT_NE(page.find("<h1> Frame 1</h1><br>\n"), std::string::npos);
    EXPECT_NE(page.find("<h1> Frame 29</h1><br>\nMain: last of the page<br>\n</body>\n</html>"), std::string::npos);
    EXPECT_EQ(page.find("Frame 30"), std::string::npos);
}

TEST_F(HTMLLog, ImagesAreNamedByFrameAndRunningCount)
{
    for (int i = 0; i < 5; ++i)
        log->newFrame();
    // Kind 0 reads the colour buffer and hands back the canvas's value unchanged.
    const CVector4 r = log->addImage(u"Shot", CVector3(1, 2, 3), 4, 320, 240, 0);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.w, 4.0f);
    // An image adds a table of ten lines, so offset 9 is its opening tag and offset 0 its closing
    // one.
    EXPECT_EQ(line(*log, 9),
              "<table border=\"0\" cellpadding=\"5\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
              "bordercolor=\"#111111\">");
    EXPECT_EQ(line(*log, 6), "        <a href=\"image5_0.jpg\">");
    EXPECT_EQ(line(*log, 5),
              "        <img src=\"image5_0.jpg\" alt=\"XXX\" align=\"middle\" width=\"320\" border=\"0\"/></a></td>");
    const std::string caption = line(*log, 3);
    EXPECT_EQ(caption.rfind("      <h2 style=\"text-align: center\">Shot(4)  - (1", 0), 0u) << caption;
    EXPECT_EQ(caption.substr(caption.size() - 15), "): 320x240</h2>");
    EXPECT_EQ(line(*log, 0), "  </table>");

    log->addImage(u"Depth", CVector3(), 1, 8, 8, 3);
    EXPECT_EQ(line(*log, 6), "        <a href=\"image5_1.jpg\">");
    ASSERT_EQ(canvas->captures.size(), 2u);
    EXPECT_EQ(canvas->captures[0].file, folder.file("image5_0.jpg"));
    // Kind 3 is a depth read with scale 10; kinds 1 and 4 below use scales 1 and 100.
    EXPECT_EQ(canvas->captures[1].scale, 10.0f);
    EXPECT_EQ(canvas->captures[1].kind, 0);

    // Kinds 1, 2 and 4 read their buffers; others capture nothing but still
    // add a table and count.
    log->addImage(u"a", CVector3(), 1, 8, 8, 1);
    log->addImage(u"b", CVector3(), 1, 8, 8, 2);
    log->addImage(u"c", CVector3(), 1, 8, 8, 4);
    const CVector4 none = log->addImage(u"d", CVector3(), 1, 8, 8, 9);
    EXPECT_EQ(none.x, 0.0f);
    // Six images but five captures, since kind 9 reads nothing. Entries 2, 3 and 4 therefore
    // belong to kinds 1, 2 and 4.
    ASSERT_EQ(canvas->captures.size(), 5u);
    EXPECT_EQ(canvas->captures[2].scale, 1.0f);
    EXPECT_EQ(canvas->captures[3].kind, -2);
    EXPECT_EQ(canvas->captures[4].scale, 100.0f);
    EXPECT_EQ(log->getImageCount(), 6);
    // The image count runs across pages.
    for (int i = 0; i < 25; ++i)
        log->newFrame();
    // Frame 5 + 25 = 30, and images 0 to 5 are used up, hence image30_6.
    log->addImage(u"e", CVector3(), 1, 8, 8, 9);
    EXPECT_EQ(line(*log, 6), "        <a href=\"image30_6.jpg\">");
}

TEST(HTMLLogFailure, UnwritablePageIsReportedAndTheLogGoesOn)
{
    qel_refptr<CHTMLLogging> log = new CHTMLLogging(nullptr, u"/nonexistent-folder-for-log/x");
    for (int i = 0; i < 30; ++i)
        log->newFrame();
    EXPECT_FALSE(log->lastSaveSucceeded());
    // The failed page is dropped all the same: 8 header lines plus the heading of frame 30.
    EXPECT_EQ(log->getLines()->size(), 9);
    // Without a canvas even a colour read gives zero.
    EXPECT_EQ(log->addImage(u"x", CVector3(), 0, 1, 1, 0).x, 0.0f);
}
