// CENotebook with the standard notebook painter: pages, the clamped active
// page, tab hits through the desktop, the hover tab and what reaches the
// active page. Measures: half corners hw = hh = 8, font 12 (FixedTest: 6 per
// character), so the tab row is 12 + 2 x 8 = 28 high and a tab is
// 6 x characters + 16 wide, 24 apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/Notebook.h"
#include "painter/StdListPainters.h"
#include "../support/ListFixture.h"

namespace {

using testsupport::Record;

// A page look that writes what happens to its page into the journal.
class NotePainter : public CEBasePainter {
public:
    NotePainter(testsupport::Journal* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void paint(CEBaseWindow*, CQelCanvas*) override { m_journal->note("paint " + m_name); }
    void onFocusGained(CEBaseWindow*) override { m_journal->note("focus " + m_name); }
    void onFocusLost(CEBaseWindow*) override { m_journal->note("blur " + m_name); }

private:
    testsupport::Journal* m_journal;
    std::string m_name;
};

class Notebook : public guitest::ListDesktop {
protected:
    void SetUp() override
    {
        ListDesktop::SetUp();
        book = new CENotebook(desktop.get(), form, new CEStdNotebookPainter(desktop.get()));
        book->setBounds(10, 20, 200, 150);
        book->keyHandler = &bookLog;
        for (const char* name : {"A", "B", "C"}) {
            auto* page = new CEBaseControl(desktop.get(), book, new NotePainter(&canvas.journal(), name));
            page->keyHandler = &pageLogs[pages.size()];
            pages.push_back(page);
        }
        book->addPage(CQelString(u"One"));
        book->addPage(CQelString(u"Two"));
        book->addPage(CQelString(u"Three"));
    }
    std::vector<std::string> notes() const
    {
        std::vector<std::string> out;
        for (const Record& r : canvas.journal().records)
            if (r.kind == Record::Note)
                out.push_back(r.text);
        return out;
    }

    CENotebook* book = nullptr;
    std::vector<CEBaseControl*> pages;
    guitest::GuiEventLog bookLog, pageLogs[3];
};

TEST_F(Notebook, ActivePageIsStoredAsSetAndClampedWhereUsed)
{
    struct Case {
        int stored;
        int shown;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}, {-2, 0}};
    for (const Case& c : cases) {
        book->setActivePage(c.stored);
        EXPECT_EQ(book->getActivePage(), c.stored);
        EXPECT_EQ(book->getActivePageWindow(), pages[static_cast<size_t>(c.shown)]) << c.stored;
        EXPECT_EQ(book->getPage(c.stored), pages[static_cast<size_t>(c.shown)]) << c.stored;
        canvas.clearJournal();
        desktop->paint(0.0);
        const std::string expected = std::string("paint ") + static_cast<char>('A' + c.shown);
        EXPECT_EQ(notes(), std::vector<std::string>{expected}) << c.stored;
    }
    // The index survives removing pages and is clamped again.
    book->setActivePage(2);
    book->removeChild(pages[2]);
    EXPECT_EQ(book->getActivePage(), 2);
    EXPECT_EQ(book->getActivePageWindow(), pages[1]);
    book->clearChildren();
    EXPECT_EQ(book->getActivePageWindow(), nullptr);
    EXPECT_EQ(book->getPage(0), nullptr);
    canvas.clearJournal();
    desktop->paint(0.0); // no page: nothing to paint, no crash
    EXPECT_TRUE(notes().empty());
}

TEST_F(Notebook, LayoutGivesEveryPageTheInnerRectangle)
{
    form->updateLayoutRecursive();
    // Inner rectangle: (10 + 8, 20 + 28 + 4, 210, 170).
    EXPECT_EQ(book->getInnerRect(), CIntRect(18, 52, 210, 170));
    // The pages' client rectangles come from the notebook's client area,
    // the inner rectangle at the notebook's reference size, here still that
    // of a default (0, 0, 100, 100) client rectangle: 92 x 68.
    for (CEBaseControl* page : pages) {
        EXPECT_EQ(page->getWindowRect(), CIntRect(0, 0, 192, 118));
        EXPECT_EQ(page->getClientRect(), CIntRect(0, 0, 92, 68));
    }
    book->setBoundsAndClientRect(CIntRect(10, 20, 210, 170));
    form->updateLayoutRecursive();
    EXPECT_EQ(pages[2]->getClientRect(), CIntRect(0, 0, 192, 118));
}

TEST_F(Notebook, ClickOnATabSwitchesThePageWithoutEvent)
{
    form->updateLayoutRecursive();
    book->setActivePage(0);
    // Tab "Two" spans x 66..100 and y 8..36 of the notebook (at 10, 20).
    click(10 + 70, 20 + 20);
    EXPECT_EQ(book->getActivePage(), 1);
    EXPECT_TRUE(bookLog.entries.empty());
    // A click on the gap between tabs changes nothing; one into the page
    // reaches the page, not the notebook's tabs.
    click(10 + 50, 20 + 20);
    EXPECT_EQ(book->getActivePage(), 1);
    EXPECT_EQ(desktop->windowAt(CIVector2(10 + 100, 20 + 80)), pages[1]);
    book->setActivePage(9);
    EXPECT_EQ(desktop->windowAt(CIVector2(10 + 100, 20 + 80)), pages[2]);
    // The tab row itself belongs to the notebook.
    EXPECT_EQ(desktop->windowAt(CIVector2(10 + 70, 20 + 20)), book);
}

TEST_F(Notebook, HoverTabFollowsThePointer)
{
    form->updateLayoutRecursive();
    EXPECT_EQ(book->getHoverTab(), -1);
    input.moveTo(10 + 170, 20 + 30).frame(); // right edge of "Three" counts
    EXPECT_EQ(book->getHoverTab(), 2);
    input.moveTo(10 + 8, 20 + 8).frame(); // top-left corner of "One"
    EXPECT_EQ(book->getHoverTab(), 0);
    input.moveTo(10 + 4, 20 + 60).frame(); // left of the pages, still the notebook
    EXPECT_EQ(desktop->getHoverWindow(), book);
    EXPECT_EQ(book->getHoverTab(), -1);
}

TEST_F(Notebook, KeysAndFocusReachTheNotebookThenTheActivePage)
{
    book->setActivePage(1);
    form->setFocusedControl(book);
    EXPECT_EQ(notes(), std::vector<std::string>{"focus B"});
    input.keyDown(QelKey::Down).keyUp(QelKey::Down).frame();
    for (const guitest::GuiEventLog* log : {&bookLog, &pageLogs[1]}) {
        ASSERT_EQ(log->entries.size(), 2u);
        EXPECT_EQ(log->entries[0].type, GuiEventKeyDown);
        EXPECT_EQ(log->entries[0].param, QelKey::Down);
        EXPECT_EQ(log->entries[1].type, GuiEventKeyUp);
    }
    EXPECT_TRUE(pageLogs[0].entries.empty());
    EXPECT_TRUE(pageLogs[2].entries.empty());
    bookLog.clear();
    pageLogs[1].clear();
    // A typed character: key down, character, key up.
    input.type(u"x");
    input.frame();
    EXPECT_EQ(bookLog.count(GuiEventKeyDown), 2);
    EXPECT_EQ(pageLogs[1].count(GuiEventKeyDown), 2);
    EXPECT_EQ(pageLogs[1].count(GuiEventKeyUp), 1);
    form->releaseFocus(book);
    EXPECT_EQ(notes(), (std::vector<std::string>{"focus B", "blur B"}));
}

} // namespace
