// CGameApplication: the game program's one application. It works out the
// folders, reads and writes the configuration, reads the mod list, creates
// the platform, the console script and its layer, the physics and sound
// engines, opens the render window and, at the end, saves the configuration
// and shuts the engines down. Other code reaches it through
// getGameApplication and uses its public members.
//
// A start that cannot go on (help, an option error, missing game data, a
// script error, no platform) writes its message and ends the process with
// exit code 1 through sysExit.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "application/StateApplication.h"
#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "StartOptions.h"

class CCommandLineSystem;
class CConsole;
class CEngineData;
class CQelCanvas;
class CGameData;
class CGameLayer;
class CGUILayer;
class CGameTestDriver;
class CDemoInput;
class CGameDemoManager;
class CGameMod;
class CProgressLayer;
class CQelPHPhysicEngine;
class CQelScreen;
class CSoundEngine;

namespace Orbendal {
class CModControl;
}

class CGameApplication : public CStateApplication {
public:
    // The title of the box that tells what cannot be kept.
    static constexpr const char16_t* kLostFilesTitle = u"Orbendal";
    // The build text of the console and the help output.
    static constexpr const char16_t* kBuildText = u"QelEngine Build 1066";
    // The console script, in the game folder.
    static constexpr const char16_t* kConsoleScript = u"logic/consolelogic.pas";
    // The window icon, in the game folder.
    static constexpr const char16_t* kWindowIcon = u"hud/space32.bmp";

    // Becomes the global application; registers the platform's creator
    // under the second name "SDL21".
    CGameApplication();
    ~CGameApplication() override;

    // The start-up, in order: the image library; "Exepath = " with the
    // working directory; the options (help and option errors end here,
    // before anything is made); "Load Locale: " with the locale the
    // environment names (no setlocale); the game folder, checked and made
    // the working directory; the user folders (those that cannot be made or
    // written are told in one message box); the configuration files; the
    // mounts (user data folder, "./", "zoru.qpk", unmounted again by the
    // destructor); mods; the random seed; the debug switches (only from
    // "dev", "debug", "debugdraw"); the platform; the display mode; console
    // script and layers; physics; sound; the render window (icon
    // "hud/space32.bmp", "VSync", "NoBorder", 960 x 720).
    void init(int argc, char** argv) override;
    void exit() override;
    bool step(double dt) override;
    CQelString getComputerName() override { return m_computerName; }
    // The screen settings of m_enginedata.
    TScreenMode getScreenMode() override;
    bool isFullScreen() override;
    // Sets the icon, then opens the window the settings ask for.
    void createRenderWindow() override;
    // What the canvas of a new render window takes from the settings: the
    // largest side of the world's textures.
    static void applyCanvasSettings(CQelCanvas* canvas, const CEngineData* settings);

    // The platform init creates (tests choose the headless one).
    void setComputerName(const CQelString& name) { m_computerName = name; }

    // The offered mode that matches the settings (32 and 24 bit counted
    // alike); a resolution that is not offered becomes 800 x 600 x 24.
    int32_t findDisplayMode(CEngineData* settings);
    // Sets the screen settings to those of offered mode n.
    void applyScreenMode(int32_t n, CEngineData* settings);

    // The three files of the configuration folder, read once at start and
    // written once at exit. A file that cannot be written is logged and,
    // unless the start already said so, told in one message box.
    void loadConfiguration();
    // What the start found that the player is told once the menus are up
    // (a settings file that could not be read and was reset), translated.
    const std::vector<CQelString>& getStartNotices() const { return m_startNotices; }
    static constexpr const char16_t* kSettingsReset =
        u"The settings file %s could not be read, so its settings are back to their defaults.";
    static constexpr const char16_t* kSettingsKept = u"The damaged file is kept as %s.";
    // Where a damaged settings file at path is kept: path + ".damaged", or,
    // when that exists (an earlier one), the first free of ".damaged2",
    // ".damaged3" ... up to kDamagedFilesKept, whose copy a later one
    // replaces.
    static constexpr int kDamagedFilesKept = 100;
    static CQelString damagedFileName(const CQelString& path);
    void saveConfiguration();
    // A first start (no "config.cfg" was there to load) on a renderer that
    // draws on the processor (rendererSamplesInSoftware) starts in the
    // multitexture render mode: there the deferred mode's fixed cost per
    // pixel and pass leaves a fraction of the frames. Every other setting
    // keeps its default; a stored configuration, even one that could not be
    // read, and any other renderer are left as they are. The start screen
    // calls it with the renderer string it records; the choice is one
    // "first start: " log line. True when it changed the render mode.
    bool fitFirstStartToRenderer(std::string_view renderer);
    // The first start's choice on new settings: the multitexture render
    // mode when the renderer draws on the processor. True when it changed.
    static bool fitNewSettingsToRenderer(CEngineData& settings, std::string_view renderer);
    // Whether "config.cfg" was there when the configuration was loaded.
    bool hadStoredEngineSettings() const { return m_storedEngineSettings; }
    // Writes the engine settings to "config.cfg" at once (OK of the
    // settings dialog), through a temporary file like every save, so that
    // a crash or a kill afterwards keeps them; false (and logged) when the
    // file cannot be written.
    bool saveEngineSettings();
    // The mods under "mods" of every mounted archive (each folder name once,
    // in code-unit order, "." and ".." skipped), handed to the mod runtime.
    // Without a runtime, or when it does not start, no mod runs.
    void readMods();
    // The console script with its bindings, the game layer (the console's
    // game target), the editor and console layers, the start screen and the
    // loading page.
    void createConsoleAndLayers();
    // By "Sound_Type": 1 makes the OpenAL engine, anything else none.
    void createSoundSystem();
    // Appends the layers that exist in the order game, editor, console,
    // GUI, progress and makes the GUI layer current (the console while
    // there is none).
    void placeLayers(CAppLayer* game, CAppLayer* editor, CAppLayer* console, CAppLayer* gui, CAppLayer* progress);

    // The game layer and the start screen's layer; null while the program
    // has none (or a test put other layers in their places).
    CGameLayer* getGameLayer() const;
    CGUILayer* getGUILayer() const;

    // The mod control of a description path; null when no mod runs with it.
    Orbendal::CModControl* getModControl(const CQelString& descriptionPath);

    // The game's automated test interface, for the server of a game: it
    // runs the test the start options name, one frame per step.
    CGameTestDriver* getTestDriver() const { return m_testdriver.get(); }

    const SGameOptions& getOptions() const { return m_options; }
    // The seed of the random generator: --seed, else the clock.
    uint32_t getRandomSeed() const;
    const SGameFolders& getFolders() const { return m_folders; }

    CSoundEngine* m_soundengine = nullptr;
    CReferenceList<Orbendal::CModControl> m_modcontrols;
    std::map<CQelString, Orbendal::CModControl*> m_modcontrolmap;
    bool m_javaenabled = true;
    int32_t m_displaymode = 0;
    qel_refptr<CEngineData> m_enginedata;
    // Set by loadConfiguration; true until then, so that settings a caller
    // put in place are never taken for a first start's.
    bool m_storedEngineSettings = true;
    qel_refptr<CGameData> m_gamedata;
    bool m_keylatch[8] = {};
    CQelString m_configpath;
    CQelString m_gamepath;
    CQelString m_subpath;
    CQelString m_userdatapath;
    CQelString m_usermappath;
    CQelString m_usersavepath;
    CQelString m_userscreenshotpath;
    float m_timescale = 1.0f;
    bool m_paused = false;
    bool m_stepframe = false;
    // The game layer: null while the program has none. The loading page
    // paints it under the panel when asked to.
    CAppLayer* m_gamelayer = nullptr;
    CConsole* m_console = nullptr;
    // The entity class editor's layer (EditorLayer.h), second in the list.
    CAppLayer* m_editorlayer = nullptr;
    CAppLayer* m_guilayer = nullptr;
    // The loading page (ProgressLayer.h), the last layer of the list.
    CProgressLayer* m_progresslayer = nullptr;
    qel_refptr<CCommandLineSystem> m_consolesystem;
    CReferenceList<CGameMod> m_mods;
    int32_t m_argc = 0;
    char** m_argv = nullptr;

private:
    // Writes the outcome's message and ends the process when it says so.
    void follow(const SStartOutcome& outcome);
    // The mounted archives are removed again at the end.
    void mountFileSystems();
    // The message box about folders or files that cannot be written; once
    // a run (the start's box about the folders covers the exit's).
    void reportLostFiles(const std::string& message);
    // Reports the render mode of the 3D view ("--render-check").
    void checkRenderStart();

    CQelString m_computerName{u"SDL"};
    SGameOptions m_options;
    SGameFolders m_folders;
    qel_refptr<CQelPHPhysicEngine> m_physicsengine;
    qel_refptr<CSoundEngine> m_soundOwner;
    qel_refptr<CGameTestDriver> m_testdriver;
    // The input demo of --record-demo or --play-demo, installed at the
    // first frame as keyboard 0 and mouse 0 of the platform.
    qel_refptr<CGameDemoManager> m_demomanager;
    std::unique_ptr<CDemoInput> m_demoinput;
    bool m_demoprepared = false;
    // The game layer's clock while every frame steps 0.04 s (--fixed-step,
    // a played demo): the sum of the steps.
    double m_steppedClock = 0.0;
    bool m_steppedClockSet = false;
    void prepareDemo();
    void finishDemo();
    bool m_mounted = false;
    bool m_lostFilesReported = false;
    std::vector<CQelString> m_startNotices;
    int m_frames = 0;
};

// The one application; null before it is made.
CGameApplication* getGameApplication();

// The first offered mode of the screen with exactly this size and depth
// (depth -1: any depth); -1 when there is none.
int32_t findScreenModeIndex(CQelScreen* screen, int32_t width, int32_t height, int32_t depth);
// The same on the application's screen.
int32_t findScreenModeIndex(int32_t width, int32_t height, int32_t depth);
