// The developer-mode game setup forms of the start screen:
//   CServerCreate   "Create New Game": the classic maps of "maps/" with
//                   their previews ("<name>_1.jpg", "_2.jpg", ...) and
//                   readme ("<name>.txt"), the server fields, Start
//   CAdvProperties  "Erweiterte Einstellungen": the map rotation list,
//                   edited with the map chooser CSelectMap ("Select Map")
//   CGameRulesForm  "Game Rules": game type, limits, the teams, edited with
//                   CTeamEdit ("Team") as "name@colour", and switches
//   CJoinGame       "Join": a server browser's layout whose Join hands the
//                   typed host to the game layer
// Only the map path, the server mode and the join host reach the game; the
// other fields are forms that keep their values between openings.
//
// Maps, previews and readmes are content names, found and read through the
// mounted file system. Each dialog is the event receiver of its controls;
// the desktop owns the windows. Main thread only, inside the desktop's
// event dispatch.
#pragma once

#include <cstdint>
#include <vector>

#include "menu/SmallDialogs.h"

class CECheckBox;
class CGameApplication;
class CQelBitmap;

// The titles of the classic maps: "maps/*.qel3dmap" of every mount, in
// name order, without folder and extension.
std::vector<CQelString> listClassicMaps();

// The preview images and readme of one classic map, as the server dialog
// and the map chooser show them.
class CMapPreview {
public:
    explicit CMapPreview(CEDesktop* desktop);
    ~CMapPreview();

    // The map becomes the shown one at image 1 ("maps/<name>_1.jpg" when it
    // exists; otherwise the last picture stays).
    void pick(const CQelString& name);
    // The next or previous image when it exists; false when the index stays.
    bool next();
    bool prev();
    // The readme's lines into the readme view, when the map has one.
    void showReadme();
    void dropBitmap();

    const CQelString& getName() const { return m_name; }
    int32_t getImageIndex() const { return m_index; }
    CQelBitmap* getBitmap() const { return m_bitmap.get(); }
    CReadmeView* getReadmeView() const { return m_readme.get(); }
    static CQelString imagePath(const CQelString& name, int32_t number);

private:
    bool load(const CQelString& path);

    qel_refptr<CEDesktopLink> m_desktop;
    qel_refptr<CQelBitmap> m_bitmap;
    CQelString m_name;
    int32_t m_index = 0;
    qel_refptr<CReadmeView> m_readme;
};

class CSelectMap : public CMenuDialog {
public:
    explicit CSelectMap(CEDesktop* desktop);
    ~CSelectMap() override;

    // Builds the form when needed, then refills the list and shows it.
    void open();
    void fillMapList();
    // Ties the chooser to an entry of the rotation list: the index Add
    // appended, or -1 for the list's selected entry.
    void setTarget(CEListBox* list, int32_t index, const CQelString& result);
    void selectMap();
    void onOk();
    void onCancel();

    CMapPreview& preview() { return m_preview; }
    const CQelString& getResult() const { return m_result; }
    CEListBox* getMapList() const { return m_mapList; }
    CEEdit* getNameEdit() const { return m_nameEdit; }
    CEPaintBox* getPreviewBox() const { return m_previewBox; }
    CEButton* getOkButton() const { return m_ok; }
    CEButton* getCancelButton() const { return m_cancel; }
    CEButton* getReadmeButton() const { return m_readmeButton; }
    CEButton* getPrevButton() const { return m_prev; }
    CEButton* getNextButton() const { return m_next; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CMapPreview m_preview;
    CQelString m_result;
    CEListBox* m_target = nullptr;
    int32_t m_targetIndex = -1;
    CELabel* m_playerInfo = nullptr;
    CELabel* m_info = nullptr;
    CELabel* m_mapNameLabel = nullptr;
    CEPaintBox* m_previewBox = nullptr;
    CEListBox* m_mapList = nullptr;
    CEEdit* m_nameEdit = nullptr;
    CEButton* m_ok = nullptr;
    CEButton* m_cancel = nullptr;
    CEButton* m_readmeButton = nullptr;
    CEButton* m_prev = nullptr;
    CEButton* m_next = nullptr;
};

class CAdvProperties : public CMenuDialog {
public:
    explicit CAdvProperties(CEDesktop* desktop);
    ~CAdvProperties() override;

    void addMap();
    void editMap();
    // -1 without a selection.
    int removeSelectedMap();
    void clearMaps();
    int moveMapUp();
    int moveMapDown();

    CSelectMap* getMapChooser() const { return m_chooser.get(); }
    CEListBox* getRotationList() const { return m_rotation; }
    CEButton* getAddButton() const { return m_add; }
    CEButton* getDeleteButton() const { return m_delete; }
    CEButton* getDeleteAllButton() const { return m_deleteAll; }
    CEButton* getEditButton() const { return m_edit; }
    CEButton* getUpButton() const { return m_up; }
    CEButton* getDownButton() const { return m_down; }
    CEButton* getOkButton() const { return m_ok; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    qel_refptr<CSelectMap> m_chooser;
    CEBevel* m_listPanel = nullptr;
    CELabel* m_listLabel = nullptr;
    CEBevel* m_bottomPanel = nullptr;
    CELabel* m_respawnLabel = nullptr;
    CELabel* m_waitLabel = nullptr;
    CECheckBox* m_dedicated = nullptr;
    CEListBox* m_rotation = nullptr;
    CECheckBox* m_mapChange = nullptr;
    CEButton* m_add = nullptr;
    CEButton* m_delete = nullptr;
    CEButton* m_deleteAll = nullptr;
    CEButton* m_edit = nullptr;
    CEButton* m_up = nullptr;
    CEButton* m_down = nullptr;
    CEButton* m_ok = nullptr;
    CECheckBox* m_demoMode = nullptr;
    CECheckBox* m_record = nullptr;
    CECheckBox* m_playBack = nullptr;
    CEEdit* m_demoFile = nullptr;
    CELabel* m_demoFileLabel = nullptr;
    CECheckBox* m_cheats = nullptr;
    CEEdit* m_respawnTime = nullptr;
    CEEdit* m_waitTime = nullptr;
};

class CTeamEdit : public CMenuDialog {
public:
    // The colour part of an edited team is cut to this many characters.
    static constexpr int kMaxColourLength = 200;

    explicit CTeamEdit(CEDesktop* desktop) : CMenuDialog(desktop) {}

    void setTarget(CEListBox* list, int32_t index, const CQelString& text);
    void onOk();
    void onCancel();

    const CQelString& getText() const { return m_text; }
    CEEdit* getNameEdit() const { return m_nameEdit; }
    CEEdit* getColourEdit() const { return m_colourEdit; }
    CEButton* getOkButton() const { return m_ok; }
    CEButton* getCancelButton() const { return m_cancel; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CQelString m_text;
    CEListBox* m_target = nullptr;
    int32_t m_targetIndex = -1;
    CELabel* m_nameLabel = nullptr;
    CELabel* m_colourLabel = nullptr;
    CEEdit* m_nameEdit = nullptr;
    CEEdit* m_colourEdit = nullptr;
    CEButton* m_ok = nullptr;
    CEButton* m_cancel = nullptr;
};

class CGameRulesForm : public CMenuDialog {
public:
    static constexpr int kGameTypeCount = 7;
    static const char16_t* const kGameTypes[kGameTypeCount];
    static constexpr int kClassicFight = 6;

    explicit CGameRulesForm(CEDesktop* desktop);
    ~CGameRulesForm() override;

    void addTeam();
    void editTeam();
    // -1 without a selection.
    int deleteTeam();

    CTeamEdit* getTeamEdit() const { return m_teamEdit.get(); }
    CEListBox* getGameTypeList() const { return m_gameTypes; }
    CEListBox* getTeamList() const { return m_teams; }
    CEListBox* getSwitchList() const { return m_switches; }
    CEButton* getAddButton() const { return m_add; }
    CEButton* getDeleteButton() const { return m_delete; }
    CEButton* getEditButton() const { return m_edit; }
    CEButton* getOkButton() const { return m_ok; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    qel_refptr<CTeamEdit> m_teamEdit;
    CEBevel* m_switchPanel = nullptr;
    CEBevel* m_typePanel = nullptr;
    CEBevel* m_limitPanel = nullptr;
    CELabel* m_typeLabel = nullptr;
    CELabel* m_fragLabel = nullptr;
    CELabel* m_timeLabel = nullptr;
    CELabel* m_teamsLabel = nullptr;
    CELabel* m_switchLabel = nullptr;
    CEBevel* m_bottomPanel = nullptr;
    CEListBox* m_gameTypes = nullptr;
    CEEdit* m_fragLimit = nullptr;
    CEEdit* m_timeLimit = nullptr;
    CEListBox* m_teams = nullptr;
    CEButton* m_add = nullptr;
    CEButton* m_delete = nullptr;
    CEButton* m_edit = nullptr;
    CEListBox* m_switches = nullptr;
    CEEdit* m_switchValue = nullptr;
    CEButton* m_settings = nullptr;
    CEButton* m_ok = nullptr;
};

class CServerCreate : public CMenuDialog {
public:
    static constexpr const char16_t* kNoMap = u"Bitte waehlen sie eine existierende Karte aus!";

    CServerCreate(CEDesktop* desktop, CGameApplication* application);
    ~CServerCreate() override;

    // Builds the form hidden (once).
    void buildForm();
    // Refills the map list, drops the preview, shows the form centred.
    void open();
    // Starts the picked map; false when refused or not started (the form
    // then stays).
    bool startGame();
    void selectMap();
    void openRules();

    CMapPreview& preview() { return m_preview; }
    CGameRulesForm* getRules() const { return m_rules.get(); }
    CAdvProperties* getAdvProperties() const { return m_advanced.get(); }
    CEListBox* getMapList() const { return m_mapList; }
    CEPaintBox* getPreviewBox() const { return m_previewBox; }
    CEButton* getStartButton() const { return m_start; }
    CEButton* getNextButton() const { return m_next; }
    CEButton* getPrevButton() const { return m_prev; }
    CEButton* getReadmeButton() const { return m_readmeButton; }
    CEButton* getCancelButton() const { return m_cancel; }
    CEButton* getRulesButton() const { return m_rulesButton; }
    CEButton* getAdvancedButton() const { return m_advancedButton; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CGameApplication* m_app;
    CMapPreview m_preview;
    qel_refptr<CGameRulesForm> m_rules;
    qel_refptr<CAdvProperties> m_advanced;
    CELabel* m_serverNameLabel = nullptr;
    CELabel* m_mapLabel = nullptr;
    CELabel* m_playerCountLabel = nullptr;
    CELabel* m_passwordLabel = nullptr;
    CEPaintBox* m_previewBox = nullptr;
    CELabel* m_mapNameLabel = nullptr;
    CEBevel* m_separator = nullptr;
    CELabel* m_playerInfo = nullptr;
    CELabel* m_info = nullptr;
    CEButton* m_start = nullptr;
    CEEdit* m_serverName = nullptr;
    CEListBox* m_mapList = nullptr;
    CEEdit* m_playerCount = nullptr;
    CEEdit* m_password = nullptr;
    CEButton* m_load = nullptr;
    CEButton* m_save = nullptr;
    CEButton* m_next = nullptr;
    CEButton* m_prev = nullptr;
    CEButton* m_readmeButton = nullptr;
    CEButton* m_cancel = nullptr;
    CEButton* m_rulesButton = nullptr;
    CEButton* m_advancedButton = nullptr;
};

class CJoinGame : public CMenuDialog {
public:
    CJoinGame(CEDesktop* desktop, CGameApplication* application);

    // Hands the typed host to the game layer; the form stays open. False
    // when no game runs afterwards.
    bool join();

    CEEdit* getHostEdit() const { return m_host; }
    CEListBox* getServerList() const { return m_servers; }
    CEButton* getJoinButton() const { return m_join; }
    CEButton* getCancelButton() const { return m_cancel; }
    CEButton* getRefreshButton() const { return m_refresh; }
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

protected:
    void build(CEDesktop* desktop) override;

    CGameApplication* m_app;
    CEPaintBox* m_previewBox = nullptr;
    CEEdit* m_host = nullptr;
    CELabel* m_labels[11] = {};
    CEListBox* m_servers = nullptr;
    CEButton* m_back = nullptr;
    CEButton* m_nextPage = nullptr;
    CEButton* m_join = nullptr;
    CEButton* m_cancel = nullptr;
    CEButton* m_readme = nullptr;
    CEButton* m_refresh = nullptr;
    CEButton* m_sortName = nullptr;
    CEButton* m_sortPing = nullptr;
    CEButton* m_sortMap = nullptr;
    CEButton* m_filter = nullptr;
};
