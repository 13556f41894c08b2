// The pattern modules: a designer's tree of entity modules of the category
// "Dungeon" that plans the sizes it can take once and then paints itself
// into a voxel canvas. Every pattern has a position, a size it asks of its
// parent, a content size range, two borders and an ordered list of child
// references. Planning makes one node per pattern (the pattern's size range
// and the nodes of its children, for the child references that have a
// target, in order); painting walks the same references and paints each
// target with the node planned for it.
//
// Plan and paint change no module and make no call to the server.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

class CPattern_Base;
class CPattern_Collection;
class CVoxelCanvas;

// One child reference of a pattern.
class CPattern_Child : public ReferenceADR {
public:
    static constexpr int classNumber = 8365643;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Child"); }
    // Parent "ReferenceADR": "Target".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    CPattern_Base* getTarget() const { return m_target; }
    void setTarget(CPattern_Base* target) { m_target = target; }

private:
    CPattern_Base* m_target = nullptr; // not held
};

// The plan of one pattern.
class CPattern_CreationNode : public ReferenceADR {
public:
    explicit CPattern_CreationNode(CPattern_Base* pattern) : m_pattern(pattern) {}
    CQelString getClassName() override { return CQelString(u"CPattern_CreationNode"); }

    CPattern_Base* getPattern() const { return m_pattern; }
    int getRandom() const { return m_random; }
    // A node planned in place of a repeated or too deep pattern: it paints
    // nothing.
    bool isCut() const { return m_cut; }
    void setCut(bool cut) { m_cut = cut; }
    void setRandom(int value) { m_random = value; }
    CVector3 minSize;
    CVector3 maxSize{10000.0f, 10000.0f, 10000.0f};
    // Takes a reference.
    void addChild(CPattern_CreationNode* node) { m_children.pushBack(node); }
    int getChildCount() const { return m_children.getCount(); }
    // Null outside the list.
    CPattern_CreationNode* getChild(int index) const
    {
        return index >= 0 && index < m_children.getCount() ? m_children.get(index) : nullptr;
    }

private:
    CPattern_Base* m_pattern; // not held
    int m_random = 0;
    bool m_cut = false;
    CReferenceGrowList<CPattern_CreationNode> m_children;
};

// The context of one run, handed to every plan and paint call. It also
// keeps the limits that bound a run over a tree read from a file.
class CPattern_GenerationInfo : public ReferenceADR {
public:
    // A pattern met again on its own plan path, or deeper than this, plans
    // as the base pattern and paints nothing.
    static constexpr int kMaxPlanDepth = 64;
    // Plan nodes of one run.
    static constexpr int kMaxPlanNodes = 65536;

    CQelString getClassName() override { return CQelString(u"CPattern_GenerationInfo"); }

    qel_refptr<CVoxelCanvas> canvas;
    CBox sampleBox;
    CVector3 extent{10.0f, 10.0f, 10.0f};
    CBox bounds{-100000.0f, -100000.0f, -100000.0f, 100000.0f, 100000.0f, 100000.0f};
    int salt = 0;
    CQelString theme;
    CPattern_Collection* collection = nullptr; // not held

    // ---- the bounds of a run (reported once each)
    // Whether the pattern may plan its children: false on a cycle, beyond
    // the depth or the node count. Every true answer is matched by leave.
    bool enter(CPattern_Base* pattern);
    void leave();
    // Counts a plan node; false past the cap.
    bool countNode();
    // A group that could not push the canvas's matrix.
    void reportMatrixDepth();
    int getPlanNodes() const { return m_planNodes; }

private:
    std::vector<CPattern_Base*> m_path;
    int m_planNodes = 0;
    bool m_reportedCycle = false;
    bool m_reportedDepth = false;
    bool m_reportedNodes = false;
    bool m_reportedMatrix = false;
};

class CPattern_Base : public EntityModulContainer {
public:
    static constexpr int classNumber = 76532789;
    using ChildList = CReferenceGrowList<CPattern_Child>;

    explicit CPattern_Base(EntityClass* owner) : EntityModulContainer(owner) {}
    ~CPattern_Base() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Base"); }
    CQelString getCategory() override { return CQelString(u"Dungeon"); }
    CQelString toString() override { return getPatternName(); }
    // Parent "EntityModulContainer".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    virtual int reservedQuery() { return 0; }
    virtual qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info);
    // The box less Border1 on every side.
    virtual CBox toParentBox(const CBox& box);
    virtual CQelString getPatternName() { return CQelString(u"Base Pattern"); }
    virtual void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box);

    // The base plan: Border1 + MinSize/MaxSize + Border2, no children.
    qel_refptr<CPattern_CreationNode> createBaseNode();
    // The group plan: the base node and one node per child reference with a
    // target (nothing below a pattern that may not plan its children).
    qel_refptr<CPattern_CreationNode> createGroupNode(CPattern_GenerationInfo* info);
    // The plan of a child with the run's bounds applied.
    static qel_refptr<CPattern_CreationNode> planChild(CPattern_Base* child, CPattern_GenerationInfo* info);
    // The group paint: translated by Position and rotated, each child at
    // inner.min with its own Size (or, with relative, at inner.min + its
    // Position).
    // Paints the child with its node unless the node is missing or cut.
    static void paintChild(CPattern_Base* child, CPattern_GenerationInfo* info, CPattern_CreationNode* node,
                           const CBox& box);
    void paintGroup(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box,
                    bool relative = false);

    // ---- members
    CVector3 position;
    CVector3 rotation;
    CVector3 size{1.0f, 1.0f, 1.0f};
    CVector3 minSize;
    CVector3 maxSize{10.0f, 10.0f, 10.0f};
    float weight = 1.0f;
    int borderAlign = 0;
    int alignAxis1 = 0;
    int alignAxis2 = 0;
    CVector3 border1;
    CVector3 border2;

    const ChildList& getChildren() const { return m_children; }
    // Adds a reference to the target (null for a reference without one).
    CPattern_Child* addChild(CPattern_Base* target);
    void clearChildren() { m_children.clear(); }

private:
    ChildList m_children;
};

// Per-component helpers of the plans.
inline float& axisOf(CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline float axisOf(const CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline CVector3 maxOf(const CVector3& a, const CVector3& b)
{
    return CVector3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
inline CVector3 minOf(const CVector3& a, const CVector3& b)
{
    return CVector3(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

// The hash that stands in for random numbers: lattice noise of the point
// under the world's noise seed, in [0, 1).
float patternRandomFloat(const CVector3& point, int salt);
// An index in 0..n-1 from the box (0 for n below 2).
int patternRandomIndex(const CBox& box, int salt, int n);

// The driver of one run.
class CPattern_Painter : public ReferenceQelOB {
public:
    CPattern_Painter(CVoxelCanvas* canvas, CPattern_Base* root, CPattern_Collection* collection);
    CQelString getClassName() override { return CQelString(u"CPattern_Painter"); }

    void plan();
    // Paints the root with its node into the box (plan first).
    void paint(const CBox& box);

    CPattern_GenerationInfo* getInfo() const { return m_info.get(); }
    CPattern_CreationNode* getNode() const { return m_node.get(); }
    const CVector3& getMinSize() const { return m_min; }
    const CVector3& getMaxSize() const { return m_max; }

private:
    qel_refptr<CVoxelCanvas> m_canvas;
    qel_refptr<CPattern_Base> m_root;
    qel_refptr<CPattern_GenerationInfo> m_info;
    CVector3 m_min;
    CVector3 m_max;
    qel_refptr<CPattern_CreationNode> m_node;
};

} // namespace QelGame
