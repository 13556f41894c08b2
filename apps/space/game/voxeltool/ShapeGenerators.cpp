/*
 * Turns a tool's state number and facing into the size of a shape's box, and picks the voxel
 * generator and orientation pair that shape what is placed in it. A shape overrides getExtents,
 * and getBox, getGridStep and getName derive their answers from that one result. Shapes with an
 * output generator split the work: createOutput builds the generator and leaves the pair alone,
 * prepareOutput writes the pair, so a caller needs both. The methods write only through their
 * reference arguments and change no member.
 */
#include "voxeltool/ShapeGenerators.h"

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "server/ServerCore.h"
#include "voxeltool/OstrelToolInfo.h"
#include "voxeltool/VoxelBlock.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/ShapeGenerators.h"

namespace QelGame {

namespace {

// 2^k, with every k <= 0 counting as 1; exponents beyond any sensible state
// are cut so that a stray state cannot overflow.
int32_t power2(int k)
{
    if (k <= 0)
        return 1;
    // State 40, for example, gives 2^24 = 16777216; an uncut shift by 40 would be undefined for a
    // 32-bit value.
    return int32_t(1) << (k < 24 ? k : 24);
}

// The facing columns: 0 or 2 (bit 1 cleared gives 0) look along x.
bool alongX(int facing)
{
    // Only 0 and 2 pass; any other value, a stray one such as -1 included, counts as looking along
    // z.
    return (facing & ~2) == 0;
}

// State n: s = 2^n, a = n mod 3, b = n div 3.
int32_t sizeOf(int n) { return power2(n); }
// For state 5, a = 2^2 = 4 and b = 2^1 = 2: a cycles through 1, 2, 4 while b doubles after every
// third state.
int32_t aOf(int n) { return power2(n % 3); }
int32_t bOf(int n) { return power2(n / 3); }

// The high slopes: d = 1 + (n mod 2), w = 2^(n div 2), rising 2d.
CIVector3 highSlopeExtents(int n, int facing)
{
    // The depth d runs along the ray and the width w across it. State 4 gives d = 1 and w = 4, so
    // (1, 2, 4) for facing 0 and (4, 2, 1) for facing 1.
    const int32_t d = 1 + (n % 2 != 0 ? 1 : 0), w = power2(n / 2);
    return alongX(facing) ? CIVector3(d, 2 * d, w) : CIVector3(w, 2 * d, d);
}

CIVector3 lowSlopeExtents(int n)
{
    // The base is square, so the facing does not matter; state 1 gives (4, 2, 4).
    const int32_t s = sizeOf(n);
    return CIVector3(2 * s, s, 2 * s);
}

// The voxel world controller of the parameters' slot entity (null when it
// has none); false without a slot entity.
bool outputController(const SShapeToolParams& params, COstrelControllerInterface*& controller)
{
    // Cleared first because true may be returned with no controller found; callers decide by the
    // return value, not by the pointer.
    controller = nullptr;
    if (!params.slotEntity)
        return false;
    ServerCore* server = params.slotEntity->getServer();
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (COstrelController* world = net ? net->getVoxelController() : nullptr)
        controller = world;
    return true;
}

template <class Generator, class... Args>
void replaceOutput(qel_refptr<CBaseOstrelGenerator>& output, const SShapeToolParams& params, Args... args)
{
    // Without a slot entity the output keeps the generator it had. With one, a new generator is
    // made on each call, even when the controller is null.
    COstrelControllerInterface* controller = nullptr;
    if (outputController(params, controller))
        output = qel_refptr<CBaseOstrelGenerator>(new Generator(controller, args...));
}

void rampPair(SShapeOrientation& pair, const SShapeToolParams& params)
{
    // (axis, code) by facing, looking level or down / looking up.
    static constexpr int32_t pairs[4][2][2] = {
        {{0, 0}, {0, 3}}, {{2, 3}, {2, 2}}, {{0, 1}, {0, 2}}, {{2, 0}, {2, 1}}};
    // Any other facing would index outside the table, so the pair then stays as the caller passed
    // it.
    if (params.facing < 0 || params.facing > 3)
        return;
    // A level ray (y = 0) takes the first column: facing 1 gives (2, 3) when level and (2, 2) when
    // looking up.
    const int up = params.direction.y > 0.0f ? 1 : 0;
    pair.axis = pairs[params.facing][up][0];
    pair.rotation = pairs[params.facing][up][1];
}

void stairsPair(SShapeOrientation& pair, const SShapeToolParams& params)
{
    // Unlike for the ramps, the vertical part of the ray plays no role.
    pair.axis = 1;
    pair.rotation = params.facing;
}

} // namespace

// ---- CBlockShapeGenerator

CIVector3 CBlockShapeGenerator::getExtents(int state, int /*facing*/)
{
    const int32_t s = sizeOf(state);
    return CIVector3(s, s, s);
}

CIntBox CBlockShapeGenerator::getBox(int state, int facing)
{
    // The maximum is exclusive, so it equals the extents when the minimum is zero.
    return CIntBox(CIVector3(0, 0, 0), getExtents(state, facing));
}

CIVector3 CBlockShapeGenerator::getGridStep(int state, int facing)
{
    return getBox(state, facing).size();
}

CQelString CBlockShapeGenerator::getName(int state)
{
    // Named for facing 0 whatever the tool's facing: a wall of state 1 is always listed with the
    // extents 1, 2, 2.
    return CQelString(getNamePrefix()) + ivector3ToString(getBox(state, 0).size());
}

int CBlockShapeGenerator::getState(int penState, int level)
{
    const int count = getStateCount();
    if (count <= 0)
        return 0;
    // The C++ remainder keeps the sign of the pen state: -1 with 3 states gives -1, which the next
    // step lifts to 2.
    int x = penState % count;
    if (x < 0)
        x += count;
    // With the base precisions 1, 1, 0, pen state 4 at level 0 starts at 1, fails, and stops at 2.
    // If no state fits, count steps lead back to the start.
    for (int i = 0; i < count; ++i) {
        if (getRequiredPrecision(x) <= level)
            break;
        x = (x + 1) % count;
    }
    return x;
}

// ---- the box families

CIVector3 CBoxVelmorthsShapeGenerator::getExtents(int state, int /*facing*/)
{
    return CIVector3(4, aOf(state), 4);
}

CIVector3 CBoxVelmorthsShapeGenerator::getGridStep(int state, int /*facing*/)
{
    // Differs from the extents on purpose of position: the 4 wide box can start at any x and z,
    // but in height still moves by its own size.
    return CIVector3(1, aOf(state), 1);
}

bool CBoxVelmorthsShapeGenerator::countsAsWood(ServerCore* server, int blockType)
{
    // A null server, another server type, an unknown block or a block without tool info all end as
    // not wood.
    auto* game = dynamic_cast<Server*>(server);
    VoxelBlock* block = game ? game->getVoxelBlock(blockType) : nullptr;
    COstrelToolInfo* tools = block ? block->getToolInfo() : nullptr;
    if (!tools)
        return false;
    const SToolInfo wood = tools->getEntry(kWoodToolKind);
    // The factor must exceed 0.5; exactly 0.5 does not count.
    return wood.m_mode == 1 && wood.m_breakpropability > 0.5f;
}

void CBoxVelmorthsShapeGenerator::adjustBox(Entity* user, CIntBox& box)
{
    ServerCore* server = user ? user->getServer() : nullptr;
    NetSystem* net = server ? server->getNetSystem() : nullptr;
    if (!net)
        return;
    // The height is kept and x and z grow on both sides: a 4 x 2 x 4 box is searched as 12 x 2 x
    // 12.
    const CIntBox search(box.m_min.x - reach, box.m_min.y, box.m_min.z - reach, box.m_max.x + reach, box.m_max.y,
                         box.m_max.z + reach);
    if (net->isLocked(search))
        return;
    qel_refptr<Array3DYContainer<TOstrelData>> voxels(new Array3DYContainer<TOstrelData>);
    // The loop below asks for absolute positions, so the array must start at the search minimum.
    voxels->m_origin = search.m_min;
    if (!voxels->m_array.setSizeChecked(search.size()))
        return;
    net->getVoxelArray(search, CIVector3(0, 0, 0), *voxels);
    CIntBox wood = CIntBox::MAXINIT();
    bool found = false;
    for (int z = search.m_min.z; z < search.m_max.z; ++z)
        for (int x = search.m_min.x; x < search.m_max.x; ++x)
            for (int y = search.m_min.y; y < search.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                if (countsAsWood(server, int(voxels->getData(p).getType()))) {
                    wood.expand(p);
                    found = true;
                }
            }
    // The wood's bounds replace the box instead of being joined to it, so the result may be
    // smaller or lie beside the old box. Without the flag, a search that finds nothing would hand
    // out the starting value of the bounds.
    if (found)
        box = wood;
}

CIVector3 CFlatBoxShapeGenerator::getExtents(int state, int /*facing*/)
{
    return CIVector3(bOf(state), aOf(state), bOf(state));
}

CIVector3 CWallBoxShapeGenerator::getExtents(int state, int facing)
{
    // One voxel thick along the ray; state 2 with facing 1 gives (4, 4, 1).
    const int32_t s = sizeOf(state);
    return alongX(facing) ? CIVector3(1, s, s) : CIVector3(s, s, 1);
}

CIVector3 CBarBoxShapeGenerator::getExtents(int state, int /*facing*/)
{
    return CIVector3(1, sizeOf(state), 1);
}

CIVector3 CHorizontalBarBoxShapeGenerator::getExtents(int state, int facing)
{
    // The bar lies across the ray: state 3 gives (1, 1, 8) for facing 0 and (8, 1, 1) for facing
    // 1.
    const int32_t s = sizeOf(state);
    return alongX(facing) ? CIVector3(1, 1, s) : CIVector3(s, 1, 1);
}

// ---- cylinders

CIVector3 CCylinderShapeGenerator::getExtents(int state, int facing)
{
    // a is the length and b the diameter. State 5 gives a = 4 and b = 2: a pillar of (2, 4, 2), or
    // lying along the ray (4, 2, 2) for facing 0 and (2, 2, 4) for facing 1.
    const int32_t a = aOf(state), b = bOf(state);
    if (isPillar())
        return CIVector3(b, a, b);
    return alongX(facing) ? CIVector3(a, b, b) : CIVector3(b, b, a);
}

void CCylinderShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output, SShapeOrientation& /*pair*/,
                                           const SShapeToolParams& params)
{
    replaceOutput<CCylinderGenerator>(output, params, m_complement, m_quarter);
}

void CCylinderShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    // Each branch writes both members, so nothing of an earlier pair survives a change of facing.
    if (isPillar()) {
        pair.axis = 1;
        pair.rotation = 0;
    } else if (alongX(params.facing)) {
        pair.axis = 2;
        pair.rotation = 0;
    } else {
        pair.axis = 0;
        pair.rotation = 1;
    }
}

// ---- ramps

void CRampShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output, SShapeOrientation& /*pair*/,
                                       const SShapeToolParams& params)
{
    replaceOutput<CRampGenerator>(output, params);
}

void CRampShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    rampPair(pair, params);
}

CIVector3 CLowSlopeRampShapeGenerator::getExtents(int state, int /*facing*/)
{
    return lowSlopeExtents(state);
}

void CLowSlopeRampShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output,
                                               SShapeOrientation& /*pair*/, const SShapeToolParams& params)
{
    replaceOutput<CRampGenerator>(output, params);
}

void CLowSlopeRampShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    rampPair(pair, params);
}

CIVector3 CHighSlopeRampShapeGenerator::getExtents(int state, int facing)
{
    return highSlopeExtents(state, facing);
}

void CHighSlopeRampShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output,
                                                SShapeOrientation& /*pair*/, const SShapeToolParams& params)
{
    // The three ramp shapes make the same generator and pass it no slope; they differ here only in
    // the extents of their boxes.
    replaceOutput<CRampGenerator>(output, params);
}

void CHighSlopeRampShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    rampPair(pair, params);
}

// ---- stairs

void CStairsShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output, SShapeOrientation& /*pair*/,
                                         const SShapeToolParams& params)
{
    replaceOutput<CStairsGenerator>(output, params);
}

void CStairsShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    stairsPair(pair, params);
}

CIVector3 CLowSlopeStairsShapeGenerator::getExtents(int state, int /*facing*/)
{
    return lowSlopeExtents(state);
}

void CLowSlopeStairsShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output,
                                                 SShapeOrientation& /*pair*/, const SShapeToolParams& params)
{
    replaceOutput<CStairsGenerator>(output, params);
}

void CLowSlopeStairsShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    stairsPair(pair, params);
}

CIVector3 CHighSlopeStairsShapeGenerator::getExtents(int state, int facing)
{
    // State 5 gives (2, 4, 4) for facing 0 and (4, 4, 2) for facing 1, rising 4 over a depth of 2.
    return highSlopeExtents(state, facing);
}

void CHighSlopeStairsShapeGenerator::createOutput(qel_refptr<CBaseOstrelGenerator>& output,
                                                  SShapeOrientation& /*pair*/, const SShapeToolParams& params)
{
    replaceOutput<CStairsGenerator>(output, params);
}

void CHighSlopeStairsShapeGenerator::prepareOutput(SShapeOrientation& pair, const SShapeToolParams& params)
{
    stairsPair(pair, params);
}

} // namespace QelGame
