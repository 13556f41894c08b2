// Animation descriptions: the plain records an entity's animation modules
// fill and the engine builds its trace controller from (one runtime object
// per description). They are never archived: no archive keys, no class
// creator, the all-zero type code. References are counted and every list
// holds one reference per entry.
#pragma once

#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Vector.h"
#include "description/ModelDescription.h" // CHangInDesc
#include "text/QelString.h"

class CAnimationMaskDesc;
class CAnimationRenameMapDesc;

// Base of the descriptions of animations, traces and the controller.
class CBaseAnimationDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CBaseAnimationDesc"); }
    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

protected:
    CBaseAnimationDesc() = default;

private:
    CQelString m_name;
};

class CAnimationPointDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationPointDesc"); }
    double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }
    float getValue() const { return m_value; }
    void setValue(float value) { m_value = value; }

private:
    double m_time = 0.0;
    float m_value = 0.0f;
};

class CAnimationCurveDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationCurveDesc"); }
    ORB_DESCRIPTION_LIST(CAnimationPointDesc, Points, m_points)

private:
    CReferenceList<CAnimationPointDesc> m_points;
};

class CAnimationCommandDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationCommandDesc"); }
    double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }
    CQelString getCommandName() const { return m_commandName; }
    void setCommandName(const CQelString& name) { m_commandName = name; }
    int getWidget() const { return m_widget; }
    void setWidget(int widget) { m_widget = widget; }
    int getSubID() const { return m_subId; }
    void setSubID(int subId) { m_subId = subId; }

private:
    double m_time = 0.0; // every builder sets it; 0 when none does
    CQelString m_commandName;
    int m_widget = 0;
    int m_subId = 0;
};

class CAnimationJointNameDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationJointNameDesc"); }
    CQelString getBoneName() const { return m_boneName; }
    void setBoneName(const CQelString& name) { m_boneName = name; }
    float getAmount() const { return m_amount; }
    void setAmount(float amount) { m_amount = amount; }
    bool getChildren() const { return m_children; }
    void setChildren(bool children) { m_children = children; }

private:
    CQelString m_boneName;
    float m_amount = 0.0f;
    bool m_children = false;
};

class CAnimationMaskDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationMaskDesc"); }
    ORB_DESCRIPTION_LIST(CAnimationJointNameDesc, Joints, m_joints)

private:
    CReferenceList<CAnimationJointNameDesc> m_joints;
};

class CAnimationRenameEntryDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationRenameEntryDesc"); }
    CQelString getMeshName() const { return m_meshName; }
    void setMeshName(const CQelString& name) { m_meshName = name; }
    CQelString getAnimationName() const { return m_animationName; }
    void setAnimationName(const CQelString& name) { m_animationName = name; }

private:
    CQelString m_meshName;
    CQelString m_animationName;
};

class CAnimationRenameMapDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationRenameMapDesc"); }
    ORB_DESCRIPTION_LIST(CAnimationRenameEntryDesc, Entries, m_entries)

private:
    CReferenceList<CAnimationRenameEntryDesc> m_entries;
};

// One clip of a skeleton file. Mode: 0 "amOnce", 1 "amLoop", 2 "amPingPong",
// 3 "amPingPongOnce", 4 "amClampForever".
class CAnimationDesc : public CBaseAnimationDesc {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationDesc"); }
    CQelString getSourceSkelet() const { return m_sourceSkelet; }
    void setSourceSkelet(const CQelString& file) { m_sourceSkelet = file; }
    CQelString getSourceTrace() const { return m_sourceTrace; }
    void setSourceTrace(const CQelString& clip) { m_sourceTrace = clip; }
    ORB_DESCRIPTION_LIST(CAnimationCommandDesc, Commands, m_commands)
    CAnimationMaskDesc* getMask() const { return m_mask.get(); }
    void setMask(CAnimationMaskDesc* mask);
    CAnimationRenameMapDesc* getRenameMap() const { return m_renameMap.get(); }
    void setRenameMap(CAnimationRenameMapDesc* map);
    ORB_DESCRIPTION_LIST(CAnimationCurveDesc, Curves, m_curves)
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
    CReferenceList<CAnimationCommandDesc> m_commands;
    qel_refptr<CAnimationMaskDesc> m_mask;
    qel_refptr<CAnimationRenameMapDesc> m_renameMap;
    CReferenceList<CAnimationCurveDesc> m_curves;
    float m_speed = 1.0f;
    double m_startTime = 0.0;
    double m_endTime = -1.0;
    int m_mode = 0;
};

class CMotionBlendingChildDesc : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CMotionBlendingChildDesc"); }
    CBaseAnimationDesc* getAnimation() const { return m_animation.get(); }
    void setAnimation(CBaseAnimationDesc* animation) { m_animation = animation; }
    CVector2 getPosition() const { return m_position; }
    void setPosition(CVector2 position) { m_position = position; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    bool getMirror() const { return m_mirror; }
    void setMirror(bool mirror) { m_mirror = mirror; }
    int getVariable() const { return m_variable; }
    void setVariable(int variable) { m_variable = variable; }

private:
    qel_refptr<CBaseAnimationDesc> m_animation;
    CVector2 m_position{0.0f, 0.0f};
    float m_speed = 1.0f;
    bool m_mirror = false;
    int m_variable = 0;
};

// A blend space. Mode: 0 "btr1D", 1 "btrDirect", 2 "btrDirectNormalize",
// 3 "btr2DDelaunayTriangulation", 4 "btr2DThreshold", 5 "btr2DnthBest".
class CMotionBlendingDesc : public CBaseAnimationDesc {
public:
    CQelString getClassName() override { return CQelString(u"CMotionBlendingDesc"); }
    ORB_DESCRIPTION_LIST(CMotionBlendingChildDesc, Children, m_children)
    int getMaxBlend() const { return m_maxBlend; }
    void setMaxBlend(int n) { m_maxBlend = n; }
    float getBlendThreshold() const { return m_blendThreshold; }
    void setBlendThreshold(float threshold) { m_blendThreshold = threshold; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    int getVariableX() const { return m_variableX; }
    void setVariableX(int index) { m_variableX = index; }
    int getVariableY() const { return m_variableY; }
    void setVariableY(int index) { m_variableY = index; }

private:
    CReferenceList<CMotionBlendingChildDesc> m_children;
    int m_maxBlend = 6;
    float m_blendThreshold = 0.1f;
    int m_mode = 0;
    int m_variableX = 0;
    int m_variableY = 0;
};

// One layer: Blending 0 replaces by the joint weights, 1 adds.
class CTraceDesc : public CBaseAnimationDesc {
public:
    CQelString getClassName() override { return CQelString(u"CTraceDesc"); }
    int getBlending() const { return m_blending; }
    void setBlending(int blending) { m_blending = blending; }
    float getWeight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }
    CAnimationMaskDesc* getMask() const { return m_mask.get(); }
    void setMask(CAnimationMaskDesc* mask);

private:
    int m_blending = 0;
    float m_weight = 1.0f;
    qel_refptr<CAnimationMaskDesc> m_mask;
};

// The root of a model type's animation set.
class CTraceControllerDesc : public CBaseAnimationDesc {
public:
    CQelString getClassName() override { return CQelString(u"CTraceControllerDesc"); }
    ORB_DESCRIPTION_LIST(CTraceDesc, Traces, m_traces)
    int getVariableCount() const { return m_variableCount; }
    void setVariableCount(int count) { m_variableCount = count; }
    ORB_DESCRIPTION_LIST(CHangInDesc, HangIns, m_hangIns)
    ORB_DESCRIPTION_LIST(CBaseAnimationDesc, Animations, m_animations)

private:
    CReferenceList<CTraceDesc> m_traces;
    int m_variableCount = 0;
    CReferenceList<CHangInDesc> m_hangIns;
    CReferenceList<CBaseAnimationDesc> m_animations;
};

// The collecting record of one description tree as the animation modules
// assemble it: the root and the blend variables in order of first use. A
// variable is known by its key, the object that gives its value (the
// modules' value source); the collector only compares keys.
class CAnimationDescriptionCollector {
public:
    explicit CAnimationDescriptionCollector(CTraceControllerDesc* root) : m_root(root) {}
    CTraceControllerDesc* getRoot() const { return m_root.get(); }

    // The index of the variable with that key, appended when new; -1 for
    // no key. Also keeps the root's VariableCount current.
    int getVariableIndex(const void* key);
    int getVariableCount() const { return static_cast<int>(m_variables.size()); }
    // The key of the index; null outside the list.
    const void* getVariableKey(int index) const;

private:
    qel_refptr<CTraceControllerDesc> m_root;
    std::vector<const void*> m_variables;
};
