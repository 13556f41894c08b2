// The senders of effects. EffectSenderModul names an effect, completes the
// record a caller filled (effect id, target, source entity, its four free
// parameters, optionally the weapon origin at a named point of the model its
// holder shows) and hands it to the server's effect manager; after each send
// its ReceiveEvent fires. Other modules hold one and call sendEffect;
// PointSenderModul sends at a point of its entity when its activate event
// arrives.
#pragma once

#include "effect/EffectRecords.h"
#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"

namespace QelGame {

class EffectManager;

class EffectSenderModul : public EntityModulContainer {
public:
    // Where the weapon origin of a ray record is taken.
    enum OriginMode : int32_t { womNone = 0, womParentFirstPersonModel = 1, womParentHangIn = 2 };

    explicit EffectSenderModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(685447); }
    CQelString getClassName() override { return CQelString(u"EffectSenderModul"); }
    CQelString getCategory() override { return CQelString(u"Effects"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's register, then the report when the process's server
    // does not know the effect; the module stays registered and sends
    // nothing while the name stays unknown. An empty name is not reported:
    // such a sender is left without an effect on purpose and sends nothing.
    void doRegister(CNodeDescription* stateDescription) override;

    // Completes the record and sends it. Nothing is sent, and ReceiveEvent
    // does not fire, while the entity's effect manager does not know the
    // name; the record's effect id is then -1.
    void sendEffect(EntityInterface* entity, SEffectEvent& record);
    // The id a send would use: the cached one, or the one looked up and
    // cached while it is -1; -1 while the name is unknown.
    int resolveEffectId(EntityInterface* entity);

    void setEffectName(const CQelString& name) { m_effectName = name; }
    const CQelString& getEffectName() const { return m_effectName; }
    void setOriginMode(int mode) { m_originMode = mode; }
    int getOriginMode() const { return m_originMode; }
    void setOriginName(const CQelString& name) { m_originName = name; }
    const CQelString& getOriginName() const { return m_originName; }
    void setOriginPosition(const CVector3& position) { m_originPosition = position; }
    const CVector3& getOriginPosition() const { return m_originPosition; }
    void setOriginDirection(const CVector3& direction) { m_originDirection = direction; }
    const CVector3& getOriginDirection() const { return m_originDirection; }

    void setParam1(IValue<float>* input) { m_param[0] = input; }
    void setParam2(IValue<float>* input) { m_param[1] = input; }
    void setParam3(IValue<float>* input) { m_param[2] = input; }
    void setParam4(IValue<float>* input) { m_param[3] = input; }
    IValue<float>* getParam1() const { return m_param[0]; }
    IValue<float>* getParam2() const { return m_param[1]; }
    IValue<float>* getParam3() const { return m_param[2]; }
    IValue<float>* getParam4() const { return m_param[3]; }
    // The input's value for the entity, 0 without an input.
    float getParam1(Entity* entity) const { return paramValue(0, entity); }
    float getParam2(Entity* entity) const { return paramValue(1, entity); }
    float getParam3(Entity* entity) const { return paramValue(2, entity); }
    float getParam4(Entity* entity) const { return paramValue(3, entity); }
    // Writes the value into the entity's instance data when the input is a
    // per-entity float variable; any other input is left alone.
    void setParam1(Entity* entity, float value) { setParamValue(0, entity, value); }
    void setParam2(Entity* entity, float value) { setParamValue(1, entity, value); }
    void setParam3(Entity* entity, float value) { setParamValue(2, entity, value); }
    void setParam4(Entity* entity, float value) { setParamValue(3, entity, value); }

    EventSource* getReceiveEvent() const { return m_receiveEvent; }
    // The source replaces the one made by the constructor as the one fired
    // (it is not registered as a child).
    void setReceiveEvent(EventSource* source) { m_receiveEvent = source; }

private:
    float paramValue(int index, Entity* entity) const;
    void setParamValue(int index, Entity* entity, float value);
    EffectManager* effectManagerOf(EntityInterface* entity) const;

    CQelString m_effectName;
    int32_t m_originMode = womNone;
    CQelString m_originName;
    CVector3 m_originPosition{0, 0, 0};
    CVector3 m_originDirection{0, 0, 1};
    IValue<float>* m_param[4] = {};
    EventSource* m_receiveEvent;
    int32_t m_effectId = -1;
};

class PointSenderModul : public EntityModulContainer {
public:
    explicit PointSenderModul(EntityClass* owner) : EntityModulContainer(owner) {}

    SCode GetTypeCode() override { return SCode(475843); }
    CQelString getClassName() override { return CQelString(u"PointSenderModul"); }
    CQelString getCategory() override { return CQelString(u"Effects"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // Sends a ray record at the Position and along the Direction, both taken
    // from the entity's frame into world coordinates by its world object (as
    // they are when it has none), with the entity as the target entity and
    // QEL_MAT_AIR as the material. Without a sender nothing is sent.
    void activate(EntityInterface* entity);

    void setPosition(IValue<CVector3>* input) { m_position = input; }
    IValue<CVector3>* getPosition() const { return m_position; }
    void setDirection(IValue<CVector3>* input) { m_direction = input; }
    IValue<CVector3>* getDirection() const { return m_direction; }
    // (0, 0, 0) and (1, 0, 0) without an input.
    CVector3 getPosition(Entity* entity) const;
    CVector3 getDirection(Entity* entity) const;
    // Into the entity's instance data when the input is a per-entity vector
    // variable; any other input is left alone.
    void setPosition(Entity* entity, const CVector3& position);
    void setDirection(Entity* entity, const CVector3& direction);
    void setSenderModul(EffectSenderModul* sender) { m_sender = sender; }
    EffectSenderModul* getSenderModul() const { return m_sender; }

private:
    IValue<CVector3>* m_position = nullptr;
    IValue<CVector3>* m_direction = nullptr;
    EffectSenderModul* m_sender = nullptr;
};

} // namespace QelGame
