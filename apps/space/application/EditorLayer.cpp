/*
 * Keeps the editor and the game description it works on, and passes the editor's host calls on to
 * the application's fields. init fills the description and publishes it in the module store before
 * it builds the editor; onThink tries the build again, so a canvas that comes late is enough.
 * Without an application the setters do nothing and the getters answer neutral values, such as a
 * time scale of 1.
 */
#include "EditorLayer.h"

#include "GameApplication.h"
#include "GameLayer.h"
#include "game/GameEditor.h"
#include "gamedir/GameInstance.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "mirror/LocalEntity.h"
#include "player/LocalPlayer.h"
#include "session/LocalClientServer.h"
#include "settings/EngineData.h"
#include "audio/SoundEngine.h"
#include "store/GeneralStore.h"

namespace {

// The key latch F4 uses among the application's latches.
constexpr int kEditorLatch = 5;
// Counts on the function keys having consecutive codes.
constexpr int kKeyF4 = QelKey::F1 + 3;

} // namespace

CEditorLayer::CEditorLayer(CGameApplication* application) : CAppLayer(application), m_app(application) {}

// The editor goes before the description and the host it was built with. The store is cleared only
// while it still points at this layer's description, so an instance set by someone else stays.
CEditorLayer::~CEditorLayer()
{
    m_editor = nullptr;
    QelGame::EntityGeneralStore* store = QelGame::EntityGeneralStore::getInstance();
    if (m_game && store->getGameInstance() == m_game.get())
        store->setGameInstance(nullptr);
}

void CEditorLayer::init()
{
    m_game = new QelGame::GameInstance();
    m_game->setPath(CQelString());
    m_game->scan();
    m_game->load();
    if (m_app)
        m_game->setSaveFolder(m_app->m_userdatapath);
    QelGame::EntityGeneralStore* store = QelGame::EntityGeneralStore::getInstance();
    store->describeRegisteredModuls();
    store->setGameInstance(m_game.get());
    buildEditor();
}

void CEditorLayer::buildEditor()
{
    // An existing editor is kept, which is what allows onThink to call this each frame.
    if (m_editor)
        return;
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    m_editor = new QelEditor::CGameEditor(canvas, this);
    // Set before build(), so that the log choice already holds while the editor is built.
    if (m_app)
        m_editor->setControlLog(m_app->getOptions().logControls);
    m_editor->build();
}

void CEditorLayer::exit()
{
    // The description and the store's pointer to it stay until the next init replaces them or the
    // destructor runs.
    m_editor = nullptr;
}

void CEditorLayer::onThink(double dt)
{
    buildEditor();
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    if (keyboard && m_app) {
        // The latch makes a held F4 count once: it is set in the first frame the key is down and
        // cleared in the first frame it is up. It lives in the application, so it outlasts the
        // switch to another layer.
        bool& latch = m_app->m_keylatch[kEditorLatch];
        const bool down = keyboard->isKeyDown(kKeyF4);
        if (down && !latch) {
            latch = true;
            // Back to the game only while its session runs; else the menus.
            CGameLayer* game = m_app->getGameLayer();
            const bool running = game && game->getSession() && game->getSession()->isRunning();
            CAppLayer* back = running ? m_app->m_gamelayer : m_app->m_guilayer;
            if (back && back != this) {
                m_app->switchState(back);
                return;
            }
        }
        if (!down)
            latch = false;
    }
    if (m_editor)
        m_editor->think(dt);
}

void CEditorLayer::paint(CQelCanvas* /*canvas*/)
{
    if (m_editor)
        m_editor->paint();
}

bool CEditorLayer::getViewPoint(CVector3& origin, CVector3& direction)
{
    CGameLayer* game = m_app ? m_app->getGameLayer() : nullptr;
    QelGame::LocalClientServer* session = game ? game->getSession() : nullptr;
    // Without a session, with a stopped one or with a player of another type this ends as null,
    // and the caller's two vectors stay untouched.
    auto* player = session && session->isRunning() ? dynamic_cast<QelGame::LocalPlayer*>(session->getPlayer()) : nullptr;
    if (!player)
        return false;
    origin = player->getEyePoint();
    QelGame::LocalEntity* entity = player->getLocalEntity();
    CVector3 forward = entity ? entity->toWorldFromViewNormal(CVector3(0, 0, 1)) : CVector3(0, 0, 1);
    const float length = forward.length();
    // A vector this short would be divided by almost zero, so straight ahead on z stands in. A
    // forward of (0, 0, 2) has length 2 and gives (0, 0, 1).
    direction = length > 1e-6f ? forward / length : CVector3(0, 0, 1);
    return true;
}

void CEditorLayer::setPaused(bool paused)
{
    if (m_app)
        m_app->m_paused = paused;
}

bool CEditorLayer::isPaused() const
{
    return m_app && m_app->m_paused;
}

void CEditorLayer::requestSingleStep()
{
    if (m_app)
        m_app->m_stepframe = true;
}

void CEditorLayer::setTimescale(float factor)
{
    if (m_app)
        m_app->m_timescale = factor;
}

float CEditorLayer::getTimescale() const
{
    return m_app ? m_app->m_timescale : 1.0f;
}

CEngineData* CEditorLayer::getEngineData()
{
    return m_app ? m_app->m_enginedata.get() : nullptr;
}

CSoundEngineInterface* CEditorLayer::getSoundEngine()
{
    return m_app ? m_app->m_soundengine : nullptr;
}
