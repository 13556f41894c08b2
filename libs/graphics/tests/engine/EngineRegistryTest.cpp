// The engine's material registry, standard colours, tile table, the
// lifetimes of materials and engines, and the class registration.
#include <gtest/gtest.h>

#include <set>

#include "engine/EngineClasses.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/ClassRegistry.h"
#include "io/XmlDocument.h"

namespace {

// Exercises the engine as the owner of materials and of the indexes that find them. Ids and names
// are kept in separate maps, and the setters of a material must keep both in step with it: an id
// is indexed for registered materials only, a name for unregistered ones too. The lifetime tests
// destroy the material and the engine in either order and check that neither reaches the other
// afterwards. The rest covers colour and tile lookups, the default transforms and the creation of
// objects from class codes.
qel_refptr<C3DEngine> newEngine() { return new C3DEngine(nullptr); }

// Gives the same id for the same n, so a test can call it again to look an id up. Both the first
// word and the last byte change with n: someId(2) has 0x1236 and 2.
SCode someId(int n)
{
    const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(n)};
    return SCode(0x1234 + n, 7, 9, b);
}

} // namespace

TEST(EngineRegistry, FreshEngineFindsNothing)
{
    auto engine = newEngine();
    // Even the default id finds nothing until a material is created, so callers must handle null.
    EXPECT_EQ(engine->findMaterialById(CMaterial::defaultId()), nullptr);
    EXPECT_EQ(engine->findMaterialById(SCode()), nullptr);
    EXPECT_EQ(findMaterialByName(u"UNKNOWN", engine.get()), nullptr);
    EXPECT_EQ(findMaterialByName(u"", engine.get()), nullptr);
    EXPECT_TRUE(materialIdForName(u"stone", engine.get()).isNull());
}

TEST(EngineRegistry, CreatedMaterialIsFoundUnregisteredIsNot)
{
    auto engine = newEngine();
    // With another material ahead of it, the lookups below cannot succeed by just returning the
    // first entry.
    engine->createMaterial();
    CMaterial* made = engine->createMaterial();
    EXPECT_EQ(engine->getMaterial(engine->getMaterialCount() - 1), made);
    EXPECT_EQ(engine->findMaterialById(made->getId()), made);
    // The map lookup, the linear search and the virtual route must agree on the same object.
    EXPECT_EQ(findMaterialByIdLinear(made->getId(), engine.get()), made);
    EXPECT_EQ(findMaterialByIdVirtual(made->getId(), engine.get()), made);

    qel_refptr<CMaterial> loose = engine->createUnregisteredMaterial();
    EXPECT_EQ(engine->findMaterialById(loose->getId()), nullptr);
    EXPECT_EQ(findMaterialByIdLinear(loose->getId(), engine.get()), nullptr);
    // A new id leaves an unregistered material unregistered.
    loose->setId(someId(1));
    EXPECT_EQ(engine->findMaterialById(someId(1)), nullptr);
    // The two entries are the materials made by createMaterial; the loose one added none.
    EXPECT_EQ(engine->idMap().size(), 2u);

    // A registered material moves to its new id.
    made->setId(someId(2));
    EXPECT_EQ(engine->findMaterialById(someId(2)), made);
    // A count of 3 would mean the old id was left behind as a second key to the same material.
    EXPECT_EQ(engine->idMap().size(), 2u);
}

TEST(EngineRegistry, GetMaterialChecksItsIndex)
{
    auto engine = newEngine();
    engine->createMaterial();
    // One material makes 0 the sole valid index. The value 1 equals the count and catches an
    // off-by-one check.
    for (int index : {-1, 1, 2, 1 << 30})
        EXPECT_EQ(engine->getMaterial(index), nullptr) << index;
}

TEST(EngineRegistry, IdOrderIsFieldByFieldUnsigned)
{
    auto engine = newEngine();
    // Word 0 compares unsigned: 0x80000000 sorts after 1.
    SCode high = someId(0), low = someId(0);
    // As a signed number this is the lowest int32 and would sort before 1. The other fields of
    // both ids are equal, so word 0 alone decides.
    high.word0 = static_cast<int32_t>(0x80000000u);
    low.word0 = 1;
    CMaterial* a = engine->createMaterial();
    CMaterial* b = engine->createMaterial();
    a->setId(high);
    b->setId(low);
    // The material created second comes first in the map, so its order follows the id and not the
    // creation.
    EXPECT_EQ(engine->idMap().begin()->second, b);
    EXPECT_EQ(engine->findMaterialById(high), a);
}

TEST(EngineRegistry, NamesAlikeGiveTheEarlierAndRenamesFollow)
{
    auto engine = newEngine();
    CMaterial* first = engine->createMaterial();
    CMaterial* second = engine->createMaterial();
    // The second material takes the name first, which sets the order of naming against the order
    // of creation.
    second->setName(u"stone");
    first->setName(u"stone");
    EXPECT_EQ(engine->nameMap().count(u"stone"), 2u);
    // The earlier registration under the name wins, not the list order.
    EXPECT_EQ(findMaterialByName(u"stone", engine.get()), second);
    // The linear search walks the materials in creation order, so with duplicate names it can
    // differ from the map lookup.
    EXPECT_EQ(findMaterialByNameLinear(u"stone", engine.get()), first);
    EXPECT_TRUE(materialIdForName(u"stone", engine.get()) == second->getId());

    // Renaming to UNKNOWN takes the material out of the name map without a new entry, so the
    // remaining "stone" is now found.
    second->setName(u"UNKNOWN");
    EXPECT_EQ(engine->nameMap().count(u"stone"), 1u);
    EXPECT_EQ(engine->nameMap().count(u"UNKNOWN"), 0u);
    EXPECT_EQ(findMaterialByName(u"stone", engine.get()), first);
    // An empty name is not indexed either, which leaves the map empty.
    first->setName(u"");
    EXPECT_TRUE(engine->nameMap().empty());
}

TEST(EngineRegistry, StandardColours)
{
    // Indices 16, 200 and -1 give Yellow just as 15 does, so an index out of range has a defined
    // answer. Green and Lime differ in name only.
    struct Case {
        int index;
        const char16_t* name;
        float r, g, b;
    } cases[] = {
        {0, u"White", 1, 1, 1},         {5, u"Gray", 0.5f, 0.5f, 0.5f}, {6, u"Green", 0, 1, 0},
        {7, u"Lime", 0, 1, 0},          {8, u"Maroon", 128 / 255.0f, 0, 0},
        {13, u"Silver", 192 / 255.0f, 192 / 255.0f, 192 / 255.0f}, {15, u"Yellow", 1, 1, 0},
        {16, u"Yellow", 1, 1, 0},       {200, u"Yellow", 1, 1, 0},  {-1, u"Yellow", 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(standardColorName(c.index).equals(CQelString(c.name))) << c.index;
        const CVector3 v = standardColorValue(c.index);
        EXPECT_EQ(v.x, c.r) << c.index;
        EXPECT_EQ(v.y, c.g) << c.index;
        EXPECT_EQ(v.z, c.b) << c.index;
    }
}

TEST(EngineRegistry, TileAndQuadCoordinates)
{
    auto engine = newEngine();
    // The inset e keeps the coordinates off the cell border. Tile 0 runs from 1/512 to 1/32 -
    // 1/512, which is about 0.00195 to 0.0293.
    const float e = 1.0f / 512.0f, cell = 1.0f / 32.0f;
    const STileCoordinates& t0 = engine->getTile(0);
    EXPECT_FLOAT_EQ(t0.u[0], e);
    EXPECT_FLOAT_EQ(t0.v[0], e);
    EXPECT_FLOAT_EQ(t0.u[2], cell - e);
    EXPECT_FLOAT_EQ(t0.v[2], cell - e);
    EXPECT_FLOAT_EQ(t0.u[1], cell - e);
    EXPECT_FLOAT_EQ(t0.v[3], cell - e);
    // With 32 tiles to a row, 33 is 1 * 32 + 1: column 1 of row 1, so u and v start at the same
    // value.
    const STileCoordinates& t33 = engine->getTile(33);
    EXPECT_FLOAT_EQ(t33.u[0], cell + e);
    EXPECT_FLOAT_EQ(t33.v[0], cell + e);

    // 16 cells of a 256-texel atlas: inset half a texel, extent 1/16, origins
    // still on the 32-cell grid.
    engine->setTileTextureMetrics(16, 256);
    // Fetched after the metrics change, which alters the coordinates. Tile 1 now runs from about
    // 0.0332 to 0.0918, wider than the grid step of 0.03125.
    const STileCoordinates& t1 = engine->getTile(1);
    EXPECT_FLOAT_EQ(t1.u[0], cell + 0.5f / 256);
    EXPECT_FLOAT_EQ(t1.u[1], cell + 1.0f / 16 - 0.5f / 256);

    // The quad spans the full 0 to 1 range with no inset, and the new tile metrics do not affect
    // it.
    const STileCoordinates& q = engine->getQuadCoordinates();
    EXPECT_EQ(q.u[0], 0);
    EXPECT_EQ(q.v[0], 0);
    EXPECT_EQ(q.u[2], 1);
    EXPECT_EQ(q.v[2], 1);
    EXPECT_EQ(q.u[3], 0);
    EXPECT_EQ(q.v[3], 1);
}

TEST(EngineRegistry, BaseTransformsWithoutMatricesKeepValues)
{
    // The base keeps no matrices: its defaults apply the identity.
    auto engine = newEngine();
    CVector3 p(1, 2, 3);
    engine->transformPoint(p);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.z, 3);
    S3DPoint v(1, 2, 3, 0, 1, 0, 0, 0, 0, 0);
    engine->transformVertexInverse(&v);
    EXPECT_EQ(v.ny, 1);
    // A null vertex must be accepted; the check is that the call returns.
    engine->transformVertex(nullptr);
}

TEST(MaterialLifetime, DocumentNameReplacesTheRegisteredName)
{
    auto engine = newEngine();
    {
        // The material is absent from the id map, yet its name is indexed, so the lookups by name
        // below can find it.
        qel_refptr<CMaterial> m = engine->createUnregisteredMaterial();
        m->setName(u"Old");
        CXMLDocument doc;
        ASSERT_EQ(doc.loadFromText("<material name=\"New\"/>"), 0);
        m->xread(doc.getRoot(), nullptr);
        EXPECT_TRUE(m->getName().equals(CQelString(u"New")));
        // Reading the document must drop the old key as well as add the new one.
        EXPECT_EQ(findMaterialByName(u"Old", engine.get()), nullptr);
        EXPECT_EQ(findMaterialByName(u"New", engine.get()), m.get());
    }
    // The last reference went with the inner scope, and the destructor must remove the name, or
    // the map would keep a pointer to a dead material.
    EXPECT_TRUE(engine->nameMap().empty());
    EXPECT_EQ(engine->getAttachedCount(), 0);
}

TEST(MaterialLifetime, MaterialOutlivesItsEngine)
{
    qel_refptr<CMaterial> kept;
    {
        auto engine = newEngine();
        // This reference is held besides the engine's own, so the material survives the end of the
        // scope while "dropped" does not.
        kept = engine->createMaterial();
        kept->setName(u"held");
        engine->createMaterial()->setName(u"dropped");
    }
    // The engine must clear this pointer as it goes, because the setters below would otherwise use
    // a destroyed object.
    ASSERT_EQ(kept->getEngine(), nullptr);
    // Renames and destruction no longer reach the engine that is gone.
    kept->setName(u"renamed");
    kept->setId(someId(3));
    kept.release();
}

TEST(MaterialLifetime, TexturesLayersAndStagesDieWithTheMaterial)
{
    auto engine = newEngine();
    CMaterial* m = engine->createMaterial();
    CSimpleTexture* t = m->getOrCreateTexture(u"TEXTURE");
    // Asking again for the same name returns the existing texture and adds no duplicate.
    EXPECT_EQ(m->getOrCreateTexture(u"TEXTURE"), t);
    EXPECT_EQ(m->findTexture(u"NORMAL"), nullptr);
    // The lists take over the raw pointers: nothing here deletes the layer or the stage.
    m->layers.add(new COneTexture(m));
    m->stages.add(new COneStage(m));
    EXPECT_EQ(m->getStageCount(), 1);
    engine.release(); // ASan reports any leak or stale access
}

TEST(EngineClasses, CodesAndNamesAreRegisteredAndUnique)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    std::set<std::u16string> names;
    std::set<int32_t> codes;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* c = registry->getCreator(i);
        const CQelString name = c->getClassName();
        // The insert reports false for a name already in the set, which is how a duplicate
        // registration fails.
        EXPECT_TRUE(names.insert(std::u16string(name.c_str(), name.length())).second);
        const SCode code = c->getObjectCode();
        // Codes with both of these words zero are told apart by word 0 alone, so just those are
        // compared as integers.
        if (code.word1 == 0 && code.word2 == 0) {
            EXPECT_TRUE(codes.insert(code.word0).second) << code.word0;
        }
    }
    struct Expected {
        int code;
        const char16_t* name;
    } expected[] = {
        {engine_classes::kMaterial, u"CMaterial"},     {engine_classes::kSimpleTexture, u"CSimpleTexture"},
        {engine_classes::kOneTexture, u"COneTexture"}, {engine_classes::kOneStage, u"COneStage"},
        {engine_classes::kELine, u"CELine"},
    };
    for (const Expected& e : expected) {
        EXPECT_TRUE(registry->getClassNameForCode(SCode(e.code)).equals(CQelString(e.name))) << e.code;
        // The caller owns the created object and has to delete it.
        CQelOB* made = registry->createObject(SCode(e.code), nullptr);
        ASSERT_NE(made, nullptr) << e.code;
        // The object must report the code and name it was created under, so a creator registered
        // for the wrong class fails.
        EXPECT_TRUE(made->GetTypeCode() == SCode(e.code));
        EXPECT_TRUE(made->getClassName().equals(CQelString(e.name)));
        delete made;
    }
}
