// The client half of a game session. It owns the HUD's GUI desktop, the
// root of the bridge tree that shows the player's HUD manager as widgets,
// the bitmap manager, the small "Audio" window, the help overlay and the
// client parts of the mods. The session calls it every frame to think and
// draw, hands it every input event, and gives it the key mask it filters
// before the mask reaches the server.
//
// It is made by the game factory (NewGame::createClient) with the session's
// client-side world and its client system, and reaches the session, the
// application's sound interface and the help usage counts only through the
// client system.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "server/NetClient.h"

class CEDesktop;
class CEForm;
class CELabel;
class CHtmlRenderer;
class CHtmlTag;

namespace Orbendal {
class CModClient;
}

namespace QelGame {

class BitmapManager;
class GameEntity;
class HUDBridgeFactory;
class MainHUDBridge;
class NetSystem;

class Client : public NetClient {
public:
    // The two game keys that pass the filter while a HUD element is open.
    static constexpr uint64_t keyTab = uint64_t(1) << 33;
    static constexpr uint64_t keyEscape = uint64_t(1) << 40;
    // How long a help text stays on screen, and how often one is shown.
    static constexpr double helpSeconds = 240.0;
    static constexpr int32_t helpShowLimit = 10;
    // Texts other than the first wait this long after the game started.
    static constexpr double helpDelay = 3.0;
    // The help panel: this wide, this far below the top and in from the
    // right edge of the canvas.
    static constexpr float helpWidth = 300.0f;
    static constexpr float helpTop = 24.0f;
    static constexpr float helpMargin = 10.0f;
    // The screen fades in from black over this time.
    static constexpr double fadeEnd = 4.0;

    // Neither is owned; both outlive the client.
    Client(NetSystem* netSystem, NetClientSystem* clientSystem);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    CQelString getClassName() override { return CQelString(u"Client"); }

    void think(double seconds) override;
    void draw() override;
    void draw3D() override {}
    void reservedA(void* /*unused*/) override {}
    CVector3 getReservedVectorA() override { return CVector3(0, 0, 0); }
    CVector3 getReservedVectorB() override { return CVector3(0, 0, 0); }
    double getFieldOfView() override { return 60.0; }
    void mousePosition(const NetMouseEvent& event) override;
    void mouseWheel(const NetMouseEvent& event) override;
    void mouseDown(const NetMouseEvent& event) override;
    void mouseUp(const NetMouseEvent& event) override;
    void keyDown(int32_t key, int32_t modifiers) override;
    void keyUp(int32_t key, int32_t modifiers) override;
    void keyPress(char16_t character, int32_t modifiers) override;
    // While an interactive HUD element is open only Tab and Escape pass, and
    // every key then held stays out of the mask until it is released once.
    void sendKeys(uint64_t keys) override;
    // The bound player going: the HUD tree goes with it and the client
    // forgets the entity; another entity changes nothing.
    void removePlayer(Entity* player) override;
    void setPlayer(Entity* player) override;
    void updateHelpText() override;
    // Shown when the kind is 2, the index is a new one within 0 .. 4095,
    // the game has run for 3 s (index 0 at once) and the text has been shown
    // at most 10 times.
    void showHelpText(int32_t index, int32_t kind, const CQelString& text) override;
    void reservedB(int32_t, int32_t) override {}
    void reservedC(int32_t, int32_t) override {}
    void reservedD(int32_t, int32_t) override {}
    void reservedE(int32_t, int32_t, int32_t) override {}
    // Held with a reference and started (init) at once; null is ignored.
    void addModClient(Orbendal::CModClient* modClient) override;
    double getGameTime() override { return m_gameTime; }
    void receiveData(const void* /*data*/, int32_t /*byteCount*/) override {}

    BitmapManager* getBitmapManager() const { return m_bitmapManager.get(); }
    NetPlayer* getNetPlayer() const;
    NetSystem* getNetSystem() const { return m_netSystem; }
    NetClientSystem* getClientSystem() const { return m_clientSystem; }

    // For the session's tests and the game layer.
    CEDesktop* getDesktop() const { return m_desktop.get(); }
    MainHUDBridge* getRootBridge() const { return m_rootBridge.get(); }
    CEForm* getAudioForm() const { return m_audioForm; }
    CELabel* getAudioLabel() const { return m_audioLabel; }
    Entity* getPlayer() const { return m_playerEntity; }
    GameEntity* getPlayerClass() const { return m_playerClass; }
    double getHelpTimer() const { return m_helpTimer; }
    int32_t getCurrentHelpIndex() const { return m_currentHelpIndex; }
    uint64_t getKeyLatch() const { return m_keyLatch; }
    CHtmlTag* getHelpDocument() const { return m_helpDocument.get(); }
    int getModClientCount() const { return static_cast<int>(m_modClients.size()); }

private:
    void resetCanvas();
    // Calls f with every mod client, over a copy of the list: a mod added
    // or removed during the walk does not disturb it.
    template <class F>
    void forEachMod(F&& f);
    void drawHelp();

    GameEntity* m_playerClass = nullptr;
    Entity* m_playerEntity = nullptr;
    qel_refptr<CEDesktop> m_desktop;
    CEForm* m_audioForm = nullptr;   // held by the desktop
    CELabel* m_audioLabel = nullptr; // held by the audio form
    std::unique_ptr<MainHUDBridge> m_rootBridge;
    std::unique_ptr<HUDBridgeFactory> m_factory;
    std::unique_ptr<BitmapManager> m_bitmapManager;
    double m_lastStep = 0;
    double m_helpTimer = 0;
    double m_gameTime = 0;
    uint64_t m_keyLatch = 0;
    int32_t m_currentHelpIndex = -1;
    qel_refptr<CHtmlTag> m_helpDocument;
    NetSystem* m_netSystem;
    NetClientSystem* m_clientSystem;
    qel_refptr<CHtmlRenderer> m_helpRenderer;
    std::vector<qel_refptr<Orbendal::CModClient>> m_modClients;
};

} // namespace QelGame
