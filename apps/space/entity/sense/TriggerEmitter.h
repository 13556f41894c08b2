// The module through which an entity makes itself perceivable: each emit
// places one sense trigger of the emitter's trigger class in the server's
// sense manager, at the position of the origin entity (the emitting entity
// unless the origin source names another), with a strength, a lifetime and
// the data object that subclasses attach (the sound to play, a camera
// shake). The trigger names the emitting entity. Content emits through the
// event Event_TriggerEmitter_emitTrigger.
#pragma once

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "sense/TriggerClass.h"

namespace QelGame {

class TriggerEmitter : public EntityModulContainer {
public:
    explicit TriggerEmitter(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"TriggerEmitter"); }

    // The data the trigger carries for the emitting entity at the position;
    // none here.
    virtual qel_refptr<ReferenceQelOB> getTriggerData(Entity* entity, const CVector3& position);
    // Where the entity's trigger is placed: at the origin entity, else at
    // the entity.
    virtual CVector3 getTriggerPosition(Entity* entity);
    // Emits one trigger for the entity (nothing without entity or sense
    // manager). The manager keeps it for its lifetime; the emitter keeps
    // no reference.
    virtual void emitTrigger(Entity* entity);
    // A framework event of type 1000 from an entity emits for that entity.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;
    using EntityModulContainer::receiveEvent;

    // The members are set by the content that builds the class; the
    // sources are not held, the class is.
    void setTriggerClass(QelGraph::TriggerClass* triggerClass) { m_triggerClass = triggerClass; }
    QelGraph::TriggerClass* getTriggerClass() const { return m_triggerClass.get(); }
    void setOriginSource(IValue<Entity*>* source) { m_origin = source; }
    IValue<Entity*>* getOriginSource() const { return m_origin; }
    void setStrengthSource(IValue<float>* source) { m_strength = source; }
    IValue<float>* getStrengthSource() const { return m_strength; }
    void setLifetimeSource(IValue<float>* source) { m_lifetime = source; }
    IValue<float>* getLifetimeSource() const { return m_lifetime; }

    // The origin source's entity; null without a source (no fall back on
    // the emitting entity).
    Entity* getOrigin(Entity* entity) const { return m_origin ? m_origin->getValue(entity) : nullptr; }
    // 1.0 without a source or when the source gives no finite number.
    float getStrength(Entity* entity) const;
    // Seconds, 1.0 without a source or when the source gives no finite
    // number; 0 or less never runs out.
    float getLifetime(Entity* entity) const;

private:
    qel_refptr<QelGraph::TriggerClass> m_triggerClass;
    IValue<Entity*>* m_origin = nullptr;
    IValue<float>* m_strength = nullptr;
    IValue<float>* m_lifetime = nullptr;
};

} // namespace QelGame
