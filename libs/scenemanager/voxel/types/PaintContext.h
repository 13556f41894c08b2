// TOstrelPaintContext: what the block mesher hands a node type for one cell
// and one painter (level of detail), with the two vertex shadings of the
// procedural foliage, and the helpers the foliage painters share: the
// texture rectangle of a controller material, the conversion of a voxel
// position to the painter's 1/1024 units, and the emission of one polygon
// with its per-cell cap.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "voxel/mesh/PaintPolygon.h"

class COstrelController;
class COstrelInfo;
class COstrelNodeInfo;
class COstrelPainter;
struct TOstrelData;

struct TOstrelPaintContext {
    // The most polygons one paint call of a cell hands its painter; the
    // rest of the cell is dropped with one log line.
    static constexpr int kMaxCellPolygons = 4096;

    const CIVector3* position = nullptr;
    TOstrelData* cell = nullptr;
    COstrelInfo* blockInfo = nullptr;
    COstrelController* controller = nullptr;
    COstrelNodeInfo* nodeInfo = nullptr;
    // Advanced by every random draw of a small plant; the mesher starts a
    // cell at 0 and lets its further levels of detail continue the count.
    int drawCounter = 0;
    CVector3 shadeOrigin{0.0f, 0.0f, 0.0f};
    CVector3 shadeDirection{0.0f, 1.0f, 0.0f};
    // The distance (voxels) over which shadePolygonByDistance runs from
    // shadeLow to shadeHigh.
    float partScale = 1.0f;
    float shadeLow = 0.0f;
    float shadeHigh = 1.0f;
    COstrelPainter* painter = nullptr;
    // Index of the painter in the mesher's painter list (0 = finest).
    int lod = 0;
    // Polygons emitted in the current paint call (emitPolygon counts them;
    // the node type that starts a cell resets the count and cellCapped).
    int emittedPolygons = 0;
    // Set when emitPolygon refused a polygon for the cap.
    bool cellCapped = false;
    // Nesting depth of the small-plant item being painted.
    int plantDepth = 0;

    // The third colour byte of every vertex slot becomes
    // 255 (1 - (shadeLow + (shadeHigh - shadeLow) t)), truncated, with t the
    // height of the vertex above shadeOrigin along shadeDirection (voxels),
    // clamped to 0..1; the shade itself is held in 0..1.
    void shadePolygon(COstrelPaintPolygon& polygon) const;
    // The same with t = the distance of the vertex from shadeOrigin divided
    // by partScale; a partScale that is not positive gives t = 1 away from
    // the origin.
    void shadePolygonByDistance(COstrelPaintPolygon& polygon) const;

    // How emitPolygon shades.
    enum class Shade { none, height, distance };
    // Hands the polygon to the painter after the face normal and the
    // shading. Refused (false) without a painter, for a vertex the foliage
    // could not place (kBadCoordinate) and once kMaxCellPolygons polygons
    // were emitted (cellCapped set; the node type logs it).
    bool emitPolygon(COstrelPaintPolygon& polygon, Shade shade);
    // Like emitPolygon, without the face normal and the shading.
    bool emitRaw(COstrelPaintPolygon& polygon);
};

// noise3D of the cell position moved by (dx, dy, dz) (wrapping); the origin
// without a position.
float paintCellNoise(const TOstrelPaintContext& context, int dx, int dy, int dz);

// The polygon foliage starts from: a quad of the material, every vertex of
// the colour and otherwise zero, heat 0, collide 0, diagonal02 1, shared
// vertices and smooth normals, mirrored back faces.
COstrelPaintPolygon foliagePolygon(int32_t material, uint32_t colour);

// A coordinate that no painter receives: what toPaintUnits answers for a
// position that is not finite or lies outside the painter's range.
constexpr int32_t kBadCoordinate = INT32_MIN;

// A voxel coordinate in 1/1024 voxel, rounded to the nearest (ties to
// even); kBadCoordinate when not finite or beyond +-2^20 voxels.
int32_t toPaintUnits(float voxels);
// Vertex i of the polygon at a voxel position.
void setPaintPosition(COstrelPaintPolygon& polygon, int i, const CVector3& voxels);

// The block type's level-of-detail limit for the cell: maxPaintLod of the
// record of its type in the owner's (else the context's) controller, else
// of the context's record, else 5.
int maxPaintLodOf(const TOstrelPaintContext& context, COstrelController* owner);

// The texture rectangle of a controller material (its first texture variant,
// first face direction); the unit rectangle without a controller.
COstrelTextureRect materialTextureRect(COstrelController* controller, int32_t material);
