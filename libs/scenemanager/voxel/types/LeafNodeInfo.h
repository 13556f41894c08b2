// The node types of leaf blocks, which paint procedural foliage into their
// cell instead of a cube. Both are built on a wood node type as base node
// type, so a leaf cell is updated by the wood rule.
//
// CLeafNodeInfo takes its shape from the cell's block type: a drooping leaf
// sheet (35, 40, 41, 54) or a cloud of leaf cards (43, 55, 56, 191, 193).
// CLeaf2NodeInfo takes it from its `type`: 0, 1, 2 a leaf sheet, 3 a leaf
// cloud from the cell, 4 a leaf cloud from its card members. The tree
// generator stores the shape parameters in six 5-bit fields of the cell's
// second word; all variation comes from noise3D of fixed positions around
// the cell, so a cell always paints the same foliage.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "voxel/types/NodeInfo.h"

class CLeafNodeInfo : public COstrelNodeInfo {
public:
    CLeafNodeInfo(COstrelController* owner, COstrelNodeInfo* base, int32_t material);
    CQelString getClassName() override { return CQelString(u"CLeafNodeInfo"); }
    void paint(TOstrelPaintContext& context) override;

    int32_t getMaterial() const { return m_material; }
    void setMaterial(int32_t v) { m_material = v; }

private:
    int32_t m_material = 0;
};

class CLeaf2NodeInfo : public COstrelNodeInfo {
public:
    // The most cards a type-4 cell paints.
    static constexpr int kMaxCards = 64;

    CLeaf2NodeInfo(COstrelController* owner, COstrelNodeInfo* base);
    CQelString getClassName() override { return CQelString(u"CLeaf2NodeInfo"); }
    void paint(TOstrelPaintContext& context) override;

    float getCardSize() const { return m_cardSize; }
    void setCardSize(float v) { m_cardSize = v; }
    float getCardSpread() const { return m_cardSpread; }
    void setCardSpread(float v) { m_cardSpread = v; }
    float getCardCount() const { return m_cardCount; }
    void setCardCount(float v) { m_cardCount = v; }
    CVector3 getCardScale() const { return m_cardScale; }
    void setCardScale(CVector3 v) { m_cardScale = v; }
    int32_t getType() const { return m_type; }
    void setType(int32_t v) { m_type = v; }
    int32_t getMaterial() const { return m_material; }
    void setMaterial(int32_t v) { m_material = v; }

private:
    float m_cardSize = 1.0f;
    float m_cardSpread = 1.0f;
    float m_cardCount = 1.0f;
    CVector3 m_cardScale{1.0f, 1.0f, 1.0f};
    int32_t m_type = 1;
    int32_t m_material = 0;
    bool m_capLogged = false;
};
