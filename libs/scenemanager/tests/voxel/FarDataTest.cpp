// The far data of a big segment: names, its information file (checked with
// Python's zlib), its JPEG images (checked with ImageMagick), the refusal of
// damaged files, the column refresh, the world controller's order around a
// segment write, the area interface and the image jobs on a worker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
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
    qel_refptr<COzeRoot2DInterface> area(new COzeRoot2DInterface(0, root()));
    EXPECT_EQ(area->keyAt(CIVector2(0, 7)), nullptr);
    EXPECT_EQ(area->keyAt(CIVector2(2, 2)), far(2, 2));
    EXPECT_EQ(area->getArea().m_min, CIVector2(-2, -2));
    EXPECT_EQ(area->getArea().m_max, CIVector2(3, 3));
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
    ASSERT_EQ(f->save(), 0);
    EXPECT_TRUE(std::filesystem::exists(file(f, "_map.jpgold1")));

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
    EXPECT_EQ(r->m_cells.get(40, 40).waterHeight(), 0u);
    r->m_cells.end();

    // A missing record is skipped.
    EXPECT_FALSE(updateFarData(root(), CIVector2(40, 0)));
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

    map->m_releaseData = true;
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
// of the packed cells, so refreshing the columns meanwhile is no race.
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
