// Post elements: drawing commands that placed objects leave for the
// generation of a block (put one cell, fill a box, grow a rock, grow a tree).
// After a block's terrain is generated, every element whose box overlaps the
// block's voxel buffer draws into that buffer, clipped to it, so an object
// that spans several blocks comes out the same piece by piece.
//
// Elements and the painting primitives below read the world's scale from a
// copy of its generator settings (SGeneratorWorld: voxels per metre, voxel
// size), taken when they are made, as the generators do: they run on
// generation workers and never read the controller.
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/generate/GeneratorRecords.h"

template <class T>
class Array3DYContainer;
class CArraySliceContainer;

using CVoxelBuffer = Array3DYContainer<TOstrelData>;

class CGeneratePostElement : public ReferenceQelOB {
public:
    CGeneratePostElement(const SGeneratorWorld& world, const CIVector3& position)
        : m_position(position), m_world(world)
    {
    }

    // The voxel box apply may change (minimum inclusive, maximum exclusive).
    virtual CIntBox getBox() const { return CIntBox(); }
    virtual void setPosition(const CIVector3& position) { m_position = position; }
    // Draws the element into the buffer, clipped to it. slices: the
    // generator outputs of the columns of the job's working box (may be
    // null; the elements here do not read them).
    virtual void apply(CVoxelBuffer* buffer, CArraySliceContainer* slices) {}
    // The generation job applies a block's elements in ascending order.
    virtual int getPriority() const { return 0; }

    const CIVector3& getPosition() const { return m_position; }
    const SGeneratorWorld& getWorld() const { return m_world; }

protected:
    CIVector3 m_position;
    SGeneratorWorld m_world;
};

// One voxel becomes the cell.
class CGenerateSingleDotElement : public CGeneratePostElement {
public:
    CGenerateSingleDotElement(const SGeneratorWorld& world, const CIVector3& position, const TOstrelData& cell)
        : CGeneratePostElement(world, position), m_cell(cell)
    {
    }
    CIntBox getBox() const override;
    void apply(CVoxelBuffer* buffer, CArraySliceContainer* slices) override;

private:
    TOstrelData m_cell;
};

// Every voxel of the box becomes the cell; the position is the box minimum.
class CGenerateBuildBoxElement : public CGeneratePostElement {
public:
    CGenerateBuildBoxElement(const SGeneratorWorld& world, const CIntBox& box, const TOstrelData& cell)
        : CGeneratePostElement(world, box.m_min), m_cell(cell), m_box(box)
    {
    }
    CIntBox getBox() const override { return m_box; }
    void apply(CVoxelBuffer* buffer, CArraySliceContainer* slices) override;

private:
    TOstrelData m_cell;
    CIntBox m_box;
};

// A noisy ellipsoid of one block type around the position; the half size is
// in metres. Rim voxels get a density from the share of their eight
// sub-samples inside and keep their water amount and type.
class CGenerateStoneElement : public CGeneratePostElement {
public:
    CGenerateStoneElement(const SGeneratorWorld& world, const CIVector3& position, const CVector3& halfSize,
                          float unused, int32_t blockType)
        : CGeneratePostElement(world, position), m_halfSize(halfSize), m_unused(unused), m_blockType(blockType)
    {
    }
    CIntBox getBox() const override;
    void apply(CVoxelBuffer* buffer, CArraySliceContainer* slices) override;

private:
    CVector3 m_halfSize;
    float m_unused;
    int32_t m_blockType;
};

// What grows from a placed object at a voxel later in the game (a plant that
// became a tree): one post element for that place, or null.
class CPostElementGenerator : public ReferenceADR {
public:
    virtual qel_refptr<CGeneratePostElement> createElement(const SGeneratorWorld& world, const CIVector3& voxel) = 0;
};

// --- painting primitives; each clips to the buffer (null: nothing)

// Every voxel of [min, max) becomes the cell.
void fillVoxelBox(CVoxelBuffer* buffer, const CIVector3& min, const CIVector3& max, const TOstrelData& cell);

// A solid tapered tube from a to b (metres) with radii radiusA and radiusB
// (at least 0.125 each) and a soft edge of 0.25 m, painted in slices across
// its dominant axis, with a whole ball at each end. Work is bounded by the
// part of the buffer the tube's slices cover, however large the radii,
// length or positions.
void paintTube(const SGeneratorWorld& world, CVoxelBuffer* buffer, const CVector3& a, const CVector3& b,
               float radiusA, float radiusB, const TOstrelData& cell);

// Distance of p from the tube a-b with the given direction and length: from
// the axis where p projects within 0.45 m of the segment, and never more
// than from either end.
float tubeDistance(const CVector3& a, const CVector3& b, const CVector3& direction, float length,
                   const CVector3& p);

// The voxel holding a world position (floorToInt of position / voxel size,
// held within +-2^30).
CIVector3 worldToVoxel(const SGeneratorWorld& world, const CVector3& position);
