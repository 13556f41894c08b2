// CSound: a sound emitter of the world object tree. Its animated members
// follow the world's animation messages; its order track collects the
// orders an animation step passes, and for the plain time step (message
// code 0) the sound acts on them through its engine sound: orders 1, 2 and 3
// set channel parameter 0, 1 or 2 to 0.5, order 5 stops the channel; both
// note the world time as start and rewind the channel. Channel parameters
// 0, 1 and 2 are the channel's volume, pitch and reference distance.
#pragma once

#include <cstdint>

#include "animation/Animation.h"
#include "animation/CompositeValues.h"
#include "scenegraph/Object3D.h"
#include "text/QelString.h"

class CEngineSound;

class CSound : public C3DObject {
public:
    // Adds itself to the world's sound list.
    CSound(CGroup* parent, CWorld* world);
    // Leaves the world's sound list and removes its channel.
    ~CSound() override;

    // Object code, second code (version 10 on), flags, the eleven animated
    // members, the order track, the sound code and the name (version 3 on a
    // string record, before a length byte and a 50-byte field in the code
    // page). read returns kSceneReadOk, kSceneReadShort or kSceneReadBadValue.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    void handleAnimationMessage(SAnimationMessage& message) override;

    // The actions of orders 1, 2, 3 and 5, without the rewind.
    void playWithParameter0() { setParameter(0); }
    void playWithParameter1() { setParameter(1); }
    void playWithParameter2() { setParameter(2); }
    void stop();

    CEngineSound* getEngineSound() const { return m_engineSound; }
    void setEngineSound(CEngineSound* sound, int32_t channel);
    int32_t getChannel() const { return m_channel; }
    double getStartTime() const { return m_startTime; }
    const SCode& getSoundCode() const { return m_soundCode; }
    void setSoundCode(const SCode& code) { m_soundCode = code; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    COrderClass& orders() { return m_orders; }
    // The eleven animated values, in record order (positions and direction
    // are members 3 and 6).
    CAnimationValueClass_float& value(int index) { return *m_floats[index]; }
    C3DTriple& position() { return m_position; }
    C3DTriple& direction() { return m_direction; }

private:
    void setParameter(int index);
    double worldTime() const;

    int32_t m_reserved[3] = {0, 0, 0};
    double m_startTime = -1.0;
    int32_t m_one = 1;
    COrderClass m_orders;
    CAnimationValueClass_float m_v1{1.0f}, m_v2{0.0f}, m_v3{0.0f};
    C3DTriple m_position;
    CAnimationValueClass_float m_angle1{360.0f}, m_angle2{360.0f};
    C3DTriple m_direction;
    CAnimationValueClass_float m_v4{0.0f}, m_v5{16.0f}, m_v6{1.0f}, m_v7{1.0f};
    CAnimationValueClass_float* m_floats[9] = {&m_v1, &m_v2, &m_v3, &m_angle1, &m_angle2,
                                               &m_v4, &m_v5, &m_v6, &m_v7};
    CEngineSound* m_engineSound = nullptr;
    SCode m_soundCode;
    int32_t m_channel = -1;
    CQelString m_name{u"UNKNOWN"};
};
