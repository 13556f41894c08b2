// The records a node type works with: the paint context the mesher fills for
// each cell a node type paints (with the two shading operations), the update
// context the slow and fast update passes fill for each cell they select, the
// cell bits the update rules read and write, and the soft climate range of
// the plant rules.
//
// The update context is the cell-update pass of the neighbour scheduling
// (NeighbourScheduling.h): scheduleUpdate is scheduleFast, and the two wake
// operations run scheduleNeighbours and scheduleFlowNeighbours over the
// snapshot.
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/query/NeighbourScheduling.h"

template <class T>
class Array3DYContainer;
template <class K, class V, class H, bool b, int probes>
class CLinearHash;
struct CCacheHash_CIVector3;
class COstrelBurnListener;
class COstrelController;
class COstrelInfo;
class COstrelNodeInfo;
class COstrelPainter;
class COstrelUpdateServer;
struct COstrelPaintPolygon;

// The positions marked for a fast update since the last fast pass ended.
using COstrelFastUpdateSet = CLinearHash<CIVector3, int, CCacheHash_CIVector3, true, 4>;

// Word 0 bits of a cell that the update rules use (the block type is bits
// 0-15, the plant type 24-26, the grow level 28-31).
namespace ostrelcell {
constexpr uint32_t kSlowUpdate = 1u << 16;
constexpr uint32_t kFastUpdate = 1u << 17;
constexpr uint32_t kSupportCheck = 1u << 18;
constexpr uint32_t kHeated = 1u << 27;
constexpr int kFireShift = 20;
constexpr uint32_t kFireMask = 0xFu << kFireShift;

inline uint32_t fireLevel(const TOstrelData& c) { return (c.m_data[0] & kFireMask) >> kFireShift; }
inline void setFireLevel(TOstrelData& c, uint32_t level)
{
    c.m_data[0] = (c.m_data[0] & ~kFireMask) | ((level & 0xFu) << kFireShift);
}
inline bool has(const TOstrelData& c, uint32_t bit) { return (c.m_data[0] & bit) != 0; }
inline void put(TOstrelData& c, uint32_t bit, bool on)
{
    c.m_data[0] = on ? (c.m_data[0] | bit) : (c.m_data[0] & ~bit);
}
// Word 2: the water source level (bits 14-23; the y of the surface the water
// belongs to, modulo 1024).
inline uint32_t waterSourceLevel(const TOstrelData& c) { return (c.m_data[2] >> 14) & 0x3FFu; }
inline bool holdsWater(const TOstrelData& c) { return c.getWaterAmount() != 0; }
} // namespace ostrelcell

// What the mesher hands to a node type's paint for one cell and painter.
struct TOstrelPaintContext {
    const CIVector3* position = nullptr;
    const TOstrelData* cell = nullptr;
    COstrelInfo* blockInfo = nullptr;
    COstrelController* controller = nullptr;
    // Null from the mesher; the painting node type may store itself.
    COstrelNodeInfo* nodeInfo = nullptr;
    // Advanced by each random draw of a small plant; the mesher sets it to 0
    // once, before the first painter.
    int drawCounter = 0;
    CVector3 shadeOrigin{0.0f, 0.0f, 0.0f};
    CVector3 shadeDirection{0.0f, 1.0f, 0.0f};
    // The distance scale of shadePolygonByDistance.
    float partScale = 1.0f;
    float shadeLow = 0.0f;
    float shadeHigh = 1.0f;
    COstrelPainter* painter = nullptr;
    // The painter's index in the mesher's painter list (0 = finest).
    int lod = 0;

    // Byte 2 of every vertex colour (of all four vertex slots) becomes
    // (1 - (shadeLow + (shadeHigh - shadeLow) t)) 255, truncated, with
    // t = shadeDirection . (vertex position / 1024 - shadeOrigin) clamped to
    // 0..1; the other colour bytes stay. Shades outside 0..1 are clamped.
    void shadePolygon(COstrelPaintPolygon& polygon) const;
    // The same with t = |vertex position / 1024 - shadeOrigin| / partScale;
    // a partScale that is not above 0 gives t = 1 away from the origin and 0
    // on it.
    void shadePolygonByDistance(COstrelPaintPolygon& polygon) const;
};

// What an update pass hands to a node type's rule for one cell. The arrays
// hold the cells one step around the position (the pass's sub-cube grown by
// one voxel).
struct TOstrelUpdateContext : public CVoxelCellUpdatePass {
    // The pass counter; the dirt and wood rules use its parity.
    int pass = 0;
    // The box this pass updates (maximum exclusive).
    CIntBox box;
    CIVector3 position;
    // climate * 100 - 50.
    float temperature = 0.0f;
    // The controller's sun position at the cell (0..1).
    float climate = 0.0f;
    // (y - water line) / (world height - water line), in voxels.
    float relativeHeight = 0.0f;
    // The game server (null when none is registered).
    COstrelUpdateServer* updateServer = nullptr;
    // Hears of placeholder cells reached by fire; null when none is
    // registered (such cells are then left alone).
    COstrelBurnListener* burnListener = nullptr;
    // The cell in the live array.
    TOstrelData* cell = nullptr;
    COstrelController* controller = nullptr;
    Array3DYContainer<TOstrelData>* liveArray = nullptr;
    // The live array as it was before the rules of this sub-cube ran; null
    // when the rule runs without it.
    Array3DYContainer<TOstrelData>* snapshot = nullptr;
    // The fast-update positions (null: nothing is listed).
    COstrelFastUpdateSet* fastUpdateSet = nullptr;
    int spare = 0;

    // Whether the position is in the fast-update set.
    bool isInFastList(const CIVector3& p) const;
    // Sets the fast-update flag of the cell in the live array (when the array
    // holds it) and lists the position unless it is listed.
    void scheduleFast(const CIVector3& p);
    void scheduleUpdate(const CIVector3& p) override { scheduleFast(p); }
    // scheduleFast for every cell of the 3 x 3 x 3 cube around the position
    // (itself included) that is open (air or taking liquid) in the snapshot.
    void wakeLiquidNeighbours();
    // Directions 0-7: the neighbour that way, the cell below when open and
    // the cell above; 8: the cell below when open, else the four sides; any
    // other: the position itself, the cell below when open and the one above.
    void wakeAlongDirection(int direction);

private:
    // Points the scheduling window at the snapshot (or the live array).
    void prepareWindow();
};

// A soft range: true inside fullFrom..fullTo, false at or beyond zeroBelow
// and zeroAbove, and with a chance that falls linearly between.
struct TOstrelClimateRange {
    float zeroBelow = 0.0f;
    float fullFrom = 0.0f;
    float fullTo = 0.0f;
    float zeroAbove = 0.0f;

    TOstrelClimateRange() = default;
    TOstrelClimateRange(float zb, float ff, float ft, float za) : zeroBelow(zb), fullFrom(ff), fullTo(ft), zeroAbove(za)
    {
    }
    // Draws a random number (randomUnit) only between the zero and full
    // bounds.
    bool test(float value) const;
};

// The cell at p of an array (an Array3DYContainer<TOstrelData>), or null
// outside it. A template so that this header needs no container header; it
// is instantiated where the array type is complete.
template <class Container>
inline TOstrelData* ostrelCellAt(Container* array, const CIVector3& p)
{
    if (!array)
        return nullptr;
    const auto& a = array->m_array;
    const int x = p.x - array->m_origin.x, y = p.y - array->m_origin.y, z = p.z - array->m_origin.z;
    if (x < 0 || y < 0 || z < 0 || x >= a.width() || y >= a.height() || z >= a.depth())
        return nullptr;
    return &a.get(unsigned(x), unsigned(y), unsigned(z));
}
