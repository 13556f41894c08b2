// The animation data of an entity class as modules: what a state plays
// (AnimationModul, or a blend space), the bones it affects (a mask), how
// animation names of a mesh map to others (a rename map), key-point curves
// and timed commands that travel with an animation, and a value source that
// reads a curve of the entity's running animation back. They hold no
// per-entity data; the main animation state copies them into the
// description records the world side builds its players from.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "description/DescriptionList.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "text/QelString.h"

class CAnimationMaskDesc;
class CAnimationRenameMapDesc;

namespace QelGame {

class MainAnimationCollectData;

// What an animation state can play.
class BaseAnimationModul : public EntityModulContainer {
public:
    explicit BaseAnimationModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"BaseAnimationModul"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Builds the module's description and registers it with
    // MainAnimationCollectData::addAnimation before it describes anything
    // it refers to, so that it is numbered first.
    virtual void createDescription(MainAnimationCollectData* collect) = 0;
};

// ---- records of the list modules

class AnimationJointEntry : public ReferenceADR {
public:
    static constexpr int classNumber = 845066;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationJointEntry"); }
    // Parent "ReferenceADR": "BoneName", "Amount", "Children".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    CQelString getBoneName() const { return m_boneName; }
    void setBoneName(const CQelString& name) { m_boneName = name; }
    float getAmount() const { return m_amount; }
    void setAmount(float amount) { m_amount = amount; }
    bool getChildren() const { return m_children; }
    void setChildren(bool children) { m_children = children; }

private:
    CQelString m_boneName;
    float m_amount = 0;
    bool m_children = false;
};

class AnimationRenameEntry : public ReferenceADR {
public:
    static constexpr int classNumber = 28344;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationRenameEntry"); }
    // Parent "ReferenceADR": "MeshName", "AnimationName".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    CQelString getMeshName() const { return m_meshName; }
    void setMeshName(const CQelString& name) { m_meshName = name; }
    CQelString getAnimationName() const { return m_animationName; }
    void setAnimationName(const CQelString& name) { m_animationName = name; }

private:
    CQelString m_meshName;
    CQelString m_animationName;
};

class AnimationPoint : public ReferenceADR {
public:
    static constexpr int classNumber = 866443;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationPoint"); }
    // Parent "ReferenceADR": "Time", "Value".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }
    double getValue() const { return m_value; }
    void setValue(double value) { m_value = value; }

private:
    double m_time = 0;
    double m_value = 0;
};

// ---- list modules: each list has get, count, add, insert, remove (a
// record), delete (an index), clear and indexOf (-1 when absent); every
// entry holds a reference.

class AnimationMaskModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 685744;
    explicit AnimationMaskModul(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationMaskModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Utility"); }
    // Parent "EntityModulContainer": the list "Bone".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    ORB_DESCRIPTION_LIST(AnimationJointEntry, Bone, m_bones)
    // A new entry appended; answers it.
    AnimationJointEntry* addBone(const CQelString& boneName, float amount, bool children);
    // A new description with one joint per entry, in list order.
    CAnimationMaskDesc* createMaskDesc();

private:
    CReferenceList<AnimationJointEntry> m_bones;
};

class AnimationRenameMapModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 586874;
    explicit AnimationRenameMapModul(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationRenameMapModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Utility"); }
    // Parent "EntityModulContainer": the list "Rename".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    ORB_DESCRIPTION_LIST(AnimationRenameEntry, Rename, m_renames)
    AnimationRenameEntry* addRename(const CQelString& meshName, const CQelString& animationName);
    // A new description with one entry per record (first name the mesh
    // name, second the animation name), in list order.
    CAnimationRenameMapDesc* createRenameMapDesc();

private:
    CReferenceList<AnimationRenameEntry> m_renames;
};

class AnimationCurveModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 576943;
    explicit AnimationCurveModul(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationCurveModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Utility"); }
    // Parent "EntityModulContainer": the list "CurvePoint".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    ORB_DESCRIPTION_LIST(AnimationPoint, CurvePoint, m_points)

private:
    CReferenceList<AnimationPoint> m_points;
};

// A timed command inside an animation.
class AnimationCommandModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 564456;
    explicit AnimationCommandModul(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationCommandModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Utility"); }
    // Parent "EntityModulContainer": "Time", "CommandName", "Widget",
    // "SubID".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }
    CQelString getCommandName() const { return m_commandName; }
    void setCommandName(const CQelString& name) { m_commandName = name; }
    int getWidget() const { return m_widget; }
    void setWidget(int widget) { m_widget = widget; }
    int getSubID() const { return m_subId; }
    void setSubID(int subId) { m_subId = subId; }

private:
    double m_time = 0;
    CQelString m_commandName;
    int m_widget = 0;
    int m_subId = 0;
};

// Play modes of an animation.
enum AnimationMode : int { amOnce = 0, amLoop = 1, amPingPong = 2, amPingPongOnce = 3, amClampForever = 4 };

// One clip of a skeleton file; its command and curve children travel with
// it.
class AnimationModul : public BaseAnimationModul {
public:
    static constexpr int classNumber = 68456;
    explicit AnimationModul(EntityClass* owner) : BaseAnimationModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationModul"); }
    CQelString getCategory() override { return CQelString(u"Animation/Data"); }
    // Parent "BaseAnimationModul": "SourceSkelet", "SourceTrace", "Mask",
    // "RenameMap", "Speed", "StartTime", "EndTime", "Mode".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Registered first; then the settings, the shared mask and rename map,
    // and one command or curve per such child in child order (other
    // children are skipped).
    void createDescription(MainAnimationCollectData* collect) override;

    CQelString getSourceSkelet() const { return m_sourceSkelet; }
    void setSourceSkelet(const CQelString& name) { m_sourceSkelet = name; }
    CQelString getSourceTrace() const { return m_sourceTrace; }
    void setSourceTrace(const CQelString& name) { m_sourceTrace = name; }
    AnimationMaskModul* getMask() const { return m_mask; }
    void setMask(AnimationMaskModul* mask) { m_mask = mask; }
    AnimationRenameMapModul* getRenameMap() const { return m_renameMap; }
    void setRenameMap(AnimationRenameMapModul* map) { m_renameMap = map; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    double getStartTime() const { return m_startTime; }
    void setStartTime(double time) { m_startTime = time; }
    double getEndTime() const { return m_endTime; }
    void setEndTime(double time) { m_endTime = time; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }

private:
    CQelString m_sourceSkelet;
    CQelString m_sourceTrace;
    AnimationMaskModul* m_mask = nullptr;           // a module of the class
    AnimationRenameMapModul* m_renameMap = nullptr; // a module of the class
    float m_speed = 1.0f;
    double m_startTime = 0;
    double m_endTime = -1;
    int m_mode = amOnce;
};

// The current value of a named curve of the entity's running animations,
// offered as "Result". It belongs under an animation trace; anywhere else
// it answers 0.
class AnimationCurveSource : public EntityModulContainer, public IValue<float> {
public:
    static constexpr int classNumber = 54445295;
    explicit AnimationCurveSource(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AnimationCurveSource"); }
    CQelString getCategory() override { return CQelString(u"Animation/Curve"); }
    // Parent "EntityModulContainer": "Result", "CurveName".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // 0 without a world object, or when the parent is no animation trace.
    float getValue(Entity* entity) override;

    CQelString getCurveName() const { return m_curveName; }
    void setCurveName(const CQelString& name) { m_curveName = name; }

private:
    CQelString m_curveName;
};

} // namespace QelGame
