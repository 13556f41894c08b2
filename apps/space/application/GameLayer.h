// CGameLayer: the layer a game runs in. It owns the running game's drawing
// stack (render mode, system port and 3D engine through one
// CGameSceneStart, the scene world) and the in-process session, and drives
// them once a frame:
//
//   think(dt)      processInput: clocks, autosave, memory watch, mouse and
//                  keys to the session, the key poll with the layer
//                  switches, the music
//   prePaint()     think(): the session, the world, the sound, the clamped
//                  physics step and the view (only while current)
//   paint(canvas)  draw: the world, then the session's 2D frame on top
//
// While the console or the editor is current the world is still drawn and
// the layer's own per-frame work runs, but no input reaches the session and
// it does not advance; while the menus are current the layer does nothing.
//
// Every way into a game ends in launchGame, which ends the running game,
// builds a fresh stack (startGame) and starts the session on a classic map
// or a voxel world. It answers whether the session runs; a caller that gets
// false stays where it is and tells the player.
//
// The layer is the console's game target: parameters below 10000 go to the
// server for the local player, the others and the console commands to the
// layer. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "application/StateApplication.h"
#include "ConsoleBindings.h"
#include "CameraFlight.h"
#include "FrameRate.h"
#include "MemoryReport.h"
#include "core/BaseLogging.h"
#include "core/RefPtr.h"
#include "session/MapInfo.h"
#include "math/Vector.h"
#include "platform/Keys.h"
#include "port/GameSceneStart.h"
#include "scenegraph/RenderView.h"
#include "system/SystemServices.h"
#include "text/QelString.h"

class CEngineRenderSettings;
class CQelBitmap;
class CGameApplication;
class CGameLayer;
class CMapInfo;
class COstrelController;
class CSoundEngineInterface;
template <class T>
class Array3DYContainer;
struct TOstrelData;
class CWorld;
struct TKeyEvent;

namespace QelGame {
class LocalClientServer;
class NetGame;
class NetPlayer;
} // namespace QelGame

// The world's paint callback of a game: the session draws its 3D overlays
// into the frame.
class CGameClientCallback : public CWorldPaintCallback {
public:
    explicit CGameClientCallback(CGameLayer* layer) : m_layer(layer) {}
    void paint(CWorld* world, int32_t value) override;

private:
    CGameLayer* m_layer;
};

class CGameLayer : public CAppLayer, public CConsoleGameTarget {
public:
    // The console parameters and commands the layer answers.
    static constexpr int32_t kParamLevelOfDetail = 5002;
    static constexpr int32_t kParamDebugMode = 10030;
    static constexpr int32_t kCommandLoadMap = 11;
    static constexpr int32_t kCommandLoadWorld = 12;
    static constexpr int32_t kCommandDisconnect = 18;
    static constexpr int32_t kCommandQuit = 19;
    // "fps": the frames a second of the last ten seconds to the console.
    static constexpr int32_t kCommandFrameRate = 35;
    // The bits of the key words: one per binding in the first word, Tab and
    // Escape in the second.
    static constexpr uint32_t kTabBit = 0x2;
    static constexpr uint32_t kEscapeBit = 0x100;
    // Mouse movement shorter than this stays pending.
    static constexpr float kMinimumMovement = 0.00001f;
    // The limits of the measured frame time, seconds.
    static constexpr double kMaxFrameTime = 0.25;
    static constexpr double kMinFrameTime = 0.001;
    // The frame time of a single step while the game is paused.
    static constexpr float kStepFrameTime = 1.0f / 24.0f;
    static constexpr double kMusicDelay = 20.0;
    static constexpr double kAreaCooldown = 30.0;
    // Game seconds between two memory reports in the log, and between two
    // hand-backs of the heap's free pages.
    static constexpr double kMemoryReportInterval = 60.0;
    static constexpr double kHeapTrimInterval = 10.0;
    // Between those steps the free pages go back as soon as the resident
    // set has grown by this much over the lowest set since the last
    // hand-back (read every frame, so at most one hand-back a frame and one
    // per step of growth): the streaming's jobs free tens of megabytes
    // within a few frames.
    static constexpr uint64_t kHeapTrimGrowth = uint64_t(16) << 20;
    // Within this much game time of a hand-back the mark follows the set
    // (the frames fault their own working memory in again), and only
    // twice the growth step over the set the hand-back left brings the next.
    static constexpr double kHeapTrimGap = 0.25;
    // The free top the hand-back leaves to the heap for the next frames;
    // what they need beyond it is faulted in again, once a check at most.
    static constexpr uint64_t kHeapTrimKeepTop = uint64_t(4) << 20;
    static constexpr int32_t kMinAreaOfInterest = 2;
    // The music playlist of the game folder; the first file is listed twice.
    static constexpr int kPlaylistCount = 11;
    static const char16_t* const kPlaylist[kPlaylistCount];
    // What the console answers when a map or world named by a command is
    // missing or not a plain name.
    static constexpr const char16_t* kNoMap = u"Please select an existing map.";
    static constexpr const char16_t* kNoWorld = u"Please select an existing world.";
    static constexpr const char16_t* kAreaLine = u"AreaOf Interest decremented!";
    // What the player is told, once a game, when the memory watch narrows
    // the area of interest.
    static constexpr const char16_t* kMemoryShort =
        u"The game is short of memory: it now keeps less of the world loaded around you, so far land may "
        u"appear later. Nothing was lost; closing other programs gives it room again.";

    explicit CGameLayer(CGameApplication* application);
    ~CGameLayer() override;

    // ---- the layer
    double getFadeInTime() override { return 0.0; }
    double getFadeOutTime() override { return 0.0; }
    // Capture and release the mouse; the fade state stays hidden, so a
    // switch away completes at once.
    void activate() override;
    void deactivate() override;
    void think(double dt) override { processInput(dt); }
    void thinkBackground(double dt) override;
    void paint(CQelCanvas* canvas) override { draw(canvas); }
    void paintBackground(CQelCanvas* canvas) override;
    void prePaint() override { think(); }
    void exit() override;

    // ---- the frame
    void processInput(double dt);
    // The session's step with the previous frame's clamped time, the world,
    // the sound, the clocks, the physics step and the view.
    void think();
    void draw(CQelCanvas* canvas);
    // The two key words of this frame, and the layer switches (F2, F4) and
    // screenshot latch.
    void pollKeys(uint32_t& w0, uint32_t& w1);
    // 1..3 mouse buttons (left, right, middle), 4 and 5 the wheel of the
    // previous mouse pass, anything else a key code.
    bool isInputDown(int32_t code);

    // ---- games
    // Ends the running game, builds a fresh stack (one CGameSceneStart, the
    // world with createWorldSky, the camera at (50, 50, -50) turned
    // (45, -45, 0) with its far plane at 1024, the client callback, the
    // session with the loading page and NewGame), starts the session; true
    // when the session runs afterwards. The first frame it draws logs
    // "first in-world frame: N s after Start".
    bool launchGame(const CQelString& name, bool flagA, bool flagB, const CQelString& host, bool voxel,
                    CMapInfo* mapInfo);
    // What the menus tell the player when launchGame failed: the session's
    // reason, else the text given; translated.
    CQelString startFailureText(const char16_t* fallback) const;
    // The render stack, the world with its camera and the session with the
    // game factory. Virtual so that tests can put a session of their own in.
    virtual void startGame();
    void endGame();
    // Ends the running game as endGame does, but writes nothing: no save of
    // the world or the player, no preview picture. The files stay as the
    // last save left them.
    void endGameWithoutSaving();
    // Saves the running voxel world as one step before the game is closed:
    // true when it was saved (or there is no voxel world); false when a
    // file could not be written, and saveFailureText tells which.
    bool saveWorldNow();
    // Close Game's save of the running voxel world, one step a frame: it
    // runs beside the frames (COstrelController::beginWorldSave; an autosave
    // that runs ends first) while the caller shows its progress
    // (closeSaveProgress). kAutosaveRunning while it runs, then
    // kAutosaveSaved (the session's end then writes the far views alone) or
    // kAutosaveFailed (saveFailureText tells which files). A world that
    // cannot be saved beside the frames is saved at once, as saveWorldNow.
    int stepCloseSave();
    float closeSaveProgress() const;
    // The autosave's step of a frame: with saving on and the clock past the
    // interval (seconds), a save of the world beside the frames begins
    // (COstrelController::beginWorldSave) and the clock starts again, so a
    // save that fails is tried again one interval later; a save that has
    // ended is put in place here (COstrelController::finishWorldSave).
    // kAutosaveNone (nothing due), kAutosaveRunning (a save runs beside the
    // frames), or how a save ended: kAutosaveSaved, kAutosaveFailed.
    enum : int { kAutosaveNone = 0, kAutosaveRunning = 1, kAutosaveSaved = 2, kAutosaveFailed = 3 };
    static int stepAutosave(COstrelController& controller, double& clock, bool on, double intervalSeconds);
    // What the player is told after saveWorldNow failed (translated): the
    // files not written, that the previous save is kept, and how to retry.
    CQelString saveFailureText() const;
    // What the player is told when an autosave failed (translated): the
    // files not written, that the previous save is kept, and when the next
    // autosave tries again (the interval in minutes).
    CQelString autosaveFailureText(int intervalMinutes) const;
    // Tells the player in the game (the HUD's player message; the message
    // box when no player is there) and logs it.
    // (While a game starts and its player is not there yet, the text waits
    // and is told as soon as the start ends: to the player, or in the
    // start screen's box when the game did not start.)
    // A text longer than a message line goes as several lines; seconds > 0
    // keeps it on screen that long (else as long as the game's messages).
    void tellPlayer(const CQelString& text, double seconds = 0.0);
    // How long a mod's fault stays on screen (seconds): it often comes in
    // the first seconds of a game, while the view fades in.
    static constexpr double kModFaultSeconds = 20.0;
    // The lines (at most kHudLineLength characters, broken at blanks; at
    // most six) in which the HUD shows a message: its message line is not
    // wrapped, and at 800 pixels holds about 140 characters.
    static std::vector<CQelString> hudLines(const CQelString& text);
    static constexpr int kHudLineLength = 100;
    // The last text tellPlayer gave.
    const CQelString& getLastPlayerNotice() const { return m_lastPlayerNotice; }
    // What the player is told of big segments that could not be read while
    // playing (the HUD), and the question when the world is entered with
    // some: at most kListedNames are named, then how many more.
    static CQelString damagedTerrainText(const std::vector<CIVector2>& bigSegments);
    static CQelString damagedTerrainChoiceText(const std::vector<CIVector2>& bigSegments);
    static constexpr int kListedNames = 6;
    static constexpr const char16_t* kDamagedTerrain =
        u"Part of this world could not be read: big segment %s. It is kept unchanged on disk and stays empty "
        u"here. Play on, or press Escape and Close Game to go back.";
    static constexpr const char16_t* kDamagedTerrainChoice =
        u"Part of this world could not be read: big segment %s. It is kept unchanged on disk and is not saved "
        u"over; in the game it stays empty. Play On, or Go Back to the world list without writing anything.";
    static constexpr const char16_t* kPlayOn = u"Play On";
    static constexpr const char16_t* kGoBack = u"Go Back";
    // The files named when a save failed: at most kListedFiles, then how
    // many more.
    static constexpr int kListedFiles = 3;
    static constexpr const char16_t* kSaveFailed =
        u"The world could not be saved: %s could not be written (is the disk full?). The previous save is kept "
        u"whole. Make room and press Retry, or Quit Without Saving to close the game with the previous save.";
    static constexpr const char16_t* kMoreNames = u"and %s more";
    static constexpr const char16_t* kAutosaveFailedText =
        u"The autosave could not save the world: %s could not be written (is the disk full?). The previous save "
        u"is kept whole.";
    static constexpr const char16_t* kAutosaveRetryText =
        u"The autosave tries again at its next interval (%s min); Close Game tries at once.";
    // Big segments found unreadable within this many seconds of a world's
    // start are asked about (play on or go back); later ones are told in
    // the HUD.
    static constexpr double kTerrainChoiceSeconds = 5.0;
    void releaseSession();
    void saveGame(const CQelString& path);
    // Loads a save game (starting its map when no game runs): true when it
    // was read and a game runs it; false leaves the running game as it was.
    bool loadGame(const CQelString& path);
    // The screenshot key's action (number -1, no name): the frame goes to
    // the user's screenshot folder as a JPEG file (Screenshot.h) once it is
    // drawn; without a game at once.
    virtual void saveScreenshot(int32_t number, const CQelString& name);
    // After the game's draw: the preview frame kept every few seconds, read
    // back from the window.
    void captureFrame(CQelCanvas* canvas);
    // "<world file>_1.jpg" from the kept frame, once per game.
    void writeWorldPreview();

    // ---- the console's game target
    bool isGameRunning() override;
    void setPlayerBool(int32_t param, bool value) override;
    bool getPlayerBool(int32_t param) override;
    void setPlayerInt(int32_t param, int32_t value) override;
    int32_t getPlayerInt(int32_t param) override;
    void setPlayerFloat(int32_t param, float value) override;
    float getPlayerFloat(int32_t param) override;
    void setPlayerString(int32_t param, const CQelString& value) override;
    CQelString getPlayerString(int32_t param) override;
    void setPlayerVector(int32_t param, const CVector3& value) override;
    CVector3 getPlayerVector(int32_t param) override;
    void setBoolParameter(int32_t param, bool value) override;
    bool getBoolParameter(int32_t param) override;
    void setIntParameter(int32_t, int32_t) override {}
    int32_t getIntParameter(int32_t) override { return 0; }
    void setFloatParameter(int32_t, float) override {}
    float getFloatParameter(int32_t) override { return 0.0f; }
    void setStringParameter(int32_t, const CQelString&) override {}
    CQelString getStringParameter(int32_t) override { return CQelString(); }
    void setVectorParameter(int32_t, const CVector3&) override {}
    CVector3 getVectorParameter(int32_t) override { return CVector3(); }
    void executePlayerCommand(int32_t param, const CQelString& text, const CVector3& value,
                              int32_t amount) override;
    void executeConsoleCommand(int32_t param, const CQelString& text, const CVector3& value,
                               int32_t amount) override;

    // ---- what the menus, the overlay and tests read
    QelGame::LocalClientServer* getSession() const { return m_session.get(); }
    CWorld* getWorld() const { return m_world.get(); }
    scenemanager::CGameSceneStart* getScene() const { return m_scene.get(); }
    // The voxel world controller of the running game; null for a classic
    // map or without a game.
    virtual COstrelController* getVoxelController() const;
    // The voxels the world's debug drawing collected around the camera
    // (while "DebugDrawMode" is on); null without a world or before.
    virtual Array3DYContainer<TOstrelData>* getDebugVoxels() const;
    double getFrameTime() const { return m_frameTime; }
    // The wall times of the game's recent frames (the frames a second a
    // player gets).
    const CFrameRateWatch& getFrameRate() const { return m_frameRate; }
    int32_t getPaintCount() const { return m_paintCount; }
    float getCursorX() const { return m_cursorX; }
    float getCursorY() const { return m_cursorY; }
    float getMouseDeltaX() const { return m_mouseDeltaX; }
    float getMouseDeltaY() const { return m_mouseDeltaY; }
    double getAutosaveClock() const { return m_autosaveClock; }
    const SysMemoryStatus& getMemoryStatus() const { return m_memoryStatus; }
    const std::vector<CQelString>& getPlaylist() const { return m_playlist; }
    int32_t getMusicChannel() const { return m_musicChannel; }
    bool isMusicPrecached() const { return m_musicPrecached; }
    const CQelString& getGameName() const { return m_gameName; }
    bool getGameVoxel() const { return m_gameVoxel; }
    bool getGameFlagA() const { return m_gameFlagA; }
    bool getGameFlagB() const { return m_gameFlagB; }
    const CQelString& getGameHost() const { return m_gameHost; }
    CMapInfo* getGameMapInfo() const { return m_mapInfo.get(); }
    // The mode the server dialog starts its map with: 0 a local game, 1
    // multiplayer. The start screen's entries set it; the world dialogs and
    // the console's world command set 1.
    void setServerDialogMode(bool multiplayer) { m_serverDialogMode = multiplayer; }
    bool getServerDialogMode() const { return m_serverDialogMode; }
    // The working-set limit of the memory watch; 0 (the default) takes the
    // budget the memory status reports.
    void setMemoryLimit(uint64_t bytes) { m_memoryLimit = bytes; }
    uint64_t getMemoryLimit() const;
    // The bounds of what each owner of memory holds, which the watch checks
    // every kHeapTrimInterval of game time and the memory report shows.
    void setMemoryBounds(const SMemoryOwnerBounds& bounds) { m_memoryBounds = bounds; }
    // How often the free heap pages went back to the system so far.
    int getHeapTrimCount() const { return m_heapTrims; }
    const SMemoryOwnerBounds& getMemoryBounds() const { return m_memoryBounds; }
    // The sound engine of the music; the application's unless set (tests).
    void setSoundEngine(CSoundEngineInterface* engine) { m_soundEngine = engine; }
    // The clock of the frame times (seconds); sysGetTime unless set.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }
    // The menu's Start was pressed and its work before the launch begins (a
    // seed world copied), which counts to the way into the game; false: it
    // ended without a launch.
    void noteStartPressed(bool pressed = true) { m_startPressedAt = !pressed ? -1.0 : m_clock ? m_clock() : sysGetTime(); }

protected:
    // The scene time of the running game (0 without one).
    double sceneTime() const;
    // Steps 2 and 3 of the frame that count time: clocks, autosave, memory.
    void advanceClocks(double dt);
    void feedMouse(bool toSession);
    void feedEvents();
    // Whether the key event is the press that switched to another layer in
    // this frame's pollKeys: the keys after it are that layer's (a line
    // typed right after F2 in one long frame belongs to the console).
    bool switchedAwayBy(const TKeyEvent& event) const
    {
        return m_switchKey != 0 && event.isPressed() && event.key == m_switchKey;
    }
    void playMusic();
    // Shows or hides the start screen's "Resume" and "Close Game".
    void showGameButtons(bool visible);
    void printToConsole(const CQelString& line);
    // A latch of the application's key latches: true once per press.
    bool latchPressed(int index, bool down);
    // The server as the automated test driver's host, or null.
    void attachTestDriver(bool attach);

    CGameApplication* m_app;
    float m_mouseDeltaX = 0.0f;
    float m_mouseDeltaY = 0.0f;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    double m_now = 0.0;
    // Raw movement not yet handed on (below the minimum length).
    CVector3 m_mousePending{0.0f, 0.0f, 0.0f};
    double m_frameTime = 0.1;
    CFrameRateWatch m_frameRate;
    // The next frame's wall time spans a pause, another layer or a start:
    // the watch leaves it out.
    bool m_frameRateGap = true;
    // Close Game's save runs beside the frames (stepCloseSave).
    bool m_closeSaveBegun = false;
    int32_t m_paintCount = 0;
    double m_lastTime = 0.0;
    bool m_wheelUp = false;
    bool m_wheelDown = false;
    CQelString m_gameName;
    bool m_gameFlagA = false;
    bool m_gameFlagB = false;
    bool m_gameVoxel = false;
    CQelString m_gameHost;
    bool m_serverDialogMode = true;
    // Not held: the height-map world's description is kept by its dialog.
    qel_refptr<CMapInfo> m_mapInfo;
    bool m_screenshotLatch = false;
    // The key whose press switched to another layer in this frame (0: none).
    int32_t m_switchKey = 0;
public:
    // The camera flight (CameraFlight.h): inactive until a caller sets it up
    // and starts it; its hooks run in the layer's frame.
    SVideoCaptureState m_capture;
    // The frame log of the next frame: an HTML file "index.html" in the
    // folder "frames_<paint count>" of the user data folder, which the
    // scene manager's port writes into while the next frame is thought and
    // drawn; processInput closes it.
    bool openFrameLog();
    void closeFrameLog();
    bool isFrameLogOpen() const { return m_frameLog != nullptr; }

protected:
    void setUpFlight();
    qel_refptr<CBaseLogging> m_frameLog;
    CQelString m_pendingScreenshot; // written at the end of the next draw
    // The voxel game's last kept frame (every few seconds of drawing) and
    // when it was read: the world's preview when the game ends.
    qel_refptr<CQelBitmap> m_previewFrame;
    double m_previewTime = -1.0;
    // This frame's processInput found the game paused without a step.
    bool m_frozen = false;
    std::unique_ptr<CEngineRenderSettings> m_renderSettings;
    std::unique_ptr<scenemanager::CGameSceneStart> m_scene;
    qel_refptr<CWorld> m_world;
    qel_refptr<QelGame::NetGame> m_game;
    qel_refptr<QelGame::LocalClientServer> m_session;
    CQelString m_lastPlayerNotice;
    // What tellPlayer was given while a game started without its player.
    std::vector<CQelString> m_waitingNotices;
    void tellWaitingNotices();
    // The most lines of the player's message of one text.
    static constexpr int kMessageLines = 6;
    static void sendToPlayer(QelGame::NetPlayer* player, const CQelString& text, double seconds);
    // A voxel world was entered and its unreadable big segments are still
    // asked about; the game's time since the start.
    bool m_offerTerrainChoice = false;
    double m_timeSinceStart = 0.0;
    // The clock when the game was launched (or when the menu's Start that
    // launched it was pressed), until its first frame is drawn (the log
    // gets the time between; negative otherwise).
    double m_launchedAt = -1.0;
    double m_startPressedAt = -1.0;
    // The question about damaged terrain, when a GUI layer can ask it.
    bool askAboutDamagedTerrain(const std::vector<CIVector2>& bigSegments);
    double m_memoryCountdown = 0.0;
    double m_memoryInterval = 0.5;
    double m_memoryReportClock = 0.0;
    double m_heapTrimClock = 0.0;
    // The mark the growth is read against (the resident set after the last
    // hand-back of free heap pages, following the set within kHeapTrimGap of
    // it as the frames fault in again, lowered by pages given back otherwise), and
    // the number of hand-backs. One made because the set had grown is logged
    // ("heap pages handed back: resident 912 MiB, now 840 MiB").
    uint64_t m_residentAfterTrim = 0;
    // The resident set the last hand-back left.
    uint64_t m_residentLeftByTrim = 0;
    // The resident set read in this frame (0 when it could not be read).
    uint64_t m_residentNow = 0;
    int m_heapTrims = 0;
    void releaseFreeHeap(bool grown = false);
    // Every frame: the hand-back once the resident set has grown by
    // kHeapTrimGrowth over the mark.
    void keepFreeHeapWithinGrowth(double dt);
    // Game seconds since the last hand-back.
    double m_sinceHeapTrim = 0.0;
    double m_autosaveClock = 0.0;
    // The frames while an autosave runs beside them, from the frame that
    // takes the world to the one that puts it in place: logged when it
    // ends (saveFramesLogLine).
    CSaveFrameWatch m_autosaveFrames;
    double m_areaCooldown = 0.0;
    SysMemoryStatus m_memoryStatus;
    uint64_t m_memoryLimit = 0;
    SMemoryOwnerBounds m_memoryBounds;
    // Every frame: the level buffers' budget from the GL buffers' bound,
    // and what the frames built and dropped since the last report.
    void keepLevelBuffersWithinBudget();
    struct SLevelBufferFigures {
        int64_t builtBytes = 0, builds = 0, droppedBytes = 0, drops = 0;
    };
    SLevelBufferFigures m_levelBuffersAtReport;
    int64_t m_levelBuffersBuiltBefore = -1;
    int64_t m_levelBuffersFramePeak = 0;
    // The world's owners were over their bounds at the last check; the
    // player was told that the area was narrowed.
    bool m_worldOverBounds = false;
    bool m_toldMemoryShort = false;
    // The owners' step of the watch (every heap trim).
    void watchMemoryOwners(COstrelController* controller);
    // One step smaller, at the cooldown of the watch.
    void narrowAreaOfInterest(COstrelController* controller);
    std::function<double()> m_clock;
    CSoundEngineInterface* m_soundEngine = nullptr;
    std::vector<CQelString> m_playlist;
    int32_t m_musicChannel = -1;
    bool m_musicPrecached = false;
};
