// The HUD element through which the game switches full-screen effects of a
// player's view on and off: a red flash and a shake when the player is
// hurt, the death camera, an image on a level-up. It holds named effects,
// each a group of one-effects with their own envelopes, built once with the
// entity class; it tells the client's effect bridges by message to start
// (or restart from time 0), stop, or stop all the effects' instances.
#pragma once

#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "hud/BaseHUD.h"
#include "hud/HUDOneEffect.h"

namespace QelGame {

class HUDEffectOverlay;

// A named group of one-effects that start and stop together.
class HUDEffect : public ReferenceADR {
public:
    HUDEffect(HUDEffectOverlay* overlay, const CQelString& name) : m_name(name), m_overlay(overlay) {}
    CQelString getClassName() override { return CQelString(u"HUDEffect"); }

    // Holds it counted; null is not added.
    void addOneEffect(HUDOneEffect* effect);
    int getOneEffectCount() const { return static_cast<int>(m_effects.size()); }
    // Null outside 0 .. count - 1.
    HUDOneEffect* getOneEffect(int index) const;
    const CQelString& getName() const { return m_name; }
    HUDEffectOverlay* getOverlay() const { return m_overlay; }

private:
    CQelString m_name;
    HUDEffectOverlay* m_overlay; // the owner, not counted
    std::vector<qel_refptr<HUDOneEffect>> m_effects;
};

class HUDEffectOverlay : public BaseHUD {
public:
    // The messages to the bridges; 1000 and 1002 carry the effect name as
    // their object (a CQelString).
    static constexpr int messageActivate = 1000;
    static constexpr int messageClearAll = 1001;
    static constexpr int messageDeactivate = 1002;
    // The notice an entity's resurrection sends to its modules.
    static constexpr int noticeResurrected = 1;

    HUDEffectOverlay(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    ~HUDEffectOverlay() override;

    // A new effect of this overlay, found by the name unless an earlier one
    // has it.
    HUDEffect* createEffect(const CQelString& name);
    int getEffectCount() const { return static_cast<int>(m_effects.size()); }
    // Null outside 0 .. count - 1.
    HUDEffect* getEffect(int index) const;
    HUDEffect* findEffect(const CQelString& name) const;

    // Start (again from time 0) or stop the named effect's instances; a
    // name no effect has sends nothing, so nothing starts or stops.
    void activateEffect(Entity* entity, const CQelString& name);
    void deactivateEffect(Entity* entity, const CQelString& name);
    void clearAllEffects(Entity* entity);
    // A resurrected entity starts again without effects.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

private:
    void sendName(Entity* entity, int type, const CQelString& name);

    std::vector<qel_refptr<HUDEffect>> m_effects;
    std::map<CQelString, HUDEffect*> m_byName;
};

} // namespace QelGame
