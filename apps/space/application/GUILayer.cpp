/*
 * Builds the start screen with its menu and dialogs once there is a canvas, and turns clicks into
 * game starts, open dialogs and the save before a game closes. In each frame think feeds keys and
 * mouse to the desktop, the controls report back to receiveEvent, and paint draws the result.
 * While m_closing is set, think drops the input instead and moves the save on through stepClose.
 * exit and the destructor take the screen down, the menu ahead of the main form that may own it.
 */
#include "GUILayer.h"

#include <algorithm>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "GameApplication.h"
#include "GameData.h"
#include "GameLayer.h"
#include "InstalledMods.h"
#include "ProgressLayer.h"
#include "audio/SoundEngine.h"
#include "canvas/Canvas.h"
#include "control/Button.h"
#include "console/Console.h"
#include "control/Label.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Report.h"
#include "text/NumberFormat.h"
#include "desktop/BitmapDesktopPainter.h"
#include "desktop/Desktop.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "gl/GLCanvas.h"
#include "io/FileSystem.h"
#include "gl/GLDriverStrings.h"
#include "menu/LoadOstrel.h"
#include "menu/SaveLoadGame.h"
#include "menu/OstrelCreateFromImage.h"
#include "menu/OstrelCreate.h"
#include "menu/SmallDialogs.h"
#include "painter/BlackPainters.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "resource/ResourceController.h"
#include "session/LocalClientServer.h"
#include "menu/GameSetupDialogs.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

// Each row names a page and its picture under manual/startscreen and the title shown with them.
// kTipCount has to match the number of rows: a row too many does not compile, and a row too few
// leaves an entry without a name.
const CGUILayer::STip CGUILayer::kTips[CGUILayer::kTipCount] = {
    {u"flashlamp", u"Flash Lamp"},
    {u"recipes", u"Recipes"},
    {u"flipflop", u"Flip Flop"},
    {u"glass", u"Glass"},
    {u"night", u"Night"},
    {u"paintings", u"Paintings"},
    {u"sign", u"Signs"},
    {u"campfire", u"Camp Fire"},
    {u"chest", u"Chests"},
    {u"constructionset", u"Construction Set"},
    {u"cotton", u"Cotton"},
    {u"doors", u"Doors"},
    {u"fire", u"Fire"},
    {u"framework", u"Framework"},
    {u"grates", u"Grates"},
    {u"bed", u"Bed"},
    {u"ladder", u"Ladders"},
    {u"lamp", u"Lamps"},
    {u"map", u"Map"},
    {u"redflowerfarm", u"Red Flower"},
    {u"velmorthsaxe", u"Velmorth's Axe"},
    {u"sword", u"Sword"},
    {u"reliefmapping", u"Engine"},
    {u"caves", u"Caves"},
    {u"desert", u"Desert"},
    {u"forest", u"Forest"},
    {u"ice", u"Ice"},
    {u"snow", u"Snow"},
    {u"tropicalzone", u"Tropical Zone"},
    {u"tundra", u"Tundra"},
};

namespace {

CQelString menuText(const char16_t* text) { return CLanguageSystem::getInstance()->translate(CQelString(text)); }

const CVector3 kScreenWhite(1.0f, 1.0f, 1.0f);

// Null without an application or when its game layer is of another type, so the callers test the
// answer before they use it.
CGameLayer* gameLayerOf(CGameApplication* app) { return app ? dynamic_cast<CGameLayer*>(app->m_gamelayer) : nullptr; }

} // namespace

CGUILayer::CGUILayer(CGameApplication* application) : CAppLayer(application), m_app(application) {}

CGUILayer::~CGUILayer()
{
    // The handler holds a pointer to this layer, and a message raised later would call into a dead
    // object. After exit() the flag is down, and a handler that someone else has set since is left
    // alone.
    if (m_messageHandlerInstalled)
        qelSetMessageBoxHandler({});
    // Has to run while the main form still exists, because it asks the form whether the menu is
    // attached.
    dropMenu();
    m_readmeView = nullptr;
    m_mainForm = nullptr;
    m_messageBox = nullptr;
    m_playerEdit = nullptr;
    m_moveEdit = nullptr;
    m_attackEdit = nullptr;
    m_slotEdit = nullptr;
    m_loadOstrel = nullptr;
    m_loadGame = nullptr;
    m_saveGame = nullptr;
    m_ostrelCreate = nullptr;
    m_ostrelCreateFromImage = nullptr;
    m_serverCreate = nullptr;
    m_joinGame = nullptr;
    m_desktop = nullptr;
}

CSoundEngineInterface* CGUILayer::getSoundEngine() const
{
    // An engine given to this layer goes before the application's, and soundProvider, and with it
    // the menu music, follows the same choice.
    return m_soundEngine ? m_soundEngine : (m_app ? m_app->m_soundengine : nullptr);
}

CGeneralSoundInterface* CGUILayer::soundProvider() const
{
    CSoundEngineInterface* engine = getSoundEngine();
    return engine ? engine->getSoundProvider() : nullptr;
}

CQelString CGUILayer::menuMusicFile() { return CQelString(CGameLayer::kPlaylist[0]); }

void CGUILayer::init()
{
    // Comes first because recordOpenGLStrings ends by filling two labels of this screen. Without a
    // canvas nothing is built here, and think tries again.
    buildStartScreen();
    recordOpenGLStrings();
    if (CGeneralSoundInterface* provider = soundProvider())
        provider->precacheSound(menuMusicFile());
}

void CGUILayer::recordOpenGLStrings()
{
    // Only a canvas of the OpenGL back end has a context to ask.
    if (!dynamic_cast<CGLCanvas*>(m_canvas ? m_canvas : getCanvas()))
        return;
    const SGLDriverStrings strings = readGLDriverStrings();
    qelLogLine("OpenGL Renderer: " + strings.renderer);
    qelLogLine("OpenGL Version: " + strings.version);
    if (strings.hasShader)
        qelLogLine("OpenGL Shader: " + strings.shader);
    CEngineData* settings = m_app ? m_app->m_enginedata.get() : nullptr;
    if (!settings)
        return;
    settings->setOpenGLRenderer(fromUtf8(strings.renderer));
    settings->setOpenGLVersion(fromUtf8(strings.version));
    // kNoGLSL is stored for a driver without shader text. showDriverStrings shows kNoShader only
    // where the stored text is empty.
    settings->setOpenGLShader(strings.hasShader ? fromUtf8(strings.shader) : CQelString(kNoGLSL));
    settings->setOpenGLExtensions(fromUtf8(strings.extensions));
    // The settings were taken from m_app, so m_app is not null from here on.
    m_app->fitFirstStartToRenderer(strings.renderer);
    // The labels were made from the strings of the last start (none on a
    // first start): they show this start's driver now.
    showDriverStrings();
}

void CGUILayer::showDriverStrings()
{
    // The labels are made in buildStartScreen; a call before that has nothing to fill.
    if (!m_rendererLabel || !m_shaderLabel)
        return;
    CEngineData* settings = m_app ? m_app->m_enginedata.get() : nullptr;
    const CQelString renderer = settings ? settings->getOpenGLRenderer() : CQelString();
    const CQelString al = settings ? settings->getOpenALVersion() : CQelString();
    const CQelString shader = settings ? settings->getOpenGLShader() : CQelString();
    m_rendererLabel->setText(renderer + u" " + al);
    m_shaderLabel->setText(shader.isEmpty() ? CQelString(kNoShader) : u"GLSL: " + shader);
}

void CGUILayer::setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }

void CGUILayer::buildStartScreen()
{
    // The desktop doubles as the mark that the screen is built. The return for a missing canvas
    // comes before anything is made, so a later call starts from the beginning.
    if (m_desktop)
        return;
    CQelCanvas* canvas = m_canvas ? m_canvas : getCanvas();
    if (!canvas)
        return;
    qelSrand(m_app ? m_app->getRandomSeed() : static_cast<uint32_t>(std::time(nullptr)));
    CEngineData* settings = m_app ? m_app->m_enginedata.get() : nullptr;
    const bool developer = settings && settings->getDeveloperMode();
    const bool debug = settings && settings->getDebugMode();

    // The canvas found is kept, because stepClose hands m_canvas to the progress layer without
    // asking getCanvas() itself.
    m_canvas = canvas;
    if (m_app)
        m_controlLog = m_app->getOptions().logControls;
    if (CQelFont* font = canvas->Font())
        font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    m_desktop = new CEDesktop(canvas);
    m_desktop->setSoundInterface(getSoundEngine());

    qel_refptr<CEBitmapDesktopPainter> painter(new CEBitmapDesktopPainter(m_desktop.get()));
    m_desktop->painter = painter.get();
    painter->setDisplayMode(2);
    CResourceController* resources = getGLResourceController();
    // A picture the game folder does not hold is left out, so that no
    // stand-in pattern covers the start screen.
    auto bitmap = [&](const CQelString& name) -> qel_refptr<CBitmapReference> {
        if (!resources || !fileExists(name))
            return qel_refptr<CBitmapReference>();
        return qel_refptr<CBitmapReference>(resources->getBitmap(1, name, CQelString(), false));
    };
    if (qel_refptr<CBitmapReference> banner = bitmap(CQelString(kBanner)))
        painter->setBanner(banner.get());
    // Each cloud is looked up on its own, so a gap in the numbers 1 to 6 costs just that one
    // cloud.
    for (int i = 1; i <= 6; ++i)
        if (qel_refptr<CBitmapReference> cloud = bitmap(u"hud/cloud" + fromInt(i) + u".jpg"))
            painter->addCloud(cloud.get());
    for (const STip& tip : kTips) {
        const CQelString base = u"manual/startscreen/" + CQelString(tip.name);
        // The view compares characters; comparing the two pointers would compare addresses, which
        // need not match for equal texts.
        const CQelString picture = std::u16string_view(tip.name) == u"recipes"
                                       ? CQelString(u"manual/startscreen/recipes2.jpg")
                                       : base + u".jpg";
        qel_refptr<CBitmapReference> image = bitmap(picture);
        // Unlike the banner and the clouds, a tip without its picture is not skipped: its page is
        // added with a null image.
        painter->addHelpPage(CQelString(tip.title), image.get(), base + u".html");
    }

    // Width and height are raised to their minimum separately, so a narrow but tall canvas gets
    // the minimum width and keeps its own height. The desktop can therefore be larger than the
    // canvas.
    const int width = canvas->getWidth() < kMinDesktopWidth ? kMinDesktopWidth : canvas->getWidth();
    const int height = canvas->getHeight() < kMinDesktopHeight ? kMinDesktopHeight : canvas->getHeight();
    m_desktop->setWidth(width);
    m_desktop->setHeight(height);

    // The main form covers the whole desktop and gives up caption bar, moving and sizing, so it
    // serves as the ground that the labels and buttons stand on.
    m_mainForm = new CEForm(m_desktop.get(), nullptr, new CEBlackFormPainter(0, 0.2, 1.0f, CQelString(), CQelString()));
    m_mainForm->setCaptionBar(false);
    m_mainForm->setBounds(0, 0, width, height);
    m_mainForm->setFixedOrder(true);
    m_mainForm->setOpenAnimation(false);
    m_mainForm->setMovable(false);
    m_mainForm->setSizeable(false);
    m_menu = new CEMenu(m_desktop.get(), m_mainForm.get());
    m_menu->eventReceiver = this;
    // In the other modes the menu is still built, with its items and their members, but it is not
    // attached. It then stays this layer's to delete, which is the case dropMenu looks for.
    if (developer || debug)
        m_mainForm->setMenu(m_menu);
    m_mainForm->setCaption(CQelString(kCaption));

    auto label = [&](int y, const CQelString& text) {
        auto* l = new CELabel(m_desktop.get(), m_mainForm.get(), new CEBlackLabelPainter(0, kScreenWhite));
        l->setBounds(0, y, 200, 32);
        l->setText(text);
        return l;
    };
    m_rendererLabel = label(20, CQelString());
    m_shaderLabel = label(40, CQelString());
    showDriverStrings();

    // Without developer mode these four members stay null, which is why the loops over the buttons
    // test each pointer.
    if (developer) {
        m_buttonStartGame = makeButton(u"Start Game", 350, 300);
        m_buttonLocalMap = makeButton(u"Local Map", 350, 340);
        m_buttonLoadGame = makeButton(u"Load Game", 350, 380);
        m_buttonSaveGame = makeButton(u"Save Game", 350, 420);
    }
    m_buttonCreateWorld = makeButton(u"Create World", 50, 300);
    m_buttonLoadWorld = makeButton(u"Load World", 50, 340);
    m_buttonResume = makeButton(u"Resume", 50, 380);
    // Resume and Close Game start hidden until setGameButtonsVisible shows them. They count for
    // the tip panel's edge below even while hidden, so the panel need not move when a game starts.
    m_buttonResume->setVisible(false);
    m_buttonCloseGame = makeButton(u"Close Game", 50, 420);
    m_buttonCloseGame->setVisible(false);
    m_buttonConfigure = makeButton(u"Configure", 50, 460);
    m_buttonClose = makeButton(u"Close", 50, 500);
    // The tip panel keeps right of every button of the screen.
    int buttonsRight = 0;
    for (CEButton* b : {m_buttonStartGame, m_buttonLocalMap, m_buttonLoadGame, m_buttonSaveGame, m_buttonCreateWorld,
                        m_buttonLoadWorld, m_buttonResume, m_buttonCloseGame, m_buttonConfigure, m_buttonClose})
        if (b)
            buttonsRight = std::max(buttonsRight, b->getLeft() + b->width());
    // With the developer's column the edge is 350 plus the button width, without it 50 plus the
    // button width.
    painter->setClearLeft(static_cast<float>(buttonsRight));

    buildMenu(developer);

    // The dialogs: message box, player settings, join, settings, the two
    // empty forms, world loading, load and save game, the seed and
    // height-map world forms, server creation and the readme view. Those
    // that build their forms at once place them on the desktop in this order.
    m_messageBox = new CMessageBox(m_desktop.get());
    // A text that showMessage had to put aside before there was a message box. It is cleared so
    // that a rebuilt screen does not show it a second time.
    if (!m_pendingMessage.isEmpty()) {
        m_messageBox->showText(m_pendingMessage);
        m_pendingMessage = CQelString();
    }
    m_playerEdit = new CPlayerEdit(m_desktop.get(), m_app ? m_app->m_gamedata.get() : nullptr);
    m_joinGame = new CJoinGame(m_desktop.get(), m_app);
    // Without settings there is no settings dialog, so m_moveEdit can be null and the places that
    // open it test it. Settings come from m_app, so its display mode can be used here.
    if (settings) {
        std::vector<TScreenMode> modes;
        CQelComputer* computer = getComputer();
        if (CQelScreen* screen = computer ? computer->getDefaultScreen() : nullptr)
            for (int i = 0; i < screen->getModeCount(); ++i)
                modes.push_back(screen->getMode(i));
        // The dialog gets the address of the application's display mode, the same field the commit
        // handler passes to applyScreenMode.
        m_moveEdit = new CEngineSettingsDialog(m_desktop.get(), settings, modes, &m_app->m_displaymode);
        // Above class 1 a change waits for the next start; class 4 is the
        // screen mode, written into the screen settings. Every OK writes the
        // configuration file at once, also when the commit found nothing
        // pending: a preset button stores its values in the settings as it
        // is pressed, so they are changed before OK sees them.
        m_moveEdit->setCommitHandler([this, settings](int updateClass) {
            // The mode is applied before the save, so that the file written next already holds it.
            if (updateClass == 4 && m_app)
                m_app->applyScreenMode(m_app->m_displaymode, settings);
            const bool saved = !m_app || m_app->saveEngineSettings();
            CQelString text;
            // Both notices can come together: class 4 with a failed save shows the restart notice
            // and, on a second line, that the settings were not saved. Class 1 with a good save
            // shows nothing.
            if (updateClass > 1)
                text = menuText(kRestartNeeded);
            if (!saved)
                text = text.isEmpty() ? menuText(kSettingsNotSaved) : text + u"\n" + menuText(kSettingsNotSaved);
            if (!text.isEmpty())
                showMessage(text);
        });
    }
    m_attackEdit = new CAttackEdit(m_desktop.get());
    m_slotEdit = new CSlotEdit(m_desktop.get());
    m_loadOstrel = new CLoadOstrel(m_desktop.get(), m_app);
    m_loadGame = new CLoadGame(m_desktop.get(), m_app);
    m_saveGame = new CSaveGame(m_desktop.get(), m_app);
    m_ostrelCreate = new COstrelCreate(m_desktop.get(), m_app);
    m_ostrelCreateFromImage = new COstrelCreateFromImage(m_desktop.get(), m_app);
    m_serverCreate = new CServerCreate(m_desktop.get(), m_app);
    m_readmeView = new CReadmeView(m_desktop.get());

    // Messages of any library show on the start screen while it lives.
    qelSetMessageBoxHandler([this](const CQelString& text, const CQelString&) { showMessage(text); });
    // Tells exit() and the destructor that there is a handler of this layer to take back.
    m_messageHandlerInstalled = true;
    // The mod folders the start-up could not use (already in the log).
    CQelString modProblems;
    // The problems are joined into one text, one a line, and shown with a single call.
    for (const CQelString& problem : Orbendal::CInstalledMods::getInstance()->getProblems())
        modProblems = modProblems.length() ? modProblems + u"\n" + problem : problem;
    if (modProblems.length())
        showMessage(modProblems);
}

// The button keeps the translated caption, so findButton has to be given the translated text too.
// Its clicks come to this layer through keyHandler, and it belongs to the main form, so the
// pointers kept here end with that form.
CEButton* CGUILayer::makeButton(const char16_t* caption, int x, int y)
{
    auto* button = new CEButton(m_desktop.get(), m_mainForm.get(),
                                new CEBlackButtonPainter(kScreenWhite, CQelString(), CQelString(), 1));
    button->setBounds(x, y, kButtonWidth, kButtonHeight);
    button->keyHandler = this;
    button->setCaption(menuText(caption));
    return button;
}

// The developer's entries leave their members null in the other modes. receiveEvent and
// findMenuItem test for that, so neither needs to know the mode.
void CGUILayer::buildMenu(bool developer)
{
    CEMenuItem* root = m_menu->getRootItem();
    CEMenuItem* file = root->addItem(menuText(u"File"));
    if (developer) {
        CEMenuItem* newGame = file->addItem(menuText(u"New Game"));
        m_menuSinglePlayer = newGame->addItem(menuText(u"Single Player"), MenuSinglePlayer);
        m_menuLocal = newGame->addItem(menuText(u"Local"), MenuLocal);
        m_menuMultiplayer = newGame->addItem(menuText(u"Multiplayer"), MenuMultiplayer);
        m_menuJoin = file->addItem(menuText(u"Join"), MenuJoin);
        m_menuLoad = file->addItem(menuText(u"Load"), MenuLoad);
        m_menuSave = file->addItem(menuText(u"Save"), MenuSave);
        // The separators are not kept in members, so findMenuItem does not find them although they
        // carry an identifier.
        file->addItem(CQelString(u"-"), MenuSeparator);
    }
    m_menuCreateWorld = file->addItem(menuText(u"Create world"), MenuCreateWorld);
    m_menuLoadWorld = file->addItem(menuText(u"Load World"), MenuLoadWorld);
    file->addItem(CQelString(u"-"), MenuSeparator);
    m_menuClose = file->addItem(menuText(u"Close"), MenuClose);
    if (developer) {
        CEMenuItem* settings = root->addItem(menuText(u"Settings"));
        m_menuMovement = settings->addItem(menuText(u"Movement"), MenuMovement);
    }
    CEMenuItem* help = root->addItem(menuText(u"Help"));
    m_menuShowHelp = help->addItem(menuText(u"Show InGame Help again"), MenuShowHelp);
    m_menuDisableHelp = help->addItem(menuText(u"Disable InGame Help"), MenuDisableHelp);
    if (developer)
        m_menuResetAchievements = help->addItem(menuText(u"ResetAchievements"), MenuResetAchievements);
    m_menuInfo = help->addItem(menuText(u"Info"), MenuInfo);
}

void CGUILayer::closeProgram()
{
    if (m_mainForm)
        m_mainForm->hide();
    if (CQelComputer* computer = getComputer())
        computer->requestQuit();
}

bool CGUILayer::startGameFromMenu(const CQelString& name, bool flagA, bool flagB, const CQelString& host, bool voxel)
{
    CGameLayer* game = gameLayerOf(m_app);
    // A classic game needs its map: an empty path would run an empty
    // session, and the running game stays.
    if (!voxel && name.isEmpty()) {
        showMessage(menuText(kNotStarted));
        return false;
    }
    // The layer switches only after the launch has worked. After a failure the player stays in the
    // menus and reads the game layer's own reason, or the general text when there is no game
    // layer.
    if (game && game->launchGame(name, flagA, flagB, host, voxel, nullptr)) {
        m_application->switchState(game);
        return true;
    }
    showMessage(game ? game->startFailureText(kNotStarted) : menuText(kNotStarted));
    return false;
}

// The tests follow one another without else, which works because a sender equals one member at
// most. Closing, starting, loading and saving mark the event as handled; Configure, Movement and
// the Help entries leave the flag as it was. The flag's pointer may be null, and the answer is 0
// in each case.
int CGUILayer::receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool* handled)
{
    if (!sender)
        return 0;
    auto mark = [&] {
        if (handled)
            *handled = true;
    };
    // A menu item reports its choice with any type, a button its click with 0.
    auto item = [&](CEMenuItem* member) { return member && sender == member; };
    auto button = [&](CEButton* member) { return member && sender == member && type == 0; };
    CGameLayer* game = gameLayerOf(m_app);

    if (item(m_menuClose) || button(m_buttonClose)) {
        closeProgram();
        mark();
    }
    if (button(m_buttonConfigure) && m_moveEdit)
        m_moveEdit->open();
    if (item(m_menuLocal) || button(m_buttonLocalMap) || item(m_menuMultiplayer)) {
        // Local and multiplayer share one dialog, so the mode is set before it opens: true for the
        // Multiplayer entry, false for the Local entry and the Local Map button.
        if (game)
            game->setServerDialogMode(item(m_menuMultiplayer));
        if (m_serverCreate)
            m_serverCreate->open();
        mark();
    }
    if (item(m_menuJoin)) {
        if (m_joinGame)
            m_joinGame->show();
        mark();
    }
    if (item(m_menuLoad) || button(m_buttonLoadGame)) {
        if (m_loadGame)
            m_loadGame->open();
        mark();
    }
    if (item(m_menuSave) || button(m_buttonSaveGame)) {
        if (m_saveGame)
            m_saveGame->open();
        mark();
    }
    if (item(m_menuLoadWorld) || button(m_buttonLoadWorld)) {
        openWorldList();
        mark();
    }
    if (item(m_menuCreateWorld) || button(m_buttonCreateWorld)) {
        if (m_ostrelCreate) {
            // This form is built on demand, so buildForm has to come before show.
            m_ostrelCreate->buildForm();
            m_ostrelCreate->show();
        }
        // The menu entry also opens the height-map form, on top.
        if (item(m_menuCreateWorld) && m_ostrelCreateFromImage) {
            m_ostrelCreateFromImage->buildForm();
            m_ostrelCreateFromImage->show();
        }
        mark();
    }
    if (button(m_buttonCloseGame)) {
        closeGame();
        mark();
    }
    if (button(m_buttonResume)) {
        // Without a session there is nothing to return to, and the click is used up without a
        // switch.
        if (game && game->getSession())
            m_application->switchState(game);
        mark();
    }
    if (item(m_menuSinglePlayer) || button(m_buttonStartGame)) {
        // The last argument chooses a classic game, the kind for which startGameFromMenu refuses
        // an empty map name.
        startGameFromMenu(CQelString(kTestMap), true, false, CQelString(u"localhost"), false);
        mark();
    }
    if (item(m_menuInfo) && m_readmeView)
        m_readmeView->show();
    CGameData* data = m_app ? m_app->m_gamedata.get() : nullptr;
    if (item(m_menuShowHelp) && data)
        data->clearHelpTexts();
    if (item(m_menuDisableHelp) && data) {
        data->clearHelpTexts();
        // Disabling the help replaces the records with kHelpRecords new ones, each with a usage of
        // 1000 as if it had been shown that often. The entry that shows the help again clears
        // them.
        for (int i = 0; i < kHelpRecords; ++i) {
            qel_refptr<CHelpTextData> record(new CHelpTextData());
            record->setUsage(1000);
            data->addHelpText(record.get());
        }
    }
    if (item(m_menuResetAchievements) && data)
        data->clearAchievements();
    if (item(m_menuMovement) && m_moveEdit)
        m_moveEdit->open();
    return 0;
}

void CGUILayer::think(double dt)
{
    // Kept for paint, which is given no time of its own but has to hand one to the desktop.
    m_frameTime = dt;
    // A render window that got its canvas after the layers started.
    if (!m_desktop)
        buildStartScreen();
    CQelComputer* computer = getComputer();
    if (m_closing) {
        // Close Game's save runs: nothing is clicked or typed meanwhile.
        CQelKeyboard* keys = computer ? computer->getKeyboard(0) : nullptr;
        while (keys && keys->hasEvents())
            keys->popEvent();
        CQelMouse* mouse = computer ? computer->getMouse(0) : nullptr;
        while (mouse && mouse->hasEvents())
            mouse->popEvent();
        // The queues are emptied before the step, because the step may put up the question about a
        // failed save, and a click or key from the wait must not answer it.
        stepClose();
        return;
    }
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    // The keys go to the desktop one by one: F1 opens the console (the keys
    // after it are the console's), and an Escape tapped between two frames
    // still counts.
    bool escapePressed = false;
    while (keyboard && keyboard->hasEvents()) {
        const TKeyEvent e = keyboard->popEvent();
        if (e.isPressed() && e.key == QelKey::F1 && m_app && m_app->m_console) {
            m_application->switchState(m_app->m_console);
            return;
        }
        if (e.isPressed() && e.key == QelKey::Escape)
            escapePressed = true;
        // Escape reaches the desktop as well; remembering it for the latch below does not take it
        // away from the controls.
        if (m_desktop)
            m_desktop->keyEvent(e);
    }
    // Without a desktop nobody takes the mouse events, so the queue is emptied here.
    if (m_desktop)
        m_desktop->handleInput();
    else if (CQelMouse* mouse = computer ? computer->getMouse(0) : nullptr)
        while (mouse->hasEvents())
            mouse->popEvent();
    if (m_app && m_app->m_soundengine)
        m_app->m_soundengine->update(dt);
    if (!m_app)
        return;
    const bool escape = escapePressed || (keyboard && keyboard->isKeyDown(QelKey::Escape));
    // Latch 0 makes a held Escape count once: the press sets it, and it stays set while the key is
    // down. After a tap between two frames escapePressed sets it for this frame, and the next
    // frame finds the key up and clears it. Without a running session the press sets the latch and
    // nothing else happens.
    bool& latch = m_app->m_keylatch[0];
    if (!latch && escape) {
        latch = true;
        CGameLayer* game = gameLayerOf(m_app);
        if (game && game->getSession() && game->getSession()->isRunning())
            m_application->switchState(game);
    } else {
        latch = escape;
    }
}

void CGUILayer::clearScreen()
{
    if (CQelCanvas* canvas = m_canvas ? m_canvas : getCanvas()) {
        canvas->setClearColor(CVector4(kClearRed, kClearGreen, kClearBlue, 1.0f));
        canvas->clear();
    }
}

void CGUILayer::paint(CQelCanvas* canvas)
{
    // During a switch to another layer nothing is drawn, and before the first canvas there is no
    // desktop to draw.
    if (m_application->isSwitching() || !m_desktop || !canvas)
        return;
    canvas->setDrawMode(3);
    m_desktop->paint(m_frameTime);
    // The progress layer is not the current layer while a game closes, so its picture is painted
    // from here, over the desktop.
    if (m_closing && m_app && m_app->m_progresslayer)
        m_app->m_progresslayer->paint(canvas);
    if (m_controlLog)
        m_loggedControls.logChanged(describeControls());
}

std::string CGUILayer::describeControls() const
{
    std::ostringstream out;
    ControlLog::addDesktop(out, m_desktop.get(), m_mainForm.get());
    return out.str();
}

// A channel of -1 stands for no music. Music that still plays keeps its channel, so entering the
// menus again does not start a second one on top.
void CGUILayer::activate()
{
    CGeneralSoundInterface* provider = soundProvider();
    CEngineData* settings = m_app ? m_app->m_enginedata.get() : nullptr;
    if (provider && settings && settings->getMusic()) {
        // A music that has ended frees its channel for the next stay here.
        if (m_musicChannel != -1 && !provider->isPlaying(m_musicChannel))
            m_musicChannel = -1;
        if (m_musicChannel == -1)
            m_musicChannel = provider->playSound(menuMusicFile(), 1);
    }
}

void CGUILayer::deactivate()
{
    stopMusic();
    // A question of the menus is about the menus: back in the game it has
    // no answer (Close Game or the next entry asks again).
    if (m_messageBox)
        m_messageBox->dropQuestion();
}

void CGUILayer::stopMusic()
{
    if (m_musicChannel == -1)
        return;
    if (CGeneralSoundInterface* provider = soundProvider())
        provider->stopSound(m_musicChannel);
    // The channel is forgotten even when the provider is gone, so that the next activate starts
    // the music anew.
    m_musicChannel = -1;
}

void CGUILayer::exit()
{
    if (m_messageHandlerInstalled) {
        qelSetMessageBoxHandler({});
        m_messageHandlerInstalled = false;
    }
    stopMusic();
    // This has to come before the main form is let go. Afterwards dropMenu could not tell an
    // attached menu, which the form deletes, from one of this layer's own, and would delete the
    // first kind twice.
    dropMenu();
    // The buttons go with the main form: a layer that exits after this one
    // (the game layer hides "Resume" and "Close Game") must find none.
    for (CEButton** b : {&m_buttonStartGame, &m_buttonLocalMap, &m_buttonLoadGame, &m_buttonSaveGame,
                         &m_buttonCreateWorld, &m_buttonLoadWorld, &m_buttonResume, &m_buttonCloseGame,
                         &m_buttonConfigure, &m_buttonClose})
        *b = nullptr;
    m_mainForm = nullptr;
    m_messageBox = nullptr;
    m_playerEdit = nullptr;
    m_moveEdit = nullptr;
    m_attackEdit = nullptr;
    m_slotEdit = nullptr;
    m_loadOstrel = nullptr;
    m_loadGame = nullptr;
    m_saveGame = nullptr;
    m_ostrelCreate = nullptr;
    m_ostrelCreateFromImage = nullptr;
    m_readmeView = nullptr;
    m_serverCreate = nullptr;
    m_joinGame = nullptr;
    // Besides freeing the desktop, the null lets buildStartScreen build everything again after a
    // new init.
    m_desktop = nullptr;
}

void CGUILayer::dropMenu()
{
    // An attached menu belongs to the main form; one never shown is ours.
    if (m_menu && (!m_mainForm || m_mainForm->getMenu() != m_menu))
        delete m_menu;
    m_menu = nullptr;
}

void CGUILayer::showMessage(const CQelString& text)
{
    if (!m_messageBox) {
        // Before the start screen exists: shown when its message box is made.
        qelLogLine(text);
        // One text is kept: a second early message replaces the first, which is then found only in
        // the log.
        m_pendingMessage = text;
        return;
    }
    m_messageBox->showText(text);
}

bool CGUILayer::askChoice(const CQelString& text, const CQelString& first, const CQelString& second,
                          std::function<void(int)> answer)
{
    // False means that nothing was asked and that the answer function will not be called, so the
    // caller has to tell the player some other way, as stepClose does.
    if (!m_messageBox)
        return false;
    qelLogLine(text);
    m_messageBox->showChoice(text, first, second, std::move(answer));
    return true;
}

void CGUILayer::closeGame()
{
    // Set before the first step, because that step may already finish the save and clear the flag.
    // In the other order the flag would stay up after the game has ended.
    m_closing = true;
    stepClose();
}

// Moves the closing on by one step: closeGame makes the first and think one more each frame while
// m_closing is set. A running save updates the progress picture, a finished one ends the game, and
// any other result puts the question to the player.
void CGUILayer::stepClose()
{
    CGameLayer* game = gameLayerOf(m_app);
    // Without a game layer the save counts as done. The branches for a running and for a failed
    // save can therefore use game without a test.
    const int step = game ? game->stepCloseSave() : CGameLayer::kAutosaveSaved;
    if (step == CGameLayer::kAutosaveRunning) {
        if (m_app && m_app->m_progresslayer)
            m_app->m_progresslayer->setProgress(m_canvas, menuText(kSavingWorld), menuText(kSavingBeside),
                                                game->closeSaveProgress());
        return;
    }
    // Cleared for success and failure alike, so that think passes input on again; without it the
    // question below could not be answered.
    m_closing = false;
    if (step == CGameLayer::kAutosaveSaved) {
        if (game)
            game->endGame();
        return;
    }
    // The previous save is whole on disk; the game stays until the player
    // answers.
    const bool asked = askChoice(game->saveFailureText(), menuText(kRetry), menuText(kQuitWithoutSaving), [this](int answer) {
        // The answer comes in a later frame, so the game layer is looked up anew. If the session
        // has ended meanwhile, the answer has no effect.
        CGameLayer* running = gameLayerOf(m_app);
        if (!running || !running->getSession())
            return;
        if (answer == 0) {
            // A retry runs through the whole closing again, so another failure comes back to this
            // question.
            closeGame();
            return;
        }
        running->endGameWithoutSaving();
        showMessage(menuText(kClosedUnsaved));
    });
    // The question could not be put, so the reason is shown as a plain message and the game goes
    // on unsaved but open.
    if (!asked)
        showMessage(game->saveFailureText());
}

void CGUILayer::openWorldList()
{
    if (!m_loadOstrel)
        return;
    m_loadOstrel->buildForm();
    m_loadOstrel->show();
}

// Before the screen is built and after exit() both pointers are null, and the call does nothing.
void CGUILayer::setGameButtonsVisible(bool visible)
{
    if (m_buttonResume)
        m_buttonResume->setVisible(visible);
    if (m_buttonCloseGame)
        m_buttonCloseGame->setVisible(visible);
}

// Compares with the caption as shown, in the player's language, and answers the first match.
// Hidden buttons are found too, so a find does not mean that the button can be clicked.
CEButton* CGUILayer::findButton(const CQelString& caption) const
{
    for (CEButton* b : {m_buttonStartGame, m_buttonLocalMap, m_buttonLoadGame, m_buttonSaveGame, m_buttonCreateWorld,
                        m_buttonLoadWorld, m_buttonResume, m_buttonCloseGame, m_buttonConfigure, m_buttonClose})
        if (b && b->getCaption() == caption)
            return b;
    return nullptr;
}

// Goes by identifier and so does not depend on the language. It also finds items of a menu that
// was not attached to the main form; the headings such as File and Help are not in the list.
CEMenuItem* CGUILayer::findMenuItem(int identifier) const
{
    for (CEMenuItem* i : {m_menuSinglePlayer, m_menuLocal, m_menuMultiplayer, m_menuJoin, m_menuLoad, m_menuSave,
                          m_menuCreateWorld, m_menuLoadWorld, m_menuClose, m_menuMovement, m_menuShowHelp,
                          m_menuDisableHelp, m_menuResetAchievements, m_menuInfo})
        if (i && i->getIdentifier() == identifier)
            return i;
    return nullptr;
}
