// The save-game and load-game dialogs of the started application: the list
// of the save folder, picking with its preview, the name checks and the
// refusals while no game can be saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "bitmap/QelBitmap.h"
#include "canvas/RecordingCanvas.h"
#include "control/Button.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "font/FixedTestFont.h"
#include "form/Form.h"
#include "menu/SaveLoadGame.h"
#include "menu/SmallDialogs.h"
#include "support/MenuDialogFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

class SaveGameDialogs : public spacetest::MenuDialogFixture {
protected:
    static void makePicture(const std::string& file, const char* size) { convert({"-size", size, "xc:#a04020"}, file); }
};

TEST_F(SaveGameDialogs, AnEmptyFolderListsNothingAndLoadAsksForASave)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CLoadGame* load = gui.getLoadGame();
        ASSERT_NE(load, nullptr);
        EXPECT_FALSE(load->isShown()) << "built hidden";
        // The save folder may be missing as well.
        fs::remove_all(saves);
        load->open();
        EXPECT_TRUE(load->isShown());
        EXPECT_EQ(load->getSaveList()->getItemCount(), 0);
        EXPECT_FALSE(load->load());
        EXPECT_EQ(messageLine(gui), "Please select an existing savegame");
        EXPECT_TRUE(load->isShown()) << "the form stays open";
    });
}

TEST_F(SaveGameDialogs, TheListHoldsTheSaveFilesSortedWithTheirPreviews)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        for (const char* name : {"b.qelsave", "a.qelsave", "c.qelsave.bak", "d.txt", ".qelsave"})
            std::ofstream(saves + "/" + name) << "save";
        fs::create_directories(saves + "/folder.qelsave");
        makePicture(saves + "/b_1.jpg", "64x48");
        bool handled = false;
        CSaveGame* save = gui.getSaveGame();
        save->open();
        CEListBox* list = save->getSaveList();
        ASSERT_EQ(list->getItemCount(), 2);
        EXPECT_EQ(toUtf8(list->getItemText(0)), "a");
        EXPECT_EQ(toUtf8(list->getItemText(1)), "b");
        EXPECT_EQ(toUtf8(save->getNameEdit()->getCaption()), "Save1");

        // Nothing selected: nothing happens.
        save->pickEntry();
        EXPECT_EQ(toUtf8(save->getSaveName()), "");
        list->setSelectedIndex(1);
        handled = false;
        save->receiveEvent(list, 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(toUtf8(save->getNameEdit()->getCaption()), "b");
        ASSERT_NE(save->getPreview(), nullptr);
        EXPECT_EQ(save->getPreview()->getWidth(), 64);
        // "a" has no preview: the last one stays.
        list->setSelectedIndex(0);
        save->pickEntry();
        EXPECT_EQ(toUtf8(save->getNameEdit()->getCaption()), "a");
        EXPECT_EQ(save->getPreview()->getWidth(), 64);

        // A typed name, then reopening: the name and the preview stay.
        save->getNameEdit()->setCaption(CQelString(u"Typed"));
        save->hide();
        save->open();
        EXPECT_EQ(toUtf8(save->getNameEdit()->getCaption()), "Typed");
        ASSERT_NE(save->getPreview(), nullptr);
        EXPECT_EQ(toUtf8(save->savePath(save->getNameEdit()->getCaption())), saves + "/Typed.qelsave");

        // The preview paints unscaled at the box's corner.
        canvas->clearJournal();
        handled = false;
        save->receiveEvent(save->getPreviewBox(), 17, 0, canvas.get(), &handled);
        EXPECT_TRUE(handled);
        const std::vector<testsupport::Record> draws = canvas->journal().withBitmap(save->getPreview());
        ASSERT_FALSE(draws.empty());
        EXPECT_EQ(draws[0].kind, testsupport::Record::Draw);
        EXPECT_EQ(draws[0].destination.m_min.x, 0.0f);
        EXPECT_EQ(draws[0].destination.m_max.x, 64.0f);
        EXPECT_EQ(draws[0].destination.m_max.y, 48.0f);

        // The load dialog loads the picked entry; one that is no save game
        // (these hold "save") is refused with a message: the menus stay,
        // the file is kept and no game runs.
        CLoadGame* load = gui.getLoadGame();
        load->open();
        load->getSaveList()->setSelectedIndex(1);
        load->pickEntry();
        EXPECT_EQ(toUtf8(load->getSaveName()), "b");
        EXPECT_FALSE(load->load());
        EXPECT_TRUE(load->isShown());
        EXPECT_EQ(messageLine(gui).rfind("This savegame could not be loaded", 0), 0u) << messageLine(gui);
        EXPECT_EQ(testsupport::readFile(saves + "/b.qelsave"), "save");
        EXPECT_EQ(app.getCurrentState(), app.m_guilayer);
    });
}

TEST_F(SaveGameDialogs, SavingRefusesNamesOutsideTheFolderAndGamesThatCannotBeSaved)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CSaveGame* save = gui.getSaveGame();
        bool handled = false;
        save->open();
        const std::string before = saves + "/../x.qelsave";
        for (const char16_t* name : {u"", u"../x", u"a/b", u"..", u"c:x"}) {
            save->getNameEdit()->setCaption(CQelString(name));
            EXPECT_FALSE(save->save()) << toUtf8(CQelString(name));
            EXPECT_EQ(messageLine(gui), "Please enter a plain name for the savegame.");
            EXPECT_TRUE(save->isShown());
        }
        EXPECT_FALSE(fs::exists(before));
        // No game runs: nothing can be saved, and the dialog says so.
        save->getNameEdit()->setCaption(CQelString(u"Good"));
        EXPECT_FALSE(save->save());
        EXPECT_EQ(messageLine(gui), "This game cannot be saved.");
        EXPECT_TRUE(save->isShown());
        EXPECT_TRUE(fs::is_empty(saves));
        // Cancel closes.
        handled = false;
        save->receiveEvent(save->getCancelButton(), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(save->isShown());
    });
}

} // namespace
