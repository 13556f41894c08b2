// The far data of a big segment: names, its information file (checked with
// Python's zlib), its JPEG images (checked with ImageMagick), the refusal of
// damaged files, the column refresh, the world controller's order around a
// segment write, the area interface and the image jobs on a worker.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "containers/Array2D.h"
#include "containers/ZipArray.h"
#include "core/LogCapture.h"
#include "io/MemoryStream.h"
#include "resource/BitmapReference.h"
#include "system/JobQueue.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarImageJobs.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/far/FarUpdate.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"
#include "voxel/world/SegmentData.h"

namespace {

std::string script() { return std::string(ORB_SCENEMANAGER_SCRIPTS) + "/far_info.py"; }

class FarDataTest : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        rememberMainThread();
        controller.m_worldPath = fromUtf8(dir.string() + "/");
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        ASSERT_TRUE(storage->isValid());
    }
    void TearDown() override
    {
        storage = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }
    COzeRootNode* root() const { return storage->getRoot(); }
    COzeFarData* far(int x, int z) const { return root()->getFarDataEntry(CIVector2(x, z)); }
    std::string file(const COzeFarData* f, const char* ending) const
    {
        return toUtf8(f->getBaseName()) + ending;
    }
    // Heights i + 3 j, reserved zero, normals (i, j, 200).
    static void fill(COzeFarData* f)
    {
        f->allocateArrays();
        for (int j = 0; j < 256; ++j)
            for (int i = 0; i < 256; ++i) {
                f->m_heights.get(i, j) = uint16_t(i + 3 * j);
                f->m_reserved.get(i, j) = 0;
                unsigned char* n = &f->m_normals[(j * 256 + i) * 3];
                n[0] = uint8_t(i);
                n[1] = uint8_t(j);
                n[2] = 200;
            }
    }
    CVoxelColumnRecord* record(int cx, int cz) const { return storage->getSegmentData(CIVector2(cx, cz)); }

    CWorldControllerStandIn controller{1024, CQelString()};
    qel_refptr<COzeVoxelStorage> storage;
};

} // namespace

TEST_F(FarDataTest, NamesLockAndEmptyStartFollowTheIndex)
{
    struct Case {
        CIVector2 index;
        const char* tail;
    };
    for (const Case& c : {Case{CIVector2(-1, 0), "fardatan1xp0"}, Case{CIVector2(0, 0), "fardatap0xp0"},
                          Case{CIVector2(3, -2), "fardatap3xn2"}})
        EXPECT_EQ(toUtf8(COzeFarData::makeBaseName(CQelString(), c.index)), c.tail);
    EXPECT_EQ(toUtf8(COzeFarData::makeLockName(CIVector2(3, -2))), "COzeFarData(3, -2)");
    EXPECT_EQ(toUtf8(COzeFarData::makeMeshName(CIVector2(3, -2))), "farmesh(3, -2)");

    COzeFarData* f = far(-1, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_name, CQelString(u"\u00a7"));
    EXPECT_EQ(toUtf8(f->m_lock.lockName), "COzeFarData(-1, 0)");
    EXPECT_EQ(f->m_lock.object, f);
    EXPECT_EQ(f->m_jobState, 0);
    EXPECT_FALSE(f->m_infoLoaded);
    EXPECT_EQ(f->m_heights.width(), 1);
    EXPECT_EQ(f->m_normals.size(), 3);
    f->allocateArrays();
    EXPECT_EQ(f->m_heights.width(), 256);
    EXPECT_EQ(f->m_normals.size(), 256 * 256 * 3);
    EXPECT_EQ(f->m_reserved.get(0, 0), 0);
    EXPECT_EQ(f->m_reserved.get(255, 255), 0);
    // Arrays of the full size stay as they are.
    f->m_heights.get(9, 200) = 77;
    f->m_reserved.get(200, 9) = 78;
    f->allocateArrays();
    EXPECT_EQ(f->m_heights.get(9, 200), 77);
    EXPECT_EQ(f->m_reserved.get(200, 9), 78);
    f->unload();
    EXPECT_EQ(f->m_reserved.height(), 1);
    EXPECT_EQ(f->m_normals.size(), 3);

    // Outside the 5 x 5 grid there is no entry.
    EXPECT_EQ(far(3, 0), nullptr);
    EXPECT_EQ(storage->getFarDataEntry(CIVector2(-3, 0)), nullptr);
    qel_refptr<COzeRoot2DInterface> area(new COzeRoot2DInterface(COzeRoot2DInterface::KindFarMesh, root()));
    EXPECT_EQ(area->keyAt(CIVector2(0, 7)), nullptr);
    EXPECT_EQ(area->keyAt(CIVector2(2, 2)), far(2, 2));
    EXPECT_EQ(area->getArea().m_min, CIVector2(-2, -2));
    EXPECT_EQ(area->getArea().m_max, CIVector2(3, 3));
    // The map is the world's: its 16 columns each side of 0 end on segment
    // 2's edge, so segment 2 (no column of the world) is not on it.
    qel_refptr<COzeRoot2DInterface> map(new COzeRoot2DInterface(COzeRoot2DInterface::KindMap, root()));
    EXPECT_EQ(map->getArea(), CIntRect(-2, -2, 2, 2));
}

TEST_F(FarDataTest, TheInformationFileInflatesToTheExactLayoutAndRotates)
{
    COzeFarData* f = far(0, 0);
    fill(f);
    ASSERT_EQ(f->save(), 0);
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "check", file(f, ".info")}, &out), 0) << out;
    int64_t heightSum = 0, normalSum = 0;
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) {
            heightSum += i + 3 * j;
            normalSum += i + j + 200;
        }
    EXPECT_EQ(out, "ok 458785 " + std::to_string(heightSum) + " " + std::to_string(normalSum) + " 26\n");
    EXPECT_FALSE(std::filesystem::exists(file(f, ".infoold1")));

    f->m_heights.get(0, 0) = 999;
    ASSERT_EQ(f->save(), 0);
    EXPECT_TRUE(std::filesystem::exists(file(f, ".infoold1")));

    // Reading back gives the samples of the second save.
    COzeFarData* other = far(1, 0);
    std::filesystem::copy_file(file(f, ".info"), file(other, ".info"));
    EXPECT_EQ(other->load(), 0);
    EXPECT_EQ(other->m_heights.get(0, 0), 999);
    EXPECT_EQ(other->m_heights.get(255, 255), 255 + 3 * 255);
    EXPECT_EQ(other->m_normals[(7 * 256 + 5) * 3 + 2], 200);
    EXPECT_FALSE(other->m_mapPresent);
    EXPECT_FALSE(other->m_meshTexturePresent);
}

TEST_F(FarDataTest, StoredWidthsOfOneStillFillFullArrays)
{
    COzeFarData* f = far(0, 0);
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "write", file(f, ".info"), "1", "1"}), 0);
    EXPECT_EQ(f->load(), 0);
    ASSERT_EQ(f->m_heights.width(), 256);
    ASSERT_EQ(f->m_heights.height(), 256);
    EXPECT_EQ(f->m_heights.get(5, 7), 5 + 256 * 7);
    EXPECT_EQ(f->m_heights.get(255, 255), 65535);
    EXPECT_EQ(f->m_normals[(200 * 256 + 100) * 3 + 0], 100);
    EXPECT_EQ(f->m_normals[(200 * 256 + 100) * 3 + 1], 200);
}

TEST_F(FarDataTest, AMissingOrDamagedInformationFileChangesNothing)
{
    COzeFarData* f = far(0, 0);
    fill(f);
    ASSERT_EQ(f->save(), 0);
    const std::string good = fileBytes(toUtf8(f->getBaseName()).substr(dir.string().size() + 1) + ".info");

    COzeFarData* g = far(1, 1);
    g->allocateArrays();
    g->m_heights.get(3, 3) = 4242;
    // No file: nothing happens.
    EXPECT_EQ(g->load(), COzeFarData::LoadNoInfo);
    EXPECT_EQ(g->m_heights.get(3, 3), 4242);

    // A wrong magic and a body that ends early: not loaded, one line each,
    // the samples stay.
    const std::string name = toUtf8(g->getBaseName()).substr(dir.string().size() + 1) + ".info";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Deflated bytes cut short, and a stream of another magic number.
    std::string otherMagic;
    {
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                        "import zlib,sys,struct;open(sys.argv[1],'wb').write(zlib.compress("
                                        "struct.pack('<iiB',0x2312002,21,1)+bytes(458776)))",
                                        dir.string() + "/magic.bin"}),
                  0);
        otherMagic = fileBytes("magic.bin");
    }
    for (const Case& c : {Case{"wrong magic number", otherMagic}, Case{"file ends early", good.substr(0, good.size() / 2)}}) {
        putFile(name, c.bytes);
        testsupport::LogCapture log;
        EXPECT_NE(g->load(), 0) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_TRUE(log.contains(c.what)) << c.what;
        EXPECT_EQ(g->m_heights.get(3, 3), 4242) << c.what;
    }

    // The area interface does not count a damaged far data as loaded.
    qel_refptr<COzeRoot2DInterface> info(new COzeRoot2DInterface(3, root()));
    testsupport::QuietLog quiet;
    EXPECT_EQ(info->createLoadJob(g), nullptr);
    EXPECT_FALSE(g->m_infoLoaded);
}

TEST_F(FarDataTest, ImagesAreJpegFilesThatAnIndependentDecoderReadsAndThatLoadBack)
{
    storage->createBigSegment(CIVector2(0, 0));
    COzeFarData* f = far(0, 0);
    f->m_infoLoaded = true;
    ASSERT_TRUE(f->runMapJob());
    ASSERT_TRUE(f->runMeshTextureJob());
    EXPECT_TRUE(f->m_mapPresent);
    EXPECT_TRUE(f->m_meshTexturePresent);
    EXPECT_FALSE(f->m_farMeshCurrent);
    EXPECT_EQ(f->m_jobState, 0);
    EXPECT_FALSE(f->isBusy());
    ASSERT_NE(f->m_mapImage, nullptr);
    EXPECT_EQ(f->m_mapImage->getBitmap()->getWrapS(), 3);
    EXPECT_EQ(f->m_mapImage->getBitmap()->getWrapT(), 3);
    ASSERT_EQ(f->save(), 0);

    for (const char* ending : {"_map.jpg", "_mesh.jpg"}) {
        std::string out;
        ASSERT_EQ(testsupport::runTool({"identify", "-format", "%m %w %h", file(f, ending)}, &out), 0) << ending;
        EXPECT_EQ(out, "JPEG 256 256") << ending;
    }
    // Saved again unchanged, the files and their (missing) backups stay;
    // a changed map goes in with the previous one as its backup.
    ASSERT_EQ(f->save(), 0);
    EXPECT_FALSE(std::filesystem::exists(file(f, "_map.jpgold1")));
    f->m_mapImage->getBitmap()->fill(CVector4(1, 0, 0, 1));
    ASSERT_EQ(f->save(), 0);
    EXPECT_TRUE(std::filesystem::exists(file(f, "_map.jpgold1")));
    EXPECT_FALSE(std::filesystem::exists(file(f, "_mesh.jpgold1")));

    // Only the info file: arrays filled, both images not present.
    COzeFarData* g = far(1, 0);
    std::filesystem::copy_file(file(f, ".info"), file(g, ".info"));
    ASSERT_EQ(g->load(), 0);
    EXPECT_EQ(g->m_heights.width(), 256);
    EXPECT_FALSE(g->m_mapPresent);
    EXPECT_FALSE(g->m_meshTexturePresent);
    // With the images: loaded through the resource controller, wrap 3.
    std::filesystem::copy_file(file(f, "_map.jpg"), file(g, "_map.jpg"));
    ASSERT_EQ(g->load(), 0);
    ASSERT_TRUE(g->m_mapPresent);
    EXPECT_EQ(g->m_mapImage->getBitmap()->getWidth(), 256);
    EXPECT_EQ(g->m_mapImage->getBitmap()->getWrapT(), 3);
    EXPECT_FALSE(g->m_meshTexturePresent);
}

TEST_F(FarDataTest, AFailedSaveIsReportedAndKeepsThePreviousFiles)
{
    COzeFarData* f = far(0, 0);
    fill(f);
    ASSERT_EQ(f->save(), 0);
    const std::string before = fileBytes("fardatap0xp0.info");
    f->m_heights.get(0, 0) = 7;
    // The new file cannot be made: a folder stands in its way.
    std::filesystem::create_directories(dir / "fardatap0xp0.infonew" / "x");
    testsupport::LogCapture log;
    EXPECT_NE(f->save(), 0);
    EXPECT_TRUE(log.contains("fardatap0xp0.info"));
    EXPECT_EQ(fileBytes("fardatap0xp0.info"), before);
}

TEST(FarDataScanner, LevelsFollowTheWidthAndMarksRiseWhenAllFourChildrenAgree)
{
    EXPECT_EQ(qel_refptr<COzeFarDataScanner>(new COzeFarDataScanner(CIVector2(0, 0), CIVector2(1, 1)))->getLevelCount(),
              0);
    qel_refptr<COzeFarDataScanner> s(new COzeFarDataScanner(CIVector2(128, 256), CIVector2(128, 128)));
    ASSERT_EQ(s->getLevelCount(), 7);
    EXPECT_EQ(s->level(6).width(), 2);
    EXPECT_EQ(s->mark(0, 0, 5), 0);
    EXPECT_EQ(s->mark(1, 0, 5), 0);
    EXPECT_EQ(s->mark(0, 1, 1), 0);
    EXPECT_EQ(s->mark(1, 1, 5), 0);
    EXPECT_EQ(s->get(1, 0, 0), 1);
    EXPECT_FALSE(s->isDone(1, 0, 0));
    s->mark(0, 1, 5);
    EXPECT_TRUE(s->isDone(1, 0, 0));
    EXPECT_FALSE(s->isDone(2, 0, 0));
}

TEST_F(FarDataTest, TheRefreshSkipsBusyColumnsAndPacksTheSurfaceOfOthers)
{
    storage->createBigSegment(CIVector2(0, 0));
    // Ground of type 1 up to y 99 over the first column block, air above it
    // and water to y 109 on a strip.
    storage->setSingleData(CIntBox(0, 0, 0, 128, 100, 128), TOstrelData(1, 0, 0));
    storage->setSingleData(CIntBox(0, 100, 0, 128, 1024, 128), TOstrelData(0, 0, 0));
    storage->setSingleData(CIntBox(0, 100, 0, 16, 110, 128), TOstrelData(0, 0, 5));
    auto* r = static_cast<COstrelSegmentData128*>(record(0, 0));
    ASSERT_NE(r, nullptr);
    r->setFarViewOutdated(true);
    r->getSegment(3)->setState(2);
    storage->updateFarData(CIVector2(0, 0));
    EXPECT_TRUE(r->isChanged());
    EXPECT_EQ(r->m_heightMin, -1); // not generated yet

    r->getSegment(3)->setState(4);
    storage->updateFarData(CIVector2(0, 0));
    EXPECT_FALSE(r->isChanged());
    EXPECT_EQ(r->m_cells.getState(), 3);
    EXPECT_EQ(r->m_heightMax, 99);
    EXPECT_EQ(r->m_heightMin, 99);
    EXPECT_EQ(r->m_heightMin2, 99);
    EXPECT_EQ(r->m_heightMax2, 99);
    ASSERT_TRUE(r->m_cells.beginRead());
    EXPECT_EQ(r->m_cells.get(40, 40).topHeight(), 99u);
    EXPECT_EQ(r->m_cells.get(40, 40).topType(), 1u);
    EXPECT_EQ(r->m_cells.get(3, 40).waterHeight(), 109u);
    EXPECT_EQ(r->m_cells.get(3, 40).topHeight(), 99u); // the ground under the water
    EXPECT_EQ(r->m_cells.get(40, 40).waterHeight(), 0u);
    r->m_cells.end();

    // A missing record is skipped.
    EXPECT_FALSE(updateFarData(root(), CIVector2(40, 0)));
}

TEST_F(FarDataTest, AColumnNoScannedNodeReachesKeepsItsValuesAndTheRangeStaysOpen)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 1024, 1024, 1024), TOstrelData());
    auto* r = static_cast<COstrelSegmentData128*>(record(0, 0));
    ASSERT_NE(r, nullptr);
    r->m_cells.setSize(128, 128);
    r->m_cells.get(5, 6).setTopHeight(77);
    r->m_cells.get(5, 6).setWaterHeight(88);
    r->m_cells.compress();
    // Empty space only: no column is touched.
    ASSERT_TRUE(updateFarData(root(), CIVector2(0, 0)));
    EXPECT_EQ(r->m_heightMin, 16384);
    EXPECT_EQ(r->m_heightMax, 0);
    ASSERT_TRUE(r->m_cells.beginRead());
    EXPECT_EQ(r->m_cells.get(5, 6).topHeight(), 77u);
    EXPECT_EQ(r->m_cells.get(5, 6).waterHeight(), 88u);
    r->m_cells.end();
}

TEST(FarDataScan, NodesWhoseColumnsAreDoneAreNeitherEnteredNorScanned)
{
    std::vector<TGenerationInfo> cells(128 * 128);
    qel_refptr<COzeUpdateFarData> scan(
        new COzeUpdateFarData(CIntBox(0, 0, 0, 128, 1024, 128), nullptr, cells.data(), nullptr));
    // Columns 0..63 x 0..63 have their top and their water.
    for (int x = 0; x < 64; ++x)
        for (int z = 0; z < 64; ++z)
            scan->m_scanner->mark(x, z, COzeFarDataScanner::Done);
    ASSERT_TRUE(scan->m_scanner->isDone(6, 0, 0));
    CIntBox node(0, 896, 0, 128, 1024, 128);
    STraverseNodeInfo info;
    info.box = &node;
    scan->selectChildren(nullptr, &info);
    EXPECT_EQ(info.mask, 0xFA); // children 0 and 2 (x and z below 64) left out
    // A solid single leaf over done columns records nothing there.
    CIntBox leafBox(0, 0, 0, 64, 64, 64);
    qel_refptr<COzeSingleNode> leaf(new COzeSingleNode(64, nullptr));
    leaf->m_value = TOstrelData(2, 0, 0);
    STraverseNodeInfo leafInfo;
    leafInfo.box = &leafBox;
    scan->visitSingleLeaf(leaf.get(), &leafInfo);
    EXPECT_EQ(cells[size_t(10) * 128 + 10].topHeight(), 0u);
    EXPECT_EQ(scan->m_maximum, 0);
    // Over columns still open it records its top (one above its highest voxel).
    CIntBox openBox(64, 0, 0, 128, 64, 64);
    leafInfo.box = &openBox;
    scan->visitSingleLeaf(leaf.get(), &leafInfo);
    EXPECT_EQ(cells[size_t(70) * 128 + 10].topHeight(), 64u);
    EXPECT_EQ(scan->m_maximum, 64);
}

TEST_F(FarDataTest, WritingABigSegmentRefreshesThenBuildsAndSavesOnlyLoadedFarData)
{
    storage->createBigSegment(CIVector2(0, 0));
    // Ground to y 63 (aligned single leaves report one above their top: 64),
    // air above.
    storage->setSingleData(CIntBox(0, 0, 0, 1024, 64, 1024), TOstrelData(2, 0, 0));
    storage->setSingleData(CIntBox(0, 64, 0, 1024, 1024, 1024), TOstrelData(0, 0, 0));
    auto* r = static_cast<COstrelSegmentData128*>(record(1, 2));
    r->setFarViewOutdated(true);
    COzeFarData* f = far(0, 0);

    // The controller double: the segment write notes what it finds.
    std::vector<std::string> journal;
    auto write = [&] {
        journal.push_back(r->isChanged() ? "write before refresh" : "write");
        journal.push_back(f->m_mapPresent ? "map early" : "no map yet");
        return 0;
    };
    // Never loaded: refreshed and written, but no far data is built.
    EXPECT_EQ(writeBigSegmentWithFarView(storage.get(), root(), CIVector2(0, 0), true, write), 0);
    EXPECT_FALSE(std::filesystem::exists(file(f, ".info")));
    EXPECT_FALSE(f->m_mapPresent);

    f->m_infoLoaded = true;
    r->setFarViewOutdated(true);
    EXPECT_EQ(writeBigSegmentWithFarView(storage.get(), root(), CIVector2(0, 0), true, write), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"write", "no map yet", "write", "no map yet"}));
    EXPECT_TRUE(f->m_mapPresent);
    EXPECT_TRUE(f->m_meshTexturePresent);
    EXPECT_TRUE(std::filesystem::exists(file(f, ".info")));
    EXPECT_TRUE(std::filesystem::exists(file(f, "_map.jpg")));
    EXPECT_TRUE(std::filesystem::exists(file(f, "_mesh.jpg")));
    // The mesh-texture job took the refreshed heights of column (1, 2), and
    // wrote the column's second height range.
    EXPECT_EQ(f->m_heights.get(32 + 5, 64 + 5), uint16_t(64 * 65535 / 4096));
    EXPECT_EQ(r->m_heightMax, 64);
    EXPECT_EQ(r->m_heightMin2, 64);
    EXPECT_EQ(r->m_heightMax2, 64);
}

TEST_F(FarDataTest, TheAreaInterfaceLoadsBuildsHandsOutAndReleases)
{
    storage->createBigSegment(CIVector2(0, 0));
    COzeFarData* f = far(0, 0);
    qel_refptr<COzeRoot2DInterface> info(new COzeRoot2DInterface(3, root()));
    qel_refptr<COzeRoot2DInterface> map(new COzeRoot2DInterface(0, root()));
    qel_refptr<COzeRoot2DInterface> texture(new COzeRoot2DInterface(1, root()));

    EXPECT_FALSE(map->canLoad(f));
    EXPECT_TRUE(info->canLoad(f));
    EXPECT_EQ(info->createLoadJob(f), nullptr);
    EXPECT_TRUE(f->m_infoLoaded);
    EXPECT_TRUE(info->isUpToDate(f));
    // The map waits until every column has its heights.
    EXPECT_FALSE(map->canLoad(f));
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            storage->updateFarData(CIVector2(x, z));
    EXPECT_TRUE(map->canLoad(f));

    // A map job holds the lock; the image is not handed out meanwhile.
    f->m_mapCurrent = false;
    qel_refptr<CBaseJob> job(map->createLoadJob(f));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(toUtf8(f->m_lock.ownerName), "COzeCreateMapJob");
    EXPECT_EQ(f->m_jobState, 2);
    EXPECT_FALSE(map->canFree(f));
    EXPECT_FALSE(texture->canLoad(f));
    EXPECT_EQ(map->getResource(f), nullptr);
    job->executeJob(0, 0);
    job->finishJob();
    job = nullptr;
    EXPECT_EQ(f->m_jobState, 0);
    EXPECT_EQ(map->getResource(f), f->m_mapImage.get());
    EXPECT_FALSE(map->isUpToDate(f));
    map->markUpToDate(f);
    EXPECT_TRUE(map->isUpToDate(f));
    EXPECT_EQ(map->createLoadJob(f), nullptr);

    // While the mesh-texture job works, the map image is still handed out.
    job = texture->createLoadJob(f);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(f->m_jobState, 3);
    EXPECT_EQ(map->getResource(f), f->m_mapImage.get());
    EXPECT_EQ(texture->getResource(f), nullptr);
    job->executeJob(0, 0);
    job->finishJob();
    job = nullptr;
    EXPECT_EQ(texture->getResource(f), f->m_meshTexture.get());

    map->setFreeOnRelease(true);
    EXPECT_EQ(map->createFreeJob(f), nullptr);
    EXPECT_FALSE(f->m_mapPresent);
    EXPECT_EQ(info->createFreeJob(f), nullptr);
    EXPECT_FALSE(f->m_infoLoaded);
    EXPECT_EQ(f->m_heights.width(), 1);
    EXPECT_FALSE(f->m_meshTexturePresent);
}

TEST_F(FarDataTest, LoadAndSaveJobsRunTheFilesAndMarkLoaded)
{
    COzeFarData* f = far(0, 0);
    fill(f);
    {
        CThreadNormalJobQueue queue(1);
        qel_refptr<COzeSaveFarDataJob> save(new COzeSaveFarDataJob(f));
        queue.addJob(save.get());
        ASSERT_TRUE(save->waitFinished());
        EXPECT_EQ(save->m_result, 0);
    }
    COzeFarData* g = far(1, 0);
    std::filesystem::copy_file(file(f, ".info"), file(g, ".info"));
    {
        qel_refptr<COzeLoadFarDataJob> load(new COzeLoadFarDataJob(g));
        load->executeJob(0, 0);
        EXPECT_FALSE(g->m_infoLoaded);
    }
    EXPECT_TRUE(g->m_infoLoaded);
    EXPECT_EQ(g->m_heights.get(10, 10), 40);
}

// Run under ThreadSanitizer with a -DORB_TSAN=ON build: the jobs read copies
// of the packed cells, so refreshing the columns meanwhile is no race. The
// copies last only until the job has read them.
TEST_F(FarDataTest, ImageJobsOnAWorkerWhileTheMainThreadRefreshesColumns)
{
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 1024, 64, 1024), TOstrelData(3, 0, 0));
    storage->setSingleData(CIntBox(0, 64, 0, 1024, 1024, 1024), TOstrelData(0, 0, 0));
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            storage->updateFarData(CIVector2(x, z));
    COzeFarData* f = far(0, 0);
    qel_refptr<COzeCreateMapJob> map(f->createMapJob());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(f->createMeshTextureJob(), nullptr); // busy
    COzeFarData* g = far(1, 0);
    qel_refptr<COzeCreateMeshTextureJob> texture(g->createMeshTextureJob());
    EXPECT_GT(map->copiedBytes(), 0);
    {
        CThreadNormalJobQueue queue(2);
        queue.addJob(map.get());
        queue.addJob(texture.get());
        storage->setSingleData(CIntBox(0, 64, 0, 1024, 128, 1024), TOstrelData(3, 0, 0));
        for (int round = 0; round < 3; ++round)
            for (int z = 0; z < 8; ++z)
                for (int x = 0; x < 8; ++x) {
                    static_cast<COstrelSegmentData128*>(record(x, z))->setFarViewOutdated(true);
                    storage->updateFarData(CIVector2(x, z));
                }
        ASSERT_TRUE(map->waitFinished());
        ASSERT_TRUE(texture->waitFinished());
    }
    // A job reads each column once: its copies are gone once it is done.
    EXPECT_EQ(map->copiedBytes(), 0);
    EXPECT_EQ(texture->copiedBytes(), 0);
    map->finishJob();
    texture->finishJob();
    EXPECT_TRUE(map->isDone());
    EXPECT_TRUE(texture->isDone());
    map = nullptr;
    EXPECT_TRUE(f->m_mapPresent);
    EXPECT_FALSE(f->isBusy());
}

namespace {

// A controller whose far material table the main thread rewrites at will.
class ChangingColoursController : public CWorldControllerStandIn {
public:
    int getFarMaterialCount() const override { return int(colours.size()); }
    CVector4 getFarMaterialColour(int material, int, int) const override { return colours[size_t(material)]; }
    std::vector<CVector4> colours{CVector4(1.0f, 0.0f, 0.0f, 1.0f)};
};

} // namespace

TEST_F(FarDataTest, ImageJobsKeepTheMaterialColoursTheyWereMadeWith)
{
    ChangingColoursController colours;
    storage = nullptr;
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &colours);
    storage->createBigSegment(CIVector2(0, 0));
    storage->setSingleData(CIntBox(0, 0, 0, 1024, 64, 1024), TOstrelData(3, 0, 0));
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            storage->updateFarData(CIVector2(x, z));
    COzeFarData* f = far(0, 0);
    qel_refptr<COzeCreateMapJob> map(f->createMapJob()); // made while material 0 is red
    ASSERT_NE(map, nullptr);
    {
        CThreadNormalJobQueue queue(1);
        colours.colours.assign(1, CVector4(0.0f, 0.0f, 1.0f, 1.0f));
        queue.addJob(map.get());
        // The table is rebuilt (and its storage moved) while the job runs.
        for (int round = 0; round < 2000 && !map->isFinished(); ++round)
            colours.colours = std::vector<CVector4>(size_t(1 + round % 90), CVector4(0.0f, float(round % 2), 1.0f, 1.0f));
        ASSERT_TRUE(map->waitFinished());
    }
    map->finishJob();
    ASSERT_TRUE(map->isDone());
    Array2D<CVector4> pixels;
    f->m_mapImage->getBitmap()->getAsArrayVec(pixels, nullptr);
    ASSERT_EQ(pixels.width(), 256);
    for (const CIVector2& p : {CIVector2(0, 0), CIVector2(100, 37), CIVector2(255, 255)}) {
        const CVector4 c = pixels.get(p.x, p.y);
        EXPECT_GT(c.x, 0.4f) << p.x << ", " << p.y;
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_EQ(c.z, 0.0f);
    }
    map = nullptr;
    storage = nullptr;
}

// --- the values of the map and mesh-texture images

namespace {

const CVector4 kWaterColour(0.0f, 0.2f, 1.0f, 1.0f);
// The light of flat ground: 0.5 x (n . light) + 0.5 with n = (0, 1, 0).
constexpr float kFlatLight = 0.5f * 0.81649655f + 0.5f;

// A segment whose far materials 0 .. 70 have their own colours (70 the
// water's), with the column records filled by the tests.
class FarImageValues : public FarDataTest {
protected:
    void SetUp() override
    {
        FarDataTest::SetUp();
        storage = nullptr;
        palette.m_worldPath = fromUtf8(dir.string() + "/");
        palette.colours.clear();
        for (int m = 0; m <= 70; ++m)
            palette.colours.push_back(colourOf(m));
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &palette);
        storage->createBigSegment(CIVector2(0, 0));
    }
    void TearDown() override
    {
        storage = nullptr;
        FarDataTest::TearDown();
    }
    static CVector4 colourOf(int m)
    {
        return m == 70 ? kWaterColour : CVector4(float(m) / 100.0f, 0.5f, 0.25f, 1.0f);
    }
    // Every voxel column of record (cx, cz): top and water height, far
    // material.
    void fillColumn(int cx, int cz, uint32_t top, uint32_t water, uint32_t material)
    {
        TGenerationInfo cell{};
        cell.setTopHeight(top);
        cell.setWaterHeight(water);
        cell.setSurface(1, material);
        ZipArray2D<TGenerationInfo>& cells = record(cx, cz)->m_cells;
        cells.setSize(128, 128);
        for (int x = 0; x < 128; ++x)
            for (int z = 0; z < 128; ++z)
                cells.get(x, z) = cell;
        cells.compress();
    }
    void fillAll(uint32_t top, uint32_t material)
    {
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x)
                fillColumn(x, z, top, 0, material);
    }
    // Pixel (px, pz) of the segment in an image (its rows are stored upside
    // down: the bottom row is the lowest z).
    static CVector4 pixel(CBitmapReference* image, int px, int pz)
    {
        Array2D<CVector4> pixels;
        image->getBitmap()->getAsArrayVec(pixels, nullptr);
        return pixels.get(px, 255 - pz);
    }
    static void expectColour(const CVector4& got, const CVector4& want, const std::string& what)
    {
        EXPECT_NEAR(got.x, want.x, 1.5f / 255.0f) << what;
        EXPECT_NEAR(got.y, want.y, 1.5f / 255.0f) << what;
        EXPECT_NEAR(got.z, want.z, 1.5f / 255.0f) << what;
    }
    const unsigned char* normal(COzeFarData* f, int x, int z) const { return &f->m_normals[(z * 256 + x) * 3]; }

    ChangingColoursController palette;
};

CVector4 lit(const CVector4& c, float light) { return CVector4(c.x * light, c.y * light, c.z * light, 1.0f); }

CVector4 blend(const CVector4& c, const CVector4& water, float w)
{
    return CVector4(c.x + w * (water.x - c.x), c.y + w * (water.y - c.y), c.z + w * (water.z - c.z), 1.0f);
}

} // namespace

TEST_F(FarImageValues, MapPixelsBlendWaterByDepthAndLightFlatGroundAtItsNormal)
{
    struct Case {
        const char* what;
        uint32_t top, water, material;
        CVector4 colour; // before the light
    };
    const CVector4 ground = colourOf(5);
    for (const Case& c : {Case{"flat land", 40, 0, 5, ground},
                          Case{"water 16 deep: weight 1", 40, 56, 5, kWaterColour},
                          Case{"water 30 deep: weight clamped to 1", 40, 70, 5, kWaterColour},
                          Case{"water 1 deep: weight 0.34375", 40, 41, 5, blend(ground, kWaterColour, 0.34375f)},
                          Case{"water below the top: none", 40, 30, 5, ground},
                          Case{"a material past the table: the last", 40, 0, 500, colourOf(70)}}) {
        // Column (0, 0) alone; the others stay empty (height 0).
        fillColumn(0, 0, c.top, c.water, c.material);
        COzeFarData* f = far(0, 0);
        ASSERT_TRUE(f->runMapJob()) << c.what;
        const CVector4 want = lit(c.colour, kFlatLight);
        // Inside the column, and on the segment's edges, where the missing
        // neighbour is the pixel itself: flat.
        for (const CIVector2& p : {CIVector2(16, 16), CIVector2(0, 16), CIVector2(16, 0), CIVector2(0, 0)})
            expectColour(pixel(f->m_mapImage.get(), p.x, p.y), want,
                         std::string(c.what) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
        // Beside the empty column (1, 0) the ground slopes down.
        const CVector4 slope = pixel(f->m_mapImage.get(), 31, 16);
        EXPECT_GT(std::abs(slope.x - want.x) + std::abs(slope.y - want.y) + std::abs(slope.z - want.z), 0.02f)
            << c.what;
    }
}

TEST_F(FarImageValues, ASavedMapDecodesToFlatLandAtItsLightWithinThreeLevels)
{
    fillAll(40, 33);
    COzeFarData* f = far(0, 0);
    f->m_infoLoaded = true;
    ASSERT_TRUE(f->runMapJob());
    ASSERT_EQ(f->save(), 0);
    const CVector4 want = lit(colourOf(33), kFlatLight);
    // The decoder's pixel (x, row): row 0 is the top, the segment's highest z.
    for (const CIVector2& p : {CIVector2(16, 16), CIVector2(100, 200), CIVector2(250, 3)}) {
        std::string out;
        const std::string at = "p{" + std::to_string(p.x) + "," + std::to_string(255 - p.y) + "}";
        ASSERT_EQ(testsupport::runTool({"identify", "-format",
                                        "%[fx:int(255*" + at + ".r+0.5)] %[fx:int(255*" + at + ".g+0.5)] %[fx:int(255*" +
                                            at + ".b+0.5)]",
                                        file(f, "_map.jpg")},
                                       &out),
                  0);
        int r = -1, g = -1, b = -1;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d", &r, &g, &b), 3) << out;
        EXPECT_NEAR(r, want.x * 255.0f, 3.0f) << out;
        EXPECT_NEAR(g, want.y * 255.0f, 3.0f) << out;
        EXPECT_NEAR(b, want.z * 255.0f, 3.0f) << out;
    }
}

TEST_F(FarImageValues, MeshTextureHeightsScaleTopHeightsAndFlatMapsGiveTheUpNormal)
{
    struct Case {
        uint32_t top;
        unsigned short height; // 4095 x 65535 / 4096, truncated
    };
    for (const Case& c : {Case{4095, 65519}, Case{0, 0}, Case{1, 15}, Case{2048, 32767}}) {
        fillAll(c.top, 2);
        COzeFarData* f = far(0, 0);
        ASSERT_TRUE(f->runMeshTextureJob());
        for (const CIVector2& p : {CIVector2(0, 0), CIVector2(128, 77), CIVector2(255, 255)}) {
            EXPECT_EQ(f->m_heights.get(p.x, p.y), c.height) << c.top;
            const unsigned char* n = normal(f, p.x, p.y);
            EXPECT_EQ(std::vector<int>({n[0], n[1], n[2]}), std::vector<int>({127, 255, 127})) << c.top;
        }
        expectColour(pixel(f->m_meshTexture.get(), 200, 30), colourOf(2), "texture");
        // The column ranges go into the records' second copies.
        EXPECT_EQ(record(3, 4)->m_heightMin2, int32_t(c.top));
        EXPECT_EQ(record(3, 4)->m_heightMax2, int32_t(c.top));
    }
}

TEST_F(FarImageValues, MeshTextureEdgesUseTheirOwnHeightAndMaterialsAreClamped)
{
    // High ground on the last column and the last row of records, low
    // elsewhere; far material 900 past the table.
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            fillColumn(x, z, x == 7 || z == 7 ? 4000 : 0, 0, 900);
    COzeFarData* f = far(0, 0);
    ASSERT_TRUE(f->runMeshTextureJob());
    // The last column and row repeat their own height: flat there, where a
    // wrapped neighbour would be the low ground of the first column or row.
    for (const CIVector2& p : {CIVector2(255, 100), CIVector2(100, 255), CIVector2(255, 255)}) {
        const unsigned char* n = normal(f, p.x, p.y);
        EXPECT_EQ(std::vector<int>({n[0], n[1], n[2]}), std::vector<int>({127, 255, 127})) << p.x << ", " << p.y;
    }
    // Where the high ground begins the normal leans away from it.
    const unsigned char* step = normal(f, 224, 100);
    EXPECT_LT(step[0], 127);
    EXPECT_LT(step[1], 255);
    expectColour(pixel(f->m_meshTexture.get(), 10, 10), colourOf(70), "material 900");
}

TEST_F(FarImageValues, BusyRecordsAreLeftOutOfTheImagesAndTheRefreshAndStayChanged)
{
    fillAll(100, 7);
    COzeFarData* f = far(0, 0);
    ASSERT_TRUE(f->runMapJob());
    ASSERT_TRUE(f->runMeshTextureJob());
    EXPECT_TRUE(f->m_meshTextureCurrent);
    // Record (2, 0) is being generated while its cells show other ground.
    fillAll(300, 9);
    auto* busy = static_cast<COstrelSegmentData128*>(record(2, 0));
    busy->setGenerating(true);
    busy->setFarViewOutdated(true);
    qel_refptr<COzeCreateMeshTextureJob> texture(f->createMeshTextureJob());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getBusyColumnCount(), 1);
    texture->executeJob(0, 0);
    texture->finishJob();
    texture = nullptr;
    EXPECT_FALSE(f->m_meshTextureCurrent); // to be made again
    EXPECT_EQ(f->m_heights.get(64 + 5, 5), 1599);    // 100 x 65535 / 4096: kept
    EXPECT_EQ(f->m_heights.get(5, 5), 4799);         // 300 x 65535 / 4096: new
    EXPECT_EQ(busy->m_heightMin2, 100);
    EXPECT_EQ(record(1, 0)->m_heightMin2, 300);
    f->m_mapCurrent = true;
    ASSERT_TRUE(f->runMapJob());
    EXPECT_FALSE(f->m_mapCurrent);
    // The fresh image is not painted where the busy record lies.
    const CVector4 painted = lit(colourOf(9), kFlatLight);
    expectColour(pixel(f->m_mapImage.get(), 16, 16), painted, "painted");
    EXPECT_GT(std::abs(pixel(f->m_mapImage.get(), 64 + 16, 16).x - painted.x), 0.02f);
    // The refresh leaves the record alone and changed.
    EXPECT_FALSE(updateFarData(root(), CIVector2(2, 0)));
    EXPECT_TRUE(busy->isChanged());
    busy->setGenerating(false);
    EXPECT_TRUE(updateFarData(root(), CIVector2(2, 0)));
    EXPECT_FALSE(busy->isChanged());
}

TEST_F(FarImageValues, AMeshTextureThatLeftBusyRecordsOutIsMadeAgainOnceTheyAreFree)
{
    fillAll(100, 7);
    COzeFarData* f = far(0, 0);
    f->m_infoLoaded = true;
    qel_refptr<COzeRoot2DInterface> texture(new COzeRoot2DInterface(1, root()));
    auto* busy = static_cast<COstrelSegmentData128*>(record(2, 0));
    busy->setGenerating(true);
    // The first texture is made with the busy record left out.
    ASSERT_TRUE(texture->canLoad(f));
    qel_refptr<CBaseJob> job(texture->createLoadJob(f));
    ASSERT_NE(job, nullptr);
    job->executeJob(0, 0);
    job->finishJob();
    job = nullptr;
    ASSERT_FALSE(f->m_meshTextureCurrent);
    ASSERT_TRUE(f->m_meshTexturePresent);
    // Made again now, it would leave the same record out: it waits.
    EXPECT_FALSE(texture->canLoad(f));
    busy->setGenerating(false);
    ASSERT_TRUE(texture->canLoad(f));
    job = texture->createLoadJob(f);
    ASSERT_NE(job, nullptr);
    job->executeJob(0, 0);
    job->finishJob();
    job = nullptr;
    EXPECT_TRUE(f->m_meshTexturePresent);
    // A current texture is not made again (createLoadJob answers nothing).
    texture->markUpToDate(f);
    EXPECT_TRUE(texture->canLoad(f));
    EXPECT_EQ(texture->createLoadJob(f), nullptr);
}

TEST_F(FarImageValues, AQueueDestroyedWithAQueuedImageJobCancelsItAndItsReleaseLeavesTheFarDataIdle)
{
    fillAll(40, 3);
    COzeFarData* f = far(0, 0);
    qel_refptr<COzeCreateMapJob> map(f->createMapJob());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(f->isBusy());
    EXPECT_EQ(f->m_jobState, COzeFarData::JobMap);
    {
        CThreadNormalJobQueue queue(0); // never runs a job
        queue.addJob(map.get());
    }
    EXPECT_TRUE(map->isCancelled());
    EXPECT_FALSE(map->waitFinished());
    EXPECT_FALSE(map->isDone());
    map = nullptr;
    EXPECT_FALSE(f->isBusy());
    EXPECT_EQ(f->m_lock.ownerName, CQelString());
    EXPECT_EQ(f->m_jobState, COzeFarData::JobIdle);
    EXPECT_FALSE(f->m_mapPresent);
}

// The job's far data is counted: a job released after its far data's owner
// let it go still finds it.
TEST_F(FarImageValues, AnImageJobHoldsItsFarData)
{
    qel_refptr<COzeFarData> own(new COzeFarData(CIntBox(0, 0, 0, 1024, 1024, 1024), CIVector2(0, 0), root()));
    COzeFarData* seen = own.get();
    qel_refptr<COzeCreateMapJob> map(own->createMapJob());
    ASSERT_NE(map, nullptr);
    own = nullptr;
    EXPECT_EQ(map->getFarData(), seen);
    EXPECT_TRUE(seen->isBusy());
    map->executeJob(0, 0);
    map->finishJob();
    map = nullptr; // releases the far data last
}
