// Blend trees: a shared resource that mixes the poses of its child
// animations with weights computed from a joint instance's animation
// variables (along one axis, in a plane, or one variable per child). Each
// instance keeps one LocalData per tree with the cached weights.
#pragma once

#include <vector>

#include "animation/BaseAnimation.h"

class CDelaunayTriangulation2D;
class CMotionBlendingChildDesc;
class CMotionBlendingDesc;

enum EBlendTreeMode {
    btr1D = 0,
    btrDirect = 1,
    btrDirectNormalize = 2,
    btr2DDelaunayTriangulation = 3,
    btr2DThreshold = 4,
    btr2DnthBest = 5,
};

class CBlendTreeChild : public ReferenceQelOB {
public:
    CBlendTreeChild();
    ~CBlendTreeChild() override;
    CQelString getClassName() override { return CQelString(u"CBlendTreeChild"); }

    CBaseAnimation* getAnimation() const { return m_animation.get(); }
    void setAnimation(CBaseAnimation* animation);
    float getX() const { return m_x; }
    float getY() const { return m_y; }
    void setPosition(float x, float y)
    {
        m_x = x;
        m_y = y;
    }
    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    bool getMirror() const { return m_mirror; }
    void setMirror(bool mirror) { m_mirror = mirror; }
    int getVariable() const { return m_variable; }
    void setVariable(int variable) { m_variable = variable; }

    // Position, speed, mirror, variable and the (shared) animation.
    void buildFromDescription(CMotionBlendingChildDesc* description, CAnimationBuildMap& buildMap,
                              BaseMeshManager* meshes);

private:
    qel_refptr<CBaseAnimation> m_animation;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_speed = 1.0f;
    bool m_mirror = false;
    int m_variable = 0;
};

class CBlendTree : public CBaseAnimation {
public:
    // Entries below this weight are skipped by evaluate and curve queries.
    static constexpr float kMinWeight = 0.0001f;

    struct SortedIndexInfo {
        float key;
        int index;
    };
    struct WeightInfo {
        float weight;
        int index;
    };
    class LocalData : public ReferenceQelOB {
    public:
        CBlendTree* tree = nullptr;
        std::vector<WeightInfo> weights; // sized to the capacity of the mode
        int weightCount = 0;
        int stamp = -1;
    };

    CBlendTree();
    ~CBlendTree() override;
    CQelString getClassName() override { return CQelString(u"CBlendTree"); }

    bool needsInstanceData() const override { return true; }
    void evaluate(CJointInstance* instance, double phase) override;
    SCurveValue getCurveValue(CJointInstance* instance, const CQelString& curveName, double phase) override;
    double getDuration(CJointInstance* instance) override;
    // The base registration, the sorted keys and, in the Delaunay mode, the
    // triangulation of the child positions.
    void registerIn(CTraceController* registry) override;

    // The instance's local data, created when missing; null when the tree has
    // no instance-data index inside the instance's array.
    LocalData* getLocalData(CJointInstance* instance);
    bool isLocalDataCurrent(CJointInstance* instance);
    // Recomputes the weights when the instance's variables changed.
    void computeWeights(CJointInstance* instance);

    // --- children
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    CBlendTreeChild* getChild(int index) const;
    void addChild(CBlendTreeChild* child) { m_children.emplace_back(child); }
    void insertChild(int index, CBlendTreeChild* child);
    void clearChildren() { m_children.clear(); }
    void removeChildAt(int index);
    void removeChild(CBlendTreeChild* child) { removeChildAt(indexOfChild(child)); }
    int indexOfChild(CBlendTreeChild* child) const;
    CBlendTreeChild* getSortedChild(int i) const;
    float getSortedKey(int i) const;
    int getSortedCount() const { return static_cast<int>(m_sorted.size()); }

    int getMaxBlend() const { return m_maxBlend; }
    void setMaxBlend(int n) { m_maxBlend = n; }
    float getThreshold() const { return m_threshold; }
    void setThreshold(float t) { m_threshold = t; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    int getVariableX() const { return m_variableX; }
    void setVariableX(int v) { m_variableX = v; }
    int getVariableY() const { return m_variableY; }
    void setVariableY(int v) { m_variableY = v; }
    void* getUserPointer() const { return m_userPointer; }
    void setUserPointer(void* p) { m_userPointer = p; }
    CDelaunayTriangulation2D* getTriangulation() const;

    // The children (null for null descriptions), max blend, threshold, mode
    // and variables of the description. A child whose animation reaches this
    // tree again (a description that contains itself) is left null with a
    // log line, so that no tree holds itself.
    void buildFromDescription(CMotionBlendingDesc* description, CAnimationBuildMap& buildMap, BaseMeshManager* meshes);
    bool isBuilding() const { return m_building; }

private:
    // Logs variable indices outside the registry's variables and an unknown
    // mode.
    void checkVariables() const;
    int weightCapacity() const;
    void compute1D(CJointInstance* instance, LocalData& data);
    void computeDirect(CJointInstance* instance, LocalData& data, bool normalize);
    void compute2D(CJointInstance* instance, LocalData& data);

    std::vector<qel_refptr<CBlendTreeChild>> m_children;
    int m_maxBlend = 6;
    float m_threshold = 0.1f;
    int m_mode = btr1D;
    int m_variableX = 0;
    int m_variableY = 0;
    void* m_userPointer = nullptr;
    std::vector<SortedIndexInfo> m_sorted;
    qel_refptr<ReferenceQelOB> m_triangulation;
    bool m_building = false;
};
