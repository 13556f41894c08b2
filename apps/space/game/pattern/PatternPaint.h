// The leaves of a pattern tree, which put blocks into the canvas: a box
// that fills its inner box with one block type, stairs that fill a flight
// of steps, and a mesh that fills vertical runs of voxel columns read from a
// compact byte encoding (meshes come only from sub-models).
#pragma once

#include <cstdint>
#include <vector>

#include "pattern/Pattern.h"

namespace QelGame {

class CPattern_Box : public CPattern_Base {
public:
    static constexpr int classNumber = 896533;
    using CPattern_Base::CPattern_Base;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Box"); }
    CQelString getPatternName() override { return CQelString(u"Box"); }
    // Parent "CPattern_Base": "ElementType", "SubElementType", "BlockType",
    // "SubMaterial", "Rotation", "Axis", "RoundTo".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // ElementType 0 fills the inner box; 1 to 5 call the canvas's shape
    // operations; other values paint nothing.
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

    int elementType = 0;
    int subElementType = 0;
    CQelString blockType{u"StoneWall"};
    CQelString subMaterial{u"None"};
    int rotationCode = 0;
    int axis = 0;
    float roundTo = 0.25f;

protected:
    // The inner box, with the canvas's materials set.
    CBox prepare(CPattern_GenerationInfo* info, const CBox& box);
};

// A flight rising from the run axis's minimum side: Rotation 0 and 2 run
// along x, 1 and 3 along z.
class CPattern_Stairs : public CPattern_Box {
public:
    static constexpr int classNumber = 875432;
    // Steps of one flight.
    static constexpr int kMaxSteps = 65536;
    using CPattern_Box::CPattern_Box;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CPattern_Stairs"); }
    CQelString getPatternName() override { return CQelString(u"Stairs"); }
    // Parent "CPattern_Box": "StepWidth", "ForcedHeight", "StepHeight".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

    float stepWidth = 0.5f;
    float forcedHeight = 2.5f;
    float stepHeight = 0.25f;
};

// Columns of vertical runs. For each z of the column range (outer) and each
// x (both ends included): a signed count byte, then that many pairs of
// signed 16-bit little-endian values (a, b), a run from a / 32 to b / 32
// units above the inner box. An encoding that ends early has counts of 0
// for the rest.
class CPattern_Mesh : public CPattern_Base {
public:
    using CPattern_Base::CPattern_Base;
    // Answers the base pattern's code.
    CQelString getClassName() override { return CQelString(u"CPattern_Mesh"); }
    CQelString getPatternName() override { return CQelString(u"Mesh"); }
    void paint(CPattern_GenerationInfo* info, CPattern_CreationNode* node, const CBox& box) override;

    // Copies the bytes.
    void setData(const uint8_t* bytes, size_t count) { m_data.assign(bytes, bytes + count); }
    const std::vector<uint8_t>& getData() const { return m_data; }
    // The number of column counts the encoding holds for the range (at most
    // the columns of the range).
    int64_t countColumns() const;

    CIVector3 rangeMin;
    CIVector3 rangeMax{4, 4, 4};
    CQelString blockType{u"StoneWall"};
    CQelString subMaterial{u"None"};

private:
    std::vector<uint8_t> m_data;
};

} // namespace QelGame
