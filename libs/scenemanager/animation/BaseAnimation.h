// The shared animation resources of a skeleton (CBaseAnimation): what a
// trace plays, independent of any instance. CTrace is one layer of a trace
// controller. SCurveValue is the (value, weight) pair of a curve query.
#pragma once

#include <map>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CAnimationMask;
class CAnimationMaskDesc;
class CBaseAnimationDesc;
class CJointInstance;
class CTraceDesc;
class BaseMeshManager;
class CTraceController;
class CBaseAnimation;

struct SCurveValue {
    float value = 0.0f;
    float weight = 0.0f;
};

// The map from a description to the object built from it, kept while one
// controller is built so that shared descriptions give shared objects.
using CAnimationBuildMap = std::map<const void*, ReferenceQelOB*>;

// The object a build made of the description: null for a null description;
// the object already made in this build; else a new CGlobalAnimation of a
// CAnimationDesc or CBlendTree of a CMotionBlendingDesc, null for any other
// kind. The answer carries no reference of the caller.
CBaseAnimation* findOrBuildAnimation(CBaseAnimationDesc* description, CAnimationBuildMap& buildMap,
                                     BaseMeshManager* meshes);
// The same for masks.
CAnimationMask* findOrBuildAnimationMask(CAnimationMaskDesc* description, CAnimationBuildMap& buildMap,
                                         BaseMeshManager* meshes);

class CBaseAnimation : public ReferenceADR {
public:
    CBaseAnimation() = default;
    CQelString getClassName() override { return CQelString(u"CBaseAnimation"); }

    virtual bool needsInstanceData() const { return false; }
    // Pushes exactly one pose, the pose at the phase (1.0 is one run).
    virtual void evaluate(CJointInstance* instance, double phase) = 0;
    virtual SCurveValue getCurveValue(CJointInstance* instance, const CQelString& curveName, double phase) = 0;
    // Seconds of one run.
    virtual double getDuration(CJointInstance* instance) = 0;
    // Registers in the registry: takes an instance-data index when it needs
    // per-instance data.
    virtual void registerIn(CTraceController* registry);

    // Enters (description -> this) unless the description is there already,
    // then takes the description's name.
    void registerDescription(const void* description, const CQelString& name, CAnimationBuildMap& buildMap);
    // Stores the data at this animation's instance-data index of the instance
    // (nothing when the index is outside the instance's local-data array).
    void setInstanceData(CJointInstance* instance, ReferenceQelOB* data);

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CTraceController* getRegistry() const { return m_registry; }
    int getInstanceDataIndex() const { return m_instanceDataIndex; }
    bool isRegistered() const { return m_registered; }

protected:
    CQelString m_name;
    CTraceController* m_registry = nullptr;
    int m_instanceDataIndex = -1;
    bool m_registered = false;
};

// One layer of a trace controller: mode 0 blends the layer's pose over the
// layers beneath, 1 adds it, any other mode computes and discards it.
class CTrace : public CBaseAnimation {
public:
    CTrace();
    ~CTrace() override;
    CQelString getClassName() override { return CQelString(u"CTrace"); }

    void evaluate(CJointInstance*, double) override {}
    SCurveValue getCurveValue(CJointInstance*, const CQelString&, double) override { return {}; }
    double getDuration(CJointInstance*) override { return 0.0; }
    // The base registration, then the mask's name map, so that layer masks
    // act (a mask without a map would give every joint the factor 1).
    void registerIn(CTraceController* registry) override;

    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    float getWeight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }
    CAnimationMask* getMask() const { return m_mask.get(); }
    void setMask(CAnimationMask* mask);

    // Blending, weight and the (shared) mask of the description.
    void buildFromDescription(CTraceDesc* description, CAnimationBuildMap& buildMap, BaseMeshManager* meshes);

private:
    int m_mode = 0;
    float m_weight = 1.0f;
    qel_refptr<CAnimationMask> m_mask;
};
