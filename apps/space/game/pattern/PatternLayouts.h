// The container patterns that divide their box among their children: plain
// groups, layers that all take the same box, a random choice of one layer,
// a border layout that stacks children against the six sides and fills the
// centre, and a box layout that shares one axis by weights.
#pragma once

#include <vector>

#include "pattern/Pattern.h"

namespace QelGame {

class CPattern_Group : public CPattern_Base {
public:
    static constexpr int classNumber = 754322;
    using CPattern_Base::CPattern_Base;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Group"); }
    // Parent "CPattern_Base".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info) override
    {
        return createGroupNode(info);
    }
    CQelString getPatternName() override { return CQelString(u"Group"); }
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override
    {
        paintGroup(info, node, box, relativeChildren);
    }

    // Children at inner.min + their Position (the groups of a sub-model);
    // not a property.
    bool relativeChildren = false;
};

class CPattern_Layout : public CPattern_Group {
public:
    static constexpr int classNumber = 954233;
    using CPattern_Group::CPattern_Group;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Layout"); }
    // Parents "CPattern_Base", "CPattern_Group".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
};

class CPattern_LayoutXY : public CPattern_Layout {
public:
    static constexpr int classNumber = 8264321;
    using CPattern_Layout::CPattern_Layout;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_LayoutXY"); }
    CQelString getPatternName() override { return CQelString(u"Layout XYZ"); }
    // Parents "CPattern_Base", "CPattern_Group", "CPattern_Layout".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
};

// Every child in the same box from the inner minimum, sized within its own
// range.
class CPattern_LayoutLayer : public CPattern_Layout {
public:
    static constexpr int classNumber = 9245436;
    using CPattern_Layout::CPattern_Layout;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_LayoutLayer"); }
    CQelString getPatternName() override { return CQelString(u"Layers"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info) override;
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

protected:
    // The layer box of a child with its node.
    static CBox layerBox(const CBox& inner, CPattern_CreationNode* node);
};

// One of the child references, chosen by the hash of the inner box.
class CPattern_LayoutRandomLayer : public CPattern_LayoutLayer {
public:
    static constexpr int classNumber = 2865423;
    using CPattern_LayoutLayer::CPattern_LayoutLayer;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_LayoutRandomLayer"); }
    CQelString getPatternName() override { return CQelString(u"Random Layer"); }
    // Parents up to "CPattern_LayoutLayer".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;
};

// Children against the sides (BorderAlign 1 x-min, 2 x-max, 3 y-min,
// 4 y-max, 5 z-min, 6 z-max), in the centre (7) or free (0, at their own
// Position).
class CPattern_LayoutBorder : public CPattern_Layout {
public:
    static constexpr int classNumber = 2865243;
    // The bound of a side without children.
    static constexpr float kOpen = 100000.0f;
    using CPattern_Layout::CPattern_Layout;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_LayoutBorder"); }
    CQelString getPatternName() override { return CQelString(u"Layout Border"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info) override;
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;
    // The boxes of the children with a target, in order.
    std::vector<CBox> childBoxes(const CBox& box);
};

struct CPatternSizeInfo {
    float size = 0.0f;
    bool fixed = false;
};

// Children one after another along the main axis ("LayoutAxis"), fixed
// ones ("Weight" 0) at their Size, the others sharing what is left by
// weight, all rounded to "RoundTo"; on the cross axes each spans the inner
// box.
class CPattern_LayoutBox : public CPattern_Layout {
public:
    static constexpr int classNumber = 18753643;
    using CPattern_Layout::CPattern_Layout;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_LayoutBox"); }
    CQelString getPatternName() override { return CQelString(u"Layout Box"); }
    // After the parents: "RoundTo", "LayoutAxis", "RoundFixedSize".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    qel_refptr<CPattern_CreationNode> createCreationNode(CPattern_GenerationInfo* info) override;
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

    // The main axis first; other axes than 0, 1 and 2 give (0, 0, 0).
    virtual CVector3 toLayoutAxes(const CVector3& v);
    virtual CVector3 fromLayoutAxes(const CVector3& w);

    // The main-axis sizes of the children with a target, in order, for a
    // main-axis length.
    std::vector<CPatternSizeInfo> computeSizes(float length);

    float roundTo = 0.25f;
    int layoutAxis = 0;
    bool roundFixedSize = true;
};

class CPattern_CheckEnvironment : public CPattern_Base {
public:
    static constexpr int classNumber = 5982741;
    using CPattern_Base::CPattern_Base;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_CheckEnvironment"); }
    CQelString getPatternName() override { return CQelString(u"Check Environment"); }
    // Parent "CPattern_Base".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
};

} // namespace QelGame
