/*
 * Turns the session's calls into work for the GUI desktop, the bridge tree and the mod clients.
 * think advances the clock and the help timer and remembers the step, which draw then hands to the
 * desktop and the mods. Clicks, wheel steps and key events reach the desktop before the mods,
 * while mouse movement goes to the player's key module and the desktop alone. setPlayer binds the
 * player's HUD, and the root bridge's count of open elements decides whether movement and game
 * keys get through. The client system may be null, so each use of it is checked.
 */
#include "client/Client.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "client/BitmapManager.h"
#include "client/HelpTextUsage.h"
#include "control/Label.h"
#include "core/Endian.h"
#include "desktop/Desktop.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "html/Html.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/HUDBridgeFactory.h"
#include "hud/HUDManager.h"
#include "key/KeyToEventModul.h"
#include "math/Matrix.h"
#include "ModHooks.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdPainters.h"
#include "resource/ResourceController.h"
#include "server/NetInterfaces.h"

namespace QelGame {

Client::Client(NetSystem* netSystem, NetClientSystem* clientSystem)
    : m_netSystem(netSystem), m_clientSystem(clientSystem)
{
    if (CHtmlServices* services = CHtmlServices::installed())
        m_helpRenderer = services->createRenderer();
    m_modClients.reserve(20);

    // Without a client system the desktop is built on a null canvas; draw and resetCanvas return
    // early when the desktop has none.
    CQelCanvas* canvas = m_clientSystem ? m_clientSystem->getCanvas() : nullptr;
    m_desktop = new CEDesktop(canvas);
    if (m_clientSystem) {
        m_desktop->setSoundInterface(m_clientSystem->getSoundInterface());
        const int width = m_clientSystem->getScreenWidth();
        const int height = m_clientSystem->getScreenHeight();
        m_desktop->setWidth(width);
        m_desktop->setHeight(height);
        m_desktop->setReferenceSize(width, height);
    }

    m_audioForm = new CEForm(m_desktop.get(), nullptr, new CEStdFormPainter());
    m_audioForm->setBounds(32, 32, 400, 100);
    m_audioForm->setCaption(CQelString(u"Audio"));
    m_audioLabel = new CELabel(m_desktop.get(), m_audioForm, new CEStdLabelPainter(false));
    m_audioLabel->setBounds(0, 0, 400, 100);

    m_factory = std::make_unique<HUDBridgeFactory>();
    // The bridge takes the desktop and the factory as bare pointers, so both are made first. It
    // also receives this client while getBitmapManager still returns null, so its constructor
    // cannot rely on the manager.
    m_rootBridge = std::make_unique<MainHUDBridge>(m_desktop.get(), m_factory.get(), this);
    m_bitmapManager = std::make_unique<BitmapManager>(m_desktop->getCanvas());
}

Client::~Client()
{
    // The mods hear beforeDestroy while the desktop and the bridges still exist, and afterDestroy
    // once they are gone. The list is emptied only after that second call.
    forEachMod([](Orbendal::CModClient* mod) { mod->beforeDestroy(nullptr); });
    m_bitmapManager.reset();
    // The bridges go before the desktop that holds their widgets and before
    // the HUD elements they point to (the session ends the server later).
    m_rootBridge.reset();
    m_audioLabel = nullptr;
    m_audioForm = nullptr;
    m_desktop = nullptr;
    // Released after the root bridge, which was given a bare pointer to it.
    m_factory.reset();
    forEachMod([](Orbendal::CModClient* mod) { mod->afterDestroy(nullptr); });
    m_modClients.clear();
    m_helpRenderer = nullptr;
    m_helpDocument = nullptr;
}

template <class F>
void Client::forEachMod(F&& f)
{
    if (m_modClients.empty())
        return;
    // The copy holds references, so a mod that a callback takes off the list stays alive until the
    // walk ends. One added meanwhile is first called in the next walk.
    const std::vector<qel_refptr<Orbendal::CModClient>> mods(m_modClients);
    for (const qel_refptr<Orbendal::CModClient>& mod : mods)
        f(mod.get());
}

NetPlayer* Client::getNetPlayer() const { return m_clientSystem ? m_clientSystem->getNetPlayer() : nullptr; }

void Client::think(double seconds)
{
    m_gameTime += seconds;
    m_lastStep = seconds;
    m_rootBridge->think(seconds);
    if (m_helpTimer > 0)
        m_helpTimer -= seconds;
    forEachMod([seconds](Orbendal::CModClient* mod) { mod->think(seconds, nullptr); });
    const CQelString audio = m_netSystem ? m_netSystem->getFirstSoundName() : CQelString();
    if (!m_audioForm)
        return;
    if (!audio.isEmpty()) {
        m_audioForm->setVisible(true);
        m_audioLabel->setText(audio);
    } else {
        m_audioForm->setVisible(false);
    }
}

void Client::resetCanvas()
{
    CQelCanvas* canvas = m_desktop->getCanvas();
    if (!canvas)
        return;
    if (CQelFont* font = canvas->Font())
        font->reset();
    if (CQelBrush* brush = canvas->Brush())
        brush->reset();
    if (CQelPen* pen = canvas->Pen())
        pen->reset();
}

void Client::draw()
{
    CQelCanvas* canvas = m_desktop->getCanvas();
    if (!canvas)
        return;
    const double step = m_lastStep;
    // The layers from bottom to top are the mods' predraw, the desktop, the mods' draw, the help
    // panel and the fade. The canvas tools are reset before each mod, the desktop and the help, so
    // a colour or font left behind by one does not reach the next.
    forEachMod([this, step](Orbendal::CModClient* mod) {
        resetCanvas();
        mod->predraw(step, nullptr);
    });
    resetCanvas();
    m_desktop->paint(step);
    forEachMod([this, step](Orbendal::CModClient* mod) {
        resetCanvas();
        mod->draw(step, nullptr);
    });
    resetCanvas();
    if (m_helpTimer > 0)
        drawHelp();
    if (m_gameTime < fadeEnd) {
        // The formula gives 1.25 at time 0 and 1 after one second, so the clamp holds the screen
        // fully black until then; at 3 s the value is 0.5.
        const float alpha = std::clamp(static_cast<float>(1.0 - (m_gameTime - 1.0) * 0.25), 0.0f, 1.0f);
        canvas->Brush()->setColor(CVector3(0, 0, 0));
        canvas->Brush()->setAlpha(alpha);
        canvas->RectangleFill(0, 0, static_cast<float>(canvas->getWidth()), static_cast<float>(canvas->getHeight()),
                              di_normal());
        canvas->Brush()->setAlpha(1.0f);
    }
}

void Client::drawHelp()
{
    CQelCanvas* canvas = m_desktop->getCanvas();
    // In the top right corner: the compass and the inventory's page tabs
    // sit in the top left one, and the help must not hide them.
    const float left = std::max(static_cast<float>(canvas->getWidth()) - helpMargin - helpWidth, 0.0f);
    // On a canvas 1024 wide, left is 1024 - 10 - 300 = 714 and right is 1014. On one 200 wide,
    // left is held at 0 and right is 300, past the canvas's edge.
    const float right = left + helpWidth;
    const float top = helpTop;
    // The text stands 2 in from the frame on both sides.
    const int textWidth = static_cast<int>(helpWidth) - 4;
    CMatrix transform;
    transform.Translation(left + 2, top + 2, 0);
    canvas->Font()->setSize(8);
    const CVector4 white(1, 1, 1, 1);
    const CVector4 clear(0, 0, 0, 0);
    int height = 0;
    if (m_helpRenderer && m_helpDocument) {
        // This pass only measures. The panel must be painted before the text that lies on it, yet
        // its height depends on that text. Both passes need the same font size, width and
        // transform, or the frame would not fit.
        m_helpRenderer->setPaint(false);
        height = static_cast<int>(
            m_helpRenderer->render(canvas, m_helpDocument.get(), textWidth, transform, white, clear));
    }
    // A text 120 high puts the bottom at 24 + 120 + 4 = 148; without a document the height is 0
    // and the panel is 4 high.
    const float bottom = top + static_cast<float>(height) + 4;
    canvas->Brush()->setColor(CVector3(1, 1, 1));
    canvas->Brush()->setAlpha(0.75f);
    canvas->RectangleFill(left, top, right, bottom, di_normal());
    canvas->Brush()->setAlpha(1.0f);
    canvas->Pen()->setColor(CVector3(0, 0, 0));
    canvas->RectangleLine(left, top, right, bottom, di_normal());
    const CQelString close(u"Press F1 to close.");
    canvas->Font()->setColor(CVector3(1, 0, 0));
    canvas->TextOutXY(right - canvas->TextWidth(close) - 2, top + 2, close);
    canvas->Font()->setColor(CVector3(0, 0, 0));
    if (m_helpRenderer && m_helpDocument) {
        m_helpRenderer->setPaint(true);
        m_helpRenderer->render(canvas, m_helpDocument.get(), textWidth, transform, white, clear);
    }
    canvas->Font()->setColor(CVector3(0, 0, 0));
}

void Client::mousePosition(const NetMouseEvent& event)
{
    // The key module gets the movement only while no HUD element is open, so that pointing at a
    // window does not also act on the player. The desktop gets it in both cases, from x and y
    // instead of fx and fy.
    if (m_rootBridge->getOpenElements() == 0 && m_playerClass && m_playerEntity)
        if (KeyToEventModul* keys = m_playerClass->getKeyModul())
            keys->mouseMove(dynamic_cast<EntityInterface*>(m_playerEntity), event.fx, event.fy);
    m_desktop->mouseMove(event.button, event.x, event.y);
}

void Client::mouseWheel(const NetMouseEvent& event)
{
    // The record's button holds the wheel's steps (1 up, -1 down); its x is
    // the cursor's column, which scrolled every list by hundreds of rows.
    m_desktop->mouseWheel(event.fx, event.button);
    // Each mod receives a fresh copy, so a change it makes through the pointer reaches neither the
    // next mod nor the caller.
    forEachMod([event](Orbendal::CModClient* mod) {
        NetMouseEvent copy = event;
        mod->mouseWheel(&copy);
    });
}

void Client::mouseDown(const NetMouseEvent& event)
{
    m_desktop->mouseDown(event.button, event.x, event.y);
    forEachMod([event](Orbendal::CModClient* mod) {
        NetMouseEvent copy = event;
        mod->mouseDown(&copy);
    });
}

void Client::mouseUp(const NetMouseEvent& event)
{
    m_desktop->mouseUp(event.button, event.x, event.y);
    forEachMod([event](Orbendal::CModClient* mod) {
        NetMouseEvent copy = event;
        mod->mouseUp(&copy);
    });
}

void Client::keyDown(int32_t key, int32_t modifiers)
{
    m_desktop->keyDown(key, modifiers);
    forEachMod([key](Orbendal::CModClient* mod) { mod->keyDown(key, nullptr); });
}

void Client::keyUp(int32_t key, int32_t modifiers)
{
    m_desktop->keyUp(key, modifiers);
    forEachMod([key](Orbendal::CModClient* mod) { mod->keyUp(key, nullptr); });
}

void Client::keyPress(char16_t character, int32_t modifiers)
{
    m_desktop->keyPress(character, modifiers);
    forEachMod([character](Orbendal::CModClient* mod) { mod->keyPress(character, nullptr); });
}

void Client::sendKeys(uint64_t keys)
{
    // Suppose bits 0 and 1 are held when the last element closes, so the latch is 0011. A mask of
    // 0111 then sends 0100. Releasing bit 1 (mask 0101) sends 0100 and shrinks the latch to 0001,
    // so pressing it again (0111) sends 0110. Bit 0 stays out until it is released too.
    uint64_t sent;
    if (m_rootBridge->getOpenElements() != 0) {
        sent = keys & (keyTab | keyEscape);
        m_keyLatch = keys;
    } else {
        sent = keys & ~m_keyLatch;
        m_keyLatch &= keys;
    }
    // A zero mask is sent as well, so the server also gets the state in which no key is down.
    if (m_clientSystem) {
        uint8_t bytes[8];
        qel_le::put<uint64_t>(bytes, sent);
        m_clientSystem->sendToServer(bytes, 8, true, true);
    }
    forEachMod([sent](Orbendal::CModClient* mod) { mod->sendKeys(sent); });
}

void Client::removePlayer(Entity* player)
{
    if (!player || player != m_playerEntity)
        return;
    m_rootBridge->bindHUDManager(nullptr, nullptr);
    m_playerEntity = nullptr;
    m_playerClass = nullptr;
}

void Client::setPlayer(Entity* player)
{
    m_playerEntity = player;
    // The cast gives null for a class that is not a GameEntity. The entity is still remembered
    // then, but no new HUD is bound and mouse movement skips the key module.
    m_playerClass = player ? dynamic_cast<GameEntity*>(player->getEntityClass()) : nullptr;
    if (!m_playerClass)
        return;
    if (HUDManager* hud = m_playerClass->getHUDManager())
        m_rootBridge->bindHUDManager(player, hud);
}

void Client::updateHelpText()
{
    if (m_helpTimer <= 0 || m_currentHelpIndex == -1)
        return;
    // 1000 lies far above helpShowLimit, so showHelpText turns this index down for as long as the
    // store keeps the count.
    if (HelpTextUsage* usage = m_clientSystem ? m_clientSystem->getHelpTextUsage() : nullptr)
        usage->setUsageCount(m_currentHelpIndex, 1000);
    m_helpTimer = 0;
}

void Client::showHelpText(int32_t index, int32_t kind, const CQelString& text)
{
    // The current index outlives the timer, so a text cannot follow itself even after it has
    // expired or been dismissed; another index has to be shown in between.
    if (kind != 2 || index == m_currentHelpIndex || (m_gameTime < helpDelay && index != 0))
        return;
    if (index < 0 || index > HelpTextUsage::maxIndex)
        return;
    HelpTextUsage* usage = m_clientSystem ? m_clientSystem->getHelpTextUsage() : nullptr;
    if (usage) {
        const int32_t count = usage->getUsageCount(index);
        if (count > helpShowLimit)
            return;
        usage->setUsageCount(index, count + 1);
    }
    m_currentHelpIndex = index;
    m_helpTimer = helpSeconds;
    // Dropped before the services are asked for, so that a missing service or parser does not
    // leave the previous text standing under the new index.
    m_helpDocument = nullptr;
    CHtmlServices* services = CHtmlServices::installed();
    if (!services)
        return;
    qel_refptr<CHtmlParser> parser = services->createParser(nullptr);
    if (parser)
        m_helpDocument = parser->parse(text);
    if (m_helpDocument) {
        CResourceController* resources = getGLResourceController();
        qel_refptr<CHtmlDocResolver> resolver =
            services->createDocResolver(resources ? resources->getCreator() : nullptr);
        m_helpDocument->resolve(CQelString(), resolver.get());
    }
}

void Client::addModClient(Orbendal::CModClient* modClient)
{
    if (!modClient)
        return;
    // Listed before init runs, so a walk over the mods that starts inside init already includes
    // this one.
    m_modClients.emplace_back(modClient);
    modClient->init(nullptr);
}

} // namespace QelGame
