// The "Project Window" of the game editor: the tree of the game's folders
// from "Root", the list of the files in the chosen folder and the menu bar
// with the game controls (save, play, pause, single step, playback speed,
// god, fly and no-target modes, a new day, collision boxes) and the creation
// of entity and trigger classes in the chosen folder.
//
// A typed class name becomes a class name and a file name: it must be a
// declarable name (ASCII letters, digits and "_", not starting with a digit)
// or nothing is created and a message says why, so no file can land outside
// the chosen folder. A name that an entity class, or a file of the same kind
// in the game, already uses gets the first free number appended, for trigger
// classes as for entity classes, so two files never share one name.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "gui-description/Command.h"
#include "text/QelString.h"

class CEDesktop;
class CEForm;
class CEButton;
class CEListBox;
class CEMenu;
class CEMenuItem;
class CETreeItem;
class CETreeView;
class CEngineGUIBuilder;

namespace QelGame {
class GameDirectory;
class GameFile;
class GameInstance;
}

namespace QelEditor {

class CGameEditor;
class CProjectWindow;

// The identifiers of the menu bar's entries.
enum EProjectMenuId : int {
    kMenuSeparator1 = 10,
    kMenuSeparator2 = 11,
    kMenuSave = 100,
    kMenuPlay = 101,
    kMenuPause = 102,
    kMenuResetGame = 103,
    kMenuSingleStep = 104,
    kMenuFaster = 105,
    kMenuNormal = 106,
    kMenuSlow = 107,
    kMenuSlower = 108,
    kMenuGodMode = 110,
    kMenuFlyMode = 111,
    kMenuNoTarget = 112,
    kMenuNewDay = 113,
    kMenuNewEntity = 120,
    kMenuNewDirectory = 121,
    kMenuNewTriggerClass = 122,
    kMenuShowCollisionBoxes = 123,
};

// The command behind a creation dialog: the typed name.
class CreateNewEntity : public CommandExecuteClass {
public:
    explicit CreateNewEntity(CProjectWindow* window) : m_window(window) {}
    CQelString getClassName() override { return CQelString(u"CreateNewEntity"); }
    void createGUI(CGUICreator* creator, int a, int b) override;
    void execute() override;
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    void forgetWindow() { m_window = nullptr; }

protected:
    CQelString m_name;
    CProjectWindow* m_window;
};

class CreateNewTriggerClass : public CreateNewEntity {
public:
    using CreateNewEntity::CreateNewEntity;
    CQelString getClassName() override { return CQelString(u"CreateNewTriggerClass"); }
    void execute() override;
};

// A small dialog that edits the object's rows, with "OK" (runs the command)
// and "Abort" (cancels it); both hide the dialog.
class CObjectEditWindow : public ReferenceQelOB {
public:
    CObjectEditWindow(CEDesktop* desktop, CommandExecuteClass* object);
    ~CObjectEditWindow() override;

    void show();
    void layoutControls();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CEForm* getForm() const { return m_form.get(); }
    CEButton* getOkButton() const { return m_ok.get(); }
    CEButton* getAbortButton() const { return m_abort.get(); }
    CEngineGUIBuilder* getBuilder() const { return m_builder.get(); }

private:
    void buildRows();

    qel_refptr<CommandExecuteClass> m_object;
    qel_refptr<CEForm> m_form;
    qel_refptr<CEngineGUIBuilder> m_builder;
    CEDesktop* m_desktop;
    qel_refptr<CEButton> m_ok;
    qel_refptr<CEButton> m_abort;
};

class CProjectWindow : public ReferenceQelOB {
public:
    CProjectWindow(CEDesktop* desktop, CGameEditor* editor);
    ~CProjectWindow() override;

    void show();
    void layoutControls();
    void fillFileList();
    void addDirectoryItems(CETreeItem* item, QelGame::GameDirectory* directory);
    // The check marks of the server modes and of the collision boxes.
    void updateMenuChecks();
    // What the creation dialogs' OK runs; a refused or unplaceable name
    // creates nothing. The new file, or null.
    QelGame::GameFile* createEntityFile();
    QelGame::GameFile* createTriggerClassFile();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    // The folder the tree has chosen; setting it fills the file list.
    void setDirectory(QelGame::GameDirectory* directory);
    QelGame::GameDirectory* getDirectory() const { return m_directory; }
    CEForm* getForm() const { return m_form.get(); }
    CETreeView* getTree() const { return m_tree.get(); }
    CEListBox* getList() const { return m_list.get(); }
    CEMenu* getMenu() const { return m_menu; }
    // The entry of the identifier anywhere in the menu bar, null for none.
    CEMenuItem* findMenuItem(int identifier) const;
    CreateNewEntity* getNewEntityCommand() const { return m_newEntity.get(); }
    CreateNewTriggerClass* getNewTriggerClassCommand() const { return m_newTriggerClass.get(); }
    CObjectEditWindow* getNewEntityDialog() const { return m_newEntityDialog.get(); }
    CObjectEditWindow* getNewTriggerClassDialog() const { return m_newTriggerClassDialog.get(); }

private:
    void buildMenu();
    void runMenu(int identifier);
    void setSpeed(int identifier, float factor);
    void saveGame();
    void openCreated(QelGame::GameFile* file);
    // The game description whose folders the window shows, null for none.
    QelGame::GameInstance* getGameInstance() const;
    // A free class name from the typed one, false (reported) when the name
    // is refused or every numbered form is taken.
    bool makeClassName(const CQelString& typed, const CQelString& extension, bool entity, CQelString& name,
                       CQelString& fileName);

    qel_refptr<CEForm> m_form;
    CGameEditor* m_editor;
    QelGame::GameDirectory* m_directory = nullptr;
    CEDesktop* m_desktop;
    qel_refptr<CETreeView> m_tree;
    qel_refptr<CEListBox> m_list;
    // Owned by the form once attached.
    CEMenu* m_menu = nullptr;
    qel_refptr<CreateNewEntity> m_newEntity;
    qel_refptr<CreateNewTriggerClass> m_newTriggerClass;
    qel_refptr<CObjectEditWindow> m_newEntityDialog;
    qel_refptr<CObjectEditWindow> m_newTriggerClassDialog;
};

} // namespace QelEditor
