/*
 * Lets the user browse the game's folders, open files and create new ones. Selecting a folder in
 * the tree sets m_directory and fills the list; activating a list entry opens that file in the 2D
 * editor and the property window. Menu picks arrive as events and go to runMenu, which acts on the
 * host or the server or opens a create dialog. OK in a dialog stores the typed name in its command
 * and executes it, and the command calls back into the window to make the file. Creation needs a
 * selected folder, and show must have run before any of this works.
 */
#include "game/ProjectWindow.h"

#include "control/Button.h"
#include "control/ListBox.h"
#include "control/TreeView.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineGUI.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "game/GameEditor.h"
#include "game/GameEditorHost.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "gamedir/TriggerClassFile.h"
#include "gui-description/Description.h"
#include "gui-description/GUICreator.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdPainters.h"
#include "server/Server.h"
#include "settings/EngineData.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "text/NumberFormat.h"
#include "text/Translation.h"
#include "view/TwoDEditor.h"

using namespace QelGame;

namespace QelEditor {

namespace {

CQelString tr(const char16_t* text)
{
    return CLanguageSystem::getInstance()->translate(CQelString(text));
}

// Numbered forms tried after the typed name: name0 .. name9999.
constexpr int kMaxNameNumber = 10000;

// Cuts both ways a control can call back, for use before its receiver is destroyed. Null is
// accepted because a window that was never shown has no controls.
void detach(CEBaseWindow* window)
{
    if (window) {
        window->eventReceiver = nullptr;
        window->keyHandler = nullptr;
    }
}

} // namespace

// --- commands --------------------------------------------------------------

void CreateNewEntity::createGUI(CGUICreator* creator, int /*a*/, int /*b*/)
{
    // The row is bound to the address of m_name: updateToValue writes the typed text there and
    // updateAll reads it back. The command must therefore outlive the rows.
    creator->addString(CQelString(u"Name"), &m_name, this);
}

void CreateNewEntity::execute()
{
    // The window's destructor calls forgetWindow, so a command that outlives its window must do
    // nothing here.
    if (m_window)
        m_window->createEntityFile();
}

void CreateNewTriggerClass::execute()
{
    if (m_window)
        m_window->createTriggerClassFile();
}

// --- object edit dialog ----------------------------------------------------

CObjectEditWindow::CObjectEditWindow(CEDesktop* desktop, CommandExecuteClass* object)
    : m_object(object), m_desktop(desktop)
{
}

CObjectEditWindow::~CObjectEditWindow()
{
    detach(m_form.get());
    detach(m_ok.get());
    detach(m_abort.get());
    // The rows refer to fields inside the command, so they are removed before the members are
    // released.
    if (m_builder)
        m_builder->clear();
}

// Lets the command describe its own rows into a new group, then turns the group into controls on
// the form. Without a command the group stays empty. The form must exist already, so show calls
// this after making it.
void CObjectEditWindow::buildRows()
{
    if (m_builder)
        m_builder->clear();
    qel_refptr<CGroupDesc> group = new CGroupDesc();
    if (m_object) {
        qel_refptr<CGroupGUIGenerator> generator = new CGroupGUIGenerator(group.get());
        m_object->createGUI(generator.get(), 0, 0);
    }
    m_builder = new CEngineGUIBuilder(m_form.get(), group.get());
    m_builder->setBlackLook(false);
    m_builder->build();
    const CIntRect client = m_form->getInnerRect();
    m_builder->setCaptionWidth(static_cast<int>(client.width() / 3.0));
}

// The form is made once and reused; closing the dialog only hides it. On the first call the rows
// must be built before layoutControls, which sizes them along with the buttons.
void CObjectEditWindow::show()
{
    if (m_form) {
        // The name row shows the command's current name.
        if (m_builder)
            m_builder->updateAll();
        m_form->show(false);
        return;
    }
    m_form = new CEForm(m_desktop, nullptr, new CEStdFormPainter());
    m_form->setSizeable(true);
    m_form->setBounds(0, 0, 400, 400);
    m_form->setCaption(m_object ? m_object->getClassName() : CQelString());
    m_form->show(true);
    // Set after show, so the form's first events cannot arrive before the buttons and rows exist.
    // The layout is done by a direct call at the end instead.
    m_form->eventReceiver = this;

    m_ok = new CEButton(m_desktop, m_form.get(), new CEStdButtonPainter());
    m_ok->setCaption(CQelString(u"OK"));
    // Button presses come in through keyHandler and end in the same receiveEvent as the form's own
    // events, where the sender tells them apart.
    m_ok->keyHandler = this;
    m_abort = new CEButton(m_desktop, m_form.get(), new CEStdButtonPainter());
    m_abort->setCaption(CQelString(u"Abort"));
    m_abort->keyHandler = this;
    buildRows();
    layoutControls();
}

void CObjectEditWindow::layoutControls()
{
    if (!m_form)
        return;
    const CIntRect client = m_form->getInnerRect();
    const int w = client.width();
    const int h = client.height();
    // The lowest 40 pixels are kept for the buttons. With an inner height of 360 the rows end at
    // 320 and the buttons run from 330 to 350.
    if (m_builder)
        m_builder->setBounds(0, 0, w, h - 40);
    if (m_ok)
        m_ok->setBounds(20, h - 30, 100, 20);
    if (m_abort)
        m_abort->setBounds(140, h - 30, 100, 20);
}

int CObjectEditWindow::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/, bool* /*handled*/)
{
    if (sender == m_form.get() && type == GuiEventChanged) {
        layoutControls();
        return 0;
    }
    if (type != GuiEventAction || !m_form)
        return 0;
    // Held for the call: the command may end the dialog's owner.
    qel_refptr<CObjectEditWindow> self(this);
    if (sender == m_ok.get()) {
        // The typed text must be in the command before execute reads it. Abort skips this step, so
        // the command keeps its old value.
        if (m_builder)
            m_builder->updateToValue();
        // Hidden before the command runs, and not shown again if the command fails, for example on
        // a name that is not allowed.
        m_form->hide();
        if (m_object)
            m_object->execute();
    } else if (sender == m_abort.get()) {
        m_form->hide();
        if (m_object)
            m_object->cancel();
    }
    return 0;
}

// --- project window --------------------------------------------------------

CProjectWindow::CProjectWindow(CEDesktop* desktop, CGameEditor* editor) : m_editor(editor), m_desktop(desktop)
{
    // Made here and not in show, because the destructor uses both commands without a test, even
    // when the window was never shown.
    m_newEntity = new CreateNewEntity(this);
    m_newTriggerClass = new CreateNewTriggerClass(this);
}

CProjectWindow::~CProjectWindow()
{
    // The commands point back to this window and the dialogs use them too, so that link is cut
    // before anything is released.
    m_newEntity->forgetWindow();
    m_newTriggerClass->forgetWindow();
    detach(m_form.get());
    detach(m_tree.get());
    detach(m_list.get());
    if (m_menu)
        m_menu->eventReceiver = nullptr;
}

GameInstance* CProjectWindow::getGameInstance() const
{
    // Null when no game is loaded or the store holds another kind of instance; callers must test
    // for it.
    return dynamic_cast<GameInstance*>(EntityGeneralStore::getInstance()->getGameInstance());
}

// Controls, menu and tree are made on the first call only, so the game must be loaded by then for
// its folders to appear. Later calls just show the form again.
void CProjectWindow::show()
{
    if (m_form) {
        m_form->show(false);
        return;
    }
    m_form = new CEForm(m_desktop, nullptr, new CEStdFormPainter());
    m_form->setSizeable(true);
    m_form->setBounds(0, 0, 400, 200);
    m_form->setCaption(tr(u"Project Window"));
    m_form->show(false);
    m_form->eventReceiver = this;

    m_tree = new CETreeView(m_desktop, m_form.get(), new CEStdPanelPainter());
    m_tree->eventReceiver = this;
    m_tree->keyHandler = this;
    m_list = new CEListBox(m_desktop, m_form.get(), new CEStdListBoxPainter());
    m_list->eventReceiver = this;
    m_list->keyHandler = this;
    buildMenu();

    if (GameInstance* game = getGameInstance()) {
        if (GameDirectory* root = game->getRootDirectory()) {
            // The folder travels as the item's user data, and receiveEvent gets it back from there
            // when the item is selected.
            CETreeItem* item = m_tree->addItem(m_tree->getRoot(), CQelString(u"Root"), root);
            addDirectoryItems(item, root);
        }
    }
    // Needed as a direct call, since the form got its receiver only after it was first sized.
    layoutControls();
    // Only the dialog objects are made here; their forms follow when each is first opened.
    m_newEntityDialog = new CObjectEditWindow(m_desktop, m_newEntity.get());
    m_newTriggerClassDialog = new CObjectEditWindow(m_desktop, m_newTriggerClass.get());
}

// The identifier given to an entry is what its action event brings back for runMenu, and what
// findMenuItem searches for when a check mark changes. An entry that acts needs both an identifier
// here and a case there.
void CProjectWindow::buildMenu()
{
    m_menu = new CEMenu(m_desktop, m_form.get());
    m_menu->eventReceiver = this;
    m_form->setMenu(m_menu);
    CEMenuItem* root = m_menu->getRootItem();

    CEMenuItem* game = root->addItem(tr(u"Game"));
    game->addItem(tr(u"Save"), kMenuSave);
    game->addItem(CQelString(u"-"), kMenuSeparator1);
    game->addItem(tr(u"Play"), kMenuPlay);
    game->addItem(tr(u"Pause"), kMenuPause);
    game->addItem(tr(u"Reset Game"), kMenuResetGame);
    game->addItem(tr(u"SingleStep"), kMenuSingleStep);
    CEMenuItem* speed = game->addItem(tr(u"Playback Speed"));
    speed->addItem(tr(u"Faster (2x)"), kMenuFaster);
    // The starting mark; from then on setSpeed moves it.
    speed->addItem(tr(u"Normal (1x)"), kMenuNormal)->setChecked(true);
    speed->addItem(tr(u"Slow (0.5x)"), kMenuSlow);
    speed->addItem(tr(u"Slower (0.25x)"), kMenuSlower);
    game->addItem(CQelString(u"-"), kMenuSeparator2);
    game->addItem(tr(u"God Mode"), kMenuGodMode);
    game->addItem(tr(u"Fly Mode"), kMenuFlyMode);
    game->addItem(tr(u"No Target Mode"), kMenuNoTarget);
    game->addItem(tr(u"New Day"), kMenuNewDay);

    CEMenuItem* create = root->addItem(tr(u"New"));
    create->addItem(tr(u"Entity"), kMenuNewEntity);
    create->addItem(tr(u"Directory"), kMenuNewDirectory);
    create->addItem(tr(u"TriggerClass"), kMenuNewTriggerClass);

    CEMenuItem* view = root->addItem(tr(u"View"));
    view->addItem(tr(u"Show Collision Boxes"), kMenuShowCollisionBoxes);
}

namespace {

// Searches depth first and matches only entries without children, because submenus such as
// "Playback Speed" are added without an identifier and must not match by accident. For kMenuSlow
// it enters "Game", then "Playback Speed", and stops at the third entry there.
CEMenuItem* findIn(CEMenuItem* item, int identifier)
{
    for (int i = 0; i < item->getItemCount(); ++i) {
        CEMenuItem* child = item->getItem(i);
        if (child->getItemCount() == 0 && child->getIdentifier() == identifier)
            return child;
        if (CEMenuItem* found = findIn(child, identifier))
            return found;
    }
    return nullptr;
}

} // namespace

CEMenuItem* CProjectWindow::findMenuItem(int identifier) const
{
    return m_menu ? findIn(m_menu->getRootItem(), identifier) : nullptr;
}

void CProjectWindow::addDirectoryItems(CETreeItem* item, GameDirectory* directory)
{
    // The scan that made the tree stops at its depth limit and never enters
    // a folder twice, so the recursion is bounded by it.
    for (int i = 0; i < directory->getFileCount(); ++i) {
        // Plain files are skipped, so the tree holds folders only; fillFileList does the reverse.
        auto* child = dynamic_cast<GameDirectory*>(directory->getFile(i));
        if (!child)
            continue;
        CETreeItem* childItem = m_tree->addItem(item, child->getName(), child);
        addDirectoryItems(childItem, child);
    }
}

void CProjectWindow::layoutControls()
{
    if (!m_form)
        return;
    const CIntRect client = m_form->getInnerRect();
    const int w = client.width();
    const int h = client.height();
    if (m_tree)
        m_tree->setBounds(0, 0, w / 2, h);
    // The list takes what the halving leaves over: a width of 391 splits into 195 and 196, so no
    // column stays uncovered.
    if (m_list)
        m_list->setBounds(w / 2, 0, w - w / 2, h);
}

// Null is allowed: it empties the list, and the create commands then do nothing until a folder is
// selected again.
void CProjectWindow::setDirectory(GameDirectory* directory)
{
    m_directory = directory;
    if (m_list)
        m_list->clear();
    if (m_directory)
        fillFileList();
}

void CProjectWindow::fillFileList()
{
    if (!m_list)
        return;
    m_list->clear();
    if (!m_directory)
        return;
    for (int i = 0; i < m_directory->getFileCount(); ++i) {
        GameFile* file = m_directory->getFile(i);
        if (!file || dynamic_cast<GameDirectory*>(file))
            continue;
        // The file pointer is stored as item data and read back with a static_cast in
        // receiveEvent, so nothing but a GameFile may be stored here.
        m_list->addItem(file->getName(), file);
    }
}

// Called from the editor's think, so the marks follow the server and engine settings whoever
// changes them. Without a server or engine data the marks concerned keep their last state. The
// speed marks are not handled here but in setSpeed.
void CProjectWindow::updateMenuChecks()
{
    if (Server* server = m_editor ? m_editor->getServer() : nullptr) {
        if (CEMenuItem* item = findMenuItem(kMenuGodMode))
            item->setChecked(server->getGodMode());
        if (CEMenuItem* item = findMenuItem(kMenuFlyMode))
            item->setChecked(server->getFlyMode());
        if (CEMenuItem* item = findMenuItem(kMenuNoTarget))
            item->setChecked(server->getNoTarget());
    }
    CGameEditorHost* host = m_editor ? m_editor->getHost() : nullptr;
    if (CEngineData* data = host ? host->getEngineData() : nullptr) {
        if (CEMenuItem* item = findMenuItem(kMenuShowCollisionBoxes))
            item->setChecked(data->getShowCollisionBoxes());
    }
}

void CProjectWindow::setSpeed(int identifier, float factor)
{
    if (CGameEditorHost* host = m_editor ? m_editor->getHost() : nullptr)
        host->setTimescale(factor);
    // The four entries behave as one choice: picking Slow checks it and clears Faster, Normal and
    // Slower. This happens even when there is no host to take the factor.
    for (int id : {kMenuFaster, kMenuNormal, kMenuSlow, kMenuSlower}) {
        if (CEMenuItem* item = findMenuItem(id))
            item->setChecked(id == identifier);
    }
}

void CProjectWindow::saveGame()
{
    GameInstance* game = getGameInstance();
    if (!game)
        return;
    // Zero means success; any other code is shown to the user in the message.
    const int code = game->save();
    if (code == 0)
        return;
    CQelString text(u"The game description could not be saved (error ");
    appendInt(text, code);
    text = text + CQelString(u").");
    showMessageBox(text, tr(u"Save"));
}

void CProjectWindow::runMenu(int identifier)
{
    // Both are looked up on each call because either may be absent, for instance the server when
    // no game runs. The entries that need them then do nothing.
    CGameEditorHost* host = m_editor ? m_editor->getHost() : nullptr;
    Server* server = m_editor ? m_editor->getServer() : nullptr;
    switch (identifier) {
    case kMenuSave:
        saveGame();
        break;
    case kMenuPlay:
        if (host)
            host->setPaused(false);
        break;
    case kMenuPause:
        if (host)
            host->setPaused(true);
        break;
    case kMenuSingleStep:
        if (host)
            host->requestSingleStep();
        break;
    case kMenuFaster:
        setSpeed(identifier, 2.0f);
        break;
    case kMenuNormal:
        setSpeed(identifier, 1.0f);
        break;
    case kMenuSlow:
        setSpeed(identifier, 0.5f);
        break;
    case kMenuSlower:
        setSpeed(identifier, 0.25f);
        break;
    case kMenuGodMode:
        // Only the server's flag is flipped; updateMenuChecks sets the mark from it afterwards.
        if (server)
            server->setGodMode(!server->getGodMode());
        break;
    case kMenuFlyMode:
        if (server)
            server->setFlyMode(!server->getFlyMode());
        break;
    case kMenuNoTarget:
        if (server)
            server->setNoTarget(!server->getNoTarget());
        break;
    case kMenuNewDay:
        if (server)
            server->advanceDayTimeTo(28800.0);
        break;
    case kMenuShowCollisionBoxes:
        if (CEngineData* data = host ? host->getEngineData() : nullptr)
            data->setShowCollisionBoxes(!data->getShowCollisionBoxes());
        break;
    case kMenuNewEntity:
        // Without a selected folder the dialog does not open, as the new file would have no place
        // to go.
        if (m_directory && m_newEntityDialog) {
            // The name is set before show, which refreshes the name row from the command when the
            // dialog already exists.
            m_newEntity->setName(EntityGeneralStore::getInstance()->makeUniqueEntityName());
            m_newEntityDialog->show();
        }
        break;
    case kMenuNewTriggerClass:
        if (m_directory && m_newTriggerClassDialog) {
            // The same suggestion each time; if it is in use, makeClassName numbers it, giving
            // TriggerName0 and so on.
            m_newTriggerClass->setName(CQelString(u"TriggerName"));
            m_newTriggerClassDialog->show();
        }
        break;
    default:
        // "Reset Game" and "New Directory" have no action.
        break;
    }
}

// Sorts events by sender: the form, the tree and the list each return on their own, so only other
// senders reach the menu test at the end.
int CProjectWindow::receiveEvent(CQelOB* sender, int type, int param, CQelOB* /*object*/, bool* /*handled*/)
{
    if (!m_form)
        return 0;
    if (sender == m_form.get()) {
        if (type == GuiEventChanged)
            layoutControls();
        return 0;
    }
    if (sender == m_tree.get()) {
        if (type == GuiEventTreeSelected) {
            CETreeItem* selected = m_tree->getSelected();
            // No selection, or user data that is not a folder, leads to a null directory and an
            // empty list.
            setDirectory(selected ? dynamic_cast<GameDirectory*>(selected->getUserData()) : nullptr);
        }
        return 0;
    }
    if (sender == m_list.get()) {
        if (type == GuiEventAction) {
            const int index = m_list->getSelectedIndex();
            // An action can come with no entry selected, so the index is checked before the item
            // data is read.
            if (index >= 0 && index < m_list->getItemCount()) {
                auto* file = static_cast<GameFile*>(m_list->getItemData(index));
                if (file && m_editor) {
                    if (C2DEditor* editor = m_editor->get2DEditor())
                        editor->openFile(file);
                    // Comes after openFile, so the property window ends up on the file even if
                    // opening it showed another object.
                    m_editor->showObject(file);
                }
            }
        }
        return 0;
    }
    if (type == GuiEventAction) {
        auto* item = dynamic_cast<CEMenuItem*>(sender);
        // Entries of other menus are ignored, since their identifiers may mean something else; for
        // this menu, param is the identifier.
        if (item && item->getMenu() == m_menu)
            runMenu(param);
    }
    return 0;
}

// Checks the typed name, finds a free variant of it and returns that with its file name. If Door
// and Door0 are taken, the result is Door1. It returns false when the name is not an identifier or
// no number is free, and the outputs must not be used then.
bool CProjectWindow::makeClassName(const CQelString& typed, const CQelString& extension, bool entity,
                                   CQelString& name, CQelString& fileName)
{
    GameInstance* game = getGameInstance();
    // Checked once, before numbering: digits added at the end cannot turn a valid identifier into
    // an invalid one.
    if (!isIdentifier(typed)) {
        showMessageBox(CQelString(u"A class name is made of the letters A-Z and a-z, the digits and \"_\", and "
                                  u"does not start with a digit: \"") +
                           typed + CQelString(u"\" is not one."),
                       tr(u"New"));
        return false;
    }
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    auto taken = [&](const CQelString& candidate) {
        CQelString candidateFile;
        // A candidate that gives no file name counts as taken, so the loop moves on to the next
        // number and its limit still ends the search.
        if (!makeGameFileName(candidate, extension, candidateFile))
            return true;
        if (game && game->findFile(candidateFile))
            return true;
        // Entity names are checked against the store, which works without a loaded game; trigger
        // classes are known only to the game.
        if (entity)
            return store->findDescription(candidate) != nullptr;
        return game && game->findTriggerClass(candidate) != nullptr;
    };
    name = typed;
    int i = 0;
    while (taken(name)) {
        // Numbers 0 to 9999 are tried; when the last one is taken too, the search gives up.
        if (i >= kMaxNameNumber)
            return false;
        // Starts again from the typed name, so the number replaces the previous one: Door1 follows
        // Door0, not Door01.
        name = typed;
        appendInt(name, i);
        ++i;
    }
    // Made again because the check above kept its file name in a local variable.
    return makeGameFileName(name, extension, fileName);
}

// Shared last step of both create methods. The file must already be in m_directory, because the
// list is refilled from there and would not show it otherwise.
void CProjectWindow::openCreated(GameFile* file)
{
    fillFileList();
    if (!m_editor)
        return;
    if (C2DEditor* editor = m_editor->get2DEditor())
        editor->openFile(file);
    m_editor->showObject(file);
}

// Returns null when no folder is selected or no name could be made. The result is a raw pointer;
// the local reference that kept the file alive during the call ends on return.
GameFile* CProjectWindow::createEntityFile()
{
    if (!m_directory)
        return nullptr;
    CQelString name, fileName;
    if (!makeClassName(m_newEntity->getName(), GameEntityFile::getExtension(), true, name, fileName))
        return nullptr;
    qel_refptr<GameEntityFile> file = new GameEntityFile();
    file->setName(fileName);
    file->setDirectory(m_directory);
    file->setGameInstance(getGameInstance());
    qel_refptr<GameEntityInstance> entity = new GameEntityInstance();
    // The entity carries the class name while the file carries the file name; makeClassName
    // derived the second from the first, so they belong together.
    entity->setName(name);
    file->setObject(entity.get());
    // Added only once name, folder, game and object are set, so the folder does not list a
    // half-made file.
    m_directory->addFile(file.get());
    openCreated(file.get());
    return file.get();
}

GameFile* CProjectWindow::createTriggerClassFile()
{
    if (!m_directory)
        return nullptr;
    CQelString name, fileName;
    // The false makes the name check look among the game's trigger classes instead of the entity
    // descriptions.
    if (!makeClassName(m_newTriggerClass->getName(), GameTriggerClassFile::getExtension(), false, name,
                       fileName))
        return nullptr;
    qel_refptr<GameTriggerClassFile> file = new GameTriggerClassFile();
    file->setName(fileName);
    file->setDirectory(m_directory);
    file->setGameInstance(getGameInstance());
    // Two objects with similar names: this one is the trigger class itself, and the
    // GameTriggerClassFile above is the folder entry that holds it.
    qel_refptr<TriggerClassFile> trigger = new TriggerClassFile();
    trigger->setName(name);
    file->setObject(trigger.get());
    m_directory->addFile(file.get());
    openCreated(file.get());
    return file.get();
}

} // namespace QelEditor
