// The shape generators of the voxel building tools: the form a tool gives
// to the box it places or digs. A generator is shared and keeps no state per
// entity or use; every answer comes from its arguments and its members.
//
// States select a generator's size (0 .. state count - 1); facings are the
// horizontal ray directions 0 (toward -x), 1 (+z), 2 (+x), 3 (-z). Boxes are
// relative: minimum (0, 0, 0), maximum the extent on each axis. Block
// generators of kind 1 shape every placed voxel through an output generator
// of the voxel world (createOutput) with an output-parameter pair (axis,
// code) chosen by prepareOutput.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxeltool/ShapeToolParams.h"

class CBaseOstrelGenerator;
struct SShapeOrientation;
struct TOstrelData;
template <class T>
class Array3DYContainer;

namespace QelGame {

class Entity;
class ServerCore;

class CShapeGenerator : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CShapeGenerator"); }

    // Kept for tools that describe or restrict a shape; every generator
    // answers the empty text and yes, and nothing asks them yet.
    virtual CQelString getInfoText() { return CQelString(); }
    virtual bool allowsPlacing() { return true; }
    virtual bool allowsDigging() { return true; }
    virtual bool allowsPreview() { return true; }
    // How the box is changed: 0 voxel by voxel without shaping; 1 an output
    // generator shapes each placed voxel; 2 and 3 shapeVoxel shapes each
    // voxel; 4 the generator performs the whole change (generate).
    virtual int getKind() = 0;
    virtual bool allowsCollecting() { return true; }
    // The per-voxel hook of kinds 2 and 3; does nothing here.
    virtual void shapeVoxel(TOstrelData& /*voxel*/, const CIntBox& /*targetRect*/, const CIVector3& /*position*/,
                            Array3DYContainer<TOstrelData>* /*oldVoxels*/, const SShapeToolParams& /*params*/,
                            bool /*flag*/)
    {
    }
};

// The block generators. The base answers as the plain cube box.
class CBlockShapeGenerator : public CShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CBlockShapeGenerator"); }
    int getKind() override { return 0; }

    // A last change of the placed box (absolute voxels); nothing here.
    virtual void adjustBox(Entity* /*user*/, CIntBox& /*box*/) {}
    virtual int getStateCount() { return 3; }
    virtual CIntBox getBox(int state, int facing);
    // The grid the box minimum is snapped down to: the box's extents.
    virtual CIVector3 getGridStep(int state, int facing);
    // The prefix followed by the extents of getBox(state, 0), "(x, y, z)".
    virtual CQelString getName(int state);
    // The building precision level the state needs.
    virtual int getRequiredPrecision(int state) { return state == 2 ? 0 : 1; }
    virtual void generate(const CIntBox& /*targetRect*/, SShapeToolParams& /*params*/) {}
    // The state for the pen state: the first from pen mod count (always in
    // 0 .. count - 1, a negative pen state too) whose precision the level
    // meets, or pen mod count when none does.
    virtual int getState(int penState, int level);
    // Replaces output with a new output generator for the voxel world of
    // the parameters' slot entity and fills the pair; nothing here, and
    // nothing without a slot entity.
    virtual void createOutput(qel_refptr<CBaseOstrelGenerator>& /*output*/, SShapeOrientation& /*pair*/,
                              const SShapeToolParams& /*params*/)
    {
    }
    // Writes the output-parameter pair for the parameters; nothing here.
    virtual void prepareOutput(SShapeOrientation& /*pair*/, const SShapeToolParams& /*params*/) {}

protected:
    // The extents of the state for the facing.
    virtual CIVector3 getExtents(int state, int facing);
    virtual const char16_t* getNamePrefix() { return u"Box "; }
};

class CBoxShapeGenerator : public CBlockShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CBoxShapeGenerator"); }
};

// The felling box of the special axe: 4 x h x 4, snapped to single voxels
// horizontally, grown to the wood around it.
class CBoxVelmorthsShapeGenerator : public CBlockShapeGenerator {
public:
    // How far around the box the wood is taken, in voxels.
    static constexpr int reach = 4;

    CQelString getClassName() override { return CQelString(u"CBoxVelmorthsShapeGenerator"); }
    CIVector3 getGridStep(int state, int facing) override;
    int getRequiredPrecision(int) override { return 2; }
    // The box becomes the bounding box of the wood voxels within reach
    // horizontally over its own height; unchanged when that area is locked,
    // cannot be read or holds no wood.
    void adjustBox(Entity* user, CIntBox& box) override;

    // Whether voxels of the block type are felled: the type's block module
    // has a wood tool entry of mode 1 with a factor above 0.5.
    virtual bool countsAsWood(ServerCore* server, int blockType);
    // The tool kind of the wood entry in a block's tool table.
    static constexpr int kWoodToolKind = 3;

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Velmorths Box "; }
};

class CFlatBoxShapeGenerator : public CBlockShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CFlatBoxShapeGenerator"); }
    int getStateCount() override { return 12; }
    int getRequiredPrecision(int) override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Flat Box "; }
};

class CWallBoxShapeGenerator : public CBlockShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CWallBoxShapeGenerator"); }
    int getRequiredPrecision(int) override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Wall "; }
};

// The bars share the flat box's name prefix.
class CBarBoxShapeGenerator : public CBlockShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CBarBoxShapeGenerator"); }
    int getRequiredPrecision(int) override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Flat Box "; }
};

class CHorizontalBarBoxShapeGenerator : public CBlockShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CHorizontalBarBoxShapeGenerator"); }
    int getStateCount() override { return 4; }
    int getRequiredPrecision(int) override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Flat Box "; }
};

// Cylinders and pillars with their complements and quarter pieces. The
// cross-section lies in the square face of the box: x-z for the standing
// pillar; for a lying cylinder the plane across the horizontal ray.
class CCylinderShapeGenerator : public CBlockShapeGenerator {
public:
    CCylinderShapeGenerator(bool complement, bool quarter, int stateCount, int pillar)
        : m_complement(complement), m_quarter(quarter), m_stateCount(stateCount), m_pillar(pillar)
    {
    }
    CQelString getClassName() override { return CQelString(u"CCylinderShapeGenerator"); }
    int getKind() override { return 1; }
    int getStateCount() override { return m_stateCount; }
    int getRequiredPrecision(int) override { return 3; }
    void createOutput(qel_refptr<CBaseOstrelGenerator>& output, SShapeOrientation& pair,
                      const SShapeToolParams& params) override;
    // The pillar (1, 0); the lying cylinder (2, 0) for facing 0 or 2, else
    // (0, 1).
    void prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params) override;

    bool isComplement() const { return m_complement; }
    bool isQuarter() const { return m_quarter; }
    bool isPillar() const { return m_pillar == 1; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return m_complement ? u"Cylinder Complement " : u"Cylinder "; }

private:
    bool m_complement;
    bool m_quarter;
    int32_t m_stateCount;
    int32_t m_pillar;
};

// The members every shape with an output generator of the voxel meshing
// declares alike: its class name, kind 1, precision 3 and the two output
// operations (defined per class).
#define ORB_OUTPUT_SHAPE_GENERATOR(Name)                                                         \
    CQelString getClassName() override { return CQelString(u"" #Name); }                         \
    int getKind() override { return 1; }                                                         \
    int getRequiredPrecision(int) override { return 3; }                                         \
    void createOutput(qel_refptr<CBaseOstrelGenerator>& output, SShapeOrientation& pair,        \
                      const SShapeToolParams& params) override;                                  \
    void prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params) override;

// The ramps (slopes 1, 1/2 and 2): the pair by the facing and whether the
// ray looks up.
class CRampShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CRampShapeGenerator)

protected:
    const char16_t* getNamePrefix() override { return u"Ramp "; }
};

class CLowSlopeRampShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CLowSlopeRampShapeGenerator)
    int getStateCount() override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Low Slope Ramp "; }
};

class CHighSlopeRampShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CHighSlopeRampShapeGenerator)
    int getStateCount() override { return 6; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"High Slope Ramp "; }
};

// The stairs (one voxel per column, per two columns, two per column) rise
// away from the builder: the pair is (1, facing).
class CStairsShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CStairsShapeGenerator)

protected:
    const char16_t* getNamePrefix() override { return u"Stairs "; }
};

class CLowSlopeStairsShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CLowSlopeStairsShapeGenerator)
    int getStateCount() override { return 2; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"Low Slope Stairs "; }
};

class CHighSlopeStairsShapeGenerator : public CBlockShapeGenerator {
public:
    ORB_OUTPUT_SHAPE_GENERATOR(CHighSlopeStairsShapeGenerator)
    int getStateCount() override { return 6; }

protected:
    CIVector3 getExtents(int state, int facing) override;
    const char16_t* getNamePrefix() override { return u"High Slope Stairs "; }
};

#undef ORB_OUTPUT_SHAPE_GENERATOR

// The line shapes are declared for tools that build along clicked points;
// nothing creates them yet, and their operations compute nothing: the box
// operations leave the box as it is, the output operation makes none.
class CTwoLineGenerator : public CShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CTwoLineGenerator"); }
    virtual void getBox(CIntBox& /*box*/, const SShapeToolParams& /*params*/) {}
    virtual void createOutput(qel_refptr<CBaseOstrelGenerator>& /*output*/, const SShapeToolParams& /*params*/) {}
};

class CPolyLineGenerator : public CShapeGenerator {
public:
    CQelString getClassName() override { return CQelString(u"CPolyLineGenerator"); }
    virtual void getBox(CIntBox& /*box*/, const SShapeToolParams& /*params*/) {}
};

} // namespace QelGame
