// The shape generators, one per shape mode of a voxel cell: 0 none (a plain
// cube), 1 ramp, 2 cylinder, 3 inverted cylinder; and the stairs of the
// building tools, which carve whole cells. A generator turns a tool box and
// orientation into the shape words of the box's cells, classifies a cell's
// shape as partial, empty or full, tells which cell faces the shape covers
// completely and emits the polygons of a partial cell to the polygon
// combiner.
//
// Positions inside a cell are integers in 1/1024 of the cell edge. The shape
// word (32 bits) and mode (8 bits) live in the cell: the word's low half is
// bits 16..31 of word 1, its high half bits 8..23 of word 2, the mode bits
// 24..31 of word 2.
//
// Shape words come from files and tools: a ramp word with run or rise 0, an
// orientation axis of 3, or a cylinder whose radius is 0 or less after its
// insets is treated as a plain full cube (one log line per generator).
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/mesh/PaintPolygon.h"

class CCSGCombiner;
class COstrelControllerInterface;

// Results of normalizeShape and setShape.
enum : int { kShapePartial = 0, kShapeEmpty = 1, kShapeFull = 2 };
// Face codes: -x 1, +x 2, -y 4, +y 8, -z 16, +z 32.
enum : int { kFaceMinusX = 1, kFacePlusX = 2, kFaceMinusY = 4, kFacePlusY = 8, kFaceMinusZ = 16, kFacePlusZ = 32 };

uint32_t getShapeWord(const TOstrelData& cell);
uint32_t getShapeMode(const TOstrelData& cell);
// Writes word and mode, keeping every other field of the cell.
void setShapeWord(TOstrelData& cell, uint32_t word, uint32_t mode);

struct SShapeOrientation {
    int32_t axis = 0;
    int32_t rotation = 0;
};

// An integer voxel box; the upper bounds are exclusive.
struct SShapeBox {
    int32_t x0 = 0, y0 = 0, z0 = 0, x1 = 1, y1 = 1, z1 = 1;
};

// What the mesher hands paintShape.
struct TOstrelShapePaintContext {
    COstrelControllerInterface* controller = nullptr;
    const TOstrelData* cell = nullptr;
    uint32_t shapeWord = 0;
    int32_t material = 0;
    CIVector3 position{0, 0, 0};
};

// The ramp section of one cell: whether the surface line crosses it
// (valid), else whether it is full; where the line enters (left edge or
// top edge) and leaves (right edge or bottom edge), in cell units.
struct SRampSection {
    bool valid = false;
    bool full = false;
    bool entersLeft = false;
    float entry = 0.0f;
    bool exitsRight = false;
    float exit = 0.0f;
};
SRampSection computeRampSection(int run, int rise, int column, int row);

// The corner values of a cylinder cell (solid from 1 on) and their mask
// (c00 1, c10 2, c01 4, c11 8).
struct SCylinderCorners {
    float c00 = 0, c10 = 0, c01 = 0, c11 = 0;
    int mask = 0;
};
SCylinderCorners computeCylinderCorners(uint32_t word, bool inverted);

// The orientation transform of a point in 1/1024 cell units; false (p
// unchanged) for an axis outside 0..2.
bool rotateLocalPoint(const SShapeOrientation& o, const CIVector3& p, CIVector3& out);
// The code of a face centre (0 for any other point).
int faceCode(const CIVector3& centre);
// (index, length) of a position in a box along the world direction of a
// face centre; (0, 0) for other points.
void boxIndexAlong(const CIVector3& faceCentre, const SShapeBox& box, const CIVector3& position, int& index,
                   int& length);

class CBaseOstrelGenerator : public ReferenceADR {
public:
    COstrelControllerInterface* getController() const { return m_controller; }

    // Stores word and mode (or, for a block type that is not an ordinary
    // block, only classifies them) and normalises; the result of
    // normalizeShape.
    virtual int setShape(TOstrelData& cell, uint32_t mode, uint32_t word, bool invertFlag);
    virtual int getCoveredFaces(uint32_t word) { return kFacePlusX; }
    virtual int normalizeShape(TOstrelData& cell, bool apply) { return kShapeFull; }
    virtual void paintShape(const TOstrelShapePaintContext& context, CCSGCombiner& combiner) {}
    virtual void shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                            const SShapeOrientation& orientation, int spare, bool invertFlag) = 0;

    // Transforms, reverses, textures and hands one polygon of the cell to
    // the combiner; degenerate polygons emit nothing.
    void submitPolygon(const TOstrelShapePaintContext& context, const SShapeOrientation& orientation,
                       CCSGCombiner& combiner, COstrelPaintPolygon polygon, bool reverse);

    // Words met that were treated as plain full cubes.
    int getBadWordCount() const { return m_badWords; }

protected:
    // The controller is not counted: it owns its generators.
    explicit CBaseOstrelGenerator(COstrelControllerInterface* controller) : m_controller(controller) {}
    // Notes a word that cannot be a shape (one log line per generator).
    void reportBadWord(const char* generator, uint32_t word);
    // Clears the cell (empty) or its shape (full) under apply.
    static int finishNormalize(TOstrelData& cell, int result, bool apply);

    COstrelControllerInterface* m_controller;
    int m_badWords = 0;
};

class CRampGenerator : public CBaseOstrelGenerator {
public:
    explicit CRampGenerator(COstrelControllerInterface* controller) : CBaseOstrelGenerator(controller) {}
    CQelString getClassName() override { return CQelString(u"CRampGenerator"); }

    int getCoveredFaces(uint32_t word) override;
    int normalizeShape(TOstrelData& cell, bool apply) override;
    void paintShape(const TOstrelShapePaintContext& context, CCSGCombiner& combiner) override;
    void shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                    const SShapeOrientation& orientation, int spare, bool invertFlag) override;

    static bool isValidWord(uint32_t word);
};

class CStairsGenerator : public CRampGenerator {
public:
    explicit CStairsGenerator(COstrelControllerInterface* controller) : CRampGenerator(controller) {}
    CQelString getClassName() override { return CQelString(u"CStairsGenerator"); }
    void shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                    const SShapeOrientation& orientation, int spare, bool invertFlag) override;
};

class CCylinderGenerator : public CBaseOstrelGenerator {
public:
    // inverted: the solid lies outside the ellipse. The second flag is kept
    // for the building tool that made the generator.
    CCylinderGenerator(COstrelControllerInterface* controller, bool inverted, bool secondFlag = false)
        : CBaseOstrelGenerator(controller), m_inverted(inverted), m_secondFlag(secondFlag)
    {
    }
    CQelString getClassName() override { return CQelString(u"CCylinderGenerator"); }
    bool isInverted() const { return m_inverted; }
    bool getSecondFlag() const { return m_secondFlag; }

    int getCoveredFaces(uint32_t word) override;
    int normalizeShape(TOstrelData& cell, bool apply) override;
    void paintShape(const TOstrelShapePaintContext& context, CCSGCombiner& combiner) override;
    void shapeVoxel(TOstrelData& cell, const SShapeBox& box, const CIVector3& position,
                    const SShapeOrientation& orientation, int spare, bool invertFlag) override;

    static bool isValidWord(uint32_t word);
    // The polygons of one cross-section (its corner values and mask),
    // extruded through the cell along local z.
    void paintSection(const TOstrelShapePaintContext& context, CCSGCombiner& combiner, const SCylinderCorners& c,
                      int axis);

private:
    bool m_inverted;
    bool m_secondFlag;
};
