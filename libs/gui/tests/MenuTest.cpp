// A form's menu line on the desktop with the test skin and the test font:
// opening with the mouse, selection events, keyboard navigation, and what
// the line and its popups paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/DrawInfo.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/StdPainters.h"
#include "platform/Keys.h"
#include "support/GuiEventLog.h"
#include "support/SkinFixture.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

using testsupport::Record;

CIVector2 centre(const CIntRect& r) { return CIVector2((r.m_min.x + r.m_max.x) / 2, (r.m_min.y + r.m_max.y) / 2); }

// The form (100, 100, 500, 400): caption 24 high, then the menu line
// (105, 124, 495, 148) with File (110..142), View (158..190) and Help
// (206..238). File's popup is 84 wide (40 + "Checked (X)" at 4 a character)
// with rows 16 high from y = 156.
class Menus : public guitest::SkinnedDesktop {
protected:
    void SetUp() override
    {
        SkinnedDesktop::SetUp();
        form = new CEForm(desktop.get(), nullptr, new CEStdFormPainter());
        form->setBounds(CIntRect(100, 100, 500, 400));
        menu = new CEMenu(desktop.get(), form);
        CEMenuItem* root = menu->getRootItem();
        file = root->addItem(CQelString(u"File"));
        open = file->addItem(CQelString(u"Open"), 1);
        separator = file->addItem(CQelString(u"-"));
        checked = file->addItem(CQelString(u"Checked"), 2);
        checked->setChecked(true);
        recent = file->addItem(CQelString(u"Recent"));
        first = recent->addItem(CQelString(u"First"), 3);
        view = root->addItem(CQelString(u"View"));
        view->addItem(CQelString(u"Zoom"), 5);
        help = root->addItem(CQelString(u"Help"), 9);
        menu->eventReceiver = &log;
        form->setMenu(menu);
        form->show(false);
        paint();
    }
    void paint()
    {
        canvas.clearJournal();
        desktop->paint(0.0);
    }
    void press(CEMenuItem* item) { pressAt(centre(item->getRect())); }
    void pressAt(const CIVector2& p) { desktop->mouseDown(GuiButtonLeft, p.x, p.y); }
    void release(CEMenuItem* item)
    {
        const CIVector2 p = centre(item->getRect());
        desktop->mouseUp(GuiButtonLeft, p.x, p.y);
    }
    void key(int code) { desktop->keyDown(code, 0); }
    bool isClosed() const
    {
        return menu->getCurrentItem() == nullptr && desktop->getOpenMenu() == nullptr && !file->isDown() &&
               !view->isDown() && !recent->isDown();
    }

    CEForm* form = nullptr;
    CEMenu* menu = nullptr;
    CEMenuItem *file = nullptr, *open = nullptr, *separator = nullptr, *checked = nullptr, *recent = nullptr,
               *first = nullptr, *view = nullptr, *help = nullptr;
    guitest::GuiEventLog log;
};

TEST_F(Menus, MouseOpensBranchesAndSelectsLeavesOnRelease)
{
    EXPECT_EQ(file->getRect(), CIntRect(110, 124, 142, 148));
    EXPECT_EQ(help->getRect(), CIntRect(206, 124, 238, 148));

    press(file);
    EXPECT_TRUE(file->isDown());
    EXPECT_EQ(menu->getCurrentItem(), file);
    EXPECT_EQ(desktop->getOpenMenu(), menu);
    paint(); // lays out the popup
    EXPECT_EQ(open->getRect(), CIntRect(118, 156, 194, 172));

    // A release over a branch keeps the menu open.
    const CIVector2 over = centre(recent->getRect());
    desktop->mouseMove(GuiButtonLeft, over.x, over.y);
    release(recent);
    EXPECT_TRUE(recent->isDown());
    EXPECT_EQ(menu->getCurrentItem(), recent);
    EXPECT_TRUE(log.entries.empty());

    // A release over a leaf of the sub-popup sends its identifier once and
    // closes the whole menu.
    paint();
    press(first);
    release(first);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].sender, first);
    EXPECT_EQ(log.entries[0].type, 0);
    EXPECT_EQ(log.entries[0].param, 3);
    EXPECT_TRUE(isClosed());

    // A press beside the menu closes it and reaches the form.
    press(view);
    EXPECT_TRUE(view->isDown());
    pressAt(CIVector2(300, 300));
    EXPECT_TRUE(isClosed());
    EXPECT_FALSE(form->isMenuTracking());

    // A leaf on the line is selected like any other.
    press(help);
    release(help);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].param, 9);
    EXPECT_TRUE(isClosed());
}

TEST_F(Menus, KeyboardMovesThroughLineAndPopupsWithoutSelecting)
{
    key(QelKey::Left); // nothing open: not taken, nothing opens
    EXPECT_TRUE(isClosed());

    // F10 makes the first entry current without opening it; Down opens it
    // with its first item current.
    key(QelKey::function(10));
    EXPECT_EQ(menu->getCurrentItem(), file);
    EXPECT_EQ(desktop->getOpenMenu(), menu);
    EXPECT_FALSE(file->isDown());
    key(QelKey::Down);
    EXPECT_EQ(menu->getCurrentItem(), open);
    EXPECT_TRUE(file->isDown());

    // Up and Down wrap inside the popup; Left goes back to the entry.
    key(QelKey::Up);
    EXPECT_EQ(menu->getCurrentItem(), recent);
    key(QelKey::Down);
    EXPECT_EQ(menu->getCurrentItem(), open);
    key(QelKey::Down);
    EXPECT_EQ(menu->getCurrentItem(), separator);
    key(QelKey::Left);
    EXPECT_EQ(menu->getCurrentItem(), file);
    EXPECT_TRUE(file->isDown());

    // Left and Right wrap along the line.
    key(QelKey::Left);
    EXPECT_EQ(menu->getCurrentItem(), help);
    key(QelKey::Right);
    EXPECT_EQ(menu->getCurrentItem(), file);
    key(QelKey::Right);
    EXPECT_EQ(menu->getCurrentItem(), view);

    // Keys without an action are taken and select nothing.
    CEBaseControl* control = new CEBaseControl(desktop.get(), form, nullptr);
    form->setFocusedControl(control);
    for (int k : {QelKey::Enter, QelKey::Space, QelKey::Tab, QelKey::function(10), QelKey::letter('z')})
        key(k);
    EXPECT_EQ(menu->getCurrentItem(), view);
    EXPECT_EQ(form->getFocusedControl(), control); // the Tab went to the menu

    // A movement without a target closes the menu: Right on a leaf of a
    // popup, Down on an entry without items.
    key(QelKey::Down);
    EXPECT_EQ(menu->getCurrentItem(), view->getItem(0));
    key(QelKey::Right);
    EXPECT_TRUE(isClosed());
    key(QelKey::function(10));
    key(QelKey::Left);
    key(QelKey::Down); // Help has no items
    EXPECT_TRUE(isClosed());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Menus, LineAndPopupPainting)
{
    // The line is filled with the gray background, each entry's caption
    // written half a corner in.
    const std::vector<Record> line = canvas.journal().withBitmap(skin->grayBackground.get());
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0].kind, Record::Repeat);
    EXPECT_EQ(line[0].destination, CRect(105, 124, 495, 148));

    // Hover over View: a raised frame; File open: a pressed frame and the
    // popup with the checked mark, the separator bar and the closed arrow.
    desktop->mouseMove(-1, 170, 136);
    press(file);
    paint();
    auto stretchesAt = [this](CQelBitmap* bitmap, const CRect& topLeftCorner) {
        for (const Record& r : canvas.journal().withBitmap(bitmap))
            if (r.kind == Record::Stretch && r.destination == topLeftCorner)
                return true;
        return false;
    };
    EXPECT_TRUE(stretchesAt(skin->grayCorners.get(), CRect(158, 124, 166, 132)));        // View, raised
    EXPECT_TRUE(stretchesAt(skin->grayCornersPressed.get(), CRect(110, 124, 118, 132))); // File, pressed
    EXPECT_TRUE(stretchesAt(skin->grayCorners.get(), CRect(110, 148, 118, 156)));        // the popup frame
    EXPECT_TRUE(stretchesAt(skin->grayCornersPressed.get(), CRect(120, 178, 128, 186))); // the separator bar

    std::vector<std::string> texts;
    std::vector<CVector2> positions;
    for (const Record& r : canvas.journal().outer(Record::Text)) {
        texts.push_back(r.text);
        positions.push_back(r.points[0]);
    }
    // The form's caption, then File's popup (no text for the separator),
    // then File's own caption, the other entries.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Caption", "Open", "Checked (X)", "Recent", "File", "View", "Help"}));
    ASSERT_EQ(positions.size(), 7u);
    EXPECT_EQ(positions[2], CVector2(118, 188));
    EXPECT_EQ(positions[4], CVector2(118, 132));

    const std::vector<Record> cells = canvas.journal().withBitmap(skin->buttonSheet.get());
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].destination, CRect(170, 204, 186, 220));
    EXPECT_EQ(cells[0].source, CRect(112, 32, 128, 48)); // column 7, row 2: closed

    // Recent open: its arrow turns and its popup stands to the right.
    const CIVector2 over = centre(recent->getRect());
    desktop->mouseMove(GuiButtonLeft, over.x, over.y);
    paint();
    const std::vector<Record> open = canvas.journal().withBitmap(skin->buttonSheet.get());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].source, CRect(112, 48, 128, 64)); // row 3: open
    EXPECT_EQ(first->getRect(), CIntRect(210, 212, 262, 228)); // 40 + "First"
}

// Entries that do not fit the form's width wrap onto a second row, which
// the form reserves, so none runs out of the form (the editor's module menu
// in a window of 800 x 600).
TEST_F(Menus, EntriesThatDoNotFitWrapOntoAnotherRowInsideTheForm)
{
    CEMenuItem* root = menu->getRootItem();
    CIntRect client;
    form->getPainter()->getClientRect(form, client);
    const int oneRow = client.m_min.y;
    for (const char16_t* name : {u"Movement", u"Inventory", u"Senses", u"Effects", u"Logic", u"Sound"})
        root->addItem(CQelString(name), 20);
    form->setBounds(CIntRect(100, 100, 300, 400)); // 200 wide
    paint();
    paint(); // the second frame lays out with the rows the first reserved
    int lowest = 0;
    for (int i = 0; i < root->getItemCount(); ++i) {
        const CIntRect r = root->getItem(i)->getRect();
        EXPECT_LE(r.m_max.x, 300) << toUtf8(root->getItem(i)->getCaption()) << " runs out of the form";
        EXPECT_GE(r.m_min.x, 100);
        lowest = std::max(lowest, r.m_max.y);
    }
    EXPECT_GT(lowest, 148) << "no second row";
    form->getPainter()->getClientRect(form, client);
    EXPECT_GE(client.m_min.y, lowest - 100) << "the form's client area starts under the last row";
    EXPECT_GT(client.m_min.y, oneRow);
}

} // namespace

