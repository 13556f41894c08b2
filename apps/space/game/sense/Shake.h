// Camera shakes through the sense graph: a ShakeEmitter's triggers carry a
// ShakeEmitterUserData (amplitude and frequency for the emitting entity),
// and a ShakeReceiver unit gives every player that senses such a trigger a
// shake of its view, scaled by how strongly the trigger is sensed there,
// until the trigger is no longer sensed. Built by code only.
#pragma once

#include "core/RefPtr.h"
#include "movement/ModulInputs.h"
#include "sense/SenseReceiverModul.h"
#include "sense/TriggerEmitter.h"

namespace QelGame {

class ShakeEmitterUserData : public ReferenceQelOB {
public:
    ShakeEmitterUserData(float amplitude, float frequency) : m_amplitude(amplitude), m_frequency(frequency) {}
    CQelString getClassName() override { return CQelString(u"ShakeEmitterUserData"); }
    float getAmplitude() const { return m_amplitude; }
    float getFrequency() const { return m_frequency; }

private:
    float m_amplitude;
    float m_frequency;
};

class ShakeEmitter : public TriggerEmitter {
public:
    explicit ShakeEmitter(EntityClass* owner) : TriggerEmitter(owner) {}

    // The two inputs evaluated for the emitting entity.
    qel_refptr<ReferenceQelOB> getTriggerData(Entity* entity, const CVector3& position) override;

    ORB_MODUL_INPUT(float, Amplitude, 1.0f)
    ORB_MODUL_INPUT(float, Frequency, 1.0f)
};

class ShakeReceiver : public SenseReceiverUnit {
public:
    explicit ShakeReceiver(EntityClass* owner) : SenseReceiverUnit(owner) {}

    // A player sensing a shake trigger gets its shake, keyed by the trigger,
    // with amplitude and frequency times the sensed share of the trigger's
    // strength; a trigger of no strength (or without shake data) shakes
    // nothing, nor does an entity without a player view.
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    // The player's shake of the trigger goes (also when none was added).
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;
};

} // namespace QelGame
