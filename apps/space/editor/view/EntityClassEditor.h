// The sub-editor of an entity class file: the class graph of the file's
// stored entity class, a menu bar on the 2D editor's form with every module
// class by category (new modules land at the view's centre under a free
// "Unnamed<n>" name), and the toolbar buttons "Preview", "Destroy Entity"
// and "Delete Moduls".
//
// The preview builds the class under "<name>_TEMP" on the running game's
// server and places one entity of it in front of the player, which box
// queries pass over. The preview belongs to the server it was made on: once
// that server has gone it is only forgotten, and a class name is removed
// only from the server that registered it.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "view/SubEditor.h"

class CEButton;
class CEMenu;
class CEMenuItem;

namespace QelGame {
class EntityClass;
class GameEntityInstance;
class ServerCore;
}

namespace QelEditor {

class CEntityClassDataModel;

// Builds nested menus from "folder/folder/leaf" paths (separators "/", "\"
// and ":"); folders with the same captions are shared. Every new entry, a
// folder or a leaf, takes the next id from 1000 on. A chosen leaf tells the
// receiver (sender: this control, type 0, its value and object).
class CMenuHierarchieControl : public ReferenceQelOB {
public:
    explicit CMenuHierarchieControl(CEMenu* menu);
    ~CMenuHierarchieControl() override;

    void addEntry(const CQelString& path, int value, CQelOB* object);
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    void setReceiver(CQelOB* receiver) { m_receiver = receiver; }
    CEMenu* getMenu() const { return m_menu; }
    int getNextId() const { return m_nextId; }
    // The leaf entry of the value, null for none.
    CEMenuItem* findLeaf(int value) const;

private:
    struct Entry {
        int value;
        CQelOB* object;
    };
    CEMenu* m_menu;
    int32_t m_nextId = 1000;
    CQelOB* m_receiver = nullptr;
    std::map<CEMenuItem*, Entry> m_entries;
};

class CEntityClassEditor : public CSubEditor {
public:
    CEntityClassEditor(C2DEditor* owner, QelGame::GameEntityInstance* entity);
    ~CEntityClassEditor() override;

    CEntityClassDataModel* getClassModel() const;
    void createControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    void destroyControls(CEScrollBox* scrollBox, CEPanel* toolbar) override;
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    void createPreview();
    void destroyPreview();
    void deleteSelectedModules();

    CMenuHierarchieControl* getMenuControl() const { return m_menuControl.get(); }
    CEButton* getPreviewButton() const { return m_previewButton.get(); }
    CEButton* getDestroyButton() const { return m_destroyButton.get(); }
    CEButton* getDeleteButton() const { return m_deleteButton.get(); }
    bool isPreviewing() const { return m_previewing; }
    const CQelString& getPreviewName() const { return m_previewName; }
    QelGame::EntityClass* getPreviewClass() const { return m_previewClass.get(); }

private:
    qel_refptr<CMenuHierarchieControl> m_menuControl;
    QelGame::GameEntityInstance* m_class;
    CQelString m_previewName;
    qel_refptr<QelGame::EntityClass> m_previewClass;
    // The server the preview was made on, and whether it still lives.
    QelGame::ServerCore* m_previewServer = nullptr;
    uint64_t m_previewSerial = 0;
    SCode m_previewCode;
    bool m_previewing = false;
    qel_refptr<CEButton> m_previewButton;
    qel_refptr<CEButton> m_destroyButton;
    qel_refptr<CEButton> m_deleteButton;
};

} // namespace QelEditor
