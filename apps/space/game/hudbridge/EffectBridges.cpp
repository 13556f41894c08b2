/*
 * Runs the timed screen, camera and sound effects of an overlay. Setup makes one running instance
 * for each effect description it supports, and all of them start from the overlay's messages,
 * which name a group to switch on or off. While an instance is active, refresh advances its clock
 * and lets it end, and the paint event calls its draw, which reads the intensity for the current
 * time. Shakes, sounds and the death camera also change things outside the canvas, so they undo
 * these when deactivated or destroyed. Instances may outlive the bridge, which detaches them as it
 * goes.
 */
#include "hudbridge/EffectBridges.h"

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "client/Client.h"
#include "font/QelFont.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDOneEffect.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "server/NetInterfaces.h"
#include "window/Window.h"

namespace QelGame {

CInstancedEffect::CInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect)
    : m_client(client), m_bridge(bridge), m_effect(effect)
{
}

// After detach there is no bridge and the answer is null, so descriptions are then asked with a
// null entity.
Entity* CInstancedEffect::getEntity() { return m_bridge ? m_bridge->getEntity() : nullptr; }

// Activating an effect that is already running starts its time again from 0.
void CInstancedEffect::activate()
{
    m_active = true;
    m_time = 0;
}

void CInstancedEffect::deactivate() { m_active = false; }

// The time is advanced before the description is asked, so the first call already asks about dt
// rather than 0. The result tells whether the effect is still active after this step.
bool CInstancedEffect::think(double dt)
{
    m_time += dt;
    if (!m_effect || !m_effect->isRunning(getEntity(), static_cast<float>(m_time)))
        deactivate();
    return isActive();
}

void CInstancedEffect::draw(CQelCanvas* /*canvas*/, float /*width*/, float /*height*/) {}

// Deactivation comes first, while the bridge and thus the entity can still be reached. Afterwards
// the effect is inactive, which is what makes loops holding a copied reference skip it.
void CInstancedEffect::detach()
{
    deactivate();
    m_bridge = nullptr;
}

// The description works this out from the entity and the time since activation; a missing
// description counts as 0.
float CInstancedEffect::intensity()
{
    return m_effect ? m_effect->getIntensity(getEntity(), static_cast<float>(m_time)) : 0.0f;
}

NetPlayer* CInstancedEffect::netPlayer() const { return m_client ? m_client->getNetPlayer() : nullptr; }

NetSystem* CInstancedEffect::netSystem() const { return m_client ? m_client->getNetSystem() : nullptr; }

// ---- colour, texture, text, blur

void CColorInstancedEffect::draw(CQelCanvas* canvas, float width, float height)
{
    auto* effect = dynamic_cast<HUDColorEffect*>(m_effect.get());
    CQelBrush* brush = canvas ? canvas->Brush() : nullptr;
    if (!effect || !brush)
        return;
    const CVector4 colour = effect->getColor(getEntity());
    brush->setColor(CVector3(colour.x, colour.y, colour.z));
    // The fourth colour component is the full opacity, scaled by the intensity: 0.8 at an
    // intensity of 0.5 gives 0.4.
    brush->setAlpha(intensity() * colour.w);
    canvas->RectangleFill(0, 0, width, height, DrawInfo());
    // The brush belongs to the canvas and is used by later drawing as well, so it is put back to
    // opaque white.
    brush->setColor(CVector3(1, 1, 1));
    brush->setAlpha(1);
}

// The picture is requested when the instance is made, not at activation. An empty name leaves
// m_bitmap null, and draw then returns without painting.
CTextureInstancedEffect::CTextureInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect)
    : CInstancedEffect(client, bridge, effect)
{
    auto* texture = dynamic_cast<HUDTextureEffect*>(effect);
    CResourceController* resources = getGLResourceController();
    if (!texture || !resources || texture->getTextureName().isEmpty())
        return;
    // The texture mode picks the cache: 2 and 4 special ones, 3 with the
    // second name, any other the plain bitmaps.
    switch (texture->getTextureMode()) {
    case 2: m_bitmap = resources->getBitmap(3, texture->getTextureName(), CQelString(), false); break;
    case 4: m_bitmap = resources->getBitmap(4, texture->getTextureName(), CQelString(), false); break;
    case 3:
        m_bitmap = resources->getBitmap(2, texture->getTextureName(), texture->getSecondTextureName(), false);
        break;
    default: m_bitmap = resources->getBitmap(1, texture->getTextureName(), CQelString(), false); break;
    }
}

CTextureInstancedEffect::~CTextureInstancedEffect() = default;

void CTextureInstancedEffect::draw(CQelCanvas* canvas, float width, float height)
{
    auto* effect = dynamic_cast<HUDTextureEffect*>(m_effect.get());
    CQelBitmap* bitmap = m_bitmap ? m_bitmap->getBitmap() : nullptr;
    if (!effect || !canvas || !bitmap)
        return;
    Entity* entity = getEntity();
    const int32_t* r = effect->getSourceRect();
    // The four numbers are taken as left, top, right and bottom edges, not as a position with a
    // size. The whole-texture flag replaces them with the full picture.
    CRect source(static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                 static_cast<float>(r[3]));
    if (effect->isWholeTexture())
        source = CRect(0, 0, static_cast<float>(m_bitmap->getWidth()), static_cast<float>(m_bitmap->getHeight()));
    DrawInfo info = di_normal();
    info.mulalphawithalpha = true;
    info.color = effect->getTint(entity);
    info.alpha = effect->getAlpha(entity) * intensity();
    switch (effect->getBlendMode()) {
    case 1: info.blendingmode = 3; break;
    case 2: info.alphatest = 1; break;
    // Blend mode 0 keeps the normal blending for texture mode 0 and switches to blending mode 1
    // for every other texture mode.
    case 0:
        if (effect->getTextureMode() != 0)
            info.blendingmode = 1;
        break;
    default: break;
    }
    canvas->DrawStretch(CRect(0, 0, width, height), source, bitmap, info);
}

void CTextInstancedEffect::draw(CQelCanvas* canvas, float width, float height)
{
    auto* effect = dynamic_cast<HUDTextEffect*>(m_effect.get());
    CQelFont* font = canvas ? canvas->Font() : nullptr;
    if (!effect || !font)
        return;
    Entity* entity = getEntity();
    const CVector4 colour = effect->getColor(entity);
    font->setColor(CVector3(colour.x, colour.y, colour.z));
    font->setAlpha(intensity() * colour.w);
    const CQelString text = effect->getText(entity);
    // Half the text size is taken off the middle of the area: a text 200 wide on a width of 800
    // starts at 400 - 100 = 300.
    canvas->TextOutXY(width * 0.5f - canvas->TextWidth(text) * 0.5f, height * 0.5f - canvas->TextHeight(text) * 0.5f,
                      text);
    // As with the brush, the canvas font is shared and must not keep this effect's colour and
    // alpha.
    font->setColor(CVector3(1, 1, 1));
    font->setAlpha(1);
}

void CBlurInstancedEffect::draw(CQelCanvas* canvas, float /*width*/, float /*height*/)
{
    auto* effect = dynamic_cast<HUDBlurEffect*>(m_effect.get());
    if (!effect || !canvas)
        return;
    // Asked for the full values while it runs: the envelope is read (it
    // marks the description used) but does not scale them.
    (void)intensity();
    Entity* entity = getEntity();
    canvas->raiseBlur(effect->getBlurStrength(entity));
    canvas->raiseSecondEffect(effect->getSecondStrength(entity));
    canvas->raiseThirdEffect(effect->getThirdStrength(entity));
}

// ---- shake

CShakeInstancedEffect::~CShakeInstancedEffect() { removeShake(); }

// The flag is cleared before the player is called, so a second call does nothing. That lets
// deactivate, draw and the destructor all call this freely, in any order.
void CShakeInstancedEffect::removeShake()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (NetPlayer* player = netPlayer())
        player->removeShake(this);
}

// An inactive effect is no longer drawn, so no later draw would take the shake away; it has to go
// here.
void CShakeInstancedEffect::deactivate()
{
    removeShake();
    CInstancedEffect::deactivate();
}

void CShakeInstancedEffect::draw(CQelCanvas* /*canvas*/, float /*width*/, float /*height*/)
{
    auto* effect = dynamic_cast<HUDShakeEffect*>(m_effect.get());
    NetPlayer* player = netPlayer();
    if (!effect || !player)
        return;
    Entity* entity = getEntity();
    const float amount = effect->getAmplitude(entity) * intensity();
    const float second = effect->getFrequency(entity);
    // Each paint replaces the registration with fresh values, so an effect has at most one. An
    // amplitude of 4 at intensity 0.5 registers 2; an amount of 0 or less leaves none.
    removeShake();
    if (amount > 0) {
        player->addShake(this, amount, second);
        m_registered = true;
    }
}

// ---- sound

CSoundInstancedEffect::~CSoundInstancedEffect() { release(); }

// The member is emptied before the sound is handed back, so the same sound cannot be released
// twice. Without a net system the pointer is simply dropped.
void CSoundInstancedEffect::release()
{
    NetReservedSound* sound = m_sound;
    m_sound = nullptr;
    if (!sound)
        return;
    if (NetSystem* net = netSystem())
        net->releaseReservedDynamicSound(sound);
}

void CSoundInstancedEffect::deactivate()
{
    release();
    CInstancedEffect::deactivate();
}

void CSoundInstancedEffect::draw(CQelCanvas* /*canvas*/, float /*width*/, float /*height*/)
{
    auto* effect = dynamic_cast<HUDSoundEffect*>(m_effect.get());
    NetSystem* net = netSystem();
    if (!effect || !net)
        return;
    const float i = intensity();
    // Silence alone does not start a sound, but one that is already playing goes on receiving its
    // values, so a fade can bring its volume down to 0.
    if (i <= 0 && !m_sound)
        return;
    Entity* entity = getEntity();
    // 0, 1, 1, 1, 1000000, the pitch and the volume by the intensity.
    NetSoundDescription parameters;
    parameters.pitch = effect->getPitch(entity);
    parameters.volume = effect->getVolume(entity) * i;
    // The sound is created and started once per activation; later paints only update pitch and
    // volume. If no sound can be had, m_sound stays null and the next paint tries again.
    if (!m_sound) {
        m_sound = net->createReservedDynamicSound();
        if (!m_sound)
            return;
        m_sound->play(effect->getSoundName(), CQelString(), effect->getFirstPlaybackFlag() != 0,
                      effect->getSecondPlaybackFlag() != 0, 2, nullptr, CVector3(0, 0, 0), 0.0f, 1.0f,
                      effect->getChannel(), parameters);
    }
    m_sound->setParameter(effect->getChannel(), parameters);
}

// ---- death camera

CDieInstancedEffect::~CDieInstancedEffect() { resetView(); }

// Only an effect that has moved the view resets it, so an instance that was never drawn leaves the
// player's view offset alone.
void CDieInstancedEffect::resetView()
{
    if (!m_moved)
        return;
    m_moved = false;
    if (NetPlayer* player = netPlayer())
        player->setViewOffset(CVector3(0, 0, 0), CVector3(0, 0, 0));
}

void CDieInstancedEffect::deactivate()
{
    resetView();
    CInstancedEffect::deactivate();
}

void CDieInstancedEffect::draw(CQelCanvas* /*canvas*/, float /*width*/, float /*height*/)
{
    NetPlayer* player = netPlayer();
    if (!player)
        return;
    // The first half of the intensity lowers the view and the second half turns it. At 0.25 the
    // height offset is -0.375; at 0.75 it rests at -0.75 and the last component is 0.25 * 160 =
    // 40, reaching 80 at 1. Both branches meet at 0.5 with -0.75 and 0, so there is no jump.
    const float i = intensity();
    if (i < 0.5f)
        player->setViewOffset(CVector3(0, -i * 2 * 0.75f, 0), CVector3(0, 0, 0));
    else
        player->setViewOffset(CVector3(0, -0.75f, 0), CVector3(0, 0, (i - 0.5f) * 80 * 2));
    m_moved = true;
}

// The first matching type wins, so a description class derived from one of these gets the instance
// of the earliest match. A null or unknown description gives null. The caller takes the new object
// into a counted reference.
CInstancedEffect* createInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect)
{
    if (dynamic_cast<HUDSoundEffect*>(effect))
        return new CSoundInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDColorEffect*>(effect))
        return new CColorInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDTextureEffect*>(effect))
        return new CTextureInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDShakeEffect*>(effect))
        return new CShakeInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDBlurEffect*>(effect))
        return new CBlurInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDTextEffect*>(effect))
        return new CTextInstancedEffect(client, bridge, effect);
    if (dynamic_cast<HUDDieEffect*>(effect))
        return new CDieInstancedEffect(client, bridge, effect);
    return nullptr;
}

// ---------------------------------------------------------------------------

EffectHUDBridge::~EffectHUDBridge()
{
    // The map and the list are emptied before any effect is detached, so a lookup made during
    // detach finds nothing. The local list keeps the instances alive until the loop is done.
    m_effectMap.clear();
    std::vector<qel_refptr<CInstancedEffect>> effects;
    effects.swap(m_effects);
    for (qel_refptr<CInstancedEffect>& effect : effects)
        effect->detach();
}

CInstancedEffect* EffectHUDBridge::getInstancedEffect(int index) const
{
    return index >= 0 && index < getEffectCount() ? m_effects[static_cast<size_t>(index)].get() : nullptr;
}

CInstancedEffect* EffectHUDBridge::findInstancedEffect(HUDOneEffect* effect) const
{
    auto it = m_effectMap.find(effect);
    return it == m_effectMap.end() ? nullptr : it->second;
}

void EffectHUDBridge::setupWidget()
{
    auto* overlay = dynamic_cast<HUDEffectOverlay*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!overlay || !desktop)
        return;
    auto* box = new CEPaintBox(desktop, getParentWidget());
    // The box asks its key handler to paint.
    box->keyHandler = this;
    setWidget(box);
    applyGeometry(box);
    Client* client = m_root ? m_root->getClient() : nullptr;
    for (int g = 0; g < overlay->getEffectCount(); ++g) {
        HUDEffect* group = overlay->getEffect(g);
        for (int e = 0; group && e < group->getOneEffectCount(); ++e) {
            HUDOneEffect* one = group->getOneEffect(e);
            // A description shared by two groups gets one instance, so either group can restart or
            // stop it. The same test keeps a repeated setup from making a second set.
            if (!one || m_effectMap.count(one))
                continue;
            qel_refptr<CInstancedEffect> made(createInstancedEffect(client, this, one));
            if (!made)
                continue;
            m_effectMap.emplace(one, made.get());
            m_effects.push_back(made);
        }
    }
    BaseHUDBridge::setupWidget();
}

void EffectHUDBridge::refresh(double dt)
{
    if (m_widget && m_element)
        syncVisibility();
    // Also while the overlay itself is hidden: the effects end on time.
    const std::vector<qel_refptr<CInstancedEffect>> effects(m_effects);
    for (const qel_refptr<CInstancedEffect>& effect : effects)
        if (effect->isActive())
            effect->think(dt);
}

int EffectHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object, bool* /*handled*/)
{
    auto* overlay = dynamic_cast<HUDEffectOverlay*>(m_element);
    // Messages from the overlay control the effects, while the widget's paint event draws them.
    // For switching on or off, the object carries the group's name; a missing or unknown name
    // changes nothing.
    if (overlay && sender == overlay) {
        auto* name = dynamic_cast<CQelString*>(object);
        HUDEffect* group = nullptr;
        switch (type) {
        case HUDEffectOverlay::messageActivate:
        case HUDEffectOverlay::messageDeactivate:
            group = name ? overlay->findEffect(*name) : nullptr;
            for (int e = 0; group && e < group->getOneEffectCount(); ++e)
                if (CInstancedEffect* effect = findInstancedEffect(group->getOneEffect(e))) {
                    if (type == HUDEffectOverlay::messageActivate)
                        effect->activate();
                    else
                        effect->deactivate();
                }
            return 0;
        case HUDEffectOverlay::messageClearAll:
            for (qel_refptr<CInstancedEffect>& effect : m_effects)
                effect->deactivate();
            return 0;
        default: break;
        }
    }
    if (type == GuiEventPaint && sender == m_widget && m_widget) {
        auto* canvas = dynamic_cast<CQelCanvas*>(object);
        if (!canvas)
            return 0;
        const float width = static_cast<float>(m_widget->width());
        const float height = static_cast<float>(m_widget->height());
        // A copy: an effect may end the tree while it draws.
        const std::vector<qel_refptr<CInstancedEffect>> effects(m_effects);
        // Instances draw in the order they were made, group by group, so later ones paint over
        // earlier ones. The sizes were read beforehand, so the loop needs nothing from the bridge.
        for (const qel_refptr<CInstancedEffect>& effect : effects)
            if (effect->isActive())
                effect->draw(canvas, width, height);
    }
    return 0;
}

} // namespace QelGame
