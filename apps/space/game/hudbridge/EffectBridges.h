// The screen effects of the player's HUD. The effect bridge makes one
// instanced effect for every one-effect of its overlay, in overlay order,
// starts and stops them on the overlay's messages (1000 start or restart a
// group, 1002 stop a group, 1001 stop all), advances their time in its
// refresh and lets the running ones draw into a paint box over the
// overlay's area, later ones over earlier ones.
//
// An instanced effect plays one description: a colour wash, a picture, a
// centred text, a blur request, a camera shake, a sound or the death camera,
// each scaled by the description's envelope at the effect's time. What a
// kind registers outside itself (the shake, the view offset, the reserved
// sound) it undoes when it stops and when it is destroyed.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "hudbridge/BaseHUDBridge.h"

class CBitmapReference;
class CQelCanvas;

namespace QelGame {

class Client;
class EffectHUDBridge;
class HUDOneEffect;
class NetPlayer;
class NetReservedSound;
class NetSystem;

class CInstancedEffect : public ReferenceADR {
public:
    CInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect);
    CQelString getClassName() override { return CQelString(u"CInstancedEffect"); }

    // The entity the description is evaluated for: the bridge's; null once
    // the bridge has gone.
    virtual Entity* getEntity();
    virtual bool isActive() { return m_active; }
    // Starts, or starts again, at time 0.
    virtual void activate();
    virtual void deactivate();
    // Advances the time; the effect stops at the end of its envelope.
    // Answers whether it still runs.
    virtual bool think(double dt);
    virtual void draw(CQelCanvas* canvas, float width, float height);

    // The bridge goes: the effect stops and no longer reaches it.
    void detach();
    double getTime() const { return m_time; }
    HUDOneEffect* getEffect() const { return m_effect.get(); }

protected:
    // The envelope at the current time for the entity.
    float intensity();
    NetPlayer* netPlayer() const;
    NetSystem* netSystem() const;

    Client* m_client;
    EffectHUDBridge* m_bridge;
    bool m_active = false;
    double m_time = 0;
    // Held, so that a description dropped by its overlay stays readable.
    qel_refptr<HUDOneEffect> m_effect;
};

class CColorInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    void draw(CQelCanvas* canvas, float width, float height) override;
};

class CTextureInstancedEffect : public CInstancedEffect {
public:
    // The bitmap comes from the resource controller's cache of the
    // description's texture mode.
    CTextureInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect);
    ~CTextureInstancedEffect() override;
    void draw(CQelCanvas* canvas, float width, float height) override;
    CBitmapReference* getBitmap() const { return m_bitmap.get(); }

private:
    qel_refptr<CBitmapReference> m_bitmap;
};

class CTextInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    void draw(CQelCanvas* canvas, float width, float height) override;
};

class CBlurInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    void draw(CQelCanvas* canvas, float width, float height) override;
};

class CShakeInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    ~CShakeInstancedEffect() override;
    void deactivate() override;
    // Enters the shake anew with the current amount, or removes it at 0.
    void draw(CQelCanvas* canvas, float width, float height) override;
    bool isRegistered() const { return m_registered; }

private:
    void removeShake();
    bool m_registered = false;
};

class CSoundInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    ~CSoundInstancedEffect() override;
    void deactivate() override;
    // Reserves and starts the sound once the intensity is above 0, then
    // updates it every frame.
    void draw(CQelCanvas* canvas, float width, float height) override;
    NetReservedSound* getSound() const { return m_sound; }

private:
    void release();
    NetReservedSound* m_sound = nullptr; // the net system's
};

class CDieInstancedEffect : public CInstancedEffect {
public:
    using CInstancedEffect::CInstancedEffect;
    ~CDieInstancedEffect() override;
    void deactivate() override;
    // Sinks the view by up to 0.75 in the first half of the envelope, then
    // rolls it by up to 80 degrees.
    void draw(CQelCanvas* canvas, float width, float height) override;

private:
    void resetView();
    bool m_moved = false;
};

// The kind for a description, in the fixed order sound, colour, texture,
// shake, blur, text, die; null for another class.
CInstancedEffect* createInstancedEffect(Client* client, EffectHUDBridge* bridge, HUDOneEffect* effect);

class EffectHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    // The effects stop (undoing what they registered) and are released.
    ~EffectHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"EffectHUDBridge"); }

    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    void setupWidget() override;
    void refresh(double dt) override;

    int getEffectCount() const { return static_cast<int>(m_effects.size()); }
    CInstancedEffect* getInstancedEffect(int index) const;
    CInstancedEffect* findInstancedEffect(HUDOneEffect* effect) const;

private:
    std::vector<qel_refptr<CInstancedEffect>> m_effects;
    std::map<HUDOneEffect*, CInstancedEffect*> m_effectMap;
};

} // namespace QelGame
