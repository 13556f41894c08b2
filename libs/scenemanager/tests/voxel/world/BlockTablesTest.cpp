// The block-type, material and global-material tables: presets, names, the
// define operations and what they write into the voxel queries' table,
// global materials through the render mode and the atlas, additional
// materials, and the range checks of every lookup and define.
#include <gtest/gtest.h>

#include <string>

#include "core/LogCapture.h"
#include "engine/LightmapGenerator.h"
#include "support/OstrelTablesFixture.h"
#include "voxel/types/NodeContexts.h"

namespace {

using testsupport::LogCapture;

// Checks the block-type, material and global-material tables by defining entries and reading them
// back, partly from the records and partly from the query table the defines write to. Most tests
// follow one path: a bitmap is added, a global material is made from it, a material refers to that
// by index or atlas name, and a block type refers to the material. Terrain bitmaps have to be
// registered before the atlas is closed, because closing it gives the pages their global materials
// and later registrations are refused. Refusals are checked through the return value, the captured
// log lines and the unchanged records.
class Tables : public testsupport::OstrelTablesFixture {
protected:
    // The tests that call this add a bitmap under the same name first, so that the lookup by file
    // name succeeds. The defaults, shader 0 with smooth normals, are the plain case; a test passes
    // only what it wants to differ.
    TOstrelGlobalMaterialInfo global(const char* file, int shader = 0, bool smooth = true)
    {
        TOstrelGlobalMaterialInfo info;
        info.FileName = fromUtf8(file);
        info.Shader = shader;
        info.SmoothNormal = smooth;
        return info;
    }
};

TEST_F(Tables, PresetsOfANewTable)
{
    const COstrelInfo* air = tables->getBlockInfo(0);
    EXPECT_EQ(air->blockKind, 4);
    EXPECT_FALSE(air->isDrawn);
    EXPECT_TRUE(air->canTakeLiquid);
    EXPECT_TRUE(air->defined);
    EXPECT_EQ(air->sides, std::vector<bool>(6, false));

    const COstrelInfo* placeholder = tables->getBlockInfo(9);
    EXPECT_EQ(placeholder->blockKind, 5);
    EXPECT_TRUE(placeholder->notifyOnFire);
    EXPECT_FALSE(placeholder->canTakeLiquid);

    for (int type : {38, 39}) {
        const COstrelInfo* water = tables->getBlockInfo(type);
        EXPECT_EQ(water->material, type == 38 ? 70 : 71);
        ASSERT_NE(water->nodeInfo.get(), nullptr);
        EXPECT_EQ(water->nodeInfo->getClassName(), CQelString(u"CWaterNodeInfo"));
        EXPECT_TRUE(water->defined);
    }
    // Both water types use the same node class, but each must have an object of its own. Their
    // sides differ as well: type 38 has all six, type 39 none.
    EXPECT_NE(tables->getBlockInfo(38)->nodeInfo.get(), tables->getBlockInfo(39)->nodeInfo.get());
    EXPECT_EQ(tables->getBlockInfo(38)->sides, std::vector<bool>(6, true));
    EXPECT_EQ(tables->getBlockInfo(39)->sides, std::vector<bool>(6, false));

    for (int type : {1, 2, 7, 10, 37, 40, 1023}) {
        // The samples lie next to the preset types and at the last index, 1023. An undefined
        // record already holds usable values (material 1, kind 0, all sides), so only its defined
        // flag tells that nothing was defined there.
        const COstrelInfo* other = tables->getBlockInfo(type);
        EXPECT_EQ(other->material, 1) << type;
        EXPECT_EQ(other->blockKind, 0) << type;
        EXPECT_EQ(other->sides, std::vector<bool>(6, true)) << type;
        EXPECT_FALSE(other->defined) << type;
    }
    EXPECT_EQ(tables->getBlockTypeCount(), 1024);
    EXPECT_EQ(tables->getMaterialInfo(4095)->index, 4095);
    EXPECT_EQ(tables->getGlobalMaterialCount(), 0);
}

TEST_F(Tables, RenamingMovesTheLookup)
{
    ASSERT_TRUE(tables->defineCubeBlock(u"Stone", 2, 1, nullptr));
    EXPECT_EQ(tables->findBlockType(u"Stone"), 2);
    tables->setBlockTypeName(2, u"Rock");
    EXPECT_EQ(tables->findBlockType(u"Stone"), -1);
    EXPECT_EQ(tables->findBlockType(u"Rock"), 2);
    tables->setBlockTypeName(2, CQelString());
    EXPECT_EQ(tables->findBlockType(u"Rock"), -1);

    // A second type of the same name takes the lookup; renaming the first
    // one does not take it away from the second.
    tables->setBlockTypeName(3, u"Dirt");
    tables->setBlockTypeName(4, u"Dirt");
    tables->setBlockTypeName(3, u"Mud");
    EXPECT_EQ(tables->findBlockType(u"Dirt"), 4);
    EXPECT_EQ(tables->findBlockType(u"Mud"), 3);
}

TEST_F(Tables, CubeShadersChooseTheFirstSide)
{
    addBitmap("a.png", 8, 8);
    struct Case {
        int shader;
        int firstSide;
    };
    for (const Case c : {Case{4, 12}, Case{5, 6}, Case{0, 0}, Case{2, 0}}) {
        const int g = tables->createGlobalMaterial(global("a.png", c.shader));
        ASSERT_GE(g, 0);
        // g runs from 0 to 3 over the cases, so each case gets a material (100 to 103) and a block
        // type (200 to 203) of its own, and no first side is left over from the case before.
        const int material = 100 + g;
        ASSERT_TRUE(tables->defineMaterial(g, material, u"Default", nullptr, nullptr));
        ASSERT_TRUE(tables->defineCubeBlock(u"Cube", 200 + g, material, nullptr));
        EXPECT_EQ(tables->getBlockInfo(200 + g)->firstSide, c.firstSide) << "shader " << c.shader;
    }
    // Any other shader leaves the first side as it was.
    tables->getBlockInfo(300)->firstSide = 12;
    // Material 103 comes from the last case above, shader 2. Type 203 showed first side 0 there
    // only because a new record starts at 0; here the 12 set by hand survives the define, which
    // shows that shader 2 does not write the field.
    ASSERT_TRUE(tables->defineCubeBlock(u"Kept", 300, 103, nullptr));
    EXPECT_EQ(tables->getBlockInfo(300)->firstSide, 12);
}

TEST_F(Tables, BlockKindsOfTheDefineOperations)
{
    qel_refptr<COstrelNodeInfo> node = new COstrelNodeInfo(nullptr);
    ASSERT_TRUE(tables->defineTerrainBlock(u"Dirt", 1, 2, node.get()));
    ASSERT_TRUE(tables->definePlantBlock(u"Flower", 3, 4, nullptr));
    ASSERT_TRUE(tables->defineLeafBlock(u"Leaves", 5, 6, nullptr));
    const COstrelInfo* terrain = tables->getBlockInfo(1);
    EXPECT_EQ(terrain->blockKind, 1);
    EXPECT_EQ(terrain->material, 2);
    EXPECT_TRUE(terrain->isDrawn);
    EXPECT_EQ(terrain->sides, std::vector<bool>(6, false));
    // The record holds the very node object passed in, not a copy, so the pointers are compared.
    EXPECT_EQ(terrain->nodeInfo.get(), node.get());
    EXPECT_EQ(tables->getBlockInfo(3)->blockKind, 3);
    EXPECT_EQ(tables->getBlockInfo(3)->sides, std::vector<bool>(6, false));
    // Leaf blocks share kind 1 with terrain blocks, so the kind alone does not tell the two apart;
    // the painted flag is checked as well.
    EXPECT_EQ(tables->getBlockInfo(5)->blockKind, 1);
    EXPECT_TRUE(tables->getBlockInfo(5)->nodePainted);
    EXPECT_EQ(tables->findBlockType(u"Leaves"), 5);
}

// The queries' table sees what the define operations made: kinds, materials,
// priorities, faces in its own numbering and the cover lists of the sides.
TEST_F(Tables, DefinesAreWrittenIntoTheQueriesTable)
{
    // The reference is taken before any define and read after all of them, so the test also relies
    // on the table being updated in place rather than replaced.
    const CVoxelBlockTypeTable& q = tables->getQueryTable();
    // Global material 0 is accepted although none has been created yet. The index is not checked
    // against the current count, so materials can be defined before the global material they refer
    // to.
    ASSERT_TRUE(tables->defineMaterial(0, 3, u"Default", nullptr, nullptr));
    ASSERT_TRUE(tables->setMaterialPriority(3, 7));
    ASSERT_TRUE(tables->defineCubeBlock(u"Stone", 2, 3, nullptr));
    ASSERT_TRUE(tables->defineTerrainBlock(u"Dirt", 1, 3, nullptr));
    ASSERT_TRUE(tables->defineLeafBlock(u"Leaves", 5, 3, nullptr));
    ASSERT_TRUE(tables->definePlantBlock(u"Flower", 6, 3, nullptr));

    const SVoxelBlockType* stone = q.find(2);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->fillKind, 0);
    EXPECT_TRUE(stone->faceCheck);
    EXPECT_FALSE(stone->open);
    // One bit per face: 0x3F has all six set for a cube, while the terrain block below has none.
    EXPECT_EQ(stone->faces, 0x3F);
    EXPECT_EQ(stone->material, 3);
    EXPECT_EQ(q.priority(3), 7);
    EXPECT_EQ(q.find(1)->fillKind, 1);
    EXPECT_EQ(q.find(1)->faces, 0);
    EXPECT_TRUE(q.find(5)->alwaysOpen);
    EXPECT_EQ(q.find(6)->fillKind, 3);
    EXPECT_TRUE(q.isOpen(0));
    EXPECT_EQ(q.find(38)->material, 70);

    // The record's side 0 (-x) is the table's face 1, side 5 (+z) its face 4.
    tables->getBlockInfo(2)->sides[0] = false;
    tables->getBlockInfo(2)->sides[5] = false;
    // Writing to the record's sides directly bypasses the define operations, so the type has to be
    // carried over to the query table by hand.
    ASSERT_TRUE(tables->updateQueryType(2));
    // Clearing bit 1 (0x02) and bit 4 (0x10) turns 0x3F into 0x2D. Had the sides been copied
    // without renumbering, bits 0 and 5 would be missing instead.
    EXPECT_EQ(q.find(2)->faces, 0x3F & ~(1 << 1) & ~(1 << 4));

    // The cover lists are the side records' hiders: the face neighbour shows
    // its opposite face.
    for (int f = 0; f < 6; ++f) {
        // The size is asserted first because the next lines index the list's first element.
        ASSERT_EQ(q.m_cover[f].size(), 1u) << f;
        EXPECT_EQ(q.m_cover[f][0].offset, CVoxelBlockTypeTable::kFaceOffsets[f]) << f;
        // Flipping the lowest bit gives the opposite face, since the table numbers opposite faces
        // in pairs: 0 with 1, 2 with 3, 4 with 5. For face 4 the neighbour's face 5 does the
        // covering.
        EXPECT_EQ(q.m_cover[f][0].face, f ^ 1) << f;
    }
}

// Through the queries' own face rule: a stone cube among stone is hidden;
// a glass neighbour (a cube of shader 5) does not hide it.
TEST_F(Tables, CubesOfAnotherShaderDoNotHideEachOther)
{
    addBitmap("glass.png", 8, 8);
    // The index must be 0: the stone cube below uses material 1, which is not defined in this test
    // and therefore still points at global material 0. Creating the glass one first would give the
    // stone shader 5.
    ASSERT_EQ(tables->createGlobalMaterial(global("glass.png", 0)), 0); // the stone's
    const int glassGlobal = tables->createGlobalMaterial(global("glass.png", 5));
    ASSERT_TRUE(tables->defineMaterial(glassGlobal, 4, u"Default", nullptr, nullptr));
    ASSERT_TRUE(tables->defineCubeBlock(u"Stone", 2, 1, nullptr));
    ASSERT_TRUE(tables->defineCubeBlock(u"Glass", 3, 4, nullptr));

    // A 3 x 3 x 3 neighbourhood with x running fastest: the cell in question is the middle one,
    // index 13, so its +x neighbour is 14.
    TOstrelData cells[27];
    for (TOstrelData& c : cells)
        c = TOstrelData(2, 0, 0);
    EXPECT_EQ(voxelFaceConditions(tables->getQueryTable(), cells) & 0x40, 0);
    cells[14] = TOstrelData(3, 0, 0); // the +x neighbour
    // Only one cell has changed since the check above, so the bit can be set only because the
    // glass neighbour no longer hides the stone's side.
    EXPECT_EQ(voxelFaceConditions(tables->getQueryTable(), cells) & 0x40, 0x40);
}

TEST_F(Tables, FaceNumbersOfABlockTypeAndTheirSideRecords)
{
    struct Case {
        int face, firstSide, side, tableFace;
    };
    // The side is the face number minus the first side when that lies in 0 to 5, otherwise -1:
    // face 17 from 12 is side 5, face 18 from 12 is none. The table face then swaps the two of a
    // pair, so side 5 becomes face 4. In the last two rows the difference does not fit an int, and
    // the answer must still be -1.
    const Case cases[] = {
        {0, 0, 0, 1},   {1, 0, 1, 0},   {5, 0, 5, 4},  {6, 0, -1, -1}, {-1, 0, -1, -1},
        {12, 12, 0, 1}, {17, 12, 5, 4}, {5, 6, -1, -1}, {18, 12, -1, -1},
        {-2147483647 - 1, 12, -1, -1},  {2147483647, -12, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockSideOfFace(c.face, c.firstSide), c.side) << c.face << " from " << c.firstSide;
        EXPECT_EQ(tableFaceOfBlockFace(c.face, c.firstSide), c.tableFace) << c.face << " from " << c.firstSide;
        const COstrelSideInfo* record = tables->getSideInfo(c.face, c.firstSide);
        // An accepted face yields the address of an entry in the shared side list, whatever first
        // side the type has; a refused one yields null, so callers have to check before reading
        // the record.
        EXPECT_EQ(record, c.side < 0 ? nullptr : &tables->getSideInfos()[size_t(c.side)]);
    }
    COstrelInfo* glass = tables->getBlockInfo(3);
    glass->firstSide = 12;
    glass->sides[1] = false;
    // With first side 12 this type owns faces 12 to 17. Face 13 is its side 1, switched off above;
    // 1 and 18 fall outside that range and count as not covered, even though face 1 would be valid
    // for a type starting at 0.
    EXPECT_TRUE(glass->coversFace(TOstrelData(), 12));
    EXPECT_FALSE(glass->coversFace(TOstrelData(), 13));
    EXPECT_FALSE(glass->coversFace(TOstrelData(), 1));
    EXPECT_FALSE(glass->coversFace(TOstrelData(), 18));
}

TEST_F(Tables, GlobalMaterialsCountOnAfterTheAtlasPages)
{
    // Five 128 x 128 images fill one 256 x 256 page and start a second.
    for (int i = 0; i < 5; ++i) {
        const std::string file = "tile" + std::to_string(i) + ".png";
        addBitmap(file, 128, 128, i);
        ASSERT_TRUE(tables->registerTerrainBitmap(fromUtf8("tile" + std::to_string(i)), fromUtf8(file)));
    }
    ASSERT_EQ(tables->getAtlas()->getPageCount(), 2);
    tables->finishTerrainBitmaps();
    EXPECT_TRUE(tables->isAtlasClosed());
    // Each page takes two records, one without and one with smooth normals, so two pages give
    // global materials 0 to 3. The pair shares one render material, which is why only two were
    // made.
    ASSERT_EQ(tables->getGlobalMaterialCount(), 4);
    ASSERT_EQ(made.size(), 2u); // one render material per page
    for (int page = 0; page < 2; ++page) {
        CLightmapData* data = tables->getAtlas()->getPage(page);
        EXPECT_EQ(made[size_t(page)].diffuse.get(), data->bitmap.get());
        EXPECT_EQ(made[size_t(page)].flag, 1);
        // The page remembers both of its records: for page 1 these are 2 (no smooth normals) and 3
        // (smooth normals). Materials of atlas entries find their global material through these
        // two indices.
        EXPECT_EQ(data->ownerIndex0, 2 * page);
        EXPECT_EQ(data->ownerIndex1, 2 * page + 1);
        EXPECT_FALSE(tables->getGlobalMaterial(2 * page)->smoothNormal);
        EXPECT_TRUE(tables->getGlobalMaterial(2 * page + 1)->smoothNormal);
        EXPECT_EQ(tables->getGlobalMaterial(2 * page)->renderMaterial.get(),
                  tables->getGlobalMaterial(2 * page + 1)->renderMaterial.get());
    }
    // Closing again adds nothing.
    tables->finishTerrainBitmaps();
    EXPECT_EQ(tables->getGlobalMaterialCount(), 4);

    addBitmap("rock.png", 16, 16);
    addBitmap("rock_n.png", 16, 16);
    TOstrelGlobalMaterialInfo rock = global("rock.png");
    rock.SecondFileName = u"rock_n.png";
    rock.DescriptionScal = 2.0f;
    rock.Collide = false;
    EXPECT_EQ(tables->createGlobalMaterial(rock), 4);
    // The same file again gets a new index; entries are not merged by file name, as shader and
    // other settings may differ.
    EXPECT_EQ(tables->createGlobalMaterial(global("rock.png", 3)), 5);
    const SGlobalMaterial* g = tables->getGlobalMaterial(4);
    EXPECT_EQ(g->bitmap.get(), bitmaps["rock.png"].get());
    EXPECT_EQ(g->scale, 2.0f);
    EXPECT_EQ(g->collide, 0);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].normal.get(), bitmaps["rock_n.png"].get());
    EXPECT_EQ(g->renderMaterial.get() != nullptr, true);
    // Shader 3 is not made by the recording mode's voxel hook.
    EXPECT_EQ(tables->getGlobalMaterial(5)->renderMaterial.get(), nullptr);

    // A material of an atlas entry draws from the page's record.
    ASSERT_TRUE(tables->defineMaterial(-1, 20, u"tile4", nullptr, nullptr));
    // With a negative index the name selects an atlas entry and the number selects one of its
    // page's two records: -1 the one with smooth normals, -2 the one without. The fifth tile lies
    // on the second page, so these resolve to 3 and 2.
    ASSERT_TRUE(tables->defineMaterial(-2, 21, u"tile4", nullptr, nullptr));
    const SLightmapPlacement p = tables->getAtlas()->getPlacement(u"tile4");
    EXPECT_EQ(tables->getMaterialInfo(20)->globalMaterial, p.ownerIndex1);
    EXPECT_EQ(tables->getMaterialInfo(21)->globalMaterial, p.ownerIndex0);
    const SOstrelSubLayer& s = tables->getMaterialInfo(20)->layers[0].sub[2];
    EXPECT_EQ(s.bitmap.get(), p.bitmap);
    EXPECT_EQ(s.x0, float(p.left));
    // Pixel edges are kept as they are, while the corners are fractions of the 256-pixel page with
    // y turned over. A right edge at 128 gives 0.5, and a bottom edge at 256 gives 0.
    EXPECT_FLOAT_EQ(s.corner1.x, float(p.right) / 256.0f);
    EXPECT_FLOAT_EQ(s.corner0.y, 1.0f - float(p.bottom) / 256.0f);

    // Closed: nothing more enters the atlas.
    LogCapture log;
    EXPECT_FALSE(tables->registerTerrainBitmap(u"late", u"rock.png"));
    EXPECT_EQ(log.countContaining("closed"), 1);
}

TEST_F(Tables, The257thGlobalMaterialIsRefused)
{
    addBitmap("a.png", 4, 4);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(tables->createGlobalMaterial(global("a.png")), i);
    // The capture starts after the 256 accepted calls, so the single line counted below belongs to
    // the refused one.
    LogCapture log;
    EXPECT_EQ(tables->createGlobalMaterial(global("a.png")), -1);
    EXPECT_EQ(tables->getGlobalMaterialCount(), 256);
    EXPECT_EQ(log.countContaining("full"), 1);
}

TEST_F(Tables, AdditionalMaterials)
{
    addBitmap("tile.png", 64, 64);
    addBitmap("rough.png", 16, 16);
    ASSERT_TRUE(tables->registerTerrainBitmap(u"moss", u"tile.png"));
    tables->finishTerrainBitmaps();
    // Smooth normals are switched off here on purpose: the additional material follows the block's
    // own material in this, which decides between the page's two records.
    const int rough = tables->createGlobalMaterial(global("rough.png", 0, false));
    qel_refptr<CQelPHMaterial> physics = new CQelPHMaterial();
    ASSERT_TRUE(tables->defineMaterial(rough, 30, u"Default", nullptr, physics.get()));
    ASSERT_TRUE(tables->defineCubeBlock(u"Cobble", 12, 30, nullptr));

    ASSERT_TRUE(tables->registerLoadedBitmapAsAdditionalMaterial(u"moss", 12, 31, 3, CIVector4(8, 8, 8, 8), 4));
    // Slot 3 of an empty list makes it grow to four entries, with the skipped slots 0 to 2 filled
    // with 0.
    EXPECT_EQ(tables->getBlockInfo(12)->additionalMaterials, (std::vector<int32_t>{0, 0, 0, 31}));
    const COstrelMaterialInfo* moss = tables->getMaterialInfo(31);
    EXPECT_TRUE(moss->defined);
    // The block's material has no smooth normals: the page's record without.
    EXPECT_EQ(moss->globalMaterial, tables->getAtlas()->getPage(0)->ownerIndex0);
    EXPECT_EQ(moss->physicsMaterial.get(), physics.get());
    EXPECT_EQ(moss->globalRepeat, 4);
    EXPECT_EQ(moss->layerRepeat[3], 8);

    struct Refused {
        CIVector4 repeat;
        int globalRepeat;
        int slot;
        const char* logged;
    };
    // Each row breaks one rule and keeps the others. With global repeat 9 the layer repeats are
    // 16, so only the limit of 8 is violated; the next two have one layer repeat (2, then 3) below
    // the global repeat of 4. The last slot is above any sensible list size: growing to it would
    // take about 4 GiB of 32-bit entries.
    const Refused refused[] = {
        {CIVector4(16, 16, 16, 16), 9, 1, "globalrepeat <= 8"},
        {CIVector4(4, 2, 4, 4), 4, 1, "b.y >= globalrepeat"},
        {CIVector4(4, 4, 4, 3), 4, 1, "b.w >= globalrepeat"},
        {CIVector4(8, 8, 8, 8), 4, -1, "slot -1 refused"},
        {CIVector4(8, 8, 8, 8), 4, 1 << 30, "refused"},
    };
    for (const Refused& r : refused) {
        LogCapture log;
        EXPECT_FALSE(tables->registerLoadedBitmapAsAdditionalMaterial(u"moss", 12, 32, r.slot, r.repeat,
                                                                       r.globalRepeat));
        EXPECT_TRUE(log.contains(r.logged)) << r.logged;
        // A refusal must come before anything is written: material 32 stays undefined and the
        // block's list keeps the four slots from the accepted call.
        EXPECT_FALSE(tables->getMaterialInfo(32)->defined) << r.logged;
        EXPECT_EQ(tables->getBlockInfo(12)->additionalMaterials.size(), 4u) << r.logged;
    }
}

TEST_F(Tables, TerrainTexture)
{
    addBitmap("terrain.png", 16, 16);
    LogCapture log;
    EXPECT_FALSE(tables->setTerrainTexture(u"missing.png"));
    EXPECT_EQ(log.countContaining("missing.png"), 1);
    // Kind 3 is not one the recording mode makes; the bitmap was found.
    EXPECT_TRUE(tables->setTerrainTexture(u"terrain.png"));
    // The true result above only says that the bitmap was found, so the material has to be checked
    // for null separately.
    EXPECT_EQ(tables->getTerrainMaterial(), nullptr);
}

TEST_F(Tables, MaterialDefinitions)
{
    addBitmap("a.png", 32, 32);
    const int g = tables->createGlobalMaterial(global("a.png"));
    struct Callback : COstrelMaterialCallback {
        Callback() : COstrelMaterialCallback(nullptr) {}
        bool usesVertexColor() override { return true; }
    };
    qel_refptr<COstrelMaterialCallback> callback = new Callback();
    qel_refptr<CQelPHMaterial> physics = new CQelPHMaterial(0.5f, 0.5f, 0.2f, 1.0f, 7);
    ASSERT_TRUE(tables->defineMaterialRepeat4(g, 40, u"Default", callback.get(), physics.get()));
    const COstrelMaterialInfo* m = tables->getMaterialInfo(40);
    EXPECT_TRUE(m->defined);
    EXPECT_EQ(m->globalRepeat, 4);
    EXPECT_TRUE(m->usesVertexColor);
    // The surface type is taken over from the physics material, whose last constructor argument is
    // 7, just as the vertex colour flag comes from the callback's answer.
    EXPECT_EQ(m->surfaceType, 7);
    EXPECT_EQ(m->name, CQelString(u"Default"));
    EXPECT_EQ(m->layers[0].sub[0].x1, 32.0f);

    ASSERT_TRUE(tables->defineGrassMaterial(g, 41, u"Default", u"Default", nullptr, nullptr));
    EXPECT_EQ(tables->getMaterialInfo(41)->topTexture, 1);
    EXPECT_EQ(tables->getMaterialInfo(41)->priority, 5);
    // The grass define sets the priority itself, and it has to reach the query table without a
    // separate call to setMaterialPriority.
    EXPECT_EQ(tables->getQueryTable().priority(41), 5);

    COstrelMaterialInfo* r = tables->getMaterialInfo(42);
    r->setRepeat(3);
    r->setLayerRepeat(1, 6);
    // There are four layers, 0 to 3, so this call must leave the four repeats read below alone.
    // They show 3 from setRepeat, with only layer 1 raised to 6 afterwards.
    r->setLayerRepeat(4, 9);
    r->setLayerFlag(2, true);
    r->setLayerFlag(3, true);
    EXPECT_EQ(r->globalRepeat, 3);
    EXPECT_EQ((std::vector<int>{r->layerRepeat[0], r->layerRepeat[1], r->layerRepeat[2], r->layerRepeat[3]}),
              (std::vector<int>{3, 6, 3, 3}));
    EXPECT_TRUE(r->layerFlags[2]);
}

// Types and materials come from cells, files and mods: an index outside a
// table answers record 0 with one log line, and defines are refused.
TEST_F(Tables, IndicesOutsideTheTables)
{
    for (int type : {-1, 1024, 65535}) {
        // A fresh capture per index makes the count apply to this lookup alone; the comparison's
        // own lookup of record 0 must log nothing.
        LogCapture log;
        EXPECT_EQ(tables->getBlockInfo(type), tables->getBlockInfo(0));
        EXPECT_EQ(log.lines.size(), 1u) << type;
    }
    for (int material : {-5, 4096}) {
        LogCapture log;
        EXPECT_EQ(tables->getMaterialInfo(material), tables->getMaterialInfo(0));
        EXPECT_EQ(log.lines.size(), 1u) << material;
    }
    {
        LogCapture log;
        EXPECT_EQ(tables->getGlobalMaterial(256), tables->getGlobalMaterial(0));
        EXPECT_EQ(log.lines.size(), 1u);
    }

    qel_refptr<COstrelNodeInfo> node = new COstrelNodeInfo(nullptr);
    LogCapture log;
    EXPECT_FALSE(tables->defineCubeBlock(u"Far", 1024, 1, nullptr));
    // Here the type is valid and only the material is out of range. Together with the check below
    // that type 2 is still undefined, this shows that all indices are tested before the record is
    // touched.
    EXPECT_FALSE(tables->defineTerrainBlock(u"Far", 2, 4096, nullptr));
    EXPECT_FALSE(tables->definePlantBlock(u"Far", -1, 1, nullptr));
    EXPECT_FALSE(tables->defineLeafBlock(u"Far", 5000, 1, nullptr));
    EXPECT_FALSE(tables->setNodeInfo(1024, node.get()));
    EXPECT_FALSE(tables->setBlockTypeName(-3, u"Far"));
    EXPECT_FALSE(tables->defineMaterial(0, 4096, u"Far", nullptr, nullptr));
    EXPECT_FALSE(tables->defineMaterial(256, 5, u"Far", nullptr, nullptr));
    EXPECT_FALSE(tables->defineGrassMaterial(-3, 5, u"Far", u"Far", nullptr, nullptr));
    EXPECT_FALSE(tables->defineMaterialRepeat4(0, -1, u"Far", nullptr, nullptr));
    EXPECT_FALSE(tables->setMaterialPriority(70000, 1));
    EXPECT_FALSE(tables->registerLoadedBitmapAsAdditionalMaterial(u"Far", 1024, 5, 0, CIVector4(8, 8, 8, 8), 4));
    // One line for each of the twelve refused calls above; adding or removing a call changes this
    // number.
    EXPECT_EQ(log.lines.size(), 12u);
    EXPECT_EQ(tables->findBlockType(u"Far"), -1);
    EXPECT_FALSE(tables->getBlockInfo(2)->defined);
    EXPECT_FALSE(tables->getMaterialInfo(5)->defined);
    // Unlike getBlockInfo, the query table answers null for a type outside its range instead of
    // falling back to record 0.
    EXPECT_EQ(tables->getQueryTable().find(1024), nullptr);

    // A material record asked directly for a global material outside the
    // table keeps its region and its global material.
    log.clear();
    COstrelMaterialInfo* m = tables->getMaterialInfo(5);
    m->setGlobalMaterial(300, u"Stone");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(m->globalMaterial, 0);
    EXPECT_TRUE(m->name.isEmpty());
}

TEST(NodeInfo, DefaultsAndTheBaseNodeType)
{
    // The overrides give the opposite of the base class's defaults, so each answer below shows
    // which of the two nodes it came from.
    struct Sprouting : COstrelNodeInfo {
        Sprouting() : COstrelNodeInfo(nullptr) {}
        bool getTypeFlagA() override { return false; }
        bool getTypeFlagB() override { return true; }
        TOstrelUpdateResult updateVoxel(TOstrelUpdateContext&) override
        {
            TOstrelUpdateResult r;
            r.cellChanged = true;
            return r;
        }
        bool isPlantNode() override { return true; }
    };
    qel_refptr<COstrelNodeInfo> plain = new COstrelNodeInfo(nullptr);
    EXPECT_TRUE(plain->getTypeFlagA());
    EXPECT_FALSE(plain->getTypeFlagB());
    EXPECT_FALSE(plain->getTypeFlagC());
    EXPECT_EQ(plain->getAttachedObject(), nullptr);
    // The default rules never read the context.
    TOstrelUpdateContext context;
    EXPECT_FALSE(plain->updateVoxel(context).any());

    qel_refptr<COstrelNodeInfo> base = new Sprouting();
    ASSERT_TRUE(plain->setBaseNodeInfo(base.get()));
    EXPECT_FALSE(plain->getTypeFlagA());
    EXPECT_TRUE(plain->getTypeFlagB());
    EXPECT_TRUE(plain->updateVoxel(context).cellChanged);
    // Only the questions that ask the base follow it.
    EXPECT_FALSE(plain->isPlantNode());
    // A circle of base node types is refused.
    EXPECT_FALSE(base->setBaseNodeInfo(plain.get()));
    EXPECT_FALSE(plain->setBaseNodeInfo(plain.get()));

    COstrelInfo record;
    // Assigning the node fills the record's flags from the node's answers, so they can be read as
    // plain fields without asking the node.
    record.setNodeInfo(base.get());
    EXPECT_FALSE(record.typeFlagA);
    EXPECT_TRUE(record.typeFlagB);
    EXPECT_TRUE(record.isPlantNode);
}

} // namespace
