// CSaveGame and CLoadGame: the two save-game forms of the menus. Both list
// the save games ("<name>.qelsave") of the user save folder and show the
// chosen one's preview ("<name>_1.jpg") unscaled beside the list. The save
// dialog saves the running game under the name typed into its edit, the
// load dialog loads the entry picked last. Each builds its form hidden in
// its constructor; the desktop owns the windows. The picked name, the
// preview and the edit's text stay between openings.
//
// Main thread only, inside the desktop's event dispatch.
#pragma once

#include <vector>

#include "menu/SmallDialogs.h"

class CGameApplication;
class CQelBitmap;

// The titles of the save games in a folder: the names of the plain files
// ending in ".qelsave", without that ending, sorted.
std::vector<CQelString> listSaveGames(const CQelString& folder);

// What the two dialogs share: the list, the preview and its three info
// labels, the separator.
class CSaveGameDialog : public CMenuDialog {
public:
    static constexpr const char16_t* kSaveExtension = u".qelsave";
    static constexpr const char16_t* kPreviewSuffix = u"_1.jpg";

    CSaveGameDialog(CEDesktop* desktop, CGameApplication* application);
    ~CSaveGameDialog() override;

    // Refills the list from the save folder and shows the form centred.
    void open();
    // Takes the selected entry (nothing without one) and its preview.
    void pickEntry();

    CEListBox* getSaveList() const { return m_list; }
    CEPaintBox* getPreviewBox() const { return m_previewBox; }
    CQelBitmap* getPreview() const { return m_preview.get(); }
    const CQelString& getSaveName() const { return m_saveName; }
    // The save folder's file for a name.
    CQelString savePath(const CQelString& name) const;

protected:
    // The controls both forms have, at the heights the form gives.
    void buildCommon(CEDesktop* d, CEForm* form);
    // Preview painting; true when the event was the preview's.
    bool paintPreview(CQelOB* sender, int type, CQelOB* object);
    void message(const CQelString& text);
    virtual void onPicked() {}

    CGameApplication* m_app;
    qel_refptr<CQelBitmap> m_preview;
    CQelString m_saveName;
    CEPaintBox* m_previewBox = nullptr;
    CELabel* m_info[3] = {};
    CEBevel* m_separator = nullptr;
    CEListBox* m_list = nullptr;
};

class CSaveGame : public CSaveGameDialog {
public:
    // Shown when the running game cannot be saved (no game, or a voxel
    // world, which the shutdown save and the autosave keep).
    static constexpr const char16_t* kCannotSave = u"This game cannot be saved.";
    // Shown for a typed name that is not a plain file name.
    static constexpr const char16_t* kBadName = u"Please enter a plain name for the savegame.";

    CSaveGame(CEDesktop* desktop, CGameApplication* application);

    // Saves under the edit's text; false when refused (the form stays).
    bool save();
    CEEdit* getNameEdit() const { return m_nameEdit; }
    CEButton* getSaveButton() const { return m_save; }
    CEButton* getCancelButton() const { return m_cancel; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;
    void onPicked() override;

    CELabel* m_nameLabel = nullptr;
    CELabel* m_listLabel = nullptr;
    CEButton* m_save = nullptr;
    CEEdit* m_nameEdit = nullptr;
    CEButton* m_cancel = nullptr;
};

class CLoadGame : public CSaveGameDialog {
public:
    static constexpr const char16_t* kNoSave = u"Please select an existing savegame";
    static constexpr const char16_t* kNotLoaded =
        u"This savegame could not be loaded (see the log). The file is kept as it is, and a running game goes on unchanged.";

    CLoadGame(CEDesktop* desktop, CGameApplication* application);

    // Loads the entry picked last; false when there is no such save.
    bool load();
    CEButton* getLoadButton() const { return m_load; }
    CEButton* getCloseButton() const { return m_close; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CELabel* m_listLabel = nullptr;
    CEButton* m_load = nullptr;
    CEButton* m_close = nullptr;
};
