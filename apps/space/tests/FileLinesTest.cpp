// The file lines of the menus and their disk file panel: the order of the
// list, walking up and down the folders, picking into the line, refusals of
// typed names and a folder that went away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/Button.h"
#include "control/Edit.h"
#include "control/ListBox.h"
#include "form/Form.h"
#include "menu/FileLines.h"
#include "support/MenuDialogFixture.h"
#include "system/SystemServices.h"
#include "window/Window.h"

namespace fs = std::filesystem;

namespace {

class FileLines : public spacetest::MenuDialogFixture {
protected:
    static std::vector<std::string> items(CLoadPanel& panel)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < panel.getList()->getItemCount(); ++i)
            lines.push_back(toUtf8(panel.getList()->getItemText(i)));
        return lines;
    }
    static void click(CLoadPanel& panel, int index)
    {
        panel.getList()->setSelectedIndex(index);
        panel.receiveEvent(panel.getList(), 0, 0, nullptr, nullptr);
    }
};

TEST_F(FileLines, ThePanelListsTheWayUpThenFoldersThenFiles)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        const fs::path c = dir / "a" / "b" / "c";
        fs::create_directories(c / "zeta");
        fs::create_directories(c / "alpha");
        std::ofstream(c / "f2.txt") << "22";
        std::ofstream(c / "f1.png") << "1";
        qel_refptr<COstrelLoaderLine> line(new COstrelLoaderLine(gui.getDesktop(), gui.getMainForm(), u"Heightmap"));
        line->create(CIntRect(10, 40, 0, 0));
        EXPECT_EQ(toUtf8(line->getLabel()->getText()), "Heightmap:");
        EXPECT_EQ(toUtf8(line->getFileName()), toUtf8(sysGetDocumentsFolder()));
        EXPECT_EQ(toUtf8(line->getBrowseButton()->getCaption()), "...");
        EXPECT_EQ(line->getBrowseButton()->getWindowRect().m_min.x - line->getPathEdit()->getWindowRect().m_min.x,
                  750);

        line->receiveEvent(line->getBrowseButton(), 0, 0, nullptr, nullptr);
        CLoadPanel& panel = *line->getPanel();
        ASSERT_TRUE(panel.isShown());
        EXPECT_EQ(toUtf8(dynamic_cast<CEForm*>(panel.getContainer())->getCaption()), "Select: Heightmap");
        panel.setFolder(fromUtf8(c.string()));
        EXPECT_EQ(items(panel), (std::vector<std::string>{"../", "alpha/", "zeta/", "f1.png", "f2.txt"}));
        EXPECT_EQ(panel.getEntries()[0].size, -2);
        EXPECT_EQ(panel.getEntries()[4].size, 2);
        EXPECT_EQ(toUtf8(panel.getPathLabel()->getText()), c.string());

        // A file: its full path into the line.
        click(panel, 4);
        EXPECT_EQ(toUtf8(panel.getNameEdit()->getCaption()), "f2.txt");
        EXPECT_EQ(toUtf8(line->getFileName()), (c / "f2.txt").string());
        // A typed name that is no file of the folder empties the line.
        panel.getNameEdit()->setCaption(CQelString(u"none.png"));
        panel.receiveEvent(panel.getNameEdit(), 0, 0, nullptr, nullptr);
        EXPECT_EQ(toUtf8(line->getFileName()), "");
        // Down into a folder, and up twice.
        click(panel, 1);
        EXPECT_EQ(toUtf8(panel.getFolder()), (c / "alpha").string());
        EXPECT_EQ(items(panel), (std::vector<std::string>{"../"}));
        click(panel, 0);
        click(panel, 0);
        EXPECT_EQ(toUtf8(panel.getFolder()), (dir / "a" / "b").string());
        // Typing while nothing is selected gives nothing either.
        panel.getList()->setSelectedIndex(-1);
        panel.getNameEdit()->setCaption(CQelString(u"c"));
        panel.receiveEvent(panel.getNameEdit(), 0, 0, nullptr, nullptr);
        EXPECT_EQ(toUtf8(line->getFileName()), "");

        // Close, then "..." again shows the same panel.
        panel.receiveEvent(panel.getCloseButton(), 0, 0, nullptr, nullptr);
        EXPECT_FALSE(panel.isShown());
        line->receiveEvent(line->getBrowseButton(), 0, 0, nullptr, nullptr);
        EXPECT_TRUE(panel.isShown());
        line->hidePanel();
        EXPECT_FALSE(panel.isShown());
    });
}

TEST_F(FileLines, TheWayUpReachesTheRootAndAVanishedFolderFallsBack)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        qel_refptr<CLoadPanel> panel(new CLoadPanel(gui.getDesktop(), gui.getMainForm(), 0, 0, 300, 200, u"t"));
        panel->open();
        ASSERT_NE(dynamic_cast<CEPanel*>(panel->getContainer()), nullptr) << "inside the parent window";
        // The layout inside the inner rectangle.
        const CIntRect inner = panel->getContainer()->getInnerRect();
        const int h = inner.m_max.y - inner.m_min.y;
        EXPECT_EQ(panel->getCloseButton()->getWindowRect().height(), 25);
        EXPECT_EQ(panel->getList()->getWindowRect().height(), h - 58 - 33);

        // One separator: the way up is there and leads to the root, which has none.
        panel->setFolder(CQelString(u"/tmp"));
        ASSERT_EQ(items(*panel).front(), "../") << "a folder line, with its mark";
        click(*panel, 0);
        EXPECT_EQ(toUtf8(panel->getFolder()), "/");
        const std::vector<std::string> root = items(*panel);
        EXPECT_TRUE(std::find(root.begin(), root.end(), "../") == root.end());
        EXPECT_TRUE(std::find(root.begin(), root.end(), "tmp/") != root.end());

        const fs::path gone = dir / "gone";
        fs::create_directories(gone);
        panel->setFolder(fromUtf8(gone.string()));
        fs::remove(gone);
        panel->refresh();
        EXPECT_EQ(toUtf8(panel->getFolder()), toUtf8(sysGetDocumentsFolder()));
    });
}

} // namespace
