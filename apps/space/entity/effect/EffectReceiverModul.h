// The receivers of effects. A receiver module copies the effect record it is
// given into the instance data of the entity it acts for, fires its event
// source and offers the copied values as nested value sources, which the
// other modules of the entity class read while they react (a step sound
// chosen by the material, a mark placed at the target). Each receive
// overwrites the values of the one before.
//
// Items are named with the module's name followed by the value name (a
// module named hit adds hitParam1 .. hitSourceEntity, then its own).
#pragma once

#include "effect/EffectRecords.h"
#include "event/EventSource.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"

namespace QelGame {

class CEntityItem;

class EffectReceiverModul : public EntityModulContainer {
public:
    explicit EffectReceiverModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(945375); }
    CQelString getClassName() override { return CQelString(u"EffectReceiverModul"); }
    CQelString getCategory() override { return CQelString(u"Effects"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's register, then Param1..Param4, MaterialId, SourceEntity.
    void doRegister(CNodeDescription* stateDescription) override;

    // Params, the source entity and the material id (stored as a float).
    void receiveEffect(EntityInterface* entity, const SEffectEvent& record);

    float getParam1(Entity* entity) { return readItem(entity, m_param1); }
    float getParam2(Entity* entity) { return readItem(entity, m_param2); }
    float getParam3(Entity* entity) { return readItem(entity, m_param3); }
    float getParam4(Entity* entity) { return readItem(entity, m_param4); }
    // The stored float truncated toward zero.
    int getMaterialId(Entity* entity) { return static_cast<int>(readItem(entity, m_materialId)); }
    float getStoredMaterialId(Entity* entity) { return readItem(entity, m_materialId); }
    Entity* getSourceEntity(Entity* entity);
    void setParam1(Entity* entity, float value) { writeItem(entity, m_param1, value); }
    void setParam2(Entity* entity, float value) { writeItem(entity, m_param2, value); }
    void setParam3(Entity* entity, float value) { writeItem(entity, m_param3, value); }
    void setParam4(Entity* entity, float value) { writeItem(entity, m_param4, value); }
    void setMaterialId(Entity* entity, int value) { writeItem(entity, m_materialId, static_cast<float>(value)); }
    void setSourceEntity(Entity* entity, Entity* source);

    using Param1Source = NestedSource<EffectReceiverModul, float, &EffectReceiverModul::getParam1>;
    using Param2Source = NestedSource<EffectReceiverModul, float, &EffectReceiverModul::getParam2>;
    using Param3Source = NestedSource<EffectReceiverModul, float, &EffectReceiverModul::getParam3>;
    using Param4Source = NestedSource<EffectReceiverModul, float, &EffectReceiverModul::getParam4>;
    using MaterialIdSource = NestedSource<EffectReceiverModul, int, &EffectReceiverModul::getMaterialId>;
    using SourceEntitySource = NestedSource<EffectReceiverModul, Entity*, &EffectReceiverModul::getSourceEntity>;

    Param1Source param1Source{this};
    Param2Source param2Source{this};
    Param3Source param3Source{this};
    Param4Source param4Source{this};
    MaterialIdSource materialIdSource{this};
    SourceEntitySource sourceEntitySource{this};

protected:
    // An item named after the module and the value, added to the description.
    template <class T>
    CDefaultItem<T>* addValueItem(CNodeDescription* description, const char16_t* value, const T& def);
    CEntityItem* addEntityItem(CNodeDescription* description, const char16_t* value);

private:
    CDefaultItem<float>* m_param1 = nullptr;
    CDefaultItem<float>* m_param2 = nullptr;
    CDefaultItem<float>* m_param3 = nullptr;
    CDefaultItem<float>* m_param4 = nullptr;
    CDefaultItem<float>* m_materialId = nullptr;
    CEntityItem* m_sourceEntity = nullptr;
};

class EffectOnceRay : public EffectReceiverModul {
public:
    explicit EffectOnceRay(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(427542); }
    CQelString getClassName() override { return CQelString(u"EffectOnceRay"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The receiver's register, then Start, StartVector, WeaponOrigin,
    // WeaponOriginVector, Target, TargetVector, EVRadius, EVDistance,
    // TargetEntity.
    void doRegister(CNodeDescription* stateDescription) override;

    // Stores the record, then fires "P1" = the source entity from the entity,
    // with the entity that was hit as the other entity.
    void receiveEffect(EntityInterface* entity, const SOnceRay& record);

    CVector3 getStart(Entity* entity) { return readItem(entity, m_start); }
    CVector3 getStartVector(Entity* entity) { return readItem(entity, m_startVector); }
    CVector3 getWeaponOrigin(Entity* entity) { return readItem(entity, m_weaponOrigin); }
    CVector3 getWeaponOriginVector(Entity* entity) { return readItem(entity, m_weaponOriginVector); }
    CVector3 getTarget(Entity* entity) { return readItem(entity, m_target); }
    CVector3 getTargetVector(Entity* entity) { return readItem(entity, m_targetVector); }
    float getEVRadius(Entity* entity) { return readItem(entity, m_evRadius); }
    float getEVDistance(Entity* entity) { return readItem(entity, m_evDistance); }
    Entity* getTargetEntity(Entity* entity);
    // Target - Start, and Start - Target (not normalised).
    CVector3 getToDir(Entity* entity) { return getTarget(entity) - getStart(entity); }
    CVector3 getFromDir(Entity* entity) { return getStart(entity) - getTarget(entity); }
    void setStart(Entity* entity, const CVector3& v) { writeItem(entity, m_start, v); }
    void setStartVector(Entity* entity, const CVector3& v) { writeItem(entity, m_startVector, v); }
    void setWeaponOrigin(Entity* entity, const CVector3& v) { writeItem(entity, m_weaponOrigin, v); }
    void setWeaponOriginVector(Entity* entity, const CVector3& v) { writeItem(entity, m_weaponOriginVector, v); }
    void setTarget(Entity* entity, const CVector3& v) { writeItem(entity, m_target, v); }
    void setTargetVector(Entity* entity, const CVector3& v) { writeItem(entity, m_targetVector, v); }
    void setEVRadius(Entity* entity, float v) { writeItem(entity, m_evRadius, v); }
    void setEVDistance(Entity* entity, float v) { writeItem(entity, m_evDistance, v); }
    void setTargetEntity(Entity* entity, Entity* target);

    EventSource1P<Entity*>* getEventSource() const { return m_eventSource; }

    using TargetSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getTarget>;
    using TargetVectorSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getTargetVector>;
    using StartSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getStart>;
    using StartVectorSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getStartVector>;
    using WeaponOriginSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getWeaponOrigin>;
    using WeaponOriginVectorSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getWeaponOriginVector>;
    using EVRadiusSource = NestedSource<EffectOnceRay, float, &EffectOnceRay::getEVRadius>;
    using EVDistanceSource = NestedSource<EffectOnceRay, float, &EffectOnceRay::getEVDistance>;
    using TargetEntitySource = NestedSource<EffectOnceRay, Entity*, &EffectOnceRay::getTargetEntity>;
    using ToDirSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getToDir>;
    using FromDirSource = NestedSource<EffectOnceRay, CVector3, &EffectOnceRay::getFromDir>;

    TargetSource targetSource{this};
    TargetVectorSource targetVectorSource{this};
    StartSource startSource{this};
    StartVectorSource startVectorSource{this};
    WeaponOriginSource weaponOriginSource{this};
    WeaponOriginVectorSource weaponOriginVectorSource{this};
    EVRadiusSource evRadiusSource{this};
    EVDistanceSource evDistanceSource{this};
    TargetEntitySource targetEntitySource{this};
    ToDirSource toDirSource{this};
    FromDirSource fromDirSource{this};

private:
    CDefaultItem<CVector3>* m_start = nullptr;
    CDefaultItem<CVector3>* m_startVector = nullptr;
    CDefaultItem<CVector3>* m_weaponOrigin = nullptr;
    CDefaultItem<CVector3>* m_weaponOriginVector = nullptr;
    CDefaultItem<CVector3>* m_target = nullptr;
    CDefaultItem<CVector3>* m_targetVector = nullptr;
    CDefaultItem<float>* m_evRadius = nullptr;
    CDefaultItem<float>* m_evDistance = nullptr;
    CEntityItem* m_targetEntity = nullptr;
    EventSource1P<Entity*>* m_eventSource; // a registered child
};

class EffectOncePoint : public EffectReceiverModul {
public:
    explicit EffectOncePoint(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(964740); }
    CQelString getClassName() override { return CQelString(u"EffectOncePoint"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The receiver's register, then Target, TargetVector, EVRadius.
    void doRegister(CNodeDescription* stateDescription) override;

    // Stores the record, then sends the source's events for the entity with
    // the entity itself as the other entity.
    void receiveEffect(EntityInterface* entity, const SOncePoint& record);

    CVector3 getTarget(Entity* entity) { return readItem(entity, m_target); }
    CVector3 getTargetVector(Entity* entity) { return readItem(entity, m_targetVector); }
    float getEVRadius(Entity* entity) { return readItem(entity, m_evRadius); }
    void setTarget(Entity* entity, const CVector3& v) { writeItem(entity, m_target, v); }
    void setTargetVector(Entity* entity, const CVector3& v) { writeItem(entity, m_targetVector, v); }
    void setEVRadius(Entity* entity, float v) { writeItem(entity, m_evRadius, v); }

    EventSource* getEventSource() const { return m_eventSource; }

    using TargetSource = NestedSource<EffectOncePoint, CVector3, &EffectOncePoint::getTarget>;
    using TargetVectorSource = NestedSource<EffectOncePoint, CVector3, &EffectOncePoint::getTargetVector>;
    using EVRadiusSource = NestedSource<EffectOncePoint, float, &EffectOncePoint::getEVRadius>;

    TargetSource targetSource{this};
    TargetVectorSource targetVectorSource{this};
    EVRadiusSource evRadiusSource{this};

private:
    CDefaultItem<CVector3>* m_target = nullptr;
    CDefaultItem<CVector3>* m_targetVector = nullptr;
    CDefaultItem<float>* m_evRadius = nullptr;
    EventSource* m_eventSource; // a registered child
};

} // namespace QelGame
