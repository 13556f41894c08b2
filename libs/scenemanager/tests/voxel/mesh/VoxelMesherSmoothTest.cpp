// The smooth pass of the voxel mesher (marching cubes over the smoothed
// densities, seams of the run box), the water faces and the triangle readers
// of the physics layer, over a real world.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/RecordingPainter.h"
#include "support/RecordingTriangleSender.h"
#include "support/VoxelMesherFixture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/mesh/TriangleReader.h"
#include "voxel/mesh/VoxelMesher.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/storage/VoxelOperations.h"

namespace {

using scenetest::RecordingPainter;
using scenetest::RecordingTriangleSender;

constexpr int kCentre = 24;
constexpr float kRadius = 20.0f;

class VoxelMesherSmoothTest : public scenetest::VoxelMesherFixture {
protected:
    COzeMeshVoxelArray* mesher() const
    {
        return dynamic_cast<COzeMeshVoxelArray*>(COzeCreateVoxelArray::shared(true).get());
    }
    void writeSphere()
    {
        write([](const CIVector3& p) {
            const float dx = float(p.x - kCentre), dy = float(p.y - kCentre), dz = float(p.z - kCentre);
            return std::sqrt(dx * dx + dy * dy + dz * dz) < kRadius ? soil() : air();
        });
    }
    // A run prepared over box as createMesh does, its walk not begun: the
    // passes' members can be called directly.
    COzeMeshVoxelArray* prepared(const CIntBox& box, COstrelPainter* painter)
    {
        SMeshRequest r;
        r.box = box;
        r.bindings = {{painter, 0}};
        COzeMeshVoxelArray* m = mesher();
        EXPECT_TRUE(m->reset(root(), controller.get(), r));
        m->start();
        return m;
    }
    void finish(COzeMeshVoxelArray* m) { m->setFinished(nullptr, true); }
    // The terrain renderer's solid painter of block (0, 0, 0), bound.
    CStdOstrelPainter* blockPainter()
    {
        if (!terrain)
            terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
        COstrelBlockData* block = terrain->getBlockData(CIVector3(0, 0, 0));
        EXPECT_NE(block, nullptr);
        CStdOstrelPainter* p = block ? block->getSolidPainter() : nullptr;
        if (p && !p->isBound())
            p->bindHashTables(4, 0);
        return p;
    }
    // The meshed triangles the physics layer reads in the world box (the
    // placeholder boxes of blocks that are not ready left out).
    RecordingTriangleSender readBack(const CBox& box, bool water = false)
    {
        RecordingTriangleSender sender;
        root()->queryTriangles(box, CVector3(0, 0, 0), water, &sender);
        RecordingTriangleSender meshed;
        for (size_t i = 0; i < sender.indices.size(); ++i)
            if (sender.indices[i] < 0x100000) {
                meshed.corners.push_back(sender.corners[i]);
                meshed.materials.push_back(sender.materials[i]);
                meshed.parts.push_back(sender.parts[i]);
                meshed.indices.push_back(sender.indices[i]);
            }
        return meshed;
    }

    qel_refptr<COstrelTerrain> terrain;

    void TearDown() override
    {
        terrain = nullptr;
        VoxelMesherFixture::TearDown();
    }
};

const CIntBox kSphereBox(2, 2, 2, 46, 46, 46);

TEST_F(VoxelMesherSmoothTest, ASphereIsClosedAndAgreesWithTheReferenceMarchingCubes)
{
    writeSphere();
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(kSphereBox, {{solid, 0}});
    const std::vector<Triangle> mesh = triangles(*solid);
    ASSERT_GT(mesh.size(), 1000u);
    EXPECT_TRUE(isClosed(mesh));

    // The same smoothed densities (one sample per voxel) through
    // scikit-image's marching cubes at 0.9999; our vertices in the field's
    // index units (a voxel's sample sits at its centre).
    const int n = kEdge;
    std::vector<float> field(size_t(n) * n * n);
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z) {
                SPropertyRecord r;
                root()->lookupVoxel(CIVector3(x, y, z), nullptr, &r, 1);
                const bool inside = x >= kSphereBox.m_min.x && x < kSphereBox.m_max.x && y >= kSphereBox.m_min.y &&
                                    y < kSphereBox.m_max.y && z >= kSphereBox.m_min.z && z < kSphereBox.m_max.z;
                field[size_t((x * n + y) * n + z)] = inside ? r.m_density : 0.0f;
            }
    const std::string fieldFile = toUtf8(path("sphere.field"));
    const std::string ourFile = toUtf8(path("sphere.txt"));
    {
        std::ofstream out(fieldFile, std::ios::binary);
        const int32_t dims[3] = {n, n, n};
        out.write(reinterpret_cast<const char*>(dims), sizeof(dims));
        out.write(reinterpret_cast<const char*>(field.data()), std::streamsize(field.size() * sizeof(float)));
    }
    {
        std::ofstream out(ourFile);
        char line[128];
        for (const Triangle& t : mesh)
            for (const CVector3& p : t) {
                std::snprintf(line, sizeof(line), "%.9g %.9g %.9g\n", double(p.x / 0.25f - 0.5f),
                              double(p.y / 0.25f - 0.5f), double(p.z / 0.25f - 0.5f));
                out << line;
            }
    }
    std::string text;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/mc_reference.py",
                                    fieldFile, ourFile, "0.9999", "measures"},
                                   &text),
              0)
        << text;
    std::map<std::string, double> fig;
    std::istringstream in(text);
    std::string key;
    double value;
    while (in >> key >> value)
        fig[key] = value;
    ASSERT_GT(fig["ref_area"], 0.0);
    EXPECT_NEAR(fig["our_area"] / fig["ref_area"], 1.0, 0.02);
    EXPECT_NEAR(-fig["our_volume"] / fig["ref_volume"], 1.0, 0.02);
}

TEST_F(VoxelMesherSmoothTest, BulletRaysOnTheTrianglesReadBackHitTheSphere)
{
    writeSphere();
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(kSphereBox, {{solid, 0}});
    const RecordingTriangleSender read = readBack(CBox(0, 0, 0, 12, 12, 12));
    ASSERT_GT(read.corners.size(), 1000u);
    EXPECT_EQ(read.corners.size(), triangles(*solid).size());
    for (int part : read.parts)
        ASSERT_EQ(part, (128 << 16) | (128 << 8) | 128);

    btTriangleMesh triangleMesh;
    for (const auto& t : read.corners)
        triangleMesh.addTriangle(btVector3(t[0].x, t[0].y, t[0].z), btVector3(t[1].x, t[1].y, t[1].z),
                                 btVector3(t[2].x, t[2].y, t[2].z));
    btBvhTriangleMeshShape shape(&triangleMesh, true);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    world.addCollisionObject(&object);

    // The surface lies where the smoothed density crosses 1: about the
    // voxel centres' sphere of the written radius.
    const float vs = 0.25f, c = (float(kCentre) + 0.5f) * vs, r = kRadius * vs;
    int rays = 0;
    for (float dx = -4.0f; dx <= 4.0f; dx += 0.5f)
        for (float dz = -4.0f; dz <= 4.0f; dz += 0.5f) {
            if (dx * dx + dz * dz > 0.8f * r * r)
                continue;
            const btVector3 from(c + dx, 20.0f, c + dz), to(c + dx, -5.0f, c + dz);
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            world.rayTest(from, to, hit);
            ASSERT_TRUE(hit.hasHit()) << dx << ", " << dz;
            EXPECT_NEAR(hit.m_hitPointWorld.y(), c + std::sqrt(r * r - dx * dx - dz * dz), 0.25f) << dx << ", " << dz;
            ++rays;
        }
    EXPECT_GT(rays, 100);
    world.removeCollisionObject(&object);
}

TEST_F(VoxelMesherSmoothTest, TheReadersHandOnOnlyTrianglesThatReachIntoTheBox)
{
    // A flat ground at y = 16 (voxels) meshed into the block's painter.
    write([](const CIVector3& p) { return p.y < 16 ? soil() : air(); });
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid, 0}});
    const RecordingTriangleSender all = readBack(CBox(2, 2, 2, 10, 10, 10));
    ASSERT_GT(all.corners.size(), 100u);
    float top = -1e9f, bottom = 1e9f;
    for (const auto& t : all.corners)
        for (const CVector3& p : t) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
    // A box that only touches the highest triangles along a face gets none
    // of them; every triangle handed on reaches into the box.
    const RecordingTriangleSender above = readBack(CBox(3, top, 3, 6, top + 1.0f, 6));
    EXPECT_TRUE(above.corners.empty());
    const CBox small(4, bottom, 4, 5, top, 5);
    const RecordingTriangleSender some = readBack(small);
    ASSERT_FALSE(some.corners.empty());
    for (const auto& t : some.corners) {
        float lo = 1e9f, hi = -1e9f;
        for (const CVector3& p : t) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        EXPECT_TRUE(hi > small.m_min.x && lo < small.m_max.x);
    }
    // The water reader finds nothing here.
    EXPECT_TRUE(readBack(CBox(2, 2, 2, 10, 10, 10), true).corners.empty());
}

TEST_F(VoxelMesherSmoothTest, BlockMeshesAreReadAndTheSmoothMeshesBelowThemToo)
{
    // A stone cube on the ground: its faces sit in the mesh of its 8-node,
    // the ground's in the 2-nodes below.
    write([](const CIVector3& p) { return p == CIVector3(20, 16, 20) ? stone() : p.y < 16 ? soil() : air(); });
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid, 0}});
    const RecordingTriangleSender read = readBack(CBox(0, 0, 0, 12, 12, 12));
    EXPECT_EQ(read.corners.size(), triangles(*solid).size());
    bool flatTop = false;
    for (const auto& t : read.corners)
        flatTop = flatTop || (t[0].y == 17 * 0.25f && t[1].y == 17 * 0.25f && t[2].y == 17 * 0.25f);
    EXPECT_TRUE(flatTop); // the cube's top
}

TEST_F(VoxelMesherSmoothTest, RangesPastThePoolAndDegenerateTrianglesAreNeverHandedOn)
{
    write([](const CIVector3& p) { return p.y < 16 ? soil() : air(); });
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid, 0}});
    const size_t before = readBack(CBox(2, 2, 2, 10, 10, 10)).corners.size();
    ASSERT_GT(before, 0u);

    // A reader over a node mesh whose ranges are empty, degenerate or
    // reach past the pool.
    CGlobalMaterialInstance* pool = solid->findMaterialInstance(0);
    ASSERT_NE(pool, nullptr);
    const int count = pool->getIndexCount();
    const int v = pool->allocVertex();
    pool->writeVertex(v, CVector3(3, 3, 3), CVector3(0, 1, 0), 0, 0, CVector3(1, 0, 0), 1, 0xFFFFFFFFu);
    const int degenerate = pool->addTriangle(v, v, int(pool->getIndex(0)), 1);
    CTemporaryMeshData mesh;
    mesh.m_first.m_a = -1; // nothing painted
    qel_refptr<COneMeshData> all(new COneMeshData());
    all->m_a = 0;
    all->m_b = count + 3 + 3000; // past the pool
    all->m_c = 0;
    mesh.m_first.m_next = all;
    ASSERT_EQ(degenerate, count);
    RecordingTriangleSender sender;
    COzeTriangleVoxelArray<false> reader(root(), controller.get(), terrain.get(), CIntBox(0, 0, 0, 64, 64, 64),
                                         CBox(-100, -100, -100, 100, 100, 100), CVector3(0, 0, 0), &sender);
    // Without a current render block nothing is read.
    reader.emitNodeTriangles(mesh);
    EXPECT_TRUE(sender.corners.empty());
    reader.enterBlock(CIntBox(0, 0, 0, 64, 64, 64));
    reader.emitNodeTriangles(mesh);
    EXPECT_EQ(size_t(reader.m_sent), triangles(*solid).size() - 1); // all but the degenerate one
    EXPECT_EQ(sender.corners.size(), size_t(reader.m_sent));
}

TEST_F(VoxelMesherSmoothTest, AMeshedGroundIsReadAgainAfterItsBlockWasCleared)
{
    write([](const CIVector3& p) { return p.y < 16 ? soil() : air(); });
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid, 0}});
    ASSERT_FALSE(readBack(CBox(2, 2, 2, 10, 10, 10)).corners.empty());
    // Clearing the block drops its painters and the node meshes that named
    // their pools: nothing is read until it is meshed again.
    terrain->clearBlock(CIVector3(0, 0, 0));
    EXPECT_TRUE(readBack(CBox(0, 0, 0, 12, 12, 12)).corners.empty());
    CStdOstrelPainter* again = blockPainter();
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{again, 0}});
    // The seam cubes reach one cell out of the box: all are read.
    EXPECT_EQ(readBack(CBox(0, 0, 0, 12, 12, 12)).corners.size(), triangles(*again).size());
}

TEST_F(VoxelMesherSmoothTest, TheBlockJobMeshesARealBlockAndAnEditRemeshesOnlyWhatChanged)
{
    // Ground, a stone cube on it and a pond beside it.
    TOstrelData w;
    w.setWaterAmount(15);
    const CIVector3 cube(20, 16, 20);
    write([&](const CIVector3& p) {
        if (p == cube)
            return stone();
        if (p.y == 16 && p.x >= 30 && p.x < 34 && p.z >= 30 && p.z < 34)
            return w;
        return p.y < 16 || (p.y == 16 && (p.x == 29 || p.x == 34 || p.z == 29 || p.z == 34)) ? soil() : air();
    });
    terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
    ASSERT_TRUE(controller->runBlockJobNow(CIVector3(0, 0, 0), 0));
    COstrelBlockData* b = terrain->getBlockData(CIVector3(0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isMeshed());
    EXPECT_FALSE(b->meshList(0).empty());
    EXPECT_NE(b->getSolidMesh(), nullptr);
    EXPECT_FALSE(b->waterMeshes().empty());
    CStdOstrelPainter* solid = b->findSolidPainter();
    ASSERT_NE(solid, nullptr);
    const size_t before = triangles(*solid).size();
    auto cubeTop = [](const RecordingTriangleSender& r) {
        int n = 0;
        for (const auto& t : r.corners)
            n += t[0].y == 17 * 0.25f && t[1].y == 17 * 0.25f && t[2].y == 17 * 0.25f;
        return n;
    };
    EXPECT_EQ(cubeTop(readBack(CBox(4, 3, 4, 6, 5, 6))), 2);
    ASSERT_FALSE(readBack(CBox(7, 3, 7, 9, 5, 9), true).corners.empty()); // the pond

    // Dig the cube out: the next job rebuilds the changed node meshes only,
    // and nothing of the cube is left, painted or read.
    storage()->setData(cube, air(), false, true);
    ASSERT_TRUE(controller->runBlockJobNow(CIVector3(0, 0, 0), 0));
    CStdOstrelPainter* after = b->findSolidPainter();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(cubeTop(readBack(CBox(4, 3, 4, 6, 5, 6))), 0);
    EXPECT_LT(triangles(*after).size(), before);
    // The whole block (its box reaches past the written cube).
    EXPECT_EQ(readBack(CBox(-2, -2, -2, 34, 18, 34)).corners.size(), triangles(*after).size());
}

TEST_F(VoxelMesherSmoothTest, MeshModeRaysHitTheMeshedTrianglesAcrossTheWholeBlock)
{
    // A ground at y = 16 (voxels) with a stone cube on it in each half of
    // block (0, 0, 0), meshed by the block job. The block's pools keep their
    // positions as 16-bit offsets from an origin half a block below the
    // block's corner: the far half of the block lies 32 to 48 units over it.
    const CIVector3 cubes[2] = {CIVector3(20, 16, 20), CIVector3(100, 16, 110)};
    write(
        [&](const CIVector3& p) {
            return p == cubes[0] || p == cubes[1] ? stone() : p.y < 16 ? soil() : air();
        },
        CIntBox(0, 0, 0, 128, 32, 128));
    terrain = new COstrelTerrain(nullptr, nullptr, nullptr, controller.get());
    ASSERT_TRUE(controller->runBlockJobNow(CIVector3(0, 0, 0), 0));
    const std::vector<Triangle> meshed = triangles(*terrain->getBlockData(CIVector3(0, 0, 0))->findSolidPainter());
    ASSERT_GT(meshed.size(), 1000u);

    // Rays straight down in mesh mode over both halves: each hits the
    // nearest of the meshed triangles, at the ground or on a cube's top. (A
    // 2-node lists the ground's quads between the voxel centres, half a
    // voxel on from its own box: the rays go down where its quads lie.)
    const float vs = 0.25f;
    struct Case {
        float x, z, y; // y: the surface hit
    };
    int tops = 0;
    for (const Case& c : {Case{1.3f, 2.3f, 4.0f}, Case{7.3f, 15.8f, 4.0f}, Case{16.4f, 9.8f, 4.0f},
                          Case{23.9f, 30.7f, 4.0f}, Case{30.7f, 17.2f, 4.0f}, Case{20.5f * vs, 20.5f * vs, 17 * vs},
                          Case{100.5f * vs, 110.5f * vs, 17 * vs}}) {
        SVoxelRayRecord r;
        r.origin = CVector3(c.x, 12.0f, c.z);
        r.direction = CVector3(0, -1, 0);
        r.copyToSecond();
        r.mode = 0;
        voxelIntersectRay(root(), r, SVoxelRayContext{controller->getBlockTypeTable(), terrain.get()});
        SVoxelRayRecord nearest = r;
        nearest.bestDistance = 1e10f;
        for (const Triangle& t : meshed)
            voxelRayTriangle(nearest, t[0], t[1], t[2], 0);
        ASSERT_LT(nearest.bestDistance, 1e10f) << c.x << ", " << c.z;
        EXPECT_NEAR(nearest.hitPoint.y, c.y, 0.2f) << c.x << ", " << c.z;
        EXPECT_EQ(r.bestDistance, nearest.bestDistance) << c.x << ", " << c.z;
        EXPECT_EQ(r.hitPoint, nearest.hitPoint) << c.x << ", " << c.z;
        tops += c.y > 4.0f && r.hitPoint.y == c.y;
    }
    EXPECT_EQ(tops, 2);
}

TEST_F(VoxelMesherSmoothTest, ACornerCellOfTheBoxGetsNineSeamCubesAndThreeOutsideCubes)
{
    write([](const CIVector3& p) { return p.y < 20 ? soil() : air(); });
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    COzeMeshVoxelArray* m = prepared(CIntBox(8, 8, 8, 16, 16, 16), rec.get());
    SPropertyCacheElement own;
    own.x = own.y = own.z = 8;
    own.size = 1;
    own.density = 2.0f;
    own.flags0 = 0x20;
    own.shapeClass = 1;
    m->polygoniseCell(SOzeCreateInfo{rec.get(), 0}, &own, CIVector3(8, 8, 8), 1, soil());
    // The cell's own placing, then a move and a restore per seam cube.
    ASSERT_EQ(rec->blocks.size(), 1u + 2u * 12u);
    std::multiset<std::tuple<int, int, int>> moves;
    for (size_t i = 1; i < rec->blocks.size(); i += 2) {
        moves.insert({rec->blocks[i].x, rec->blocks[i].y, rec->blocks[i].z});
        EXPECT_EQ(rec->blocks[i + 1], CIVector3(8, 8, 8)); // put back
    }
    // -z: the face cube one cell lower in z and the outside cube there; the
    // two neighbours along y; (7, 7, 8) from the -y and the -x faces.
    EXPECT_EQ(moves.count({8, 8, 7}), 2u);
    EXPECT_EQ(moves.count({8, 9, 7}), 1u);
    EXPECT_EQ(moves.count({8, 7, 7}), 1u);
    EXPECT_EQ(moves.count({7, 7, 8}), 2u);
    finish(m);
}

// Flat ground through a run box, as a render block of the terrain meets its
// neighbours: the block paints its own cubes and the seam walls on its
// faces, nothing of the cubes beyond them (the neighbour paints those; a
// second copy in material 0 showed as grey lines along every block border
// from above), and the ground's normals stay upright up to the border.
TEST_F(VoxelMesherSmoothTest, ABlockPaintsNothingBeyondItsFacesAndItsGroundStaysUprightToTheBorder)
{
    write([](const CIVector3& p) { return p.y < 20 ? soil() : air(); });
    CStdOstrelPainter* solid = blockPainter();
    ASSERT_NE(solid, nullptr);
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid, 0}});
    // Cubes stand at the voxel centres: the box's cubes and seams span
    // 8.5 .. 40.5 voxels on x and z.
    const float lo = 8.5f * 0.25f - 0.01f, hi = 40.5f * 0.25f + 0.01f;
    int ground = 0, groundAtBorder = 0;
    for (int g = 0; g < solid->getMaterialInstanceCount(); ++g) {
        const CGlobalMaterialInstance* pool = solid->findMaterialInstance(g);
        if (!pool)
            continue;
        for (int i = 0; i + 2 < pool->getIndexCount(); i += 3) {
            if (pool->getTriangleMaterial(i / 3) == CGlobalMaterialInstance::kFreeTriangle)
                continue;
            CVector3 p[3], n[3];
            for (int k = 0; k < 3; ++k) {
                const int v = int(pool->getIndex(i + k));
                p[k] = pool->vertexPosition(v);
                n[k] = pool->vertexNormal(v);
                ASSERT_TRUE(p[k].x >= lo && p[k].x <= hi && p[k].z >= lo && p[k].z <= hi)
                    << "a triangle reaches beyond the box at " << p[k].x << ", " << p[k].y << ", " << p[k].z;
            }
            const CVector3 face = crossProduct(p[1] - p[0], p[2] - p[0]);
            if (std::fabs(face.y) < 0.9f * face.length())
                continue; // a seam wall
            ++ground;
            for (int k = 0; k < 3; ++k) {
                const bool border = std::fabs(p[k].x - 8.5f * 0.25f) < 0.01f || std::fabs(p[k].z - 8.5f * 0.25f) < 0.01f ||
                                    std::fabs(p[k].x - 40.5f * 0.25f) < 0.01f || std::fabs(p[k].z - 40.5f * 0.25f) < 0.01f;
                groundAtBorder += border ? 1 : 0;
                EXPECT_GT(std::fabs(n[k].y), 0.95f * n[k].length())
                    << "a ground normal leans at " << p[k].x << ", " << p[k].y << ", " << p[k].z;
            }
        }
    }
    EXPECT_GT(ground, 0);
    EXPECT_GT(groundAtBorder, 0);
}

TEST_F(VoxelMesherSmoothTest, CornerDensitiesAndMaterialsFollowTheirSamples)
{
    write([](const CIVector3& p) {
        if (p.y == 20 && p.x == 10)
            return TOstrelData(2, 0, 0); // stone (no smooth material) above soil
        return p.y < 20 ? soil() : air();
    });
    tables()->setMaterialPriority(1, 5);
    tables()->setMaterialPriority(2, 5);
    qel_refptr<RecordingPainter> rec(new RecordingPainter());
    COzeMeshVoxelArray* m = prepared(CIntBox(8, 8, 8, 40, 40, 40), rec.get());
    // Outside the world: no data; a node cube takes 1.5 with the solid flag,
    // else 0; a voxel cube is skipped.
    SPropertyCacheElement s;
    s.x = 10;
    s.y = 1024;
    s.z = 10;
    s.size = 4;
    m->sampleLevel(s);
    EXPECT_GT(s.density, 2.0f);
    float d = -1;
    EXPECT_TRUE(m->cornerDensity(s, 4, true, &d));
    EXPECT_EQ(d, 0.0f);
    s.flags0 = COzeMeshVoxelArray::kSolidBit;
    EXPECT_TRUE(m->cornerDensity(s, 4, true, &d));
    EXPECT_EQ(d, 1.5f);
    EXPECT_FALSE(m->cornerDensity(s, 1, true, &d));
    // A corner without material stays without.
    s.shapeClass = 255;
    EXPECT_EQ(m->cornerMaterial(s, CIVector3(10, 19, 10), 1), -1);
    // A class beyond the 256 slots counts as none.
    s.shapeClass = 300;
    EXPECT_EQ(m->cornerMaterial(s, CIVector3(10, 19, 10), 1), -1);
    // Equal priority above: the corner keeps its own material; a higher one
    // wins.
    s.shapeClass = 1;
    tables()->getMaterialInfo(3)->priority = 9;
    EXPECT_EQ(m->cornerMaterial(s, CIVector3(11, 19, 10), 1), 1);
    finish(m);
}

TEST_F(VoxelMesherSmoothTest, ABindingPerLevelPaintsItsNodeCubesAndTheMainPainterEveryVoxel)
{
    writeSphere();
    qel_refptr<RecordingPainter> main(new RecordingPainter()), p1(new RecordingPainter()),
        p2(new RecordingPainter()), p3(new RecordingPainter());
    mesh(kSphereBox, {{main.get(), 0}, {p1.get(), 1}, {p2.get(), 2}, {p3.get(), 3}});
    ASSERT_FALSE(main->triangles.empty());
    // Cubes of edge 2, 4 and 8 stand at multiples of their edge (the nodes
    // of those edges; none lies on a face of the box).
    const std::pair<RecordingPainter*, int> levels[3] = {{p1.get(), 2}, {p2.get(), 4}, {p3.get(), 8}};
    for (const auto& [painter, edge] : levels) {
        ASSERT_FALSE(painter->triangles.empty()) << edge;
        for (const auto& t : painter->triangles)
            ASSERT_TRUE(t.origin.x % edge == 0 && t.origin.y % edge == 0 && t.origin.z % edge == 0) << edge;
    }
    // The coarser the level, the fewer triangles.
    EXPECT_GT(main->triangles.size(), p1->triangles.size());
    EXPECT_GT(p1->triangles.size(), p2->triangles.size());
    EXPECT_GT(p2->triangles.size(), p3->triangles.size());
}

TEST_F(VoxelMesherSmoothTest, WaterFacesGoStraightToTheWaterPainter)
{
    // A pool of water (amount 3, type 1) in a stone basin; the water form of
    // such a cell is {38, 0, 19}.
    TOstrelData w;
    w.setWaterAmount(3);
    w.setWaterType(1);
    const TOstrelData form = waterSubstitute(w);
    EXPECT_EQ(form, TOstrelData(38, 0, 19));
    EXPECT_EQ(waterSubstitute(stone()), stone());
    write([w](const CIVector3& p) {
        if (p.x < 10 || p.x > 13 || p.z < 10 || p.z > 13 || p.y < 10 || p.y > 12)
            return air();
        if (p.y == 10 || p.x == 10 || p.x == 13 || p.z == 10 || p.z == 13)
            return stone();
        return w;
    });
    qel_refptr<RecordingPainter> solid(new RecordingPainter()), water(new RecordingPainter());
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid.get(), 0}}, water.get());
    // The water's top: a 2 x 2 surface merged into one quad (its sides and
    // bottom lie against stone).
    ASSERT_EQ(water->polygons.size(), 1u);
    EXPECT_LT(water->polygons[0].polygon.faceNormal().y, -0.9f); // the top, wound into the water
    EXPECT_FALSE(solid->polygons.empty());
    // A water-only run paints the water alone.
    qel_refptr<RecordingPainter> solid2(new RecordingPainter()), water2(new RecordingPainter());
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {{solid2.get(), 0}}, water2.get(), false, true);
    EXPECT_TRUE(solid2->polygons.empty());
    EXPECT_EQ(water2->polygons.size(), 1u);
    // Without bindings the water is still meshed.
    qel_refptr<RecordingPainter> water3(new RecordingPainter());
    mesh(CIntBox(8, 8, 8, 40, 40, 40), {}, water3.get());
    EXPECT_EQ(water3->polygons.size(), 1u);
}

} // namespace
