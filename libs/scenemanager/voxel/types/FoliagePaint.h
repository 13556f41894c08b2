// What the procedural foliage (small plants, leaves) shares while it paints
// one cell: TFoliagePaint, the mesher's paint context with the per-call
// bookkeeping of the caps and the checked emission of a polygon, and the
// helpers for the texture rectangle of a controller material, the
// conversion of a voxel position to the painter's 1/1024 units and the
// lattice noise around the cell.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/types/NodeContexts.h"

class COstrelController;

struct TFoliagePaint : public TOstrelPaintContext {
    // The most polygons one paint call of a cell hands its painter; the
    // rest of the cell is dropped (cellCapped; the node type logs it).
    static constexpr int kMaxCellPolygons = 4096;

    explicit TFoliagePaint(const TOstrelPaintContext& context) : TOstrelPaintContext(context) {}

    // Polygons emitted in this paint call.
    int emittedPolygons = 0;
    // Set when a polygon was refused for the cap.
    bool cellCapped = false;
    // Nesting depth of the small-plant item being painted.
    int plantDepth = 0;

    // How emitPolygon shades.
    enum class Shade { none, height, distance };
    // Hands the polygon to the painter after the face normal and the
    // shading. Refused (false) without a painter, for a vertex the foliage
    // could not place (kBadCoordinate) and past kMaxCellPolygons.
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

// A foliage card: a parallelogram whose vertex slot q carries the texture
// rectangle's (s, t) of kCardTexture[q] (corners[2] = corners[1] + corners[3]
// - corners[0]). The card is drawn over the rectangle's card quad only (the
// trim's rectangle or a slanted quad within it): the corners move to the
// quad's (s, t), which setCardTexture gives the slots, so every texel lands
// where it was (the map from (s, t) to the plane stays affine) and the pixels
// the alpha test drops outside the quad are no longer covered.
inline constexpr float kCardTexture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
void setCardTexture(COstrelPaintPolygon& polygon, const COstrelTextureRect& rect);
void trimCardCorners(const COstrelTextureRect& rect, CVector3 corners[4]);

// Whether the texture box (s0, t0) - (s1, t1) of a piece of bent foliage
// (sheets, fern fronds) lies wholly outside the rectangle's trim or its card
// quad: such a piece shows nothing.
bool outsideTrim(const COstrelTextureRect& rect, float s0, float t0, float s1, float t1);
