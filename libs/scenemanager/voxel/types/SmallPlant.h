// Small plants: the node type of block types that are drawn as a procedural
// plant (grass tufts, ferns, shrubs, flowers, crops, saplings), and the tree
// of parts it paints. CSmallPlantInfo holds the top-level parts; every part
// (CSmallPlantItem) is a transform with one-sided random variation plus a
// shape: a rotational repeat of its children, a stem (flat or round, which
// also carries children along its bend), a fern frond, a leaf cloud, a
// raised rectangle or rhombus, or one mesh of a list.
//
// Units: positions are cell-relative voxels (the cell spans 0..1); item
// lengths are metres, 4 voxels each (the stem's RoundRadius is voxels);
// angles are degrees; colours are floats in 0..1.
//
// All variation is drawn from the lattice noise of the cell position
// (noise3D), advancing the paint context's draw counter by one per draw, so
// a cell of a world always paints the same plant. The fixed order of draws
// is part of the format: position (3, drawn by the parent), rotation (3),
// scale (3), then the shape's own draws.
//
// The child lists are reachable from mods: indices are checked, and the
// item lists refuse an element that would make the tree contain itself.
// Painting stops at a depth cap, skips null children and caps the counts of
// one item (rotation amount, leaves, stem divisions) and the polygons of one
// cell, each with one log line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Vector.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/types/FoliagePaint.h"

class CMatrix;
class CPostElementGenerator;

// One random value of the cell in [0, 1): advances the draw counter and
// answers noise3D(x, y + counter, z).
float smallPlantDraw(TOstrelPaintContext& context);
// The grow factor of the cell: level / MaxGrowLevel x 0.9 + 0.1 of the
// context's small-plant node type; 1 when it is none or has no positive
// MaxGrowLevel.
float smallPlantGrowFactor(const TOstrelPaintContext& context);

// Three perpendicular quads through the centre, each clipped to the box
// (xmin, ymin, zmin, xmax, ymax, zmax, item-local voxels), turned about the
// centre by the angles (degrees) and placed by M; the colour's third byte is
// the shade.
void paintLeafCard(TFoliagePaint& context, COstrelPaintPolygon& polygon, const CVector3& centre,
                   const CMatrix& M, const float box[6], const COstrelTextureRect& rectangle, const CVector3& angles,
                   uint32_t colour);

class CSmallPlantItem;

// Paints every child at M x Translation(its position); null children are
// skipped.
void paintSmallPlantChildren(const CReferenceList<CSmallPlantItem>& children, TFoliagePaint& context,
                             const CMatrix& M, COstrelPaintPolygon& polygon);

class CSmallPlantItem : public ReferenceADR, public CPopulationFrozen {
public:
    // Painting goes no deeper than this many nested items.
    static constexpr int kMaxDepth = 32;

    CSmallPlantItem() = default;
    ~CSmallPlantItem() override;
    CQelString getClassName() override { return CQelString(u"CSmallPlantItem"); }

    int32_t getMaterial() const { return m_Material; }
    void setMaterial(int32_t v) { m_Material = v; }
    CVector4 getBaseColor() const { return m_baseColor; }
    void setBaseColor(CVector4 v) { m_baseColor = v; }
    CVector4 getRandomBaseColor() const { return m_randomBaseColor; }
    void setRandomBaseColor(CVector4 v) { m_randomBaseColor = v; }
    CVector3 getPosition() const { return m_position; }
    void setPosition(CVector3 v) { m_position = v; }
    CVector3 getRandomPosition() const { return m_randomPosition; }
    void setRandomPosition(CVector3 v) { m_randomPosition = v; }
    CVector3 getRotation() const { return m_rotation; }
    void setRotation(CVector3 v) { m_rotation = v; }
    CVector3 getRandomRotation() const { return m_randomRotation; }
    void setRandomRotation(CVector3 v) { m_randomRotation = v; }
    CVector3 getScal() const { return m_scal; }
    void setScal(CVector3 v) { m_scal = v; }
    CVector3 getRandomScal() const { return m_randomScal; }
    void setRandomScal(CVector3 v) { m_randomScal = v; }
    bool getCollision() const { return m_collision; }
    void setCollision(bool v) { m_collision = v; }

    // Sub-items; only rotations and stems paint them. Add and insert refuse
    // an item that would make this one contain itself.
    ORB_DESCRIPTION_LIST_REFUSING(CSmallPlantItem, Children, m_children, wouldCycle)
    // True when candidate is this item or lies below it.
    bool reaches(const CSmallPlantItem* candidate) const;
    bool wouldCycle(const CSmallPlantItem* element) const { return element && element->reaches(this); }
    // Freezes the item and every item below it, walked without recursion (a
    // frozen item's sub-items are frozen already).
    void freezeAll();

    // The packed colour: BaseColor + draws x RandomBaseColor for red, green
    // and alpha (three draws), blue 1, each clamped to 0..1.
    virtual uint32_t calcColor(TOstrelPaintContext& context);
    // Position in voxels (three draws).
    virtual CVector3 calcPosition(TOstrelPaintContext& context);
    // Rotation in degrees (three draws).
    virtual CVector3 calcRotation(TOstrelPaintContext& context);
    // Scale (three draws).
    virtual CVector3 calcScal(TOstrelPaintContext& context);
    // Material and collision into the polygon, then the shape in the frame
    // M x rotation x scale.
    virtual void paintItem(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon);
    // The shape; nothing here.
    virtual void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) {}

protected:
    // A count the item's shape uses, held at most `cap` with one log line
    // per item.
    int cappedCount(int value, int cap, const char* what);

    int32_t m_Material = 0;
    CReferenceList<CSmallPlantItem> m_children;
    CVector4 m_baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    CVector4 m_randomBaseColor{0.0f, 0.0f, 0.0f, 0.0f};
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_randomPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    CVector3 m_randomRotation{0.0f, 0.0f, 0.0f};
    CVector3 m_scal{1.0f, 1.0f, 1.0f};
    CVector3 m_randomScal{0.0f, 0.0f, 0.0f};
    bool m_collision = false;
    // Set by mesher workers painting at the same time.
    std::atomic<bool> m_capLogged{false};
};

// Amount copies of the children, turned about the vertical axis by
// i / Amount x 360 degrees plus (0.5 - draw) x Variance.
class CSmallPlantRotation : public CSmallPlantItem {
public:
    static constexpr int kMaxAmount = 64;

    CQelString getClassName() override { return CQelString(u"CSmallPlantRotation"); }
    int32_t getAmount() const { return m_amount; }
    void setAmount(int32_t v) { m_amount = v; }
    float getVariance() const { return m_variance; }
    void setVariance(float v) { m_variance = v; }
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;

private:
    int32_t m_amount = 1;
    float m_variance = 0.0f;
};

// A stem of Division segments, bent by RotationPerMeter along its length:
// StemType 0 two crossed quads per segment, 1..5 a round tube with the
// radius profiles constant, narrowing, widening, cosine and one minus
// cosine; children sit on the bent stem at their own height.
class CSmallPlantStem : public CSmallPlantItem {
public:
    static constexpr int kMaxDivision = 64;

    CQelString getClassName() override { return CQelString(u"CSmallPlantStem"); }
    int32_t getStemType() const { return m_stemType; }
    void setStemType(int32_t v) { m_stemType = v; }
    float getHeight() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    float getHeightVariance() const { return m_heightVariance; }
    void setHeightVariance(float v) { m_heightVariance = v; }
    float getRoundRadius() const { return m_roundRadius; }
    void setRoundRadius(float v) { m_roundRadius = v; }
    CVector3 getRotationPerMeter() const { return m_rotationPerMeter; }
    void setRotationPerMeter(CVector3 v) { m_rotationPerMeter = v; }
    CVector3 getRotationPerMeterVariance() const { return m_rotationPerMeterVariance; }
    void setRotationPerMeterVariance(CVector3 v) { m_rotationPerMeterVariance = v; }
    float getRandomSizeVariance() const { return m_randomSizeVariance; }
    void setRandomSizeVariance(float v) { m_randomSizeVariance = v; }
    bool getPaintStem() const { return m_paintStem; }
    void setPaintStem(bool v) { m_paintStem = v; }
    bool getScalWithGrowLevel() const { return m_scalWithGrowLevel; }
    void setScalWithGrowLevel(bool v) { m_scalWithGrowLevel = v; }
    int32_t getDivision() const { return m_division; }
    void setDivision(int32_t v) { m_division = v; }
    CVector2 getSize() const { return m_size; }
    void setSize(CVector2 v) { m_size = v; }
    int32_t getTextureOrientation() const { return m_textureOrientation; }
    void setTextureOrientation(int32_t v) { m_textureOrientation = v; }

    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;
    // Texture of vertex `index` from (along, across) by TextureOrientation:
    // 0 (along, across), 1 (across, along), 2 (1 - along, across),
    // 3 (across, 1 - along); other orientations leave it unchanged.
    virtual void mapTexture(COstrelPaintPolygon& polygon, const COstrelTextureRect& rectangle, int index,
                            const CVector2& alongAcross);

private:
    int32_t m_stemType = 0;
    float m_height = 0.5f;
    float m_heightVariance = 0.0f;
    float m_roundRadius = 0.1f;
    CVector3 m_rotationPerMeter{0.0f, 0.0f, 0.0f};
    CVector3 m_rotationPerMeterVariance{0.0f, 0.0f, 0.0f};
    float m_randomSizeVariance = 0.0f;
    bool m_paintStem = true;
    bool m_scalWithGrowLevel = false;
    int32_t m_division = 3;
    CVector2 m_size{0.25f, 0.25f};
    int32_t m_textureOrientation = 0;
};

// A drooping frond of 4 x 2 quads, FernAngle from the vertical.
class CSmallPlantFern : public CSmallPlantItem {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantFern"); }
    CVector2 getSize() const { return m_size; }
    void setSize(CVector2 v) { m_size = v; }
    float getHeight() const { return m_height; }
    void setHeight(float v) { m_height = v; }
    float getFernAngle() const { return m_fernAngle; }
    void setFernAngle(float v) { m_fernAngle = v; }
    float getHeightVariance() const { return m_heightVariance; }
    void setHeightVariance(float v) { m_heightVariance = v; }
    bool getScalWithGrowLevel() const { return m_scalWithGrowLevel; }
    void setScalWithGrowLevel(bool v) { m_scalWithGrowLevel = v; }
    bool getDistanceShading() const { return m_distanceShading; }
    void setDistanceShading(bool v) { m_distanceShading = v; }
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;

private:
    CVector2 m_size{0.25f, 0.25f};
    float m_height = 0.0f;
    float m_fernAngle = 45.0f;
    float m_heightVariance = 0.0f;
    bool m_scalWithGrowLevel = false;
    bool m_distanceShading = false;
};

// Amount leaf cards scattered within Radius of the cell centre; coarser
// levels of detail drop leaves from the end.
class CSmallPlantLeafCloud : public CSmallPlantItem {
public:
    static constexpr int kMaxAmount = 256;

    CQelString getClassName() override { return CQelString(u"CSmallPlantLeafCloud"); }
    int32_t getAmount() const { return m_amount; }
    void setAmount(int32_t v) { m_amount = v; }
    float getRadius() const { return m_radius; }
    void setRadius(float v) { m_radius = v; }
    float getXMin() const { return m_xMin; }
    void setXMin(float v) { m_xMin = v; }
    float getXSize() const { return m_xSize; }
    void setXSize(float v) { m_xSize = v; }
    bool getOnlyYRotation() const { return m_onlyYRotation; }
    void setOnlyYRotation(bool v) { m_onlyYRotation = v; }
    float getOnlyYRotation_XVariance() const { return m_onlyYRotationXVariance; }
    void setOnlyYRotation_XVariance(float v) { m_onlyYRotationXVariance = v; }
    bool getScalWithGrowLevel() const { return m_scalWithGrowLevel; }
    void setScalWithGrowLevel(bool v) { m_scalWithGrowLevel = v; }
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;

private:
    int32_t m_amount = 0;
    float m_radius = 0.5f;
    float m_xMin = -1.0f;
    float m_xSize = 2.0f;
    bool m_onlyYRotation = false;
    float m_onlyYRotationXVariance = 30.0f;
    bool m_scalWithGrowLevel = false;
};

// A flat piece around the item origin whose rim is raised by
// BorderPosition; paints nothing itself.
class CSmallPlantLayer : public CSmallPlantItem {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantLayer"); }
    float getBorderPosition() const { return m_borderPosition; }
    void setBorderPosition(float v) { m_borderPosition = v; }
    CVector2 getSize() const { return m_Size; }
    void setSize(CVector2 v) { m_Size = v; }

protected:
    float m_borderPosition = 0.25f;
    CVector2 m_Size{0.25f, 0.25f};
};

// Four quads: a square whose corners are raised twice as high as its edge
// middles.
class CSmallPlantRectangle : public CSmallPlantLayer {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantRectangle"); }
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;
};

// Four triangles: a diamond with raised points.
class CSmallPlantRhombus : public CSmallPlantLayer {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantRhombus"); }
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;
};

// The polygons a plant mesh item paints: each polygon a list of corners of
// eleven floats (position, normal, texture s and t, three not read), the
// layout C3DPersistent::exportCorners writes.
class CSmallPlantMeshData : public ReferenceQelOB {
public:
    static constexpr int kFloatsPerCorner = 11;

    CQelString getClassName() override { return CQelString(u"CSmallPlantMeshData"); }
    // Appends a polygon of `count` corners (corners holds 11 x count floats).
    void addPolygon(const float* corners, int count);
    int getPolygonCount() const { return int(m_counts.size()); }
    int getVertexCount(int polygon) const { return m_counts[size_t(polygon)]; }
    // The first float of the polygon's corners.
    const float* getVertices(int polygon) const { return m_corners.data() + m_starts[size_t(polygon)]; }

private:
    std::vector<int> m_counts;
    std::vector<size_t> m_starts;
    std::vector<float> m_corners;
};

class CSmallPlantOneMesh : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantOneMesh"); }
    CSmallPlantMeshData* getMesh() const { return m_mesh.get(); }
    void setMesh(CSmallPlantMeshData* mesh) { m_mesh = mesh; }

private:
    qel_refptr<CSmallPlantMeshData> m_mesh;
};

// One mesh of ChildMesh, chosen per cell by one draw, placed at a quarter
// of its size (mesh units are metres).
class CSmallPlantMesh : public CSmallPlantItem {
public:
    ~CSmallPlantMesh() override;
    CQelString getClassName() override { return CQelString(u"CSmallPlantMesh"); }
    ORB_DESCRIPTION_LIST(CSmallPlantOneMesh, ChildMesh, m_childMesh)
    void paintShape(TFoliagePaint& context, const CMatrix& M, COstrelPaintPolygon& polygon) override;

private:
    CReferenceList<CSmallPlantOneMesh> m_childMesh;
};

// A colour record for content; nothing paints it.
class CSmallPlantColor : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CSmallPlantColor"); }
    CVector3 getColor() const { return m_color; }
    void setColor(CVector3 v) { m_color = v; }

private:
    CVector3 m_color{0.0f, 0.0f, 0.0f};
};

class CSmallPlantInfo : public COstrelNodeInfo {
public:
    explicit CSmallPlantInfo(COstrelController* owner);
    ~CSmallPlantInfo() override;
    CQelString getClassName() override { return CQelString(u"CSmallPlantInfo"); }

    // Paints the plant of the cell (nothing at or beyond MaxLod or the
    // block type's maxPaintLod).
    void paint(TOstrelPaintContext& context) override;
    // The fire rule, then growth: on the selected passes, with GrowChance, a
    // plant on its ground, not crowded, in its climate and with the water
    // above it wants grows one level; at MaxGrowLevel it stays, turns into
    // NextType or has its Structure built. A plant whose ground, survival
    // ranges or water are wrong, or that loses to a crowd, dies (air).
    TOstrelUpdateResult updateVoxel(TOstrelUpdateContext& context) override;
    bool isPlantNode() override { return true; }
    // Also freezes every item of the plant.
    void freezeAll() override;

    int32_t getMaxLod() const { return m_maxLod; }
    void setMaxLod(int32_t v) { m_maxLod = v; }
    bool getRandomRotation() const { return m_randomRotation; }
    void setRandomRotation(bool v) { m_randomRotation = v; }
    CVector3 getOrigin() const { return m_origin; }
    void setOrigin(CVector3 v) { m_origin = v; }
    bool getScalWithGrowLevel() const { return m_scalWithGrowLevel; }
    void setScalWithGrowLevel(bool v) { m_scalWithGrowLevel = v; }
    // The grow level at which the plant is full grown, the divisor of the
    // grow factor; outside 1..15 (what the cell holds) is refused (false,
    // nothing changes).
    int32_t getMaxGrowLevel() const { return m_maxGrowLevel; }
    bool setMaxGrowLevel(int32_t v);
    bool getGrowing() const { return m_growing; }
    void setGrowing(bool v) { m_growing = v; }
    // Growth is tried on passes whose counter modulo GrowPeriod is
    // GrowPhase; a period below 1 is refused (false, nothing changes).
    int32_t getGrowPeriod() const { return m_growPeriod; }
    bool setGrowPeriod(int32_t v);
    int32_t getGrowPhase() const { return m_growPhase; }
    void setGrowPhase(int32_t v) { m_growPhase = v; }
    float getGrowChance() const { return m_growChance; }
    void setGrowChance(float v) { m_growChance = v; }
    // 0: become NextType; 1 (and any other value): stay; 2: hand the
    // Structure to the controller's building jobs (without a Structure, an
    // element of it or a queue that takes the job: as 1).
    int32_t getFullGrownMode() const { return m_fullGrownMode; }
    void setFullGrownMode(int32_t v) { m_fullGrownMode = v; }
    int32_t getNextType() const { return m_nextType; }
    void setNextType(int32_t v) { m_nextType = v; }
    int32_t getGroundType() const { return m_groundType; }
    void setGroundType(int32_t v) { m_groundType = v; }
    int32_t getCrowdRadius() const { return m_crowdRadius; }
    void setCrowdRadius(int32_t v) { m_crowdRadius = v; }
    int32_t getStructureYOffset() const { return m_structureYOffset; }
    void setStructureYOffset(int32_t v) { m_structureYOffset = v; }
    // What mode 2 builds where the plant stands (counted; null: none).
    CPostElementGenerator* getStructure() const { return m_structure.get(); }
    void setStructure(CPostElementGenerator* structure);
    bool getLiquidAbove() const { return m_liquidAbove; }
    void setLiquidAbove(bool v) { m_liquidAbove = v; }
    TOstrelClimateRange getGrowTemperature() const { return m_growTemperature; }
    void setGrowTemperature(TOstrelClimateRange v) { m_growTemperature = v; }
    TOstrelClimateRange getGrowClimate() const { return m_growClimate; }
    void setGrowClimate(TOstrelClimateRange v) { m_growClimate = v; }
    TOstrelClimateRange getGrowHeight() const { return m_growHeight; }
    void setGrowHeight(TOstrelClimateRange v) { m_growHeight = v; }
    TOstrelClimateRange getSurviveTemperature() const { return m_surviveTemperature; }
    void setSurviveTemperature(TOstrelClimateRange v) { m_surviveTemperature = v; }
    TOstrelClimateRange getSurviveClimate() const { return m_surviveClimate; }
    void setSurviveClimate(TOstrelClimateRange v) { m_surviveClimate = v; }
    TOstrelClimateRange getSurviveHeight() const { return m_surviveHeight; }
    void setSurviveHeight(TOstrelClimateRange v) { m_surviveHeight = v; }
    float getParamA() const { return m_paramA; }
    void setParamA(float v) { m_paramA = v; }
    float getParamB() const { return m_paramB; }
    void setParamB(float v) { m_paramB = v; }
    float getParamC() const { return m_paramC; }
    void setParamC(float v) { m_paramC = v; }

    // The top-level parts, painted in order.
    ORB_DESCRIPTION_LIST(CSmallPlantItem, Children, m_children)

private:
    // Queues the building job of the Structure's element at the cell; false
    // when nothing was queued.
    bool buildStructure(COstrelController* controller, TOstrelUpdateContext& context);

    int32_t m_maxLod = 20;
    bool m_randomRotation = true;
    CVector3 m_origin{0.5f, 0.0f, 0.5f};
    bool m_scalWithGrowLevel = false;
    CReferenceList<CSmallPlantItem> m_children;
    bool m_growing = false;
    int32_t m_growPeriod = 1;
    int32_t m_growPhase = 0;
    float m_growChance = 0.85f;
    int32_t m_maxGrowLevel = 15;
    int32_t m_fullGrownMode = 1;
    int32_t m_nextType = 2;
    int32_t m_groundType = 1;
    int32_t m_crowdRadius = 1;
    int32_t m_structureYOffset = 6;
    qel_refptr<CPostElementGenerator> m_structure;
    bool m_liquidAbove = false;
    TOstrelClimateRange m_growTemperature{-40, -30, 30, 40};
    TOstrelClimateRange m_growClimate{0, 0, 1, 1};
    TOstrelClimateRange m_growHeight{-1, -1, 1, 1};
    TOstrelClimateRange m_surviveTemperature{-40, -30, 30, 40};
    TOstrelClimateRange m_surviveClimate{0, 0, 1, 1};
    TOstrelClimateRange m_surviveHeight{-1, -1, 1, 1};
    float m_paramA = 0.0f;
    float m_paramB = 0.0f;
    float m_paramC = 1.0f;
    // Set by mesher workers painting at the same time.
    std::atomic<bool> m_capLogged{false};
};
