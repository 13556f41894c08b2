/*
 * Drives one run of the game through three calls: init builds everything in a fixed order, step
 * runs once a frame, and exit takes the pieces down and saves the settings. A start that cannot go
 * on passes an SStartOutcome to follow, which ends the process, so the lines after such a call
 * rely on what was checked before it. The loaded settings in m_enginedata are the shared state:
 * the display mode, the window, the sound and the console read them, and exit writes them back.
 * Layers are kept as plain pointers and looked up by cast, so code that uses them copes with null.
 * The demo functions swap the platform's input devices for the run and put them back at the end.
 */
#include "GameApplication.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ConsoleBindings.h"
#include "ConsoleLayer.h"
#include "ContentExport.h"
#include "GUILayer.h"
#include "GameLayer.h"
#include "EditorLayer.h"
#include "GameData.h"
#include "GameTests.h"
#include "InstalledMods.h"
#include "ModControl.h"
#include "ModRuntime.h"
#include "ProgressLayer.h"
#include "audio/ALSoundEngine.h"
#include "audio/SoundEngine.h"
#include "bitmap/BitmapFile.h"
#include "bitmap/BitmapPeakStore.h"
#include "bullet/BulletEngine.h"
#include "canvas/Canvas.h"
#include "compiler/World.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/MessageBox.h"
#include "core/Numeric.h"
#include "core/Random.h"
#include "demo/DemoInput.h"
#include "demo/GameDemo.h"
#include "font/BitmapFont.h"
#include "gl/GLCanvas.h"
#include "gl/GLDriverStrings.h"
#include "io/FileSystem.h"
#include "io/ObjectFile.h"
#include "io/XNode.h"
#include "platform/sdl/SDLPlatform.h"
#include "port/GameSceneStart.h"
#include "script/CommandLineSystem.h"
#include "settings/EngineData.h"
#include "voxel/world/OstrelController.h"
#include "settings/EngineRenderSettings.h"
#include "system/LoadTimer.h"
#include "system/SystemServices.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "text/Translation.h"

namespace {

// The slot is a static inside the function, so it is null from the first call on, whatever order
// the program's other globals are set up in.
CGameApplication*& applicationSlot()
{
    static CGameApplication* application = nullptr;
    return application;
}

// The locale the environment asks for, as the C library would pick it;
// nothing is changed.
std::string environmentLocale()
{
    // The first variable that is set and not empty wins. With LC_ALL="" and LANG="de_DE.UTF-8" the
    // empty LC_ALL is passed over and the result is "de_DE.UTF-8".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "C";
}

// The root object of a configuration file when it is a T; otherwise (no
// file, a damaged one, another class) a new T with its defaults.
// *reset (optional) tells whether a file was there but gave no T.
template <class T>
qel_refptr<T> loadRootOrDefault(const CQelString& path, bool* reset = nullptr)
{
    // Starts as null, so a load that sets nothing falls through the cast below to the defaults.
    CQelOB* loaded = nullptr;
    loadObjectFromBinaryFile(path, nullptr, &loaded);
    if (reset)
        *reset = false;
    if (T* typed = dynamic_cast<T*>(loaded))
        return qel_refptr<T>(typed);
    // Reached with null or with an object of another class; no reference holds that object, so it
    // is deleted here. Deleting null does nothing.
    delete loaded;
    // A missing file is an ordinary first start and leaves *reset false; only a file that exists
    // but gave no T counts as a reset.
    if (reset)
        *reset = sysFileExists(path);
    return qel_refptr<T>(new T());
}

// False (and logged) when the file could not be saved.
bool saveReported(const CQelString& path, CQelOB* object)
{
    const int code = saveObjectToBinaryFile(path, object);
    if (code)
        qelLogLine("Could not save '" + toUtf8(path) + "' (" + std::to_string(code) + ")");
    return code == 0;
}

// The content names of the files the program cannot start without.
std::vector<CQelString> requiredGameData()
{
    // Each font picture stands for two files: the picture itself and one with "info" added to its
    // name.
    const CQelString fonts[] = {CQelString(kDefaultFontPicture28), CQelString(kDefaultFontPicture48)};
    std::vector<CQelString> names;
    for (const CQelString& picture : fonts) {
        names.push_back(picture);
        names.push_back(picture + u"info");
    }
    names.push_back(CQelString(CConsole::kBackgroundPicture));
    names.push_back(CQelString(CGameApplication::kConsoleScript));
    names.push_back(CQelString(CGameApplication::kWindowIcon));
    return names;
}

bool depthsMatch(int32_t a, int32_t b)
{
    // A depth of 32 is counted as 24 on both sides, so 32 matches 24, while 16 still matches only
    // 16.
    const auto normal = [](int32_t depth) { return depth == 32 ? 24 : depth; };
    return normal(a) == normal(b);
}

} // namespace

// Returns an empty string when everything is there, otherwise a message about the first thing
// missing. It looks from the outside in: the game folder, then a file's parent folder, then the
// file, so the message names the largest missing part.
std::string findMissingGameData(const CQelString& gameFolder)
{
    std::string folder = toUtf8(gameFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string where = "the game folder \"" + folder + "\"";
    const std::string how = " Start the game through scripts/run.sh, or give --gamedir a folder that holds "
                            "\"ombry/\" with the data the build writes there.";
    if (!sysFileExists(fromUtf8(folder)))
        return "The game data is missing: there is no game folder \"" + folder + "\"." + how;
    for (const CQelString& name : requiredGameData()) {
        const std::string file = toUtf8(name);
        if (sysFileExists(fromUtf8(folder + file)))
            continue;
        // For "hud/space32.bmp" the parent is "hud". A name without a slash has an empty parent
        // and goes straight to the message about the file.
        const size_t slash = file.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : file.substr(0, slash);
        if (!parent.empty() && !sysFileExists(fromUtf8(folder + parent)))
            return "The game data is missing: there is no folder \"" + parent + "\" in " + where + "." + how;
        return "The game data is incomplete: \"" + file + "\" is not in " + where +
               ". Build the program again (target space) to write the game data." + how;
    }
    return std::string();
}

CGameApplication* getGameApplication() { return applicationSlot(); }

CGameApplication::CGameApplication()
{
    // The newest application takes the slot, even when an earlier one still exists.
    applicationSlot() = this;
    m_testdriver = new CGameTestDriver();
    linkSDLPlatform();
    // Entered by the first application of the process; a later one (tests
    // make several) finds it there.
    if (!getObjectFactory()->hasCreator(CQelString(u"SDL21")))
        getObjectFactory()->addCreator(CQelString(u"SDL21"), new CDefaultCreator<CSDLComputer>());
}

CGameApplication::~CGameApplication()
{
    // Covers an application destroyed without exit having run; after exit the demo manager is null
    // and this returns at once.
    finishDemo();
    CCentralTimeMeasurement::getInstance()->print();
    m_mods.clear();
    m_consolesystem = nullptr;
    // The map holds plain pointers to the mod controls, so it is emptied before the list and the
    // installed mods let go of them.
    m_modcontrolmap.clear();
    m_modcontrols.clear();
    Orbendal::CInstalledMods::getInstance()->clear();
    m_gamedata = nullptr;
    m_enginedata = nullptr;
    // Taken off in the reverse order of mountFileSystems, and only if that ran. The user data
    // folder is found by its path, so m_userdatapath must not change while it is mounted.
    if (m_mounted) {
        CFileSystem* files = CFileSystem::getInstance();
        files->removeArchive(CQelString(u"zoru.qpk"));
        files->removeArchive(CQelString(u"./"));
        files->removeArchive(m_userdatapath);
    }
    // A later application may have taken the slot meanwhile; its entry must stay.
    if (applicationSlot() == this)
        applicationSlot() = nullptr;
}

void CGameApplication::follow(const SStartOutcome& outcome)
{
    // Callers go on as if their check had passed once this returns, for example using the computer
    // after createComputer, so a failed outcome must end in sysExit below.
    if (outcome.goOn)
        return;
    // Errors also go to the log, unless both land in one terminal; the help
    // text only to standard output.
    if (outcome.toErrorStream)
        qelReportError(outcome.message);
    else
        std::fputs(outcome.message.c_str(), stdout);
    sysExit(outcome.exitCode);
}

void CGameApplication::init(int argc, char** argv)
{
    m_argc = argc;
    m_argv = argv;
    initialiseImageLibrary();

    // Folders and the command line; nothing is created before they are known.
    const CQelString startFolder = sysGetCurrentDirectory();
    qelLogLine(u"Exepath = " + startFolder + u"/");
    follow(parseGameOptions(argc, argv, m_options));
    findGameFolder(startFolder, m_options, m_folders);
    if (!m_options.test.isEmpty())
        m_testdriver->setTest(makeGameTest(m_options.test, m_options.teleportDelay, m_options.teleportKeep));

    // Has to come before loadConfiguration, which translates its notices about damaged settings
    // files as it stores them.
    if (!m_options.notranslation) {
        qelLogLine("Load Locale: " + environmentLocale());
        CLanguageSystem::getInstance()->setFolder(m_folders.gamePath + u"languages");
        CLanguageSystem::getInstance()->selectDomain(CQelString(u"orbendal"));
    }

    const std::string missing = findMissingGameData(m_folders.gamePath);
    if (!missing.empty())
        follow(SStartOutcome::end(1, missing, true));
    // From here on relative names such as "./" and "zoru.qpk" mean the game folder. startFolder
    // keeps the directory the program was started in, which the user folders and the wiki export
    // still need.
    sysSetCurrentDirectory(m_folders.gamePath);
    m_gamepath = m_folders.gamePath;
    m_subpath = m_folders.subPath;

    follow(findUserFolders(startFolder, m_options, m_folders));
    m_configpath = m_folders.configPath;
    m_userdatapath = m_folders.userDataPath;
    m_usermappath = m_folders.userMapPath;
    m_usersavepath = m_folders.userSavePath;
    m_userscreenshotpath = m_folders.userScreenshotPath;
    const std::vector<CQelString> unwritable = createUserFolders(m_folders);
    logGameFolders(m_folders);
    if (!unwritable.empty())
        reportLostFiles(unwritableFoldersMessage(m_folders, unwritable));
    // Besides skipping readMods below, this keeps exit from clearing the mod runtime.
    if (m_options.nojava)
        m_javaenabled = false;

    // The order matters: m_enginedata must exist before the debug switches are set on it, and the
    // archives must be mounted before readMods searches them.
    loadConfiguration();
    mountFileSystems();
    if (m_javaenabled)
        readMods();

    qelSrand(getRandomSeed());

    // The content as wiki pages, without a window: then the program ends.
    if (!m_options.exportWiki.isEmpty()) {
        // A success ends the run with code 0 and an empty message on standard output; a failure
        // ends it with code 1 and its text as an error.
        const bool written = exportContentWiki(absoluteFolder(m_options.exportWiki, startFolder));
        follow(SStartOutcome::end(written ? 0 : 1, written ? std::string() : "The wiki export failed.", !written));
    }

    // These three replace whatever the settings file held, so a debug run does not carry over into
    // the next one. The collision boxes differ: "debug" turns them on, and without it the loaded
    // value stays.
    m_enginedata->setDeveloperMode(m_options.dev);
    m_enginedata->setDebugMode(false);
    m_enginedata->setDebugDrawMode(m_options.debugdraw);
    if (m_options.debug) {
        m_enginedata->setDebugMode(true);
        m_enginedata->setShowCollisionBoxes(true);
    }

    if (!createComputer(getComputerName()))
        follow(SStartOutcome::end(1, "The platform \"" + toUtf8(getComputerName()) + "\" could not be started.",
                                  true));
    // Needs the computer made just above, because it searches the modes of its default screen. It
    // may also change the settings, so it runs before the window is opened from them.
    m_displaymode = findDisplayMode(m_enginedata.get());

    createConsoleAndLayers();
    // A mod's fault is the player's message in a game (the message box
    // when no player is there).
    Orbendal::installModFaultTeller([this](const CQelString& text) {
        if (CGameLayer* game = getGameLayer())
            game->tellPlayer(text, CGameLayer::kModFaultSeconds);
        else
            showMessageBox(text, CQelString(u"Orbendal"));
    });
    m_physicsengine = new CQelPHBulletEngine();
    createSoundSystem();

    CStateApplication::init(argc, argv);
    if (m_renderWindow)
        m_renderWindow->setTitle(CQelString(kSDLWindowCaption));
    // The notices are joined into one text because the start screen is given a single message.
    // They stay in m_startNotices for getStartNotices.
    if (!m_startNotices.empty())
        if (CGUILayer* gui = getGUILayer()) {
            CQelString text;
            for (const CQelString& notice : m_startNotices)
                text = text.isEmpty() ? notice : text + u" " + notice;
            gui->showMessage(text);
        }
    if (m_options.renderCheck) {
        checkRenderStart();
        if (CQelComputer* computer = getComputer())
            computer->requestQuit();
    }
}

void CGameApplication::mountFileSystems()
{
    CFileSystem* files = CFileSystem::getInstance();
    files->addArchive(m_userdatapath, CQelString(u"filesystem"));
    files->addArchive(CQelString(u"./"), CQelString(u"filesystem"));
    files->addArchive(CQelString(u"zoru.qpk"), CQelString(u"pak"));
    // Tells the destructor that there are archives to remove; an application that never got this
    // far removes none.
    m_mounted = true;
}

CQelString CGameApplication::damagedFileName(const CQelString& path)
{
    const CQelString first = path + u".damaged";
    if (!sysFileExists(first))
        return first;
    // The plain ".damaged" counts as the first copy, so numbering starts at 2. With a limit of 100
    // the loop tries ".damaged2" to ".damaged99" and takes the first free name.
    for (int n = 2; n < kDamagedFilesKept; ++n) {
        const CQelString numbered = first + fromInt(n);
        if (!sysFileExists(numbered))
            return numbered;
    }
    // So many damaged copies: the newest one takes the last number's place.
    const CQelString last = first + fromInt(kDamagedFilesKept);
    qelLogLine(u"The damaged settings file '" + last + u"' is replaced by a newer damaged copy");
    return last;
}

void CGameApplication::loadConfiguration()
{
    // A file that cannot be read is moved aside before the defaults are
    // saved over it at exit, and the player is told.
    const auto keepDamaged = [this](const char16_t* name, bool reset) {
        // False both for a file that loaded well and for one that was not there; neither needs
        // moving or telling.
        if (!reset)
            return;
        const CQelString path = m_configpath + name;
        // An earlier damaged file stays: this one goes beside it, numbered.
        const CQelString aside = damagedFileName(path);
        if (!sysRenameFile(path, aside))
            qelLogLine(u"The damaged settings file '" + path + u"' could not be kept as '" + aside + u"'");
        qelLogLine(u"The settings file '" + path + u"' could not be read; its settings are reset and it is kept as '" +
                   aside + u"'");
        // A copy, because extractFileName cuts the string down in place. The player sees only the
        // file name, while the log has the full path.
        CQelString keptName = aside;
        extractFileName(keptName);
        m_startNotices.push_back(translatedWith(kSettingsReset, CQelString(name)) + u" " +
                                 translatedWith(kSettingsKept, keptName));
    };
    bool reset = false;
    // Asked before keepDamaged can rename the file. Asked later, a damaged "config.cfg" would look
    // like a first start, and fitFirstStartToRenderer would change the render mode.
    m_storedEngineSettings = sysFileExists(m_configpath + u"config.cfg");
    m_enginedata = loadRootOrDefault<CEngineData>(m_configpath + u"config.cfg", &reset);
    keepDamaged(u"config.cfg", reset);
    m_displaymode = 0;
    m_gamedata = loadRootOrDefault<CGameData>(m_configpath + u"game.cfg", &reset);
    keepDamaged(u"game.cfg", reset);
    CQelBitmapPeakStoreContainer::getInstance()->load(m_configpath + u"bitmapprecache.cfg");
}

bool CGameApplication::fitFirstStartToRenderer(std::string_view renderer)
{
    // The call that changes the settings stands last, so it is not reached when a stored
    // configuration was there or no settings exist.
    if (m_storedEngineSettings || !m_enginedata || !fitNewSettingsToRenderer(*m_enginedata, renderer))
        return false;
    qelLogLine("first start: the renderer \"" + std::string(renderer) +
               "\" draws on the processor, so the new settings take the multitexture render mode (RM_NOSHADER)");
    return true;
}

bool CGameApplication::fitNewSettingsToRenderer(CEngineData& settings, std::string_view renderer)
{
    // Settings already in this mode also give false, so the caller logs only a real change.
    if (!rendererSamplesInSoftware(renderer) || settings.getRenderMode() == IRenderSettings::kRenderModeNoShader)
        return false;
    settings.setRenderMode(IRenderSettings::kRenderModeNoShader);
    return true;
}

void CGameApplication::saveConfiguration()
{
    bool saved = saveEngineSettings();
    // The save stands to the left of "&& saved" so that it runs even after an earlier one failed;
    // the other way round, a failed "config.cfg" would also cost the player "game.cfg". The next
    // line does the same.
    if (m_gamedata)
        saved = saveReported(m_configpath + u"game.cfg", m_gamedata.get()) && saved;
    saved = CQelBitmapPeakStoreContainer::getInstance()->save(m_configpath + u"bitmapprecache.cfg") && saved;
    if (!saved)
        reportLostFiles("The settings could not be saved in '" + toUtf8(m_configpath) +
                        "'; the changes of this run are lost.");
}

bool CGameApplication::saveEngineSettings()
{
    // Without engine settings there is nothing to lose, so that counts as saved.
    return !m_enginedata || saveReported(m_configpath + u"config.cfg", m_enginedata.get());
}

void CGameApplication::reportLostFiles(const std::string& message)
{
    if (m_lostFilesReported)
        return;
    m_lostFilesReported = true;
    showMessageBox(fromUtf8(message), CQelString(kLostFilesTitle));
}

void CGameApplication::readMods()
{
    Orbendal::CModRuntime* runtime = Orbendal::getModRuntime();
    if (runtime)
        runtime->setGameFolder(m_gamepath);
    Orbendal::CInstalledMods* installed = Orbendal::CInstalledMods::getInstance();
    installed->read(CFileSystem::getInstance(), runtime, m_gamepath);
    // Emptied first, so that a second call rebuilds the lists instead of adding each mod again.
    m_mods.clear();
    m_modcontrols.clear();
    m_modcontrolmap.clear();
    for (const Orbendal::SInstalledMod& found : installed->getMods()) {
        // A mod whose code did not start (told on the start screen) is no
        // mod new worlds get.
        if (!found.fault.isEmpty())
            continue;
        qel_refptr<CGameMod> mod = new CGameMod();
        mod->setModName(found.name);
        mod->setModDir(found.folder);
        mod->setVersion(found.version);
        mod->setIgnore(found.ignore);
        mod->setDescriptionFile(found.descriptionFile);
        m_mods.pushBack(mod.get());
        m_modcontrols.pushBack(found.control.get());
        // The description file is the key getModControl looks up. If two mods had the same one,
        // the later would replace the earlier in the map.
        m_modcontrolmap[found.descriptionFile] = found.control.get();
    }
}

Orbendal::CModControl* CGameApplication::getModControl(const CQelString& descriptionPath)
{
    // Uses find because operator[] would add a null entry for every unknown path.
    const auto found = m_modcontrolmap.find(descriptionPath);
    return found == m_modcontrolmap.end() ? nullptr : found->second;
}

void CGameApplication::createConsoleAndLayers()
{
    m_consolesystem = new CCommandLineSystem(CQelString(kConsoleScript));
    // The bindings must be declared before the script is compiled against them. If declaring
    // fails, the script is not compiled and that error code is the one reported.
    const int32_t declared = registerConsoleBindings(m_consolesystem->getUnit(), m_consolesystem->getForeignTable());
    const int32_t error = declared ? declared : m_consolesystem->compileScript();
    if (error) {
        std::string message = "The console script \"" + toUtf8(CQelString(kConsoleScript)) +
                              "\" has an error (" + std::to_string(error) + ")";
        if (CWorldItem* world = m_consolesystem->getWorld(); world && !world->m_lastErrorMessage.isEmpty())
            message += ": " + toUtf8(world->m_lastErrorMessage);
        follow(SStartOutcome::end(1, message, true));
    }

    // The layers are made in the order they need each other (the console takes the GUI layer as
    // its menu layer); their order in the state list is set separately by placeLayers.
    auto* game = new CGameLayer(this);
    auto* console = new CQelConsole(this, m_consolesystem.get());
    auto* gui = new CGUILayer(this);
    console->setMenuLayer(gui);
    auto* progress = new CProgressLayer(this);
    auto* editor = new CEditorLayer(this);
    m_gamelayer = game;
    m_console = console;
    m_editorlayer = editor;
    m_guilayer = gui;
    m_progresslayer = progress;
    // exit takes this target back, but only while it is still this layer.
    setConsoleGameTarget(game);
    placeLayers(game, editor, console, gui, progress);
    console->setInfoText(CQelString(kBuildText));
    console->setDeveloperMode(m_enginedata && m_enginedata->getDeveloperMode());
}

void CGameApplication::placeLayers(CAppLayer* game, CAppLayer* editor, CAppLayer* console, CAppLayer* gui,
                                   CAppLayer* progress)
{
    for (CAppLayer* layer : {game, editor, console, gui, progress})
        if (layer)
            addState(layer);
    CAppLayer* current = gui ? gui : console;
    // The index is looked up and not a fixed number, because each layer left out moves those
    // behind it up by one. With neither a GUI nor a console layer it is -1.
    m_current = current ? indexOfState(current) : -1;
    m_pending = m_current;
}

void CGameApplication::createSoundSystem()
{
    if (!m_enginedata || m_enginedata->getSoundType() != 1)
        return;
    qel_refptr<CALSoundEngine> engine = new CALSoundEngine(
        m_enginedata->getSoundBitsPerSample(), m_enginedata->getSoundFrequency(), m_enginedata->getSoundChannels());
    // Leaving here drops the only reference to the new engine, and m_soundengine stays null, which
    // is how the rest of the program sees a run without sound.
    if (!engine->getDevice()) {
        qelLogLine(std::string_view("No sound device could be opened; the game runs without sound."));
        return;
    }
    engine->setSoundProvider(new CGeneralSound(engine.get(), 10));
    // m_soundOwner keeps the engine alive; m_soundengine is a plain pointer to the same object for
    // other code.
    m_soundOwner = engine;
    m_soundengine = engine.get();
}

// Null when there is no layer and also when the layer is of another class.
CGameLayer* CGameApplication::getGameLayer() const { return dynamic_cast<CGameLayer*>(m_gamelayer); }

CGUILayer* CGameApplication::getGUILayer() const { return dynamic_cast<CGUILayer*>(m_guilayer); }

void CGameApplication::exit()
{
    finishDemo();
    // The installed function captures this application, so it must be gone before the application
    // is.
    Orbendal::installModFaultTeller({});
    CStateApplication::exit();
    if (CGameLayer* game = getGameLayer(); game && getConsoleGameTarget() == game)
        setConsoleGameTarget(nullptr);
    // Runs after the base class has exited, so a setting changed during that step is still
    // written.
    saveConfiguration();
    shutdownImageLibrary();
    m_physicsengine = nullptr;
    // The plain pointer is cleared before the owner lets go, so it never points to a deleted
    // engine.
    m_soundengine = nullptr;
    m_soundOwner = nullptr;
    if (m_javaenabled)
        if (Orbendal::CModRuntime* runtime = Orbendal::getModRuntime())
            runtime->clearVM();
}

// The demo frame step: a played demo repeats only when every frame is as long.
constexpr double kDemoStepTime = 0.04;
// The longest wait for the voxel jobs after a frame (--wait-idle).
constexpr double kIdleWaitSeconds = 10.0;

void CGameApplication::prepareDemo()
{
    // Set before any early return, so the preparation is tried once and not at every frame.
    m_demoprepared = true;
    CQelComputer* computer = getComputer();
    if (!computer || (m_options.recordDemo.isEmpty() && m_options.playDemo.isEmpty()))
        return;
    m_demomanager = new CGameDemoManager();
    // When both options are given, recording wins and the playback name is not used.
    if (!m_options.recordDemo.isEmpty()) {
        m_demomanager->startRecording(m_options.recordDemo);
    } else if (m_demomanager->startPlayback(m_options.playDemo) != 0) {
        // The log line names the reason; the run ends instead of going on
        // with input nobody gives.
        m_demomanager = nullptr;
        computer->requestQuit();
        return;
    }
    // The platform's own devices, taken before the stand-ins are installed.
    m_demoinput = std::make_unique<CDemoInput>(m_demomanager.get(), computer->getKeyboard(0), computer->getMouse(0));
    computer->setInputOverride(m_demoinput->getKeyboard(), m_demoinput->getMouse());
}

void CGameApplication::finishDemo()
{
    if (!m_demomanager)
        return;
    if (CQelComputer* computer = getComputer())
        computer->setInputOverride(nullptr, nullptr);
    if (m_demomanager->getState() == CGameDemoManager::StateRecording)
        m_demomanager->stopRecording();
    else
        m_demomanager->stopPlayback();
    // Made with a plain pointer to the manager, so it goes first. The null manager on the next
    // line makes a second finishDemo do nothing.
    m_demoinput.reset();
    m_demomanager = nullptr;
}

uint32_t CGameApplication::getRandomSeed() const
{
    // The separate flag lets 0 be a chosen seed. The clock counts whole seconds, so without a seed
    // two runs started in the same second get the same one, and a later call may give another.
    return m_options.hasSeed ? m_options.seed : static_cast<uint32_t>(std::time(nullptr));
}

bool CGameApplication::step(double dt)
{
    // Done at the first frame and not in init, so the computer and its devices exist by then.
    if (!m_demoprepared)
        prepareDemo();
    if (m_demoinput) {
        // The frame's input, before the layers think.
        if (!m_demoinput->beginFrame())
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
    }
    // The measured dt is thrown away, so 25 frames always make one second of game time, however
    // long they took. Recording alone does not switch this on; it keeps the real dt.
    if (m_options.fixedStep || (m_demomanager && m_demomanager->getState() == CGameDemoManager::StatePlaying)) {
        dt = kDemoStepTime;
        // The game layer reads its frame time from a clock: it runs on the
        // steps too, so the session advances 0.04 s a frame as well.
        m_steppedClock += kDemoStepTime;
        // Done once, at the first stepped frame that has a game layer. The clock has already moved
        // on by then, so in the first frame it reads 0.04 and not 0.
        if (CGameLayer* game = getGameLayer(); game && !m_steppedClockSet) {
            game->setClock([this] { return m_steppedClock; });
            m_steppedClockSet = true;
        }
    }
    // With a limit of 3 the third step raises the count to 3 and asks to quit, and that frame
    // still runs below. Without a limit the counter is not touched.
    if (m_options.frames > 0 && ++m_frames >= m_options.frames)
        if (CQelComputer* computer = getComputer())
            computer->requestQuit();
    const bool goOn = CStateApplication::step(dt);
    // Runs that must repeat: what the voxel workers do in a frame is done
    // before the next one starts.
    if (m_options.waitIdle)
        if (CGameLayer* game = getGameLayer())
            if (COstrelController* controller = game->getVoxelController())
                controller->waitForIdleJobs(kIdleWaitSeconds);
    return goOn;
}

TScreenMode CGameApplication::getScreenMode()
{
    if (!m_enginedata)
        return TScreenMode(800, 600, 24);
    return TScreenMode(m_enginedata->getScreenWidth(), m_enginedata->getScreenHeight(),
                       m_enginedata->getColorDepth());
}

// Without settings the answer is false, so the game opens in a window.
bool CGameApplication::isFullScreen() { return m_enginedata && !m_enginedata->getWindow(); }

void CGameApplication::createRenderWindow()
{
    // Without a screen the base class makes the window, and none of the settings below are
    // applied.
    if (!m_screen) {
        CStateApplication::createRenderWindow();
        return;
    }
    m_screen->setIcon(CQelString(kWindowIcon));
    const TScreenMode mode = getScreenMode();
    const CIVector2 windowSize = getWindowSize();
    const bool vsync = m_enginedata && m_enginedata->getVSync();
    if (isFullScreen())
        m_renderWindow = m_screen->createFullScreenWindow(mode.width, mode.height, mode.depth, vsync, &windowSize);
    else
        m_renderWindow = m_screen->createWindow(mode.width, mode.height, mode.depth, false,
                                                m_enginedata && m_enginedata->getNoBorder(), vsync, &windowSize);
    // Restart settings: the world's textures are loaded after this.
    if (m_renderWindow)
        applyCanvasSettings(m_renderWindow->getCanvas(), m_enginedata.get());
}

void CGameApplication::applyCanvasSettings(CQelCanvas* canvas, const CEngineData* settings)
{
    auto* gl = dynamic_cast<CGLCanvas*>(canvas);
    if (gl && settings)
        gl->setSceneTextureSize(settings->getMaxTextureSize());
}

int32_t CGameApplication::findDisplayMode(CEngineData* settings)
{
    CQelComputer* computer = getComputer();
    CQelScreen* screen = computer ? computer->getDefaultScreen() : nullptr;
    const int count = screen ? screen->getModeCount() : 0;
    // Makes at most two passes. If 1234 x 700 x 32 is not offered, the first pass ends by writing
    // 800 x 600 x 24 into the settings and the second searches for that. The change is made in the
    // caller's object, which must not be null.
    for (;;) {
        for (int i = 0; i < count; ++i) {
            const TScreenMode mode = screen->getMode(i);
            if (mode.width == settings->getScreenWidth() && mode.height == settings->getScreenHeight() &&
                depthsMatch(mode.depth, settings->getColorDepth()))
                return i;
        }
        // Ends the loop when even the fallback is not offered, or when there is no screen and so
        // no mode at all: index 0 is then returned without a matching mode behind it.
        if (settings->getScreenWidth() == 800 && settings->getScreenHeight() == 600 &&
            settings->getColorDepth() == 24)
            return 0;
        settings->setScreenWidth(800);
        settings->setScreenHeight(600);
        settings->setColorDepth(24);
    }
}

void CGameApplication::applyScreenMode(int32_t n, CEngineData* settings)
{
    CQelComputer* computer = getComputer();
    CQelScreen* screen = computer ? computer->getDefaultScreen() : nullptr;
    // An index outside 0 to the mode count less one leaves the settings as they were. The screen
    // is tested first because the count is asked from it.
    if (!screen || n < 0 || n >= screen->getModeCount())
        return;
    const TScreenMode mode = screen->getMode(n);
    settings->setScreenWidth(mode.width);
    settings->setScreenHeight(mode.height);
    settings->setColorDepth(mode.depth);
}

int32_t findScreenModeIndex(CQelScreen* screen, int32_t width, int32_t height, int32_t depth)
{
    const int count = screen ? screen->getModeCount() : 0;
    for (int i = 0; i < count; ++i) {
        const TScreenMode mode = screen->getMode(i);
        // Depths must be equal here, unlike in findDisplayMode: asking for 24 where only 32 is
        // offered gives -1.
        if (mode.width == width && mode.height == height && (depth == -1 || mode.depth == depth))
            return i;
    }
    return -1;
}

int32_t findScreenModeIndex(int32_t width, int32_t height, int32_t depth)
{
    CQelComputer* computer = getComputer();
    // Without a computer the screen is null, which the other overload treats as having no modes,
    // so the result is -1.
    return findScreenModeIndex(computer ? computer->getDefaultScreen() : nullptr, width, height, depth);
}

void CGameApplication::checkRenderStart()
{
    // Uses new default settings and not the loaded ones, so the reported mode does not depend on
    // the player's "config.cfg".
    qel_refptr<CEngineData> data = new CEngineData();
    CEngineRenderSettings settings(data.get());
    scenemanager::CGameSceneStart view;
    CQelCanvas* canvas = m_renderWindow ? m_renderWindow->getCanvas() : nullptr;
    const RenderModeKind kind = view.start(&settings, canvas);
    const std::string line =
        std::string("Render mode: ") + (kind == RenderModeKind::Deferred ? "deferred" : "multitexture");
    view.release();
    qelLogLine(line);
    std::printf("%s\n", line.c_str());
    // Pushes the line out at once, so that a script reading the output through a pipe gets it
    // before the program shuts down.
    std::fflush(stdout);
}
