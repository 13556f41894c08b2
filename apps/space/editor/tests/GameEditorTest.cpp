// The game editor's desktop and windows, the property editor, the project
// window's menu bar with the game controls, and the creation of entity and
// trigger class files from its dialogs.
#include <gtest/gtest.h>

#include <memory>

#include "canvas/RecordingCanvas.h"
#include "control/Button.h"
#include "control/ListBox.h"
#include "control/TreeView.h"
#include "core/LogCapture.h"
#include "core/Report.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineGUI.h"
#include "font/FixedTestFont.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "game/GameEditor.h"
#include "game/ProjectWindow.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "gamedir/TriggerClassFile.h"
#include "server/Server.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/GameEditorHostDouble.h"
#include "support/GameFolderFixture.h"
#include "support/RecordingNet.h"
#include "system/FileSizeLimit.h"
#include "text/TextConvert.h"
#include "view/EntityClassEditor.h"

using namespace QelGame;
using namespace QelEditor;

namespace {

// Runs a whole game editor over a small game folder on a recording canvas. SetUp prepares the
// folder, the store and the message capture but no editor: each test calls open() and then drives
// the windows by sending them the events that a click would cause.
class GameEditorTest : public entitytest::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        // The files are put in place before mount() and scan(), so that the scan finds them. One
        // lies in each of three nested folders, which lets the tests tell a folder's own files
        // from those below it.
        putFile("game/entities/crate.xmlentity", "");
        putFile("game/entities/doors/door.txt", "");
        putFile("game/readme.txt", "");
        mount();
        game->scan();
        // The store is a single global object, so the game set here has to be taken out again in
        // TearDown.
        EntityGeneralStore::getInstance()->setGameInstance(game.get());
        // Message boxes are collected as UTF-8 instead of being shown. The handler captures this
        // fixture, so it must not stay installed once the fixture is gone.
        previousHandler = qelSetMessageBoxHandler(
            [this](const CQelString& text, const CQelString&) { messages.push_back(toUtf8(text)); });
    }
    void TearDown() override
    {
        // The editor goes first, while the game, the store's link to it and the canvas it was
        // built on are all still there. The rest is undone after it, with the base fixture last.
        editor = nullptr;
        EntityGeneralStore::getInstance()->setGameInstance(nullptr);
        qelSetMessageBoxHandler(previousHandler);
        GameFolderTest::TearDown();
    }
    void open(int width = 800, int height = 600)
    {
        // Assigning a new canvas destroys the previous one, which an open editor still uses. A
        // test that opens twice must therefore set editor to null in between.
        canvas = std::make_unique<testsupport::RecordingCanvas>(width, height);
        // Set before build(), so that the windows are made with the fixed font already in place.
        canvas->Font()->setName(CQelString(testsupport::kFixedTestFontName));
        editor = new CGameEditor(canvas.get(), &host);
        editor->build();
    }
    CProjectWindow* project() const { return editor->getProjectWindow(); }
    // The menu entry chosen as a click on it would.
    void choose(int id)
    {
        CEMenuItem* item = project()->findMenuItem(id);
        // A fatal assertion returns from this helper only. The calling test goes on, so its own
        // checks must still hold or fail sensibly.
        ASSERT_NE(item, nullptr) << id;
        bool handled = false;
        // The event goes straight to the project window with the entry and its identifier; no menu
        // is opened and no mouse position is involved.
        project()->receiveEvent(item, GuiEventAction, id, nullptr, &handled);
    }
    void click(CEButton* button) { project()->getNewEntityDialog()->receiveEvent(button, GuiEventAction, -1, nullptr, nullptr); }
    // Chooses the folder in the tree as a click would: by its caption path.
    void chooseFolder(const std::vector<const char16_t*>& captions)
    {
        // The tree's root item carries no folder itself. The folder "Root" is its child, which is
        // why every path begins with that caption.
        CETreeItem* item = project()->getTree()->getRoot();
        for (const char16_t* caption : captions) {
            // Searches only the direct children, so a path must name each level. If two children
            // had the same caption, the last would be taken.
            CETreeItem* next = nullptr;
            for (int i = 0; i < item->getChildCount(); ++i)
                if (item->getChild(i)->getText() == CQelString(caption))
                    next = item->getChild(i);
            ASSERT_NE(next, nullptr) << toUtf8(CQelString(caption));
            item = next;
        }
        // Nothing but the selection is set; the file list and the project's current directory are
        // expected to follow from it.
        project()->getTree()->setSelected(item);
    }
    // Gives the rows in list order, so comparing the whole vector also checks the order and that
    // there are no extra rows.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < project()->getList()->getItemCount(); ++i)
            out.push_back(toUtf8(project()->getList()->getItemText(i)));
        return out;
    }
    // Confirms the dialog of the command with the typed name.
    GameFile* create(bool entity, const char16_t* name)
    {
        CObjectEditWindow* dialog =
            entity ? project()->getNewEntityDialog() : project()->getNewTriggerClassDialog();
        // Both commands can be handled as CreateNewEntity, so the code below serves either dialog.
        // The cast gives the two branches a common type.
        CreateNewEntity* command = entity ? static_cast<CreateNewEntity*>(project()->getNewEntityCommand())
                                          : project()->getNewTriggerClassCommand();
        // The menu entry comes before setName(), because choosing it fills in a proposed name that
        // would otherwise replace the typed one.
        choose(entity ? kMenuNewEntity : kMenuNewTriggerClass);
        command->setName(CQelString(name));
        // Without a chosen folder there is no directory and the count is 0. The growth of this
        // count is the only sign that a file was made.
        const int before = project()->getDirectory() ? project()->getDirectory()->getFileCount() : 0;
        dialog->receiveEvent(dialog->getOkButton(), GuiEventAction, -1, nullptr, nullptr);
        GameDirectory* directory = project()->getDirectory();
        // An unchanged count means that the dialog refused the name or had no folder to put the
        // file in; the caller gets null.
        if (!directory || directory->getFileCount() == before)
            return nullptr;
        // Takes the last file as the new one, which relies on the directory adding new files at
        // its end.
        return directory->getFile(directory->getFileCount() - 1);
    }

    // The font, canvas and host are declared before the editor and so outlive it even if TearDown
    // did not release it first.
    testsupport::FixedTestFontInstall font;
    std::unique_ptr<testsupport::RecordingCanvas> canvas;
    editortest::GameEditorHostDouble host;
    qel_refptr<CGameEditor> editor;
    std::vector<std::string> messages;
    QelMessageBoxHandler previousHandler;
};

CIntRect boundsOf(CEBaseWindow* window)
{
    return window->getWindowRect();
}

TEST_F(GameEditorTest, WindowsStandWhereTheyBelongAndTheDesktopIsAtLeast640By480)
{
    open(800, 600);
    EXPECT_EQ(CGameEditor::getGameEditor(), editor.get());
    // The properties take the right 250 of the desktop at full height: 800 - 250 = 550.
    EXPECT_EQ(boundsOf(editor->getPropertyEditor()->getForm()), CIntRect(550, 0, 800, 600));
    EXPECT_EQ(boundsOf(editor->get2DEditor()->getForm()), CIntRect(0, 300, 600, 600));
    EXPECT_EQ(boundsOf(project()->getForm()), CIntRect(0, 0, 400, 200));
    // Made in the order Properties, 2D Editor, Project Window: the last is on top.
    CEDesktop* desktop = editor->getDesktop();
    // Only a lower bound, since the desktop may hold more forms. The three windows are then found
    // by counting back from the top.
    ASSERT_GE(desktop->getFormCount(), 3);
    const int n = desktop->getFormCount();
    EXPECT_EQ(desktop->getForm(n - 3), editor->getPropertyEditor()->getForm());
    EXPECT_EQ(desktop->getForm(n - 2), editor->get2DEditor()->getForm());
    EXPECT_EQ(desktop->getForm(n - 1), project()->getForm());
    EXPECT_EQ(editor->getServer(), nullptr);

    // Releasing the last reference must also clear the static pointer, or getGameEditor() would
    // hand out a destroyed editor. It also has to happen before open() replaces the canvas.
    editor = nullptr;
    EXPECT_EQ(CGameEditor::getGameEditor(), nullptr);

    // Smaller than the minimum in both directions, so the desktop is expected to be larger than
    // its canvas.
    open(600, 400);
    EXPECT_EQ(editor->getDesktop()->getWidth(), 640);
    EXPECT_EQ(editor->getDesktop()->getHeight(), 480);
    // The same rule on the enlarged desktop: 640 - 250 = 390, measured from the desktop's width
    // and not the canvas's 600.
    EXPECT_EQ(boundsOf(editor->getPropertyEditor()->getForm()), CIntRect(390, 0, 640, 480));
}

TEST_F(GameEditorTest, TheMenuBarHoldsTheGameControlsInOrder)
{
    open();
    CEMenuItem* root = project()->getMenu()->getRootItem();
    std::vector<std::string> lines;
    // A std::function, because the lambda has to call itself by name for the submenus.
    std::function<void(CEMenuItem*, const std::string&)> walk = [&](CEMenuItem* item, const std::string& path) {
        for (int i = 0; i < item->getItemCount(); ++i) {
            CEMenuItem* child = item->getItem(i);
            const std::string caption = toUtf8(child->getCaption());
            // An entry with children gives no line of its own and only lengthens the path of those
            // below it.
            if (child->getItemCount() > 0) {
                walk(child, path + caption + "/");
            } else {
                // A leaf becomes its path, its identifier and a mark if it is checked, for example
                // "Game/Playback Speed/Normal (1x) 106 checked".
                lines.push_back(path + caption + " " + std::to_string(child->getIdentifier()) +
                                (child->isChecked() ? " checked" : ""));
            }
        }
    };
    walk(root, "");
    const std::vector<std::string> expected = {
        "Game/Save 100",
        "Game/- 10",
        "Game/Play 101",
        "Game/Pause 102",
        "Game/Reset Game 103",
        "Game/SingleStep 104",
        "Game/Playback Speed/Faster (2x) 105",
        "Game/Playback Speed/Normal (1x) 106 checked",
        "Game/Playback Speed/Slow (0.5x) 107",
        "Game/Playback Speed/Slower (0.25x) 108",
        "Game/- 11",
        "Game/God Mode 110",
        "Game/Fly Mode 111",
        "Game/No Target Mode 112",
        "Game/New Day 113",
        "New/Entity 120",
        "New/Directory 121",
        "New/TriggerClass 122",
        "View/Show Collision Boxes 123",
    };
    // Comparing everything at once fixes the order, the identifiers and the separators, and also
    // that normal speed is the only entry checked at the start.
    EXPECT_EQ(lines, expected);
}

TEST_F(GameEditorTest, SpeedPauseAndSingleStepSetTheHostsValues)
{
    open();
    choose(kMenuSlow);
    EXPECT_EQ(host.timescale, 0.5f);
    // The speeds exclude one another: checking one must clear the other three. These checks are
    // right at once, without a think() in between.
    for (int id : {kMenuFaster, kMenuNormal, kMenuSlow, kMenuSlower})
        EXPECT_EQ(project()->findMenuItem(id)->isChecked(), id == kMenuSlow) << id;
    const struct {
        int id;
        float factor;
    } speeds[] = {{kMenuFaster, 2.0f}, {kMenuSlower, 0.25f}, {kMenuNormal, 1.0f}};
    // The factors are powers of two and exact as floats, so they can be compared without a
    // tolerance.
    for (const auto& s : speeds) {
        choose(s.id);
        EXPECT_EQ(host.timescale, s.factor);
    }

    choose(kMenuPause);
    EXPECT_TRUE(host.paused);
    // Chosen while the game is paused, as a single step would be in use.
    choose(kMenuSingleStep);
    EXPECT_TRUE(host.stepframe);
    // Play also ends a pause, so no second click on Pause is needed.
    choose(kMenuPlay);
    EXPECT_FALSE(host.paused);

    // Entries without an action, and the collision boxes with their check.
    choose(kMenuResetGame);
    choose(kMenuNewDirectory);
    choose(kMenuShowCollisionBoxes);
    // The host's flag changes at once, while the entry's check is read only after the next
    // think().
    EXPECT_TRUE(host.engineData.getShowCollisionBoxes());
    editor->think(0.02);
    EXPECT_TRUE(project()->findMenuItem(kMenuShowCollisionBoxes)->isChecked());
    // The same entry switches the boxes off again, so it works as a toggle and not as a one-way
    // switch.
    choose(kMenuShowCollisionBoxes);
    editor->think(0.02);
    EXPECT_FALSE(project()->findMenuItem(kMenuShowCollisionBoxes)->isChecked());
}

TEST_F(GameEditorTest, ServerModesNeedARunningGame)
{
    open();
    // Without a game the entries change nothing.
    for (int id : {kMenuGodMode, kMenuFlyMode, kMenuNoTarget, kMenuNewDay})
        choose(id);
    // think() is run without a server too, since it brings the checks up to date and must cope
    // with there being none.
    editor->think(0.02);
    for (int id : {kMenuGodMode, kMenuFlyMode, kMenuNoTarget})
        EXPECT_FALSE(project()->findMenuItem(id)->isChecked());

    // A running game is the global server; without a player its modes stay
    // off, and the checks with them.
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    // Constructing the server is enough to make it the global one; nothing hands it to the editor.
    // The net system is declared first so that it outlives the server using it.
    auto server = std::make_unique<Server>(net.get(), nullptr);
    // An assertion, because the rest of the test has no meaning if the editor does not see this
    // server.
    ASSERT_EQ(editor->getServer(), server.get());
    choose(kMenuGodMode);
    editor->think(0.02);
    EXPECT_FALSE(project()->findMenuItem(kMenuGodMode)->isChecked());
    choose(kMenuNewDay);
    // Unlike the modes, the new day does not depend on a player.
    EXPECT_TRUE(server->isDay());
    // The server is destroyed while the editor is still open, and the editor must then report none
    // instead of keeping a dead pointer.
    server.reset();
    EXPECT_EQ(editor->getServer(), nullptr);
}

TEST_F(GameEditorTest, TheTreeShowsTheFoldersFromRootAndTheListTheirFiles)
{
    open();
    CETreeItem* root = project()->getTree()->getRoot();
    // The root item itself is not a folder; the game's top folder is its only child.
    ASSERT_EQ(root->getChildCount(), 1);
    EXPECT_EQ(root->getChild(0)->getText(), CQelString(u"Root"));
    chooseFolder({u"Root"});
    EXPECT_EQ(listed(), std::vector<std::string>{"readme.txt"});
    chooseFolder({u"Root", u"entities"});
    // Only the folder's own files are listed: door.txt, one level deeper, does not appear here.
    EXPECT_EQ(listed(), std::vector<std::string>{"crate.xmlentity"});
    chooseFolder({u"Root", u"entities", u"doors"});
    EXPECT_EQ(listed(), std::vector<std::string>{"door.txt"});

    // Picking a file opens it and shows it.
    chooseFolder({u"Root", u"entities"});
    project()->getList()->setSelectedIndex(0);
    // Setting the index only marks the row. The event that a click would send is delivered by
    // hand, and that is what opens the file.
    project()->receiveEvent(project()->getList(), GuiEventAction, -1, nullptr, nullptr);
    // The file is looked up by its name alone, without its folder.
    GameFile* crate = game->findFile(u"crate.xmlentity");
    EXPECT_EQ(editor->get2DEditor()->getFile(), crate);
    EXPECT_EQ(editor->getPropertyEditor()->getObject(), crate);
}

TEST_F(GameEditorTest, NewEntityFilesGetFreeNamesInTheChosenFolder)
{
    open();
    // No folder chosen: nothing is proposed or made.
    choose(kMenuNewEntity);
    // No form at all, rather than a hidden one: the dialog's form is not made until the command
    // can run.
    EXPECT_FALSE(project()->getNewEntityDialog()->getForm());

    chooseFolder({u"Root", u"entities"});
    choose(kMenuNewEntity);
    const CQelString proposed = project()->getNewEntityCommand()->getName();
    // Asking the store for a name does not use it up, so asking again here gives the very name
    // that was proposed.
    EXPECT_EQ(proposed, EntityGeneralStore::getInstance()->makeUniqueEntityName());
    ASSERT_TRUE(project()->getNewEntityDialog()->getForm());
    EXPECT_TRUE(project()->getNewEntityDialog()->getForm()->isVisible());
    EXPECT_EQ(project()->getNewEntityDialog()->getForm()->getCaption(), CQelString(u"CreateNewEntity"));
    // "Abort" hides the dialog and makes nothing.
    const int before = project()->getDirectory()->getFileCount();
    CObjectEditWindow* dialog = project()->getNewEntityDialog();
    dialog->receiveEvent(dialog->getAbortButton(), GuiEventAction, -1, nullptr, nullptr);
    EXPECT_FALSE(dialog->getForm()->isVisible());
    EXPECT_EQ(project()->getDirectory()->getFileCount(), before);
    choose(kMenuNewEntity);
    // Since the aborted dialog made nothing, the same name is still free and is proposed again.
    EXPECT_EQ(project()->getNewEntityCommand()->getName(), proposed);

    // "name" is an entity class, "name0" a file of the game: the new one is
    // "name1".
    qel_refptr<EntityClassDesc> taken(new EntityClassDesc());
    taken->setName(CQelString(u"edname"));
    EntityGeneralStore::getInstance()->addName(taken.get(), CQelString(u"edname"));
    // Now "edname" is taken by a class in the store and "edname0" by a file. The next call has to
    // avoid both kinds of use, which gives "edname1".
    ASSERT_NE(create(true, u"edname0"), nullptr);
    GameFile* made = create(true, u"edname");
    // Taken out before the result is checked, so that a failing assertion on it cannot leave the
    // name in the global store for later tests.
    EntityGeneralStore::getInstance()->removeName(CQelString(u"edname"), taken.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), CQelString(u"edname1.xmlentity"));
    auto* file = dynamic_cast<GameEntityFile*>(made);
    ASSERT_NE(file, nullptr);
    // The class inside carries the file's name without the extension, so the number added to the
    // file has to reach the class as well.
    EXPECT_EQ(file->getObject()->getName(), CQelString(u"edname1"));
    EXPECT_EQ(file->getDirectory(), project()->getDirectory());
    EXPECT_EQ(file->getGameInstance(), game.get());
    // The new files follow the existing one in the order in which they were made.
    EXPECT_EQ(listed(), (std::vector<std::string>{"crate.xmlentity", "edname0.xmlentity", "edname1.xmlentity"}));
    // The new class is open in the 2D editor and shown in the properties.
    EXPECT_EQ(editor->get2DEditor()->getFile(), made);
    EXPECT_NE(dynamic_cast<CEntityClassEditor*>(editor->get2DEditor()->getSubEditor()), nullptr);
    EXPECT_EQ(editor->getPropertyEditor()->getObject(), made);
    EXPECT_TRUE(messages.empty());
}

TEST_F(GameEditorTest, NamesThatAreNoClassNamesCreateNothing)
{
    open();
    chooseFolder({u"Root", u"entities"});
    for (bool entity : {true, false}) {
        // A way out of the folder, a path separator, an empty name, a space, a leading digit, a
        // colon and letters outside ASCII: each breaks the rule for class names in its own way.
        for (const char16_t* name : {u"../x", u"a/b", u"", u"a b", u"9lives", u"C:x", u"\u00e9t\u00e9"}) {
            // Cleared for each name, so that exactly one message per refused name can be checked.
            messages.clear();
            EXPECT_EQ(create(entity, name), nullptr) << toUtf8(CQelString(name));
            EXPECT_EQ(messages.size(), 1u) << toUtf8(CQelString(name));
        }
    }
    EXPECT_EQ(listed(), std::vector<std::string>{"crate.xmlentity"});
    // Taken as a path from user/entities, "../x" would have put the file in user, one folder up,
    // so the list alone would not show it.
    EXPECT_FALSE(std::filesystem::exists(dir / "user" / "x.xmlentity"));
}

TEST_F(GameEditorTest, TriggerClassesAreProposedAsTriggerNameAndNeverShareAFile)
{
    open();
    chooseFolder({u"Root"});
    choose(kMenuNewTriggerClass);
    // A fixed text, unlike the entity's proposal. It is not made unique until the file is created.
    EXPECT_EQ(project()->getNewTriggerClassCommand()->getName(), CQelString(u"TriggerName"));
    EXPECT_EQ(project()->getNewTriggerClassDialog()->getForm()->getCaption(), CQelString(u"CreateNewTriggerClass"));
    GameFile* first = create(false, u"TriggerName");
    // The same name again, now taken by the first file: the second gets the first free number,
    // starting at 0.
    GameFile* second = create(false, u"TriggerName");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getName(), CQelString(u"TriggerName.xmltriggerclass"));
    EXPECT_EQ(second->getName(), CQelString(u"TriggerName0.xmltriggerclass"));
    auto* file = dynamic_cast<GameTriggerClassFile*>(second);
    ASSERT_NE(file, nullptr);
    // The class is renamed together with its file; otherwise two classes would share one name.
    EXPECT_EQ(file->getObject()->getName(), CQelString(u"TriggerName0"));
    // No sub-editor for trigger classes: the 2D editor shows nothing.
    EXPECT_EQ(editor->get2DEditor()->getSubEditor(), nullptr);
    // The properties show the new file even though the 2D editor has no view for it.
    EXPECT_EQ(editor->getPropertyEditor()->getObject(), second);
}

TEST_F(GameEditorTest, SaveWritesTheNewClassesAndReportsAFailure)
{
    open();
    chooseFolder({u"Root", u"entities"});
    ASSERT_NE(create(true, u"SavedOne"), nullptr);
    choose(kMenuSave);
    EXPECT_TRUE(messages.empty());
    // The file is written to the user folder, under the same subfolder that was chosen in the
    // tree.
    EXPECT_TRUE(std::filesystem::exists(dir / "user" / "entities" / "SavedOne.xmlentity"));

    ASSERT_NE(create(true, u"TooBig"), nullptr);
    {
        // The limit lasts only to the end of this block, so the checks after it run without the
        // restriction. It is set after the class was created, so that saving is the step that
        // fails.
        testsupport::FileSizeLimit limit(16);
        choose(kMenuSave);
    }
    // One message for the one class that could not be written.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
    // The good file is still there.
    EXPECT_TRUE(std::filesystem::exists(dir / "user" / "entities" / "SavedOne.xmlentity"));
}

TEST_F(GameEditorTest, ThePropertyEditorHoldsItsObjectAndForgetsWhatIsDeletedAboveIt)
{
    open();
    CPropertyEditor* properties = editor->getPropertyEditor();
    qel_refptr<EntityModulDesc> d(new EntityModulDesc());
    d->setName(CQelString(u"PEBox"));
    qel_refptr<EntityModulInstance> parent(new EntityModulInstance(d.get()));
    qel_refptr<EntityModulInstance> child(new EntityModulInstance(d.get()));
    // The link is made in both directions by hand: the child knows its parent, and the parent
    // lists the child.
    child->setParent(parent.get());
    parent->pushBackChild(child.get());

    properties->setObject(child.get());
    CEngineGUIBuilder* builder = properties->getBuilder();
    ASSERT_NE(builder, nullptr);
    properties->setObject(child.get());
    // Showing the same object again keeps the panel, which the unchanged builder pointer proves.
    EXPECT_EQ(properties->getBuilder(), builder); // not rebuilt

    // Deleting something below the shown object leaves the panel.
    properties->setObject(parent.get());
    // The deleted child lies below the shown parent, and the parent itself lives on, so the panel
    // may stay.
    properties->forgetObject(child.get());
    EXPECT_EQ(properties->getObject(), parent.get());
    // Deleting the shown object's parent, or the object, empties it.
    properties->setObject(child.get());
    // The shown child would go with its parent, so forgetting the parent has to empty the panel
    // too.
    properties->forgetObject(parent.get());
    EXPECT_EQ(properties->getObject(), nullptr);
    // The panel goes together with the object, so no control is left that refers to it.
    EXPECT_EQ(properties->getBuilder(), nullptr);
    properties->setObject(parent.get());
    properties->forgetObject(parent.get());
    EXPECT_EQ(properties->getObject(), nullptr);

    // The shown object is held: it outlives every other holder.
    properties->setObject(child.get());
    // A plain pointer that does not hold the object, kept for comparing after the last reference
    // of the test is gone.
    CQelOB* raw = child.get();
    parent->removeChild(raw == nullptr ? nullptr : child.get());
    // From here on the property editor's own reference is the one that keeps the object alive.
    child = nullptr;
    EXPECT_EQ(properties->getObject(), raw);
    // This lets go of that last reference, so raw must not be used after it.
    properties->setObject(nullptr);
    EXPECT_EQ(properties->getObject(), nullptr);
}

} // namespace

// The control log of the end-to-end tests: the forms, menus, tree and file
// rows and the open class's toolbar at their desktop rectangles, logged again only when they
// change; opening a class logs its modules and connections.
TEST_F(GameEditorTest, TheControlLogGivesTheRectanglesOfTheControlsOnceEach)
{
    open();
    chooseFolder({u"Root", u"entities"});
    // Capturing starts after the folder was chosen, so only what follows is counted.
    testsupport::LogCapture log;
    ASSERT_NE(create(true, u"logged"), nullptr);
    // A newly created class is empty, hence the two zeros. This line does not depend on the
    // control log being switched on.
    EXPECT_TRUE(log.contains("Entity class logged opened: 0 moduls, 0 connections"));
    editor->paint();
    EXPECT_EQ(log.countStartingWith("control "), 0) << "off by default";
    editor->setControlLog(true);
    // The control lines are written during paint(), so switching the log on shows nothing until
    // the next one.
    editor->paint();
    for (const char* line : {"control form/Properties 550,0,800,600", "control form/2D Editor 0,300,600,600",
                             "control form/Project Window 0,0,400,200"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(log.countStartingWith("control button/Preview "), 1);
    // The prefix also matches the entries below "Game", so more than one line is expected.
    EXPECT_GT(log.countStartingWith("control menu/Project Window/Game"), 1);
    EXPECT_GT(log.countStartingWith("control menu/2D Editor/"), 0);
    // The project window's tree rows by their path, the expand boxes beside
    // them, and the rows of the file list in view; a folder's rows once it
    // is expanded.
    for (const char* line : {"control tree/Root ", "control treebox/Root ", "control file/logged.xmlentity "})
        EXPECT_EQ(log.countStartingWith(line), 1) << line;
    // chooseFolder() selected "entities" without expanding its parent, so the folder is current
    // and yet has no visible row.
    EXPECT_EQ(log.countStartingWith("control tree/Root/entities "), 0) << "Root is collapsed";
    // The child of the root item is the folder "Root"; expanding it brings its subfolders into
    // view.
    project()->getTree()->expand(project()->getTree()->getRoot()->getChild(0));
    editor->paint();
    EXPECT_EQ(log.countStartingWith("control tree/Root/entities "), 1);
    // The count is taken right after a paint, so a second paint with nothing changed must add no
    // line at all.
    const size_t logged = log.lines.size();
    editor->paint();
    EXPECT_EQ(log.lines.size(), logged) << "nothing changed";
    // The same description can be had as one string, with each control on a line ended by a
    // newline, whether or not it was just logged.
    EXPECT_NE(editor->describeControls().find("control form/Properties 550,0,800,600\n"), std::string::npos);
}
