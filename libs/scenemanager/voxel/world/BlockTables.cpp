/*
 * Holds the records of block types, materials and global materials, and copies what the voxel
 * queries need into a separate query table. The constructor creates the records, and the define
 * and set methods fill them in place after checking the index. Block definitions end in
 * updateQueryType() and material definitions in mirrorMaterial(); a field written directly into a
 * record reaches the queries only when these run again. Global materials are appended behind a
 * running count, from content files or from the atlas pages when finishTerrainBitmaps() closes the
 * atlas.
 */
#include "voxel/world/BlockTables.h"

#include <string>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "core/Report.h"
#include "engine/LightmapGenerator.h"
#include "engine/RenderMode.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Extra materials of one block type; slots come from content.
constexpr int32_t kMaxAdditionalSlot = 255;

void logOutside(const char* what, int32_t index, const char* operation)
{
    qelLogLine(std::string(operation) + ": " + what + " " + std::to_string(index) + " lies outside the table");
}

} // namespace

// ---------------------------------------------------------------------------
// COstrelInfo

void COstrelInfo::setNodeInfo(COstrelNodeInfo* info)
{
    // The flags below are copies, so a later change inside the node info shows here only after
    // another call. A null info detaches the node and leaves the copied flags as they are.
    nodeInfo = info;
    if (!info)
        return;
    typeFlagB = info->getTypeFlagB();
    typeFlagA = info->getTypeFlagA();
    typeFlagC = info->getTypeFlagC();
    typeFlagD = info->getTypeFlagD();
    attachedObject = info->getAttachedObject();
    isPlantNode = info->isPlantNode();
}

bool COstrelInfo::coversFace(const TOstrelData&, int32_t face) const
{
    // The voxel itself plays no part; only the type's side list decides. A face that maps to no
    // side, or to one beyond a shorter list, counts as not covering.
    const int side = blockSideOfFace(face, firstSide);
    return side >= 0 && size_t(side) < sides.size() && sides[size_t(side)];
}

// ---------------------------------------------------------------------------
// COstrelMaterialInfo: repeats (regions and previews are MaterialRegions.cpp)

void COstrelMaterialInfo::setRepeat(int32_t repeat)
{
    // Overwrites the four layer repeats as well, so a setLayerRepeat() meant to differ has to come
    // after this call.
    globalRepeat = repeat;
    for (int32_t& r : layerRepeat)
        r = repeat;
}

void COstrelMaterialInfo::setLayerRepeat(int32_t i, int32_t value)
{
    if (i >= 0 && i < 4)
        layerRepeat[i] = value;
}

void COstrelMaterialInfo::setLayerFlag(int32_t i, bool value)
{
    // There are three flags but four repeats; an index outside the range is ignored without a log
    // line.
    if (i >= 0 && i < 3)
        layerFlags[i] = value;
}

// ---------------------------------------------------------------------------
// COstrelTables

COstrelTables::COstrelTables(const SOstrelTablesSetup& setup) : m_setup(setup)
{
    m_previewFolder = setup.previewFolder;
    if (m_previewFolder.isEmpty())
        m_previewFolder = sysGetGameFolders().data + u"/material/lowres/";

    // Sized in full before getMaterialInfo() and getGlobalMaterial() hand out pointers into these
    // vectors; a later resize could leave those pointers dangling.
    m_globalMaterials.resize(kGlobalMaterialCount);
    m_materials.resize(kMaterialCount);
    for (int32_t i = 0; i < kMaterialCount; ++i) {
        m_materials[size_t(i)].index = i;
        m_materials[size_t(i)].controller = setup.controller;
        // The back pointer ties the records to this object, so a copied or moved set of tables
        // would still point to the old one.
        m_materials[size_t(i)].tables = this;
    }
    m_blockTypes.reserve(kBlockTypeCount);
    for (int32_t i = 0; i < kBlockTypeCount; ++i) {
        qel_refptr<COstrelInfo> record = new COstrelInfo();
        record->controller = setup.controller;
        m_blockTypes.push_back(record);
    }

    // Types 0, 9, 38 and 39 are set up here, without the define methods. Type 0 is also the record
    // getBlockInfo() falls back to.
    COstrelInfo& air = *m_blockTypes[0];
    air.isDrawn = false;
    air.blockKind = 4;
    air.sides.assign(6, false);
    air.canTakeLiquid = true;
    air.defined = true;
    COstrelInfo& placeholder = *m_blockTypes[9];
    placeholder.isDrawn = true;
    placeholder.blockKind = 5;
    placeholder.sides.assign(6, false);
    placeholder.notifyOnFire = true;
    placeholder.objectVoxel = true;
    placeholder.canTakeLiquid = false;
    placeholder.defined = true;
    COstrelInfo& water = *m_blockTypes[38];
    water.setNodeInfo(qel_refptr<COstrelNodeInfo>(new CWaterNodeInfo(setup.controller)).get());
    water.material = 70;
    water.defined = true;
    // Unlike type 38, which keeps the sides a new record starts with, this one gets six sides that
    // cover nothing.
    COstrelInfo& water2 = *m_blockTypes[39];
    water2.sides.assign(6, false);
    water2.setNodeInfo(qel_refptr<COstrelNodeInfo>(new CWaterNodeInfo(setup.controller)).get());
    water2.material = 71;
    water2.defined = true;
    // The records above were written directly, so the query table learns of them only through this
    // loop.
    for (int32_t t : {0, 9, 38, 39})
        updateQueryType(t);

    buildSideInfos();
    m_atlas = new CLightmapGenerator(setup.atlasWidth, setup.atlasHeight, 1, setup.canvas, setup.atlasBorder,
                                     setup.cellWidth, setup.cellHeight);
}

COstrelTables::~COstrelTables() = default;

bool COstrelTables::checkType(int32_t type, const char* operation) const
{
    // The operation name goes into the log line, which is the only trace a refused call leaves
    // besides its result.
    if (type >= 0 && type < kBlockTypeCount)
        return true;
    logOutside("block type", type, operation);
    return false;
}

bool COstrelTables::checkMaterial(int32_t material, const char* operation) const
{
    if (material >= 0 && material < kMaterialCount)
        return true;
    logOutside("material", material, operation);
    return false;
}

// --- block types

bool COstrelTables::setNodeInfo(int32_t type, COstrelNodeInfo* info)
{
    if (!checkType(type, "setNodeInfo"))
        return false;
    m_blockTypes[size_t(type)]->setNodeInfo(info);
    // The type flags copied from the info are part of the query entry, so the entry has to be
    // refreshed after the record.
    updateQueryType(type);
    return true;
}

bool COstrelTables::defineBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info,
                                const char* operation)
{
    // Both numbers are checked before the first write, so a refused definition changes neither the
    // record nor the name lookup. The query table is left to the callers, which set the kind and
    // sides first.
    if (!checkType(type, operation) || !checkMaterial(material, operation))
        return false;
    setBlockTypeName(type, name);
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    r.material = material;
    r.defined = true;
    return true;
}

bool COstrelTables::defineCubeBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info)
{
    if (!defineBlock(name, type, material, info, "defineCubeBlock"))
        return false;
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    // The shader is read now, so the material must already have its global material, and that one
    // its shader, before the cube is defined. A later change of either does not move the first
    // side.
    const int32_t global = m_materials[size_t(material)].globalMaterial;
    // A negative or too large number has no entry in the table and counts as shader 0, which
    // leaves the first side alone.
    const int32_t shader =
        global >= 0 && global < kGlobalMaterialCount ? m_globalMaterials[size_t(global)].shader : 0;
    // updateQueryType() divides the first side by 6, so shader 5 puts the cube into cover group 1
    // and shader 4 into group 2.
    if (shader == 5)
        r.firstSide = 6;
    else if (shader == 4)
        r.firstSide = 12;
    r.blockKind = 0;
    r.setNodeInfo(info);
    updateQueryType(type);
    return true;
}

bool COstrelTables::defineTerrainBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info)
{
    if (!defineBlock(name, type, material, info, "defineTerrainBlock"))
        return false;
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    r.blockKind = 1;
    r.setNodeInfo(info);
    r.isDrawn = true;
    // No side covers, so the query entry's face bits become 0 and terrain is not recorded as
    // closing off a neighbour's face.
    r.sides.assign(6, false);
    updateQueryType(type);
    return true;
}

bool COstrelTables::definePlantBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info)
{
    if (!defineBlock(name, type, material, info, "definePlantBlock"))
        return false;
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    r.blockKind = 3;
    r.setNodeInfo(info);
    // As with terrain, a plant covers none of its six sides. The drawn flag is not touched here.
    r.sides.assign(6, false);
    updateQueryType(type);
    return true;
}

bool COstrelTables::defineLeafBlock(const CQelString& name, int32_t type, int32_t material, COstrelNodeInfo* info)
{
    if (!defineBlock(name, type, material, info, "defineLeafBlock"))
        return false;
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    r.blockKind = 1;
    r.setNodeInfo(info);
    // Becomes alwaysOpen in the query entry. Leaves share kind 1 with terrain but keep their side
    // list.
    r.nodePainted = true;
    updateQueryType(type);
    return true;
}

bool COstrelTables::setBlockTypeName(int32_t type, const CQelString& name)
{
    if (!checkType(type, "setBlockTypeName"))
        return false;
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    // A copy, not a reference: r.name is overwritten below and the old name is still compared
    // after that.
    const CQelString old = r.name;
    if (!old.isEmpty() && !(old == name)) {
        // Only this type's entry: another type that carries the same name
        // keeps its lookup.
        auto it = m_blockTypeNames.find(old);
        // If type 5 and then type 6 are named alike, the lookup holds 6; renaming type 5 must then
        // leave the entry in place.
        if (it != m_blockTypeNames.end() && it->second == type)
            m_blockTypeNames.erase(it);
    }
    r.name = name;
    // The latest type to take a name wins the lookup. Setting a type's present name again does not
    // touch the lookup, so it cannot win the name back from another type.
    if (!name.isEmpty() && !(name == old))
        m_blockTypeNames[name] = type;
    return true;
}

int32_t COstrelTables::findBlockType(const CQelString& name) const
{
    // A missing name gives -1, which is not a valid type, so callers have to test for it before
    // using it as an index.
    auto it = m_blockTypeNames.find(name);
    return it == m_blockTypeNames.end() ? -1 : it->second;
}

COstrelInfo* COstrelTables::getBlockInfo(int32_t type)
{
    // The result is never a null for a bad number but the record of type 0, so a write through it
    // would change air.
    if (!checkType(type, "getBlockInfo"))
        type = 0;
    return m_blockTypes[size_t(type)].get();
}

bool COstrelTables::updateQueryType(int32_t type)
{
    if (type < 0 || type >= kBlockTypeCount)
        return false;
    const COstrelInfo& r = *m_blockTypes[size_t(type)];
    const SVoxelBlockType* known = m_queryTable.find(uint32_t(type));
    // Starts from the entry already in the table, so that fields not assigned below keep their
    // values.
    SVoxelBlockType q = known ? *known : SVoxelBlockType();
    // The table stores the kind in one byte; a kind outside 0..255 is entered as 2.
    q.fillKind = uint8_t(r.blockKind >= 0 && r.blockKind < 256 ? r.blockKind : 2);
    // Type 0 is open on both counts. Type 9 is drawn and takes no liquid, so it is closed.
    q.open = r.canTakeLiquid || !r.isDrawn;
    q.faceCheck = r.isDrawn;
    q.alwaysOpen = r.nodePainted;
    q.faces = 0;
    // Sides beyond a shorter list leave their bits at 0. The bit position is the queries' face
    // number, not the side number.
    for (int side = 0; side < 6 && size_t(side) < r.sides.size(); ++side)
        if (r.sides[size_t(side)])
            q.faces = uint8_t(q.faces | (1u << tableFaceOfSide(side)));
    // Cubes drawn with the same kind of shader (same first side) hide each
    // other; glass does not hide stone.
    q.coverGroup = r.firstSide / 6;
    q.material = uint16_t(r.material);
    q.burnable = r.burnable;
    q.flagB = r.typeFlagB;
    m_queryTable.setType(uint32_t(type), q);
    return true;
}

// --- materials

void COstrelTables::mirrorMaterial(int32_t material)
{
    // Only the priority is copied, so each method that changes it has to call this afterwards.
    m_queryTable.setPriority(uint32_t(material), m_materials[size_t(material)].priority);
}

void COstrelTables::setMaterialCallbacks(COstrelMaterialInfo& record, COstrelMaterialCallback* callback,
                                         CQelPHMaterial* physics)
{
    // Null means no change: a material defined again without a callback or physics material keeps
    // the one it had.
    if (callback) {
        record.colourCallback = callback;
        record.usesVertexColor = callback->usesVertexColor();
    }
    if (physics) {
        record.physicsMaterial = physics;
        record.surfaceType = physics->getMaterial();
    }
}

namespace {

bool validGlobal(int32_t global, const char* operation)
{
    // Besides table indices, -1 and -2 pass as markers. registerLoadedBitmapAsAdditionalMaterial()
    // passes -1 for smooth normals and -2 for the others.
    if (global == -1 || global == -2 || (global >= 0 && global < COstrelTables::kGlobalMaterialCount))
        return true;
    logOutside("global material", global, operation);
    return false;
}

} // namespace

bool COstrelTables::defineMaterial(int32_t global, int32_t material, const CQelString& name,
                                   COstrelMaterialCallback* callback, CQelPHMaterial* physics)
{
    // Both checks come before the record is touched, so a refused call leaves the earlier
    // definition whole.
    if (!checkMaterial(material, "defineMaterial") || !validGlobal(global, "defineMaterial"))
        return false;
    COstrelMaterialInfo& r = m_materials[size_t(material)];
    r.defined = true;
    r.setGlobalMaterial(global, name);
    setMaterialCallbacks(r, callback, physics);
    mirrorMaterial(material);
    return true;
}

bool COstrelTables::setMaterialPriority(int32_t material, int32_t priority)
{
    if (!checkMaterial(material, "setMaterialPriority"))
        return false;
    m_materials[size_t(material)].priority = priority;
    mirrorMaterial(material);
    return true;
}

bool COstrelTables::defineGrassMaterial(int32_t global, int32_t material, const CQelString& name,
                                        const CQelString& grassName, COstrelMaterialCallback* callback,
                                        CQelPHMaterial* physics)
{
    if (!checkMaterial(material, "defineGrassMaterial") || !validGlobal(global, "defineGrassMaterial"))
        return false;
    COstrelMaterialInfo& r = m_materials[size_t(material)];
    r.defined = true;
    r.setGlobalMaterial(global, name);
    r.assignGlobalMaterial(global, 0, grassName, 3);
    r.topTexture = 1;
    // Set before mirrorMaterial() below, so the query table receives this priority and not the
    // previous one.
    r.priority = 5;
    setMaterialCallbacks(r, callback, physics);
    mirrorMaterial(material);
    return true;
}

bool COstrelTables::defineMaterialRepeat4(int32_t global, int32_t material, const CQelString& name,
                                          COstrelMaterialCallback* callback, CQelPHMaterial* physics)
{
    if (!checkMaterial(material, "defineMaterialRepeat4") || !validGlobal(global, "defineMaterialRepeat4"))
        return false;
    COstrelMaterialInfo& r = m_materials[size_t(material)];
    r.defined = true;
    r.setGlobalMaterial(global, name);
    // Written directly instead of through setRepeat(), which would set the four layer repeats to 4
    // as well.
    r.globalRepeat = 4;
    setMaterialCallbacks(r, callback, physics);
    mirrorMaterial(material);
    return true;
}

COstrelMaterialInfo* COstrelTables::getMaterialInfo(int32_t material)
{
    // As with block types, a bad number yields record 0 instead of null, after a log line.
    if (!checkMaterial(material, "getMaterialInfo"))
        material = 0;
    return &m_materials[size_t(material)];
}

// --- global materials and the atlas

const CUploadAlpha& COstrelTables::uploadAlphaOf(CQelBitmap& bitmap)
{
    // The cache goes by the bitmap's address, so its alpha is read once and later changes to its
    // pixels are not noticed.
    auto found = m_uploadAlpha.find(&bitmap);
    if (found != m_uploadAlpha.end())
        return found->second.second;
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call. It is not stored in the cache.
    static const CUploadAlpha kNone;
    // A bitmap not loaded yet is asked again once it has its pixels.
    if (bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
        return kNone;
    CUploadAlpha levels = CUploadAlpha::of(bitmap);
    if (!levels.empty())
        qelLogLine(u"Foliage trims read the alpha of '" + bitmap.getLoadCommand().fileName + u"' at " +
                   fromUtf8(std::to_string(levels.levels()[0].width) + " x " +
                            std::to_string(levels.levels()[0].height)));
    // Empty levels are cached too, so a loaded bitmap that yields none is not read again; only the
    // log line is left out for it.
    auto& entry = m_uploadAlpha[&bitmap];
    entry.first = &bitmap;
    entry.second = std::move(levels);
    return entry.second;
}

qel_refptr<CQelBitmap> COstrelTables::loadBitmap(const CQelString& file)
{
    if (file.isEmpty())
        return qel_refptr<CQelBitmap>();
    // The names come from the server's content: they never reach the disk
    // route (a leading mark), nor a folder above the mounts.
    CQelString name;
    // Done before the hook below, so a loader supplied by the setup sees only normalised names as
    // well.
    if (!normaliseContentName(file, name)) {
        qelLogLine(u"The image '" + file + u"' is refused: a content name is relative and does not leave its folder");
        return qel_refptr<CQelBitmap>();
    }
    // A supplied loader replaces the canvas route entirely; what it returns, null included, goes
    // to the caller.
    if (m_setup.loadBitmap)
        return m_setup.loadBitmap(name);
    qel_refptr<CQelBitmap> bitmap = m_setup.canvas ? m_setup.canvas->CreateCBitmap() : nullptr;
    if (bitmap) {
        // The world's textures follow the player's texture size setting.
        bitmap->setSceneTexture(true);
        bitmap->loadFromFile(name, true, true, 0);
    }
    return bitmap;
}

scenemanager::PixelMaterial* COstrelTables::makeRenderMaterial(int kind, bool flag, CQelBitmap* diffuse,
                                                               CQelBitmap* second)
{
    // Without a render mode the records simply carry no render material, and the rest of the
    // tables can still be filled.
    if (!m_setup.renderMode)
        return nullptr;
    SVoxelMaterialDesc desc;
    desc.flag = flag ? 1 : 0;
    desc.diffuse = diffuse;
    desc.normal = second;
    // Only the pools draw these materials, and they write the compact layout.
    desc.compactVertices = true;
    return m_setup.renderMode->createVoxelMaterialOfKind(kind, desc);
}

int32_t COstrelTables::createGlobalMaterial(const TOstrelGlobalMaterialInfo& info)
{
    // Tested before anything is loaded. The count is also the next free index, so with 256 slots
    // the last index given out is 255.
    if (m_globalMaterialCount >= kGlobalMaterialCount) {
        qelLogLine(u"createGlobalMaterial: the table of 256 global materials is full; '" + info.FileName +
                   u"' refused");
        return -1;
    }
    // A bitmap that cannot be had does not stop the definition: the slot is still used, so later
    // global materials keep their indices.
    qel_refptr<CQelBitmap> bitmap = loadBitmap(info.FileName);
    qel_refptr<CQelBitmap> second;
    // For the water shader the second file name is ignored, and its render material gets no second
    // bitmap.
    if (!info.SecondFileName.isEmpty() && info.Shader != kWaterShader)
        second = loadBitmap(info.SecondFileName);
    const int32_t index = m_globalMaterialCount;
    SGlobalMaterial& g = m_globalMaterials[size_t(index)];
    g = SGlobalMaterial();
    g.bitmap = bitmap;
    g.renderMaterial = makeRenderMaterial(info.Shader, info.materialFlag, bitmap.get(), second.get());
    if (!info.Description.isEmpty()) {
        qel_refptr<CXMLDocument> document = new CXMLDocument();
        // An unreadable description is only logged. The global material is created without it and
        // its index is returned as usual.
        if (loadContentDocument(info.Description, *document) == XDOC_OK)
            g.description = document;
        else
            qelLogLine(u"createGlobalMaterial: the description '" + info.Description + u"' could not be read");
    }
    g.scale = info.DescriptionScal;
    g.collide = info.Collide ? 1 : 0;
    g.smoothNormal = info.SmoothNormal;
    g.shader = info.Shader;
    g.twoSided = info.TwoSided;
    g.materialFlag = info.materialFlag;
    ++m_globalMaterialCount;
    return index;
}

SGlobalMaterial* COstrelTables::getGlobalMaterial(int32_t global)
{
    // Only the table's bounds are checked, so an index not handed out yet gives a record that is
    // still blank.
    if (global < 0 || global >= kGlobalMaterialCount) {
        logOutside("global material", global, "getGlobalMaterial");
        global = 0;
    }
    return &m_globalMaterials[size_t(global)];
}

bool COstrelTables::registerTerrainBitmap(const CQelString& name, const CQelString& file)
{
    // Once closed, the pages already have their global materials and packed copies, so nothing may
    // be added to them.
    if (m_atlasClosed) {
        qelLogLine(u"registerTerrainBitmap: the atlas is closed; '" + name + u"' refused");
        return false;
    }
    qel_refptr<CQelBitmap> bitmap = loadBitmap(file);
    if (!bitmap) {
        qelLogLine(u"registerTerrainBitmap: no bitmap for '" + file + u"'");
        return false;
    }
    return m_atlas->add(SLightmapItem{name, bitmap.get()});
}

void COstrelTables::finishTerrainBitmaps()
{
    if (m_atlasClosed)
        return;
    // Set before the loop, so a second call cannot append the pages' materials again, even if the
    // loop ends early.
    m_atlasClosed = true;
    for (int i = 0; i < m_atlas->getPageCount(); ++i) {
        CLightmapData* page = m_atlas->getPage(i);
        // Nothing draws into a closed page: until blocks of its materials
        // come into view it needs no more than a packed copy.
        if (page->bitmap)
            page->bitmap->keepPacked();
        // Each page needs two slots and gets both or none: with 255 in use, 255 + 2 exceeds 256
        // and the remaining pages go without.
        if (m_globalMaterialCount + 2 > kGlobalMaterialCount) {
            qelLogLine(std::string_view("finishTerrainBitmaps: no room for the atlas pages' global materials"));
            return;
        }
        // Made once and shared by the page's two global materials, which differ only in
        // smoothNormal: the first index is the flat one, the second the smooth one.
        qel_refptr<scenemanager::PixelMaterial> material = makeRenderMaterial(0, true, page->bitmap.get(), nullptr);
        for (int k = 0; k < 2; ++k) {
            SGlobalMaterial& g = m_globalMaterials[size_t(m_globalMaterialCount)];
            g = SGlobalMaterial();
            g.bitmap = page->bitmap;
            g.renderMaterial = material;
            g.collide = 1;
            g.twoSided = false;
            g.smoothNormal = k == 1;
            (k == 0 ? page->ownerIndex0 : page->ownerIndex1) = m_globalMaterialCount;
            ++m_globalMaterialCount;
        }
    }
}

bool COstrelTables::registerLoadedBitmapAsAdditionalMaterial(const CQelString& atlasName, int32_t type,
                                                             int32_t material, int32_t slot, const CIVector4& repeat,
                                                             int32_t globalRepeat)
{
    const char* op = "registerLoadedBitmapAsAdditionalMaterial";
    if (!checkType(type, op) || !checkMaterial(material, op))
        return false;
    if (slot < 0 || slot > kMaxAdditionalSlot) {
        qelLogLine(std::string(op) + ": slot " + std::to_string(slot) + " refused");
        return false;
    }
    struct Condition {
        bool holds;
        const char16_t* text;
    };
    // A repeat of (4, 4, 8, 8) with globalRepeat 4 passes; (2, 4, 4, 4) with 4 fails on x. These
    // are tested before any record changes, and the first failure is reported and ends the call.
    const Condition conditions[] = {
        {globalRepeat <= 8, u"globalrepeat <= 8"},   {repeat.x >= globalRepeat, u"b.x >= globalrepeat"},
        {repeat.y >= globalRepeat, u"b.y >= globalrepeat"}, {repeat.z >= globalRepeat, u"b.z >= globalrepeat"},
        {repeat.w >= globalRepeat, u"b.w >= globalrepeat"},
    };
    for (const Condition& c : conditions)
        if (!c.holds) {
            assertFailedMessage(c.text, __FILE__, __LINE__, __DATE__, CQelString(u"registerLoadedBitmapAsAdditionalMaterial"));
            return false;
        }
    COstrelInfo& r = *m_blockTypes[size_t(type)];
    // The new material takes its smoothing and physics from the block type's main material, so the
    // type should be defined first.
    const COstrelMaterialInfo& base = *getMaterialInfo(r.material);
    const bool smooth = getGlobalMaterial(base.globalMaterial)->smoothNormal;
    // Both values are taken out before defineMaterial(), because material may be the very record
    // that base refers to.
    qel_refptr<CQelPHMaterial> physics = base.physicsMaterial;
    defineMaterial(smooth ? -1 : -2, material, atlasName, nullptr, physics.get());
    COstrelMaterialInfo& m = m_materials[size_t(material)];
    // Written after defineMaterial(), so that these repeats are the ones that stand.
    m.layerRepeat[0] = repeat.x;
    m.layerRepeat[1] = repeat.y;
    m.layerRepeat[2] = repeat.z;
    m.layerRepeat[3] = repeat.w;
    m.globalRepeat = globalRepeat;
    // Slots may arrive in any order. Slot 3 on an empty list grows it to 0, 0, 0 and the material,
    // so a gap reads as material 0.
    if (r.additionalMaterials.size() <= size_t(slot))
        r.additionalMaterials.resize(size_t(slot) + 1, 0);
    r.additionalMaterials[size_t(slot)] = material;
    return true;
}

bool COstrelTables::setTerrainTexture(const CQelString& name)
{
    // On failure the previous terrain material stays in use.
    qel_refptr<CQelBitmap> bitmap = loadBitmap(name);
    if (!bitmap) {
        qelLogLine(u"setTerrainTexture: no bitmap for '" + name + u"'");
        return false;
    }
    // The result tells only that the bitmap was found: without a render mode the material is null
    // and the call still returns true.
    m_terrainMaterial = makeRenderMaterial(3, true, bitmap.get(), nullptr);
    return true;
}

// --- cube sides and ground cover

void COstrelTables::buildSideInfos()
{
    // Must run first, because the loop below reads the hiders it fills in.
    buildCubeSideInfos(m_sideInfos);
    // The queries' cover lists are the hiders of the side records, in the
    // queries' face numbering.
    for (int side = 0; side < 6; ++side) {
        const SOstrelSideList& hiders = m_sideInfos[size_t(side)].hiders;
        std::vector<SVoxelCoverEntry>& cover = m_queryTable.m_cover[tableFaceOfSide(side)];
        // Emptied first, so that building the sides again does not double the entries.
        cover.clear();
        for (int32_t i = 0; i < hiders.count && i < 4; ++i) {
            const SOstrelSideNeighbour& n = hiders.entries[i];
            // Both the list and its entries use query faces. Side 2 thus gets one entry: the cell
            // at (0, -1, 0) with the face of its side 3.
            cover.push_back(SVoxelCoverEntry{CIVector3(n.dx, n.dy, n.dz), tableFaceOfSide(n.side)});
        }
    }
}

const COstrelSideInfo* COstrelTables::getSideInfo(int32_t face, int32_t firstSide) const
{
    const int side = blockSideOfFace(face, firstSide);
    // Null when the face belongs to no side of the cube, so callers have to test the result.
    return side >= 0 && size_t(side) < m_sideInfos.size() ? &m_sideInfos[size_t(side)] : nullptr;
}

// No level is refused: one outside 0..3 gives the full nine factors.
void COstrelTables::setDetailLevel(int32_t level) { setDetailFactors(m_detailFactors, level); }
