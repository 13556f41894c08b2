// A skeleton's animation set (CTraceController: layers, variable count,
// playable animations, hang-in descriptions, name index), the global
// animation that plays a named entry of another skeleton (CGlobalAnimation),
// layer and animation masks (CAnimationMask, CAnimationJointName), joint
// rename maps (CAnimationRenameMap, CAnimationRenameEntry) and named float
// curves (CAnimationCurve).
#pragma once

#include <map>
#include <vector>

#include "animation/Animation.h"
#include "animation/BaseAnimation.h"

class CAnimationCommandSystem;
class CAnimationDesc;
class CAnimationManager;
class CAnimationRenameMapDesc;
class CTraceControllerDesc;
class CCSystem;
class CGroup;

// Name maps order their keys by comparing the UTF-16 code units.
struct SAnimationNameLess {
    bool operator()(const CQelString& a, const CQelString& b) const;
};

class CAnimationJointName : public ReferenceQelOB {
public:
    CAnimationJointName() = default;
    CAnimationJointName(const CQelString& name, float weight, bool children)
        : m_name(name), m_weight(weight), m_children(children)
    {
    }
    CQelString getClassName() override { return CQelString(u"CAnimationJointName"); }
    // From a joint entry of a description: name, weight, children flag.
    void setFromDescription(const CQelString& name, float weight, bool children);

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    float getWeight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }
    bool getChildren() const { return m_children; }
    void setChildren(bool children) { m_children = children; }

private:
    CQelString m_name;
    float m_weight = 0.0f;
    bool m_children = false;
};

class CAnimationMask : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationMask"); }

    void addEntry(CAnimationJointName* entry) { m_entries.emplace_back(entry); }
    int getEntryCount() const { return static_cast<int>(m_entries.size()); }
    CAnimationJointName* getEntry(int index) const;
    // Name -> entry for every entry in list order; the first entry of a name
    // keeps it.
    void buildNameMap();
    bool hasNameMap() const { return !m_nameMap.empty(); }
    // The factor of a joint: the weight of its own entry, else of the nearest
    // ancestor joint whose entry covers its children; 1 when none does and
    // for a null joint.
    float getFactor(CGroup* joint) const;

    // One entry per joint description in order (null for null); joint
    // descriptions already built in this build are shared.
    void buildFromDescription(CAnimationMaskDesc* description, CAnimationBuildMap& buildMap, BaseMeshManager* meshes);

private:
    std::vector<qel_refptr<CAnimationJointName>> m_entries;
    std::map<CQelString, CAnimationJointName*, SAnimationNameLess> m_nameMap;
};

class CAnimationRenameEntry : public ReferenceQelOB {
public:
    CAnimationRenameEntry() = default;
    CAnimationRenameEntry(const CQelString& jointName, const CQelString& sourceName)
        : m_jointName(jointName), m_sourceName(sourceName)
    {
    }
    CQelString getClassName() override { return CQelString(u"CAnimationRenameEntry"); }
    void setFromDescription(const CQelString& jointName, const CQelString& sourceName)
    {
        m_jointName = jointName;
        m_sourceName = sourceName;
    }
    const CQelString& getJointName() const { return m_jointName; }
    const CQelString& getSourceName() const { return m_sourceName; }

private:
    CQelString m_jointName;
    CQelString m_sourceName;
};

class CAnimationRenameMap : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CAnimationRenameMap"); }
    void addEntry(CAnimationRenameEntry* entry) { m_entries.emplace_back(entry); }
    int getEntryCount() const { return static_cast<int>(m_entries.size()); }
    CAnimationRenameEntry* getEntry(int index) const;

    // One entry per entry description in order (null for null).
    void buildFromDescription(CAnimationRenameMapDesc* description, CAnimationBuildMap& buildMap,
                              BaseMeshManager* meshes);

private:
    std::vector<qel_refptr<CAnimationRenameEntry>> m_entries;
};

// A named float curve over the landed animated float: the first animation of
// the value holds the key points, the base value is the default.
class CAnimationCurve : public ReferenceQelOB {
public:
    struct SPoint {
        double time;
        float value;
    };

    CAnimationCurve();
    CQelString getClassName() override { return CQelString(u"CAnimationCurve"); }

    float getValue(double seconds) const;
    // Gives the value a new animation of 10000 s and puts the points in:
    // a point within 0.001 s of an existing linear point replaces its value.
    void setPoints(const std::vector<SPoint>& points);

    CQelString getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CAnimationValueClass_float* getAnimatedValue() { return m_value.get(); }

private:
    CQelString m_name;
    qel_refptr<CAnimationValueClass_float> m_value;
};

class CGlobalAnimation : public CBaseAnimation {
public:
    CGlobalAnimation();
    ~CGlobalAnimation() override;
    CQelString getClassName() override { return CQelString(u"CGlobalAnimation"); }

    // Pushes one pose: the entry sampled in the source skeleton at
    // start' + phase * (end' - start'); without an entry a neutral pose of
    // weight 0, so that the stack stays balanced.
    void evaluate(CJointInstance* instance, double phase) override;
    SCurveValue getCurveValue(CJointInstance* instance, const CQelString& curveName, double phase) override;
    // (end' - start') / |speed|; 0 at speed 0 and without an entry.
    double getDuration(CJointInstance* instance) override;
    void registerIn(CTraceController* registry) override;

    struct STimeRange {
        float start = 0.0f;
        float end = 0.0f;
    };
    STimeRange getTimeRange() const;
    // The source skeleton's joint of that name (null without one).
    CGroup* findSourceJoint(const CQelString& name) const;

    CAnimationManager* getEntry() const { return m_entry; }
    void setEntry(CAnimationManager* entry)
    {
        m_entry = entry;
        m_cachedJointCount = -1;
    }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    double getExtra() const { return m_extra; }
    void setExtra(double extra) { m_extra = extra; }
    double getStart() const { return m_start; }
    void setStart(double start) { m_start = start; }
    double getEnd() const { return m_end; }
    void setEnd(double end) { m_end = end; }
    int getLoopMode() const { return m_loopMode; }
    void setLoopMode(int mode) { m_loopMode = mode; }
    CGroup* getSourceSkeleton() const { return m_sourceSkeleton; }
    void setSourceSkeleton(CGroup* skeleton)
    {
        m_sourceSkeleton = skeleton;
        m_sourceJoints.clear();
        m_cachedJointCount = -1;
    }
    CAnimationCommandSystem* getCommands() const { return m_commands.get(); }
    void setCommands(CAnimationCommandSystem* commands);
    CAnimationMask* getMask() const { return m_mask.get(); }
    void setMask(CAnimationMask* mask);
    CAnimationRenameMap* getRenameMap() const { return m_renameMap.get(); }
    void setRenameMap(CAnimationRenameMap* map);
    void addCurve(CAnimationCurve* curve) { m_curves.emplace_back(curve); }
    int getCurveCount() const { return static_cast<int>(m_curves.size()); }
    CAnimationCurve* getCurve(int index) const;

    // The clip from the mesh manager (logged when it cannot be loaded), the
    // commands, the shared mask, rename map and curves, speed, window and
    // mode of the description.
    void buildFromDescription(CAnimationDesc* description, CAnimationBuildMap& buildMap, BaseMeshManager* meshes);
    // Keeps the cached file of the clip alive while the animation lives.
    ReferenceQelOB* getClipKeeper() const { return m_clipKeeper.get(); }
    void setClipKeeper(ReferenceQelOB* keeper) { m_clipKeeper = keeper; }

private:
    CAnimationManager* m_entry = nullptr;
    qel_refptr<CAnimationCommandSystem> m_commands;
    qel_refptr<CAnimationMask> m_mask;
    qel_refptr<CAnimationRenameMap> m_renameMap;
    std::vector<qel_refptr<CAnimationCurve>> m_curves;
    float m_speed = 1.0f;
    double m_extra = 0.0;
    double m_start = 0.0;
    double m_end = -1.0;
    int m_loopMode = 0;
    CGroup* m_sourceSkeleton = nullptr;
    std::map<CQelString, CAnimationCurve*, SAnimationNameLess> m_curveMap;
    std::map<CQelString, CQelString, SAnimationNameLess> m_jointRenameMap;
    // The source skeleton's joints by name (the first of a name), built at
    // registration so that evaluation looks up without allocating.
    std::map<CQelString, CGroup*, SAnimationNameLess> m_sourceJoints;
    // The source coordinate system of each joint of the skeleton evaluated
    // last (null: none), so that instances of one skeleton look names up once.
    CGroup* m_cachedSkeleton = nullptr;
    int m_cachedJointCount = -1;
    std::vector<CCSystem*> m_cachedSources;
    qel_refptr<ReferenceQelOB> m_clipKeeper;
};

class CTraceController : public CBaseAnimation {
public:
    CTraceController();
    ~CTraceController() override;
    CQelString getClassName() override { return CQelString(u"CTraceController"); }

    void evaluate(CJointInstance*, double) override {}
    SCurveValue getCurveValue(CJointInstance*, const CQelString&, double) override { return {}; }
    double getDuration(CJointInstance*) override { return 0.0; }
    // Registers the layers, then the animations in order, checking their
    // names (empty and duplicate names are logged; duplicates are renamed
    // "nonameanimation" + index). Without a registry the controller is its own.
    void registerIn(CTraceController* registry) override;

    // --- layers
    int getLayerCount() const { return static_cast<int>(m_layers.size()); }
    CTrace* getLayer(int index) const;
    void addLayer(CTrace* layer) { m_layers.emplace_back(layer); }
    void insertLayer(int index, CTrace* layer);
    void removeLayerAt(int index);
    void clearLayers() { m_layers.clear(); }
    int indexOfLayer(CTrace* layer) const;

    // --- animations: the position is the id that plays it
    int getAnimationCount() const { return static_cast<int>(m_animations.size()); }
    CBaseAnimation* getAnimation(int index) const;
    void addAnimation(CBaseAnimation* animation) { m_animations.emplace_back(animation); }
    void insertAnimation(int index, CBaseAnimation* animation);
    void removeAnimationAt(int index);
    void clearAnimations() { m_animations.clear(); }
    int indexOfAnimation(CBaseAnimation* animation) const;
    CBaseAnimation* findAnimation(const CQelString& name) const;

    // --- hang-in descriptions, held for the joint instances
    int getHangInDescriptionCount() const { return static_cast<int>(m_hangInDescriptions.size()); }
    ReferenceQelOB* getHangInDescription(int index) const;
    void addHangInDescription(ReferenceQelOB* description) { m_hangInDescriptions.emplace_back(description); }

    int getVariableCount() const { return m_variableCount; }
    void setVariableCount(int count) { m_variableCount = count < 0 ? 0 : count; }
    int getInstanceDataCount() const { return m_instanceDataCount; }
    void setInstanceDataCount(int count) { m_instanceDataCount = count < 0 ? 0 : count; }
    // Hands out the next instance-data index.
    int takeInstanceDataIndex() { return m_instanceDataCount++; }

    // Fills a new controller from the description with a description map of
    // its own: variable count, the animations, the traces and the hang-in
    // descriptions in order (null and unknown descriptions keep their
    // positions as null entries). Register it afterwards.
    void buildFromDescription(CTraceControllerDesc* description, BaseMeshManager* meshes);

private:
    std::vector<qel_refptr<CTrace>> m_layers;
    int m_variableCount = 0;
    int m_instanceDataCount = 0;
    std::vector<qel_refptr<CBaseAnimation>> m_animations;
    std::vector<qel_refptr<ReferenceQelOB>> m_hangInDescriptions;
    std::map<CQelString, CBaseAnimation*, SAnimationNameLess> m_nameMap;
};
