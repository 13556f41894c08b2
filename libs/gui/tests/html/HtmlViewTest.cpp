#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Journal.h"
#include "control/Button.h"
#include "control/ListBox.h"
#include "control/ScrollBar.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "form/Form.h"
#include "html/HtmlView.h"
#include "io/FolderMountScope.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

class RecordingPageCallback : public CLandscapePaintCallback {
public:
    void paint(CEBaseWindow*, CQelCanvas*, const CVector2&, const CVector2& offset, const CVector2& scale) override
    {
        log.push_back("paint " + std::to_string(int(offset.y)) + " " + std::to_string(int(scale.y)));
    }
    void onCallback(const CQelString& id) override { log.push_back("callback " + toUtf8(id)); }
    std::vector<std::string> log;
};

class HtmlViewControl : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        view = new CHtmlView(desktop.get(), form, 300, 200, CQelString());
        view->getWindow()->setVisible(true);
        view->setCallback(callback.get());
    }
    void TearDown() override
    {
        view = nullptr;
        FormOnDesktop::TearDown();
    }
    void paint() { desktop->paint(0.0); }
    // What one paint of the view's paint box draws (the event the box sends
    // while the desktop paints), alone in the journal.
    void paintPage(CHtmlView* v)
    {
        paint();
        canvas.clearJournal();
        v->receiveEvent(v->getPaintBox(), GuiEventPaint, 0, &canvas, nullptr);
    }
    // The texts of a paint of the page, in order.
    std::vector<std::string> paintedTexts(CHtmlView* v)
    {
        paintPage(v);
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            out.push_back(r.text);
        return out;
    }

    qel_refptr<RecordingPageCallback> callback = new RecordingPageCallback();
    qel_refptr<CHtmlView> view;
};

TEST_F(HtmlViewControl, LayoutGivesTheScrollRangeOfThePage)
{
    EXPECT_EQ(view->getPageList(), nullptr);
    EXPECT_EQ(view->getPaintBox()->getClientRect().m_min.x, 0);
    const int boxHeight = view->getPaintBox()->getHeight();
    EXPECT_EQ(view->getScrollBar()->getMin(), 0.0f);
    EXPECT_EQ(view->getScrollBar()->getMax(), std::max(1.0f, 100.0f - boxHeight));

    view->setHtml(CQelString(u"short"));
    view->getWindow()->fireChanged();
    EXPECT_EQ(view->getScrollBar()->getMax(), 1.0f);

    std::string longPage;
    for (int k = 0; k < 100; ++k)
        longPage += "line<br>";
    view->setHtml(fromUtf8(longPage));
    view->getWindow()->fireChanged();
    EXPECT_GT(view->getScrollBar()->getMax(), 500.0f);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseWheel, 1, nullptr, nullptr);
    EXPECT_EQ(view->getScrollBar()->getPosition(), 128.0f);
    CEMouseEventData down(10, 50, GuiButtonLeft), moved(10, 40, GuiButtonLeft);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseDown, 0, &down, nullptr);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseMove, 0, &moved, nullptr);
    EXPECT_EQ(view->getScrollBar()->getPosition(), 138.0f);
    callback->log.clear();
    paint();
    EXPECT_EQ(callback->log, (std::vector<std::string>{"paint -138 -1"}));
}

TEST_F(HtmlViewControl, CallbackTagsBecomeButtonsThatReportTheirId)
{
    view->setHtml(CQelString(u"<callback id=\"Start\" callbacktype=\"button\" caption=\"Go\" width=\"60\" height=\"20\">"
                             u"</callback><callback id=\"other\" callbacktype=\"Button\"></callback>"));
    paint();
    const auto& elements = view->getElements();
    ASSERT_EQ(elements.size(), 2u);
    CEButton* button = elements.at(CQelString(u"Start"))->getButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(elements.at(CQelString(u"other"))->getButton(), nullptr);
    EXPECT_EQ(toUtf8(button->getCaption()), "Go");
    EXPECT_EQ(button->getWidth(), 60);
    elements.at(CQelString(u"Start"))->receiveEvent(button, GuiEventAction, GuiButtonLeft, nullptr, nullptr);
    EXPECT_EQ(callback->log.back(), "callback Start");

    const int children = view->getWindow()->getChildCount();
    view->setHtml(CQelString(u"no buttons"));
    EXPECT_EQ(view->getWindow()->getChildCount(), children); // not before the next paint
    paint();
    EXPECT_TRUE(view->getElements().empty());
    EXPECT_EQ(view->getWindow()->getChildCount(), children - 1);
}

// Images a page names load through the mounted file system when the page is
// set, and are drawn at their own size where the layout puts them; names the
// file system does not serve as content (outside every archive, disk paths)
// load nothing.
TEST_F(HtmlViewControl, ImagesOfAPageLoadThroughTheFileSystem)
{
    testsupport::TempFolder tmp;
    ASSERT_EQ(testsupport::runTool({"mkdir", "-p", tmp.file("content/pictures")}), 0);
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "6x4", "xc:#FF8000", "PNG24:" + tmp.file("content/pictures/viewpic.png")}), 0);
    ASSERT_EQ(testsupport::runTool({"cp", tmp.file("content/pictures/viewpic.png"), tmp.file("outside.png")}), 0);
    testsupport::FolderMountScope content(tmp.file("content"));
    ASSERT_TRUE(content.mounted());

    testsupport::LogCapture log;
    view->setHtml(fromUtf8("ab<img src=\"pictures/viewpic.png\"><img src=\"../outside.png\">"
                           "<img src=\"\xc2\xa7" + tmp.file("outside.png") + "\">"));
    paintPage(view.get());
    std::vector<testsupport::Record> images = canvas.journal().all(testsupport::Record::Stretch);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_NE(images[0].bitmap, nullptr);
    EXPECT_EQ(images[0].bitmap->getWidth(), 6);
    EXPECT_EQ(images[0].bitmap->getHeight(), 4);
    EXPECT_EQ(images[0].destination.getWidth(), 6.0f);
    EXPECT_EQ(images[0].destination.getHeight(), 4.0f);
    // Right of the two characters of the page's text.
    const std::vector<testsupport::Record> runs = canvas.journal().all(testsupport::Record::Text);
    auto ab = std::find_if(runs.begin(), runs.end(), [](const testsupport::Record& r) { return r.text == "ab"; });
    ASSERT_NE(ab, runs.end());
    EXPECT_GT(images[0].destination.m_min.x, ab->points[0].x);
    EXPECT_TRUE(log.contains("Refused file name '../outside.png'"));
    EXPECT_EQ(log.countContaining("Refused file name"), 2);
}

// The page list shows the ".html" files of the folder in every mounted
// archive, in name order; pressing an entry loads that page through the file
// system, and an unreadable one leaves an empty page.
TEST_F(HtmlViewControl, AChosenPageOfTheListIsLoaded)
{
    testsupport::TempFolder first, second;
    ASSERT_EQ(testsupport::runTool({"mkdir", "-p", first.file("manual"), second.file("manual")}), 0);
    testsupport::writeFile(first.file("manual/start.html"), "<b>Welcome</b> aboard");
    testsupport::writeFile(first.file("manual/notes.txt"), "not a page");
    testsupport::writeFile(second.file("manual/controls.html"), "Keys<br>W forward");
    testsupport::FolderMountScope a(first.path()), b(second.path());
    ASSERT_TRUE(a.mounted() && b.mounted());

    qel_refptr<CHtmlView> manual = new CHtmlView(desktop.get(), form, 390, 290, CQelString(u"manual"));
    manual->getWindow()->setVisible(true);
    CEListBox* list = manual->getPageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItemCount(), 2);
    EXPECT_EQ(toUtf8(list->getItemText(0)), "controls.html");
    EXPECT_EQ(toUtf8(list->getItemText(1)), "start.html");
    EXPECT_EQ(manual->getPaintBox()->getLeft(), list->getWidth());

    paint();
    const CIntRect items = list->getItemArea();
    const int line = list->getLineHeight();
    click(list, items.m_min.x + 4, items.m_min.y + line + line / 2);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    std::vector<std::string> texts = paintedTexts(manual.get());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Welcome"), texts.end());

    // The second archive's page (not in the working folder either).
    click(list, items.m_min.x + 4, items.m_min.y + line / 2);
    texts = paintedTexts(manual.get());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Keys"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Welcome"), texts.end());

    // A page that went away after the list was made: an empty page.
    ASSERT_EQ(testsupport::runTool({"rm", first.file("manual/start.html")}), 0);
    testsupport::LogCapture log;
    click(list, items.m_min.x + 4, items.m_min.y + line + line / 2);
    texts = paintedTexts(manual.get());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Keys"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Welcome"), texts.end());
    EXPECT_TRUE(log.contains("Could not load the file: manual/start.html"));
    manual = nullptr;

    // A folder without pages: an empty list; pressing it loads nothing.
    qel_refptr<CHtmlView> none = new CHtmlView(desktop.get(), form, 390, 290, CQelString(u"nothing"));
    ASSERT_NE(none->getPageList(), nullptr);
    EXPECT_EQ(none->getPageList()->getItemCount(), 0);
    bool handled = false;
    none->receiveEvent(none->getPageList(), GuiEventAction, GuiButtonLeft, nullptr, &handled);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(paintedTexts(none.get()).empty());
}

// The page list names each page by its title (its "title" element, else
// its first heading) and a page without either by its file; the folder's
// index comes first. The list draws those names, and an entry loads its own
// file.
TEST_F(HtmlViewControl, ThePageListShowsThePagesTitlesWithTheIndexFirst)
{
    testsupport::TempFolder content;
    ASSERT_EQ(testsupport::runTool({"mkdir", "-p", content.file("help")}), 0);
    testsupport::writeFile(content.file("help/health.html"),
                           "<html><head><title>Health &amp; air</title></head><body><h2>Other</h2>Bars</body></html>");
    testsupport::writeFile(content.file("help/index.html"), "<html><body>\n<h2>The basics</h2><p>Welcome</p></body>");
    testsupport::writeFile(content.file("help/moving.html"), "<H1>Moving\n  <i>around</i></H1>Walk with W");
    testsupport::writeFile(content.file("help/plain.html"), "No heading here");
    testsupport::FolderMountScope mount(content.path());
    ASSERT_TRUE(mount.mounted());

    qel_refptr<CHtmlView> help = new CHtmlView(desktop.get(), form, 390, 290, CQelString(u"help"));
    help->getWindow()->setVisible(true);
    CEListBox* list = help->getPageList();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < list->getItemCount(); ++i)
        items.push_back(toUtf8(list->getItemText(i)));
    EXPECT_EQ(items, (std::vector<std::string>{"The basics", "Health & air", "Moving around", "plain.html"}));

    // What the list draws: the titles, no file name of a titled page.
    canvas.clearJournal();
    paint();
    std::vector<std::string> drawn;
    for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
        drawn.push_back(r.text);
    for (const std::string& title : items)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), title), drawn.end()) << title;
    for (const char* file : {"index.html", "health.html", "moving.html"})
        EXPECT_EQ(std::find(drawn.begin(), drawn.end(), file), drawn.end()) << file;

    const CIntRect area = list->getItemArea();
    const int line = list->getLineHeight();
    click(list, area.m_min.x + 4, area.m_min.y + 2 * line + line / 2);
    ASSERT_EQ(list->getSelectedIndex(), 2);
    const std::vector<std::string> texts = paintedTexts(help.get());
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("Walk") != std::string::npos; }),
              texts.end());
}

} // namespace
