// CGUILayer: the start screen and the menus. It owns the desktop on which
// the start screen and every menu dialog live, builds the start screen once
// when the application initialises its layers (cloud background, banner,
// tips, the two information labels, the buttons and, in developer or debug
// mode, the menu bar), turns clicks into dialogs and actions, plays the menu
// music while it is current, records the OpenGL driver strings in the
// engine settings and shows the dialogs' messages in its message box.
//
// While the layer lives its message box is the process's message-box
// handler, so a message of any library shows on the start screen.
//
// Main thread only; the dialogs run inside the desktop's event dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "application/StateApplication.h"
#include "core/RefPtr.h"
#include "desktop/ControlLog.h"
#include "text/QelString.h"

class CEButton;
class CEDesktop;
class CEForm;
class CELabel;
class CEMenu;
class CEMenuItem;
class CEngineSettingsDialog;
class CGameApplication;
class CGeneralSoundInterface;
class CQelKeyboard;
class CMessageBox;
class COstrelCreate;
class COstrelCreateFromImage;
class CLoadOstrel;
class CLoadGame;
class CSaveGame;
class CPlayerEdit;
class CAttackEdit;
class CReadmeView;
class CSlotEdit;
class CSoundEngineInterface;
class CServerCreate;
class CJoinGame;

class CGUILayer : public CAppLayer {
public:
    // The colour the screen is cleared with.
    static constexpr float kClearRed = 0.05f, kClearGreen = 0.07f, kClearBlue = 0.12f;
    static constexpr int kMinDesktopWidth = 640;
    static constexpr int kMinDesktopHeight = 480;
    static constexpr int kButtonWidth = 250;
    static constexpr int kButtonHeight = 30;
    static constexpr int kHelpRecords = 12;
    static constexpr const char16_t* kCaption = u"Quorvanta's Orbendal Beta 1.2.5";
    static constexpr const char16_t* kBanner = u"hud/orbendalbanner.png";
    static constexpr const char16_t* kNoShader = u"No Shader found";
    static constexpr const char16_t* kNoGLSL = u"No GLSL support.";
    // Shown when a start from the menus leaves no running session.
    static constexpr const char16_t* kNotStarted = u"The game could not be started.";
    static constexpr const char16_t* kClosedUnsaved =
        u"The game was closed without saving this session's progress; the previous save of the world is kept.";
    // The answers when Close Game could not save the world.
    static constexpr const char16_t* kRetry = u"Retry";
    static constexpr const char16_t* kQuitWithoutSaving = u"Quit Without Saving";
    // Shown when a settings change takes effect at the next start.
    // Shown when OK could not write the settings file.
    static constexpr const char16_t* kSettingsNotSaved =
        u"The settings could not be saved in config.cfg. They apply now and are saved again when the game closes.";
    static constexpr const char16_t* kRestartNeeded =
        u"You change some settings which will only take effect after you restarted the game!";
    // The classic map of the developer entries.
    static constexpr const char16_t* kTestMap = u"maps/Testgebiet1.qel3dmap";

    // The menu identifiers.
    enum MenuId : int {
        MenuSeparator = 6,
        MenuClose = 7,
        MenuLocal = 10,
        MenuMultiplayer = 11,
        MenuMovement = 13,
        MenuJoin = 14,
        MenuLoadWorld = 18,
        MenuCreateWorld = 19,
        MenuSinglePlayer = 20,
        MenuLoad = 21,
        MenuSave = 22,
        MenuInfo = 100,
        MenuShowHelp = 101,
        MenuResetAchievements = 102,
        MenuDisableHelp = 103,
    };

    // The start screen's tips: page and picture "manual/startscreen/<name>"
    // with ".html" and ".jpg".
    struct STip {
        const char16_t* name;
        const char16_t* title;
    };
    static constexpr int kTipCount = 30;
    static const STip kTips[kTipCount];

    explicit CGUILayer(CGameApplication* application);
    ~CGUILayer() override;

    double getFadeInTime() override { return 0.0; }
    double getFadeOutTime() override { return 0.0; }
    // Menu music on; the fade state stays hidden, so a switch away completes
    // at the end of the step it is asked for in.
    void activate() override;
    void deactivate() override;
    void think(double dt) override;
    void paint(CQelCanvas* canvas) override;
    // The screen is cleared before any layer paints, so the game layer's
    // world and the console show on a clean frame when no start screen can
    // be drawn.
    void clearFrame() override { clearScreen(); }
    // Builds the start screen once (or at the first think when the render
    // window got its canvas later): a desktop of at least 640 x 480 with the
    // cloud painter, the banner and the tips (pictures and pages the game
    // folder lacks are left out), two labels, six buttons (ten in developer
    // mode), the menu bar (developer or debug mode) and the dialogs, in the
    // order message box, player settings, join, settings, two empty forms,
    // world loading, load and save game, seed and height-map forms, server
    // creation, readme view. While the layer lives its message box is the
    // process's message-box handler.
    void init() override;
    // Forgets the buttons, so a layer that exits after it (the game layer
    // hides "Resume" and "Close Game") finds none instead of freed ones.
    void exit() override;

    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    // The start screen, once, on the canvas given or the render window's;
    // nothing without a canvas (init calls it).
    void buildStartScreen();
    // The canvas of the start screen (tests); before buildStartScreen.
    void setCanvas(CQelCanvas* canvas);

    // Up to four lines of the text in the message box (kept until the
    // start screen makes it, when it is not there yet).
    void showMessage(const CQelString& text);
    // The text as a question in the message box, with two answers (captions
    // already translated) in place of OK; the chosen one's number (0, 1)
    // goes to answer. Logged. False (nothing asked) before the start screen
    // exists. A question still open when the menus are left is dropped.
    bool askChoice(const CQelString& text, const CQelString& first, const CQelString& second,
                   std::function<void(int)> answer);
    // "Close Game": the running world is saved, then the game ends. The
    // save runs beside the frames (CGameLayer::stepCloseSave, a step each
    // think) with the loading page over the start screen showing how far
    // it got; the buttons take no input meanwhile. A save that fails keeps
    // the game and asks: Retry saves again (and asks again when that fails
    // too), Quit Without Saving ends the game and keeps the previous save.
    void closeGame();
    bool isClosingGame() const { return m_closing; }
    // The world list ("Load World"), filled anew.
    void openWorldList();
    // The game layer's start of a game from the menus: switches to the game
    // on success, else tells the player and stays here. True on success.
    bool startGameFromMenu(const CQelString& name, bool flagA, bool flagB, const CQelString& host, bool voxel);
    // Shows or hides "Resume" and "Close Game" (nothing before the start
    // screen exists).
    void setGameButtonsVisible(bool visible);
    // Stops the menu music; the channel is free again.
    void stopMusic();

    // The sound engine of the music and the desktop; the application's
    // unless set (tests).
    void setSoundEngine(CSoundEngineInterface* engine) { m_soundEngine = engine; }
    CSoundEngineInterface* getSoundEngine() const;
    // The music file of the menus: the first file of the game's playlist.
    static CQelString menuMusicFile();

    CEDesktop* getDesktop() const { return m_desktop.get(); }
    CEForm* getMainForm() const { return m_mainForm.get(); }
    CEMenu* getMenu() const { return m_menu; }
    CMessageBox* getMessageBox() const { return m_messageBox.get(); }
    CPlayerEdit* getPlayerEdit() const { return m_playerEdit.get(); }
    CReadmeView* getReadmeView() const { return m_readmeView.get(); }
    CAttackEdit* getAttackEdit() const { return m_attackEdit.get(); }
    CSlotEdit* getSlotEdit() const { return m_slotEdit.get(); }
    COstrelCreate* getOstrelCreate() const { return m_ostrelCreate.get(); }
    COstrelCreateFromImage* getOstrelCreateFromImage() const { return m_ostrelCreateFromImage.get(); }
    CLoadOstrel* getLoadOstrel() const { return m_loadOstrel.get(); }
    CEngineSettingsDialog* getSettingsDialog() const { return m_moveEdit.get(); }
    CLoadGame* getLoadGame() const { return m_loadGame.get(); }
    CSaveGame* getSaveGame() const { return m_saveGame.get(); }
    CServerCreate* getServerCreate() const { return m_serverCreate.get(); }
    CJoinGame* getJoinGame() const { return m_joinGame.get(); }
    CELabel* getRendererLabel() const { return m_rendererLabel; }
    CELabel* getShaderLabel() const { return m_shaderLabel; }
    int32_t getMusicChannel() const { return m_musicChannel; }
    // With the control log on (the hidden "--log-controls"), each paint
    // logs the desktop rectangles of the start screen's buttons and menu
    // bar and of every shown dialog's controls that changed since the last
    // paint, as "control <name> l,t,r,b" lines (for tests that drive the
    // menus); the start screen's buttons are "button/<caption>".
    void setControlLog(bool on) { m_controlLog = on; }
    // The lines of every shown control as the log would write them.
    std::string describeControls() const;

    // The start-screen button with this caption; null when there is none.
    CEButton* findButton(const CQelString& caption) const;
    // The menu item with this identifier; null when there is none.
    CEMenuItem* findMenuItem(int identifier) const;

private:
    void dropMenu();
    void clearScreen();
    void buildMenu(bool developer);
    void recordOpenGLStrings();
    // The two information labels from the stored driver strings.
    void showDriverStrings();
    CEButton* makeButton(const char16_t* caption, int x, int y);
    CGeneralSoundInterface* soundProvider() const;
    void closeProgram();

    CGameApplication* m_app;
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<CEDesktop> m_desktop;
    qel_refptr<CMessageBox> m_messageBox;
    qel_refptr<CPlayerEdit> m_playerEdit;
    qel_refptr<CEngineSettingsDialog> m_moveEdit;
    qel_refptr<CAttackEdit> m_attackEdit;
    qel_refptr<CSlotEdit> m_slotEdit;
    qel_refptr<CLoadOstrel> m_loadOstrel;
    qel_refptr<CLoadGame> m_loadGame;
    qel_refptr<CSaveGame> m_saveGame;
    qel_refptr<COstrelCreate> m_ostrelCreate;
    qel_refptr<COstrelCreateFromImage> m_ostrelCreateFromImage;
    // The menu bar and its items (the menu owns them; null where absent).
    CEMenu* m_menu = nullptr;
    CEMenuItem* m_menuSinglePlayer = nullptr;
    CEMenuItem* m_menuLocal = nullptr;
    CEMenuItem* m_menuMultiplayer = nullptr;
    CEMenuItem* m_menuJoin = nullptr;
    CEMenuItem* m_menuLoad = nullptr;
    CEMenuItem* m_menuSave = nullptr;
    CEMenuItem* m_menuCreateWorld = nullptr;
    CEMenuItem* m_menuLoadWorld = nullptr;
    CEMenuItem* m_menuClose = nullptr;
    CEMenuItem* m_menuMovement = nullptr;
    CEMenuItem* m_menuShowHelp = nullptr;
    CEMenuItem* m_menuDisableHelp = nullptr;
    CEMenuItem* m_menuResetAchievements = nullptr;
    CEMenuItem* m_menuInfo = nullptr;
    // The buttons (the main form owns them; null where absent).
    CEButton* m_buttonStartGame = nullptr;
    CEButton* m_buttonLocalMap = nullptr;
    CEButton* m_buttonLoadGame = nullptr;
    CEButton* m_buttonSaveGame = nullptr;
    CEButton* m_buttonCreateWorld = nullptr;
    CEButton* m_buttonLoadWorld = nullptr;
    CEButton* m_buttonResume = nullptr;
    CEButton* m_buttonCloseGame = nullptr;
    CEButton* m_buttonConfigure = nullptr;
    CEButton* m_buttonClose = nullptr;
    CELabel* m_rendererLabel = nullptr;
    CELabel* m_shaderLabel = nullptr;
    qel_refptr<CReadmeView> m_readmeView;
    qel_refptr<CServerCreate> m_serverCreate;
    qel_refptr<CJoinGame> m_joinGame;
    double m_frameTime = 0.0;
    int32_t m_musicChannel = -1;
    qel_refptr<CEForm> m_mainForm;
    CSoundEngineInterface* m_soundEngine = nullptr;
    bool m_messageHandlerInstalled = false;
    bool m_controlLog = false;
    // Close Game's save runs (closeGame, stepClose).
    bool m_closing = false;
    void stepClose();
    static constexpr const char16_t* kSavingWorld = u"Saving the world";
    static constexpr const char16_t* kSavingBeside = u"The game closes once its files are written.";
    CEControlLog m_loggedControls;
    // A message given before the message box existed.
    CQelString m_pendingMessage;
};
