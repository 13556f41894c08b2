// Fuzz target: terrain segment files and terrain records. The first byte
// chooses the reader: a segment file (format number and segment record)
// read through the disk file route like a map's segment, and from memory;
// or a terrain record from a file stream of unknown size, whose segment
// files are looked up in an empty scratch folder. Every read must end (short
// streams with an error) without touching memory outside the grids; a
// segment that read is asked for points with normals at its corners.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "scenegraph/Terrain.h"
#include "text/TextConvert.h"

namespace {

class ScratchWorld : public CTerrainWorld {
public:
    CQelString getTerrainWorldPath() override { return fromUtf8(fuzzScratchFolder() + "world"); }
    bool isTerrainDiskRoute() override { return true; }
    scenemanager::SceneManager* getTerrainSceneManager() override { return nullptr; }
    CTerrain* getWorldTerrain() override { return terrain; }
    void setWorldTerrain(CTerrain* t) override { terrain = t; }
    CTerrain* terrain = nullptr;
};

void exercise(CTerrainSegment* segment)
{
    S3DPoint p;
    segment->getPointWithNormal(0.25f, 0, 0, &p);
    segment->getPointWithNormal(0.25f, 128, 128, &p);
    (void)segment->getGrid2(129, 129);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::string file = fuzzScratchFolder() + "input.terr";
    if (!fuzzWriteFile(file, data + 1, size - 1))
        return 0;

    if ((mode & 1) == 0) {
        qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
        qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
        if (segment->readFile(fromUtf8(file), true) == 0)
            exercise(segment.get());
        if (size > 5) {
            std::vector<uint8_t> body(data + 5, data + size); // without the format number
            CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
            qel_refptr<CTerrainSegment> fromMemory = new CTerrainSegment(nullptr, terrain.get());
            fromMemory->read(&in, 0, 1);
        }
        return 0;
    }

    ScratchWorld world;
    qel_refptr<CFileStream> in = new CFileStream(fromUtf8(file), otRead);
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    terrain->setTerrainWorld(&world);
    if (terrain->read(in.get(), 0, (mode & 2) ? 18 : 10) == 0) {
        (void)terrain->getSegmentCounts();
        (void)terrain->locateCell(-1, -1);
        (void)terrain->worldToCell(-0.3f, 1e9f);
    }
    return 0;
}
