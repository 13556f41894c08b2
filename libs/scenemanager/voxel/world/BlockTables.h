// The voxel world's tables of block types (1024 COstrelInfo), materials
// (4096 COstrelMaterialInfo) and global materials (256 SGlobalMaterial),
// with the block-type names, the material atlas, the terrain material, the
// six cube side records and the ground-cover detail factors. The world
// controller owns one COstrelTables and forwards its table operations to it.
//
// Types and materials are 16-bit cell fields that come from files and mods,
// so every lookup is checked: an index outside a table answers the record of
// index 0 and writes one log line; a define operation with an index outside
// its table is refused (false) and logged; the 257th global material is
// refused (-1).
//
// Every define operation also writes the voxel queries' own table
// (CVoxelBlockTypeTable, getQueryTable), so that rays, recalculation and
// neighbour scheduling see the types the content defined.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"
#include "shader/forward/SceneShader.h"
#include "text/QelString.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/types/MaterialCallback.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/world/BlockQueries.h"
#include "voxel/world/RegionTrim.h"

class CLightmapGenerator;
class COstrelController;
class COstrelTables;
class CQelCanvas;
class CXMLDocument;
class CXNode;
class RenderMode;

// The record of one block type.
class COstrelInfo : public ReferenceQelOB {
public:
    COstrelInfo() : sides(6, true) {}
    CQelString getClassName() override { return CQelString(u"COstrelInfo"); }

    // Stores the node type (counted) and caches its answers.
    void setNodeInfo(COstrelNodeInfo* info);
    // Whether the block covers face number `face` (its face numbers run from
    // firstSide to firstSide + 5); false for any other number. A cell with
    // water answers the side table as well.
    bool coversFace(const TOstrelData& voxel, int32_t face) const;

    int32_t maxPaintLod = 5;
    qel_refptr<ReferenceQelOB> extra;
    qel_refptr<COstrelNodeInfo> nodeInfo;
    qel_refptr<COstrelNodeInfo> fastNodeInfo;
    bool isDrawn = true;
    bool defined = false;
    bool notifyOnFire = false;
    // 0 cube, 1 terrain, 3 painted by its node info, 4 air, 5 placeholder.
    int32_t blockKind = 0;
    // Indexed by side: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z.
    std::vector<bool> sides;
    int32_t material = 1;
    std::vector<int32_t> additionalMaterials;
    bool typeFlagB = false;
    bool typeFlagA = true;
    bool fastSnapshot = false;
    bool typeFlagC = false;
    bool typeFlagD = false;
    bool isPlantNode = false;
    CQelOB* attachedObject = nullptr;
    bool canTakeLiquid = false;
    bool burnable = false;
    int32_t fireGrowth = 1;
    float fireGrowChance = 0.5f;
    float fireExtinguishChance = 0.5f;
    int32_t fireSpreads = 1;
    int32_t heatLoss = 4;
    bool smelts = false;
    int32_t smeltType = 2;
    float smeltChance = 0.25f;
    // Written by the game's block registration: the voxels of the type fill
    // their cell (the block-entity update reads it of neighbours), and they
    // belong to placed voxel objects (set for the placeholder type 9; the
    // placement rules ask those objects for their faces).
    bool totalFilled = true;
    bool objectVoxel = false;
    // First of the block's six side records (6 or 12 for cubes of shaders 5
    // and 4); the face numbers of the type run from here.
    int32_t firstSide = 0;
    bool nodePainted = false;
    CQelString name;
    COstrelController* controller = nullptr;
};

// One face direction of a material's layer record: the region's two texture
// corners (u, v, layer value), its pixel rectangle and its bitmap.
struct SOstrelSubLayer {
    CVector3 corner0{0, 0, 0};
    CVector3 corner1{1, 1, 1};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The part of the region the alpha test can keep, in the (s, t) of the
    // corners (s0, t0, s1, t1; CUploadAlpha::trim).
    float trim[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The quad a foliage card is drawn over (COstrelTextureRect::card).
    float card[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    qel_refptr<CQelBitmap> bitmap;
};

// One texture variant of a material: a sub-layer per face direction 0..3
// (3 serves the top faces when topTexture is 1).
struct SOstrelLayerSet {
    SOstrelSubLayer sub[4];
};

// The record of one material.
class COstrelMaterialInfo {
public:
    static constexpr int kPreviewSize = 32;

    COstrelMaterialInfo() : layers(1) {}
    virtual ~COstrelMaterialInfo() = default;
    COstrelMaterialInfo(const COstrelMaterialInfo&) = default;
    COstrelMaterialInfo& operator=(const COstrelMaterialInfo&) = default;

    // globalRepeat and all four layer repeats.
    virtual void setRepeat(int32_t repeat);
    // One layer repeat; an index outside 0..3 changes nothing.
    virtual void setLayerRepeat(int32_t index, int32_t value);
    // One layer flag; an index outside 0..2 changes nothing.
    virtual void setLayerFlag(int32_t index, bool value);
    // The names the content uses: the second per-material table is the layer
    // flags (setTableB(i, v) = setLayerFlag(i, v != 0), an index outside
    // 0..2 changes nothing), the uniform mapping the global and all four
    // layer repeats (setUniformMapping(v) = setRepeat(v)).
    void setTableB(int32_t index, int32_t value) { setLayerFlag(index, value != 0); }
    void setUniformMapping(int32_t value) { setRepeat(value); }

    // --- regions (MaterialRegions.cpp)
    // Appends layer records until the index exists; a negative index answers
    // record 0.
    SOstrelLayerSet& getLayerSet(int32_t index);
    void swapLayerCorners(int32_t index, int32_t subLayer);
    // Stores bitmap, rectangle and corners (layer value = value / divisor)
    // of one sub-layer, then refreshes the preview.
    void setLayerRegion(CQelBitmap* bitmap, int32_t index, int32_t subLayer, int32_t width, int32_t height,
                        float divisor, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float value);
    void setLayerRegionAll(CQelBitmap* bitmap, int32_t index, int32_t width, int32_t height, float divisor,
                           int32_t x0, int32_t y0, int32_t x1, int32_t y1, float value);
    // The node of the global material's description document that describes
    // the name; null when there is none.
    CXNode* findMaterialNode(int32_t global, const CQelString& name) const;
    // Takes the region of a named material of global material g (-1 and -2:
    // an atlas entry, with and without smooth normals); sub-layer -1 means
    // all four.
    void assignGlobalMaterial(int32_t global, int32_t index, const CQelString& name, int32_t subLayer);
    // assignGlobalMaterial for layer record 0 and all sub-layers.
    void setGlobalMaterial(int32_t global, const CQelString& name);

    // Whether the material index gets preview colours.
    static bool hasPreview(int32_t index);
    // The preview image's file name (inside the preview folder) of a
    // sub-layer: the sanitised material name, "_3_" for a top layer that
    // differs from sub-layer 0, ".jpg".
    CQelString previewFileName(int32_t index, int32_t subLayer) const;
    // The preview colours; made (grey) on first use.
    Array2D<CVector4>& getPreview();
    bool hasPreviewGrid() const { return preview.width() > 0; }

    std::vector<SOstrelLayerSet> layers;
    int32_t layerRepeat[4] = {8, 8, 8, 8};
    bool layerFlags[3] = {false, false, false};
    int32_t globalRepeat = 8;
    bool defined = false;
    int32_t priority = 0;
    int32_t globalMaterial = 0;
    int32_t index = 0;
    COstrelController* controller = nullptr;
    // The tables the record lives in (regions and previews read them).
    COstrelTables* tables = nullptr;
    int32_t topTexture = 0;
    CVector4 baseColor{0, 0, 0, 1};
    // 32 x 32 once made; (0.66, 0.66, 0.66, 1) until computed or loaded.
    Array2D<CVector4> preview;
    qel_refptr<COstrelMaterialCallback> colourCallback;
    float layerScale = 4.0f;
    bool usesVertexColor = false;
    int32_t surfaceType = 0;
    qel_refptr<CQelPHMaterial> physicsMaterial;
    CQelString name;

private:
    void refreshPreview(int32_t index, int32_t subLayer);
};

// The render material and textures that materials draw from.
struct SGlobalMaterial {
    qel_refptr<CQelBitmap> bitmap;
    qel_refptr<scenemanager::PixelMaterial> renderMaterial;
    qel_refptr<CXMLDocument> description;
    bool smoothNormal = true;
    bool materialFlag = true;
    bool twoSided = false;
    int32_t collide = 1;
    float scale = 1.0f;
    int32_t shader = 0;
};

// The server's request for a global material.
struct TOstrelGlobalMaterialInfo {
    CQelString FileName;
    CQelString SecondFileName;
    CQelString Description;
    float DescriptionScal = 1.0f;
    bool Collide = true;
    bool materialFlag = true;
    bool SmoothNormal = true;
    bool TwoSided = true;
    int32_t Shader = 0;
};

// What the tables need from the engine.
struct SOstrelTablesSetup {
    COstrelController* controller = nullptr;
    // Makes the global materials, the atlas pages' materials and the terrain
    // material; without one no render material is made.
    RenderMode* renderMode = nullptr;
    // Makes the atlas pages and the bitmaps of registered terrain images.
    CQelCanvas* canvas = nullptr;
    int32_t atlasWidth = 4096;
    int32_t atlasHeight = 4096;
    int32_t atlasBorder = 32;
    // The largest item of the atlas (the controller's cell size).
    int32_t cellWidth = 128;
    int32_t cellHeight = 128;
    // The bitmap of a file name (the resource manager's bitmaps). Without
    // one a canvas bitmap loads the file.
    std::function<qel_refptr<CQelBitmap>(const CQelString& file)> loadBitmap;
    // Folder of the cached preview images, ending in "/". Empty: the user
    // data folder + "/material/lowres/".
    CQelString previewFolder;
};

class COstrelTables : public ReferenceQelOB {
public:
    static constexpr int32_t kBlockTypeCount = 1024;
    static constexpr int32_t kMaterialCount = 4096;
    static constexpr int32_t kGlobalMaterialCount = 256;
    // The shader (voxel material kind) of water materials.
    static constexpr int32_t kWaterShader = 3;

    // Builds the three tables with their presets (types 0, 9, 38, 39), the
    // side records and the atlas.
    explicit COstrelTables(const SOstrelTablesSetup& setup);
    ~COstrelTables() override;
    COstrelTables(const COstrelTables&) = delete;
    COstrelTables& operator=(const COstrelTables&) = delete;
    CQelString getClassName() override { return CQelString(u"COstrelTables"); }

    COstrelController* getController() const { return m_setup.controller; }

    // --- block types
    bool setNodeInfo(int32_t type, COstrelNodeInfo* info);
    bool defineCubeBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info);
    bool defineTerrainBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info);
    bool definePlantBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info);
    bool defineLeafBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info);
    bool setBlockTypeName(int32_t type, const CQelString& name);
    // -1 for a name no type has.
    int32_t findBlockType(const CQelString& name) const;
    // Record 0 (and one log line) outside the table.
    COstrelInfo* getBlockInfo(int32_t type);
    // The record of a type known to lie in 0 .. kBlockTypeCount - 1.
    COstrelInfo* blockInfoOf(int32_t type) const { return m_blockTypes[size_t(type)].get(); }
    int32_t getBlockTypeCount() const { return kBlockTypeCount; }

    // --- materials
    bool defineMaterial(int32_t global, int32_t material, const CQelString& name, COstrelMaterialCallback* callback,
                        CQelPHMaterial* physics);
    bool setMaterialPriority(int32_t material, int32_t priority);
    bool defineGrassMaterial(int32_t global, int32_t material, const CQelString& name, const CQelString& grassName,
                             COstrelMaterialCallback* callback, CQelPHMaterial* physics);
    bool defineMaterialRepeat4(int32_t global, int32_t material, const CQelString& name,
                               COstrelMaterialCallback* callback, CQelPHMaterial* physics);
    // Record 0 (and one log line) outside the table.
    COstrelMaterialInfo* getMaterialInfo(int32_t material);

    // --- global materials and the atlas
    // The new record's index; -1 when the table is full.
    int32_t createGlobalMaterial(const TOstrelGlobalMaterialInfo& info);
    // Record 0 (and one log line) outside the table.
    SGlobalMaterial* getGlobalMaterial(int32_t global);
    int32_t getGlobalMaterialCount() const { return m_globalMaterialCount; }
    // False when the file gives no bitmap or the atlas does not place it.
    bool registerTerrainBitmap(const CQelString& name, const CQelString& file);
    // Closes the atlas: two global materials per page (without and with
    // smooth normals).
    void finishTerrainBitmaps();
    bool isAtlasClosed() const { return m_atlasClosed; }
    // False (logged, nothing recorded) for a block type or material outside
    // its table, a negative slot or a failed repeat condition.
    bool registerLoadedBitmapAsAdditionalMaterial(const CQelString& atlasName, int32_t type, int32_t material,
                                                  int32_t slot, const CIVector4& repeat, int32_t globalRepeat);
    bool setTerrainTexture(const CQelString& bitmap);
    scenemanager::PixelMaterial* getTerrainMaterial() const { return m_terrainMaterial.get(); }
    CLightmapGenerator* getAtlas() const { return m_atlas.get(); }

    // --- cube sides and ground cover
    void buildSideInfos();
    const std::vector<COstrelSideInfo>& getSideInfos() const { return m_sideInfos; }
    // The side record of face number `face` of a block type: record
    // face - firstSide; null when that is not one of the six.
    const COstrelSideInfo* getSideInfo(int32_t face, int32_t firstSide) const;
    void setDetailLevel(int32_t level);
    const std::vector<float>& getDetailFactors() const { return m_detailFactors; }

    // --- what the voxel queries read
    CVoxelBlockTypeTable& getQueryTable() { return m_queryTable; }
    // Writes a block type's record into the queries' table again (after its
    // fields were changed directly); false outside the table.
    bool updateQueryType(int32_t type);
    const CVoxelBlockTypeTable& getQueryTable() const { return m_queryTable; }

    // --- services of the material records
    // The bitmap of a file through the setup's loader; null when none.
    qel_refptr<CQelBitmap> loadBitmap(const CQelString& file);
    const CQelString& getPreviewFolder() const { return m_previewFolder; }
    // The alpha of the bitmap's uploaded mip levels, made on first use and
    // kept with the bitmap (empty for an opaque bitmap).
    const CUploadAlpha& uploadAlphaOf(CQelBitmap& bitmap);

private:
    bool checkType(int32_t type, const char* operation) const;
    bool checkMaterial(int32_t material, const char* operation) const;
    bool defineBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info,
                     const char* operation);
    void mirrorMaterial(int32_t material);
    void setMaterialCallbacks(COstrelMaterialInfo& record, COstrelMaterialCallback* callback,
                              CQelPHMaterial* physics);
    scenemanager::PixelMaterial* makeRenderMaterial(int kind, bool flag, CQelBitmap* diffuse, CQelBitmap* second);

    SOstrelTablesSetup m_setup;
    std::vector<qel_refptr<COstrelInfo>> m_blockTypes;
    std::vector<COstrelSideInfo> m_sideInfos;
    std::vector<COstrelMaterialInfo> m_materials;
    int32_t m_globalMaterialCount = 0;
    std::vector<SGlobalMaterial> m_globalMaterials;
    std::map<CQelString, int32_t> m_blockTypeNames;
    qel_refptr<scenemanager::PixelMaterial> m_terrainMaterial;
    qel_refptr<CLightmapGenerator> m_atlas;
    bool m_atlasClosed = false;
    std::vector<float> m_detailFactors;
    CVoxelBlockTypeTable m_queryTable;
    CQelString m_previewFolder;
    std::map<const CQelBitmap*, std::pair<qel_refptr<CQelBitmap>, CUploadAlpha>> m_uploadAlpha;
};
