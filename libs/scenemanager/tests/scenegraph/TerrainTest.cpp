// The terrain: grid lookups, the segment record with its run-length coded
// grids (checked against damaged and short streams), the terrain record and
// its segment files on both file routes, point records, the Bullet height
// map of a segment written by an independent script, and the segment mesh.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "body/Body.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletWorld.h"
#include "builder/VertexGrow.h"
#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "engine/VertexCollection.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "scene/Structure.h"
#include "scenegraph/Terrain.h"
#include "shape/Shape.h"
#include "system/TempFolderTest.h"
#include "system/TestProcesses.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

namespace {

using scenemanager::CGeneralVertexGrow;

// Little-endian record bytes.
struct Bytes {
    // A string rather than a vector, so that finished records can be joined with + and cut with
    // substr.
    std::string data;
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    // Copies memory as it lies, so the record is little-endian when the machine is. The number
    // calls above and code and text below go through here.
    Bytes& raw(const void* p, size_t n)
    {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }
    Bytes& code(uint8_t fill) { return raw(std::string(16, char(fill)).data(), 16); }
    Bytes& text(const std::string& s) // versioned string: int32 length, UTF-16 units
    {
        // The length counts UTF-16 units and no terminator follows. Each char is widened as it is,
        // which is right for the ASCII names used here.
        i32(int32_t(s.size()));
        for (char c : s) {
            const char16_t u = char16_t(c);
            raw(&u, 2);
        }
        return *this;
    }
};

// A value run-length coded with plain runs: repeat runs of 127.
std::string repeatRuns(int count, const void* value, int size)
{
    std::string out;
    while (count > 0) {
        // A run starts with one byte: the high bit means repeat and the low seven bits give the
        // count, so 127 is the longest. The 17161 values of a grid take 135 full runs and one of
        // 16.
        const int n = std::min(count, 127);
        out += char(0x80 | n);
        out.append(static_cast<const char*>(value), size_t(size));
        count -= n;
    }
    return out;
}

// The defaults describe a flat segment without holes or elements. A test changes just the parts it
// is about.
struct SegmentParts {
    float heightSlope = 0.0f; // height of sample (x, z) = slope * x
    std::string grid2;        // coded; empty: zeros
    std::string layers;       // coded; empty: zeros
    int32_t originX = 0, originZ = 0, third = 9;
    std::string elements = Bytes().i32(0).data;
};

// A segment record (without the file's format number).
std::string segmentRecord(const SegmentParts& p)
{
    Bytes b;
    // The stamp, followed by the heights as plain floats. The two arrays after them are run-length
    // coded.
    b.u32(0xABCD);
    // Samples run from -1 to 129 on both axes, one beyond the 129 by 129 samples of the segment on
    // each side: 131 * 131 = 17161 values, with x changing fastest.
    for (int z = -1; z < 130; ++z)
        for (int x = -1; x < 130; ++x)
            b.f32(p.heightSlope * float(x));
    const float zero = 0.0f;
    const uint8_t zeros[8] = {};
    b.data += p.grid2.empty() ? repeatRuns(CTerrainSegment::kGridValues, &zero, 4) : p.grid2;
    // A layer record is 8 bytes, so a repeat run stores one such record and not one byte.
    b.data += p.layers.empty() ? repeatRuns(CTerrainSegment::kLayerRecords, zeros, 8) : p.layers;
    b.i32(p.originX).i32(p.originZ).i32(p.third);
    b.data += p.elements;
    return b.data;
}

// The stream reads the string in place, so the string has to outlive it. A temporary string is
// good for a call within the same statement; otherwise give it a name.
qel_refptr<CMemoryStream> memoryOf(const std::string& bytes)
{
    return new CMemoryStream(const_cast<char*>(bytes.data()), int(bytes.size()), false);
}

class TerrainFiles : public testsupport::TempFolderTest {
protected:
    // Writes the file below the test's folder and returns its full path.
    std::string put(const std::string& name, const std::string& bytes)
    {
        putFile(name, bytes);
        return (dir / name).string();
    }
};

} // namespace

// ---------------------------------------------------------------------------
TEST(TerrainGrid, SegmentCountsCellLookupsAndTheMinusOneRule)
{
    struct Case {
        int half;
        int segments;
    };
    // A half size of 1 to 128 cells needs one segment of 128 on each side of the origin; 129 needs
    // a second.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{128, 1}, Case{129, 2}, Case{256, 2}}) {
        qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
        terrain->setExtent(c.half, 7);
        EXPECT_EQ(terrain->getSegmentCounts().x, c.segments) << c.half;
        EXPECT_EQ(terrain->getGridColumns(), 2 * c.half + 2);
    }

    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    terrain->setExtent(256, 256);
    struct Cell {
        int a, b, i, j, x, z;
    };
    // Division rounds down, so the local cell stays within 0 to 127 for negative cells too: -129 =
    // -2 * 128 + 127 gives segment -2, cell 127. Rounding toward zero would put cell -1 into
    // segment 0.
    for (const Cell c : {Cell{-1, 0, -1, 0, 127, 0}, Cell{0, -128, 0, -1, 0, 0}, Cell{-129, 255, -2, 1, 127, 127},
                         Cell{128, -129, 1, -2, 0, 127}}) {
        const CTerrain::SCellLocation at = terrain->locateCell(c.a, c.b);
        EXPECT_EQ(std::vector<int>({at.i, at.j, at.x, at.z}), std::vector<int>({c.i, c.j, c.x, c.z}))
            << c.a << ", " << c.b;
    }
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
    // Local sample 127 of segment -1 is global cell -1, the one read back below.
    segment->setHeight(127, 0, 4.5f);
    ASSERT_TRUE(terrain->setSegment(-1, 0, segment.get()));
    EXPECT_EQ(terrain->locateCell(-1, 0).segment, segment.get());
    EXPECT_FLOAT_EQ(terrain->getHeight(-1, 0), 4.5f);
    EXPECT_EQ(terrain->getHeight(5, 5), 0.0f); // no segment there
    EXPECT_EQ(terrain->getLayerInfo(5, 5), nullptr);

    struct World {
        float x, z;
        int a, b;
    };
    // Cells are 0.25 wide. The quotient is cut toward zero and one is taken off for negative
    // positions: -0.01 gives -1, and -0.25, exactly on a cell edge, gives -2 where rounding down
    // would give -1.
    for (const World w : {World{-0.25f, 0.0f, -2, 0}, World{-0.5f, 0.3f, -3, 1}, World{0.49f, -0.01f, 1, -1},
                          World{NAN, 1e30f, 0, 0}}) {
        const CIVector2 cell = terrain->worldToCell(w.x, w.z);
        EXPECT_EQ(cell.x, w.a) << w.x;
        // NaN has to give cell 0. A position of 1e30 fits no int, so for it the call just has to
        // return.
        if (std::isfinite(w.z) && std::abs(w.z) < 1e6f) {
            EXPECT_EQ(cell.y, w.b) << w.z;
        }
    }
}

TEST(TerrainGrid, SetExtentKeepsVForTheSameSizeAndRefusesHugeOnes)
{
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    EXPECT_FLOAT_EQ(terrain->getValueV(), 32.0f);
    // The terrain already has this size, so V keeps its starting value. A real change of size sets
    // V anew, as the next call shows.
    terrain->setExtent(0, 0);
    EXPECT_FLOAT_EQ(terrain->getValueV(), 32.0f);
    terrain->setExtent(128, 64);
    EXPECT_FLOAT_EQ(terrain->getValueV(), 2048.0f);
    // 128 cells of 0.25 make 32, and 64 cells make 16.
    EXPECT_FLOAT_EQ(terrain->getWorldHalfWidth(), 32.0f);
    EXPECT_FLOAT_EQ(terrain->getWorldHalfDepth(), 16.0f);

    testsupport::LogCapture log;
    // The grid has 2 * half + 2 columns, which for 2^30 is beyond a 32-bit int. The refused calls
    // leave the size of the last good one: 2 * 128 + 2 = 258.
    terrain->setExtent(1 << 30, 1);
    terrain->setExtent(-1, 5);
    EXPECT_EQ(terrain->getHalfWidth(), 128);
    EXPECT_EQ(terrain->getGridColumns(), 258);
    EXPECT_EQ(log.countContaining("refused"), 2);
}

// ---------------------------------------------------------------------------
TEST(TerrainSegmentRecord, RunsRepeatCopyAndAreCutAtTheArrayEnd)
{
    const float a = 1.5f, b = 2.5f, c = 3.5f, d = 4.5f, fill = 7.0f;
    Bytes grid;
    // 0x85 is the repeat bit plus 5. A first byte below 0x80, as in 0x03 further down, is followed
    // by that many values to copy.
    grid.u8(0x85).f32(a);                         // five entries of a
    grid.u8(0x00);                                // empty copy run
    grid.u8(0x80).f32(99.0f);                     // empty repeat run (value consumed)
    grid.u8(0x03).f32(b).f32(c).f32(d);           // copied
    // Eight entries are filled by now, 5 + 3, as the two empty runs add none. This fills up to the
    // last two.
    grid.data += repeatRuns(CTerrainSegment::kGridValues - 8 - 2, &fill, 4);
    // Entries 17159 and 17160 take the value and the other three repeats are dropped.
    grid.u8(0x85).f32(-1.0f);                     // only two of five fit
    Bytes layers;
    const uint8_t hole[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    const uint8_t notHole[8] = {9, 9, 9, 2, 9, 9, 9, 9};
    layers.u8(0x01).raw(hole, 8).u8(0x81).raw(notHole, 8);
    layers.data += repeatRuns(CTerrainSegment::kLayerRecords - 2 - 1, notHole, 8);
    // The two records that do not fit must still be read past, 16 bytes in all, or the origins
    // after the layers would come out wrong.
    layers.u8(0x03).raw(hole, 8).raw(hole, 8).raw(hole, 8); // one of three fits

    SegmentParts parts;
    parts.grid2 = grid.data;
    parts.layers = layers.data;
    parts.originX = -128;
    parts.originZ = 256;
    // Each element is a word, 36 bytes and a value. The word 0x100 of the second one announces an
    // extra value, so that element has 4 more bytes.
    parts.elements = Bytes().i32(2).i32(0).raw(std::string(36, '\0').data(), 36).u32(5)
                         .i32(0x100).raw(std::string(36, '\0').data(), 36).u32(6).u32(7).data;
    const std::string record = segmentRecord(parts);
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, nullptr);
    ASSERT_EQ(segment->read(memoryOf(record).get(), 0, 1), kSceneReadOk);

    // Entry k of the grid is sample (k % 131 - 1, k / 131 - 1).
    for (int x = -1; x < 4; ++x)
        EXPECT_FLOAT_EQ(segment->getGrid2(x, -1), a) << x;
    // The copied values are entries 5, 6 and 7 of the first row, so samples 4, 5 and 6. The value
    // 99 of the empty repeat run appears nowhere.
    EXPECT_FLOAT_EQ(segment->getGrid2(4, -1), b);
    EXPECT_FLOAT_EQ(segment->getGrid2(5, -1), c);
    EXPECT_FLOAT_EQ(segment->getGrid2(6, -1), d);
    EXPECT_FLOAT_EQ(segment->getGrid2(7, -1), fill);
    EXPECT_FLOAT_EQ(segment->getGrid2(128, 129), -1.0f);
    EXPECT_FLOAT_EQ(segment->getGrid2(129, 129), -1.0f);
    // Holes: byte 3 = 1 is one, 2 is not.
    EXPECT_TRUE(segment->getLayerInfoAddress(0, 0)->isHole());
    EXPECT_FALSE(segment->getLayerInfoAddress(1, 0)->isHole());
    EXPECT_EQ(segment->getLayerInfoAddress(1, 0)->bytes[0], 9);
    // Layer records exist for samples 0 to 128, without the border that heights and the second
    // grid have.
    EXPECT_EQ(segment->getLayerInfoAddress(129, 0), nullptr);
    // The stream stayed aligned past the cut runs.
    EXPECT_EQ(segment->getOriginX(), -128);
    EXPECT_EQ(segment->getOriginZ(), 256);
    EXPECT_EQ(segment->getThirdValue(), 9);
    ASSERT_EQ(segment->getElements().size(), 2u);
    EXPECT_EQ(segment->getElements()[0]->value, 5u);
    EXPECT_EQ(segment->getElements()[1]->extraValue, 7u);
}

TEST_F(TerrainFiles, ShortAndDamagedSegmentStreamsEndWithAnError)
{
    const std::string whole = Bytes().i32(1).data + segmentRecord(SegmentParts());
    // Format number, stamp and heights, counted from the start of the file.
    const size_t heightsEnd = 4 + 4 + size_t(CTerrainSegment::kGridValues) * 4;
    struct Cut {
        const char* what;
        std::string bytes;
        int result;
        // 1 stands for "same as result" here.
        int fromMemory = 1; // the memory stream's answer when it differs (it knows its size)
    };
    // A zero byte is a copy run of no entries. 100000 of them fill nothing, so the reader has to
    // stop at the end of the stream and not wait for the array to fill.
    std::string zeroRuns = whole.substr(0, heightsEnd) + std::string(100000, '\0'); // empty runs, then the end
    // The file ends with three numbers and the element count, 16 bytes. Cutting 20 therefore ends
    // 4 bytes inside the last layer record, and cutting 2 splits the count.
    std::vector<Cut> cuts = {
        {"in the stamp", whole.substr(0, 6), kSceneReadShort},
        {"in the heights", whole.substr(0, 5000), kSceneReadShort},
        {"in the second grid", whole.substr(0, heightsEnd + 3), kSceneReadShort},
        {"only empty runs", zeroRuns, kSceneReadShort},
        {"in the layers", whole.substr(0, whole.size() - 20), kSceneReadShort},
        {"in the element count", whole.substr(0, whole.size() - 2), kSceneReadShort},
    };
    // Element counts the data cannot hold.
    std::string headerless = whole.substr(0, whole.size() - 4);
    cuts.push_back({"2^30 elements", headerless + Bytes().i32(1 << 30).data, kSceneReadBadValue});
    cuts.push_back({"negative elements", headerless + Bytes().i32(-3).data, kSceneReadBadValue});
    // The element's word is there and the rest is not. A memory stream knows its size, so the
    // count is refused beforehand; through a file the reader runs into the end.
    cuts.push_back({"one element cut short", headerless + Bytes().i32(1).i32(0x100).data, kSceneReadShort,
                    kSceneReadBadValue});

    testsupport::LogCapture log;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        // From memory (the size is known) and through a file stream.
        qel_refptr<CTerrainSegment> fromMemory = new CTerrainSegment(nullptr, nullptr);
        // readFile expects the format number at the front and read() does not, so the memory
        // stream starts behind those 4 bytes.
        const std::string record = c.bytes.substr(4);
        qel_refptr<CMemoryStream> memory = memoryOf(record);
        EXPECT_EQ(fromMemory->read(memory.get(), 0, 1), c.fromMemory != 1 ? c.fromMemory : c.result);
        const std::string file = put("cut.terr", c.bytes);
        qel_refptr<CTerrainSegment> fromFile = new CTerrainSegment(nullptr, nullptr);
        EXPECT_EQ(fromFile->readFile(fromUtf8(file), true), c.result);
        // A failed read leaves no elements behind, whatever the count claimed.
        EXPECT_TRUE(fromFile->getElements().empty());
    }
    qel_refptr<CTerrainSegment> none = new CTerrainSegment(nullptr, nullptr);
    EXPECT_EQ(none->readFile(fromUtf8((dir / "missing.terr").string()), true), kSceneReadShort);
}

// ---------------------------------------------------------------------------
TEST(TerrainSegmentPoints, PointRecordsAndTheAveragedNormal)
{
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
    const std::string record = segmentRecord([] {
        SegmentParts p;
        p.heightSlope = 0.1f;
        p.originX = -128;
        p.originZ = 128;
        return p;
    }());
    ASSERT_EQ(segment->read(memoryOf(record).get(), 0, 1), kSceneReadOk);

    S3DPoint p;
    // Both are set to values that would be noticed: getPoint has to leave them, getPointWithNormal
    // has to clear them.
    p.word = 0x55;
    p.value = 3;
    segment->getPoint(0.25f, 3, 5, &p);
    // Column -128 + 3 = -125 times 0.25 is -31.25, and row 128 + 5 = 133 gives 33.25.
    EXPECT_FLOAT_EQ(p.x, -125 * 0.25f);
    EXPECT_FLOAT_EQ(p.y, 0.3f);
    EXPECT_FLOAT_EQ(p.z, 133 * 0.25f);
    // -125 / 128 rounded down is -1 and 133 / 128 is 1: the numbers of the segment that holds the
    // point.
    EXPECT_EQ(p.u, -1.0f); // whole segments, rounded down
    EXPECT_EQ(p.v, 1.0f);
    EXPECT_FLOAT_EQ(p.w, 0.3f / 32.0f);
    EXPECT_EQ(p.word, 0x55u); // getPoint leaves the flags

    segment->getPointWithNormal(0.25f, 3, 5, &p);
    EXPECT_EQ(p.word, 0u);
    EXPECT_EQ(p.value, 0);
    // The slope is 0.1 per cell of 0.25: the plane's unit normal.
    const float len = std::sqrt(0.4f * 0.4f + 1.0f);
    EXPECT_NEAR(p.nx, -0.4f / len, 1e-6f);
    EXPECT_NEAR(p.ny, 1.0f / len, 1e-6f);
    EXPECT_NEAR(p.nz, 0.0f, 1e-6f);

    // Through the terrain: global cell (-125, 133) lies in segment (-1, 1).
    terrain->setExtent(256, 256);
    // -125 = -1 * 128 + 3 and 133 = 1 * 128 + 5, so the terrain finds the sample (3, 5) used
    // above. Cell (0, 0) has no segment and gives false.
    terrain->setSegment(-1, 1, segment.get());
    S3DPoint q;
    ASSERT_TRUE(terrain->getPointRecord(-125, 133, &q));
    EXPECT_FLOAT_EQ(q.y, 0.3f);
    EXPECT_FALSE(terrain->getPointRecord(0, 0, &q));
}

// ---------------------------------------------------------------------------
namespace {

// A terrain record after the base record: half sizes, V, cell size, the
// material code (F > 0), geometries, layers, infos (F > 1).
struct TerrainRecord {
    // The format number decides the shape of the record: above 0 it has a material code, above 1
    // the infos at its end.
    int32_t format = 2;
    int32_t a = 128, b = 128;
    float v = 10.0f, cell = 0.25f;
    std::vector<std::string> geometries = {};
    std::vector<std::string> layers = {};
    std::vector<std::string> infos = {};
};

// The animated part with no members: format, object code.
std::string animatedPart(int32_t format)
{
    return Bytes().i32(format).code(0x11).i32(0).data;
}

std::string geometryRecord(const std::string& name, int32_t codes, bool maps, int32_t cells)
{
    Bytes b;
    b.data += animatedPart(2);
    // The plain fields count upwards, so a reader that is off by some bytes gets a wrong number in
    // g10, g21 or g22.
    b.text(name).i32(1).i32(2).u8(3).i32(4).i32(5).i32(6);
    b.i32(codes);
    // Code k is filled with the byte k + 1, which tells the codes apart.
    for (int k = 0; k < codes; ++k)
        b.code(uint8_t(k + 1));
    b.u8(7).u8(8).u8(9).i32(10).i32(11);
    // Each map is announced by a number and left out when that is 0. The first has one byte per
    // cell and the second four.
    b.i32(maps ? 1 : 0);
    if (maps)
        b.data += std::string(size_t(cells), 'm');
    b.i32(maps ? 1 : 0);
    if (maps)
        b.data += std::string(size_t(cells) * 4, 'M');
    b.u8(12).i32(13).i32(14).i32(15).i32(16).u8(17).i32(18).i32(19).i32(20).i32(21);
    b.u8(22);
    return b.data;
}

std::string layerRecord(const std::string& name, bool maps, int32_t cells)
{
    Bytes b;
    b.data += animatedPart(1);
    // The name is what ties a layer to a geometry: after reading, the layer points to the geometry
    // of the same name, or to none.
    b.code(0x42).text(name);
    b.u8(1).f32(1).f32(2).f32(3).i32(4).i32(5).i32(6).i32(7).i32(8);
    b.i32(maps ? 1 : 0);
    if (maps)
        b.data += std::string(size_t(cells), 'l');
    b.i32(maps ? 1 : 0);
    if (maps)
        b.data += std::string(size_t(cells) * 4, 'L');
    b.u8(1).u8(2).i32(3).i32(4).i32(5).i32(6).u8(7).i32(8).i32(9).i32(10).i32(11).u8(0xEE);
    return b.data;
}

std::string infoRecord(const std::string& name)
{
    // The info's animated part carries its two triples.
    qel_refptr<CTerrainInfo> info = new CTerrainInfo(nullptr);
    CMemoryStream out;
    // The call names the base class, so just the animated part is written and the info's own
    // fields do not follow. Those are the name and the value added below.
    info->CQelOBAnimated::write(&out, 0, 18);
    Bytes b;
    b.raw(out.getData(), size_t(out.getLength()));
    b.text(name).u8(5);
    return b.data;
}

std::string terrainRecord(const TerrainRecord& r)
{
    Bytes b;
    b.code(0xA5).code(0).i32(r.format); // object code, second code, flags = F
    b.i32(0).code(0);                   // no corners, material code of the base
    b.i32(r.a).i32(r.b).f32(r.v).f32(r.cell);
    if (r.format > 0)
        b.code(0x77);
    b.i32(int32_t(r.geometries.size()));
    for (const auto& g : r.geometries)
        b.data += g;
    // A number that the reader skips stands between the geometries and the layer count.
    b.i32(0).i32(int32_t(r.layers.size()));
    for (const auto& l : r.layers)
        b.data += l;
    if (r.format > 1) {
        b.i32(int32_t(r.infos.size()));
        for (const auto& i : r.infos)
            b.data += i;
    }
    return b.data;
}

// Stands in for the world that a terrain asks for its path, its file route and its scene manager.
// The scene manager is null here.
class RecordingTerrainWorld : public CTerrainWorld {
public:
    CQelString getTerrainWorldPath() override { return path; }
    bool isTerrainDiskRoute() override { return disk; }
    scenemanager::SceneManager* getTerrainSceneManager() override { return nullptr; }
    CTerrain* getWorldTerrain() override { return terrain; }
    // A plain pointer without a reference, so the terrain has to take itself out when it is
    // destroyed.
    void setWorldTerrain(CTerrain* t) override { terrain = t; }

    CQelString path;
    bool disk = true;
    CTerrain* terrain = nullptr;
};

std::string folderOf(const std::string& worldFile)
{
    // The folder name contains the terrain's object code as text. The 0xA5 bytes must match the
    // first code in terrainRecord, or no segment file would be found.
    return worldFile + "_terrain" + toUtf8(codeToString(SCode::fromBytes(std::vector<uint8_t>(16, 0xA5).data()))) + "/";
}

} // namespace

TEST_F(TerrainFiles, RecordReadsDescriptionsAndLoadsSegmentsInOrder)
{
    const std::string world = (dir / "island.qel3dmap").string();
    // A file name is the segment number plus 256 on each axis, so 255 is segment -1 and 256 is
    // segment 0.
    for (const char* name : {"segment255x255.terr", "segment255x256.terr", "segment256x255.terr", "segment256x256.terr"})
        put(folderOf("island.qel3dmap") + name, Bytes().i32(1).data + segmentRecord(SegmentParts()));

    TerrainRecord r;
    r.geometries = {geometryRecord("rock", 20, true, 128 * 128), geometryRecord("grass", 1, false, 0)};
    // Two layers name the same geometry and must share it; no geometry is called sand.
    r.layers = {layerRecord("grass", true, 128 * 128), layerRecord("grass", false, 0), layerRecord("sand", false, 0)};
    r.infos = {infoRecord("info")};
    const std::string bytes = terrainRecord(r);

    // Declared before the terrains, so it is still there when a terrain's destructor calls it.
    RecordingTerrainWorld seam;
    seam.path = fromUtf8(world);
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    // Has to come before read(), which takes the folder and the file route from the world.
    terrain->setTerrainWorld(&seam);
    ASSERT_EQ(terrain->read(memoryOf(bytes).get(), 0, 18), kSceneReadOk);

    EXPECT_EQ(toUtf8(terrain->getFolderPath()), folderOf(world));
    EXPECT_EQ(terrain->getHalfWidth(), 128);
    // The record says 10, but the size went from 0 to 128 cells and that sets V anew.
    EXPECT_FLOAT_EQ(terrain->getValueV(), 2048.0f); // the size changed
    ASSERT_EQ(terrain->getGeometries().size(), 2u);
    const CTerrainGeometry* rock = terrain->getGeometries()[0].get();
    // Sixteen codes are kept. The other four are read past, and the last one kept is the
    // sixteenth, filled with the byte 16.
    EXPECT_EQ(rock->codeCount, 16); // of 20
    EXPECT_TRUE(rock->codes[15] == SCode::fromBytes(std::vector<uint8_t>(16, 16).data()));
    EXPECT_EQ(rock->g10, 10); // the skipped codes and maps kept the record aligned
    EXPECT_EQ(rock->g21, 21);
    EXPECT_EQ(rock->g22, 22);
    ASSERT_EQ(terrain->getLayers().size(), 3u);
    EXPECT_EQ(terrain->getLayers()[0]->geometry, terrain->findGeometry(u"grass"));
    EXPECT_EQ(terrain->getLayers()[1]->geometry, terrain->getLayers()[0]->geometry);
    EXPECT_NE(terrain->getLayers()[0]->geometry, nullptr);
    EXPECT_EQ(terrain->getLayers()[2]->geometry, nullptr);
    EXPECT_EQ(terrain->getLayers()[0]->byte3, 0xEE);
    ASSERT_EQ(terrain->getInfos().size(), 1u);
    EXPECT_EQ(toUtf8(terrain->getInfos()[0]->name), "info");
    EXPECT_EQ(terrain->getInfos()[0]->value, 5);

    std::vector<std::string> order;
    for (const CQelString& f : terrain->getLoadedFiles())
        order.push_back(toUtf8(f));
    // The first axis is the outer loop and the second the inner one.
    EXPECT_EQ(order, (std::vector<std::string>{"segment255x255.terr", "segment255x256.terr", "segment256x255.terr",
                                               "segment256x256.terr"}));
    for (int i : {-1, 0})
        for (int j : {-1, 0})
            ASSERT_NE(terrain->getSegment(i, j), nullptr);
    // Segment -1 would start at cell -128 by its place in the grid. The file says 0, and that is
    // kept.
    EXPECT_EQ(terrain->getSegment(-1, 0)->getOriginX(), 0); // the file's value wins
    EXPECT_EQ(seam.terrain, terrain.get());

    // A second terrain does not replace the world's first.
    qel_refptr<CTerrain> second = new CTerrain(nullptr, nullptr);
    second->setTerrainWorld(&seam);
    // The read succeeds, yet the world already has a terrain and keeps it.
    ASSERT_EQ(second->read(memoryOf(bytes).get(), 0, 18), kSceneReadOk);
    EXPECT_EQ(seam.terrain, terrain.get());

    // The world forgets its terrain when the terrain goes, not another's.
    second = nullptr;
    EXPECT_EQ(seam.terrain, terrain.get());
    // Dropping the last reference runs the terrain's destructor, which clears the world's pointer
    // because it is its own.
    terrain = nullptr;
    EXPECT_EQ(seam.terrain, nullptr);
}

TEST_F(TerrainFiles, FormatNumberSizesAndMissingFiles)
{
    RecordingTerrainWorld seam;
    seam.path = fromUtf8((dir / "w").string());
    struct Case {
        int32_t format;
        bool hasCode;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        TerrainRecord r;
        r.format = c.format;
        r.a = 129;
        r.b = 1;
        std::string bytes = terrainRecord(r);
        // These 4 bytes stand for whatever follows in a stream. Neither format here has infos, so
        // the read must not touch them.
        bytes += "tail";
        testsupport::LogCapture log;
        qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
        terrain->setTerrainWorld(&seam);
        qel_refptr<CMemoryStream> stream = memoryOf(bytes);
        ASSERT_EQ(terrain->read(stream.get(), 0, 18), kSceneReadOk) << c.format;
        EXPECT_EQ(terrain->getTerrainMaterialCode().isNull(), !c.hasCode);
        EXPECT_TRUE(terrain->getInfos().empty());
        // No infos were read: what follows the layers is untouched.
        EXPECT_EQ(stream->tellRead(), int64_t(bytes.size() - 4));
        // a = 129: x from -2 to 1, z from -1 to 0; every file is missing.
        const auto& files = terrain->getLoadedFiles();
        // 129 cells need two segments on each side and 1 cell needs one: 4 * 2 = 8 files. Files
        // that are missing are logged and do not make the read fail.
        ASSERT_EQ(files.size(), 8u);
        EXPECT_EQ(toUtf8(files.front()), "segment254x255.terr");
        EXPECT_EQ(toUtf8(files.back()), "segment257x256.terr");
        EXPECT_EQ(terrain->getSegment(1, 0), nullptr);
        EXPECT_EQ(log.countContaining("segment file missing"), 8);
    }

    struct Bad {
        int32_t a, b;
        float cell;
    };
    // The sizes include INT32_MIN, whose negative does not fit an int, and 30000 by 30000, where
    // each side is plausible but 60002 * 60002 grid points are too many for 32 bits.
    for (const Bad bad : {Bad{1 << 30, 1, 0.25f}, Bad{-1, 5, 0.25f}, Bad{5, INT32_MIN, 0.25f}, Bad{4, 4, 0.0f},
                          Bad{4, 4, NAN}, Bad{30000, 30000, 0.25f}}) {
        TerrainRecord r;
        r.a = bad.a;
        r.b = bad.b;
        r.cell = bad.cell;
        testsupport::LogCapture log;
        qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
        terrain->setTerrainWorld(&seam);
        EXPECT_EQ(terrain->read(memoryOf(terrainRecord(r)).get(), 0, 18), kSceneReadBadValue) << bad.a;
        // Even a size of 0 would give 2 columns, so 0 shows that the size was not set at all.
        EXPECT_EQ(terrain->getGridColumns(), 0);
        EXPECT_TRUE(terrain->getLoadedFiles().empty());
    }

    // Record counts the data cannot hold.
    TerrainRecord many;
    many.a = many.b = 0;
    std::string bytes = terrainRecord(many);
    // Without entries the record ends in four 4-byte numbers, and the geometry count is the first
    // of them.
    const size_t countAt = bytes.size() - 4 - 4 - 4 - 4; // geometry count, ignored, layer count, info count
    std::memcpy(bytes.data() + countAt, Bytes().i32(1 << 28).data.data(), 4);
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    terrain->setTerrainWorld(&seam);
    testsupport::LogCapture log;
    EXPECT_EQ(terrain->read(memoryOf(bytes).get(), 0, 18), kSceneReadBadValue);
}

TEST_F(TerrainFiles, SegmentFilesComeThroughTheWorldFilesRoute)
{
    // A map of the user's folder names a disk path; a content map a name
    // inside the mounted content.
    const std::string segment = Bytes().i32(1).data + segmentRecord([] {
        SegmentParts p;
        p.third = 42;
        return p;
    }());
    // The same segment lies in both places, so finding it depends on the route and not on what the
    // file holds.
    put("content/maps/" + folderOf("m.qel3dmap") + "segment256x256.terr", segment);
    put("user/maps/" + folderOf("m.qel3dmap") + "segment256x256.terr", segment);
    const CQelString mount = fromUtf8((dir / "content").string());
    ASSERT_NE(CFileSystem::getInstance()->addArchive(mount, u"filesystem"), nullptr);

    TerrainRecord r;
    // Half sizes of 1 ask for four segments. One file exists, the one of segment (0, 0).
    r.a = r.b = 1;
    const std::string bytes = terrainRecord(r);
    struct Route {
        std::string path;
        bool disk;
        bool found;
    };
    const std::string diskMap = (dir / "user/maps/m.qel3dmap").string();
    // The first two pair a path with its own route. The last two swap them and must find nothing:
    // neither route falls back to the other.
    for (const Route& route : {Route{"maps/m.qel3dmap", false, true}, Route{diskMap, true, true},
                              Route{diskMap, false, false}, Route{"maps/m.qel3dmap", true, false}}) {
        SCOPED_TRACE(route.path + (route.disk ? " disk" : " content"));
        RecordingTerrainWorld seam;
        seam.path = fromUtf8(route.path);
        seam.disk = route.disk;
        testsupport::LogCapture log;
        qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
        terrain->setTerrainWorld(&seam);
        ASSERT_EQ(terrain->read(memoryOf(bytes).get(), 0, 18), kSceneReadOk);
        CTerrainSegment* loaded = terrain->getSegment(0, 0);
        EXPECT_EQ(loaded != nullptr, route.found);
        if (loaded) {
            // 42 shows that the segment came from the file written above and was not just created
            // empty.
            EXPECT_EQ(loaded->getThirdValue(), 42);
        }
    }
    // The file system is one shared instance, so the mount would otherwise stay for the tests that
    // run later.
    CFileSystem::getInstance()->removeArchive(mount);
}

// ---------------------------------------------------------------------------
namespace {

struct ScriptSample {
    int x, z;
    float height;
    bool hole;
    float grid2;
};

std::vector<ScriptSample> runSegmentScript(const std::string& file, int ox, int oz, const std::vector<int>& holes)
{
    std::vector<std::string> args = {"/usr/bin/python3", std::string(ORB_SCENEMANAGER_SCRIPTS) + "/terrain_segment.py",
                                     file, std::to_string(ox), std::to_string(oz)};
    for (int h : holes)
        args.push_back(std::to_string(h));
    std::string out;
    // An ASSERT needs a void function, so this one uses EXPECT. If the script fails, the caller's
    // check of the sample count ends the test.
    EXPECT_EQ(testsupport::runTool(args, &out), 0) << out;
    std::vector<ScriptSample> samples;
    std::istringstream in(out);
    ScriptSample s;
    int hole = 0;
    // One sample per five values. The hole flag is read as an int and turned into a bool; the loop
    // ends at the end of the output or at the first text that does not fit.
    while (in >> s.x >> s.z >> s.height >> hole >> s.grid2) {
        s.hole = hole != 0;
        samples.push_back(s);
    }
    return samples;
}

} // namespace

TEST_F(TerrainFiles, BulletRaysHitTheHeightMapOfAScriptWrittenSegment)
{
    const std::string file = (dir / "segment255x256.terr").string();
    // By its name the file is segment (-1, 0), which agrees with the origin -128, 0 given to the
    // script.
    const std::vector<ScriptSample> samples = runSegmentScript(file, -128, 0, {3, 4, 128, 128});
    ASSERT_EQ(samples.size(), 129u * 129u);

    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
    ASSERT_EQ(segment->readFile(fromUtf8(file), true), kSceneReadOk);
    EXPECT_EQ(segment->getStamp(), 0xC0FFEEu);
    EXPECT_EQ(segment->getOriginX(), -128);
    EXPECT_EQ(segment->getThirdValue(), 77);
    ASSERT_EQ(segment->getElements().size(), 2u);
    EXPECT_EQ(segment->getElements()[1]->extraValue, 7u);
    // The script and the reader do not share code, so an error in the shape of the record cannot
    // cancel out as it could with a writer built in this file.
    for (const ScriptSample& s : samples) {
        ASSERT_EQ(segment->getHeight(s.x, s.z), s.height) << s.x << ", " << s.z;
        ASSERT_EQ(segment->getGrid2(s.x, s.z), s.grid2) << s.x << ", " << s.z;
        ASSERT_EQ(segment->getLayerInfoAddress(s.x, s.z)->isHole(), s.hole) << s.x << ", " << s.z;
    }

    qel_refptr<CQelPHBulletEngine> engine = new CQelPHBulletEngine;
    qel_refptr<CQelBulletWorld> world = static_cast<CQelBulletWorld*>(engine->createWorld());
    world->setWorldBounds(CBox(-100, -100, -100, 100, 100, 100));
    world->forceRebuild();
    segment->createPhysics(world.get());
    ASSERT_NE(segment->getBody(), nullptr);
    ASSERT_NE(world->getDynamicsWorld(), nullptr);
    // The height map is placed by its centre: (-128 + 64) * 0.25 = -16 and (0 + 64) * 0.25 = 16.
    EXPECT_EQ(segment->getHeightmapGeometry()->getPosition(), CVector3(-16.0f, 0.0f, 16.0f));

    int tested = 0;
    for (const ScriptSample& s : samples) {
        // Samples inside the field (128 is the next segment's sample 0).
        const bool testX = (s.x % 8 == 0 && s.x < 128) || s.x == 127;
        const bool testZ = (s.z % 8 == 0 && s.z < 128) || s.z == 1;
        if (!testX || !testZ)
            continue;
        const float wx = (-128 + s.x) * 0.25f;
        const float wz = s.z * 0.25f;
        // Straight down from 50 to -50, so the height of the hit is the height of the terrain at
        // that sample.
        const btVector3 from(wx, 50.0f, wz), to(wx, -50.0f, wz);
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        world->getDynamicsWorld()->rayTest(from, to, hit);
        ASSERT_TRUE(hit.hasHit()) << s.x << ", " << s.z;
        EXPECT_NEAR(hit.m_hitPointWorld.y(), s.height, 1e-4f) << s.x << ", " << s.z;
        ++tested;
    }
    // Makes sure that the choice of samples above did not skip rays without notice.
    EXPECT_EQ(tested, 17 * 17);
}

TEST_F(TerrainFiles, HeightMapIsPlacedByTheTerrainsCellSize)
{
    qel_refptr<CQelPHBulletEngine> engine = new CQelPHBulletEngine;
    qel_refptr<CQelBulletWorld> world = static_cast<CQelBulletWorld*>(engine->createWorld());
    world->setWorldBounds(CBox(-200, -200, -200, 200, 200, 200));
    world->forceRebuild();

    RecordingTerrainWorld seam;
    seam.path = fromUtf8((dir / "w").string());
    TerrainRecord r;
    // Half sizes of 128 and 1 both come to one segment on each side, so four files are looked for
    // and two are written.
    r.a = 128;
    r.b = 1;
    r.cell = 0.5f;
    const std::string folder = folderOf("w");
    put(folder + "segment256x256.terr", Bytes().i32(1).data + segmentRecord([] {
            SegmentParts p;
            p.originX = 0;
            p.originZ = 0;
            p.heightSlope = 0.5f;
            return p;
        }()));
    put(folder + "segment255x255.terr", Bytes().i32(1).data + segmentRecord([] {
            SegmentParts p;
            p.originX = -128;
            p.originZ = -128;
            return p;
        }()));
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, nullptr);
    terrain->setTerrainWorld(&seam);
    ASSERT_EQ(terrain->read(memoryOf(terrainRecord(r)).get(), 0, 18), kSceneReadOk);
    EXPECT_FLOAT_EQ(terrain->getCellSize(), 0.5f);
    testsupport::LogCapture log;
    terrain->createPhysics(world.get());
    CTerrainSegment* home = terrain->getSegment(0, 0);
    CTerrainSegment* far = terrain->getSegment(-1, -1);
    ASSERT_NE(home->getBody(), nullptr);
    ASSERT_NE(far->getBody(), nullptr);
    EXPECT_EQ(terrain->getSegment(-1, 0), nullptr); // missing file: nothing to collide with
    // With cells of 0.5 the centre of a segment is 64 * 0.5 = 32 away from its corner. Were the
    // usual 0.25 used, it would be 16.
    EXPECT_EQ(home->getHeightmapGeometry()->getPosition(), CVector3(32.0f, 0.0f, 32.0f));
    EXPECT_EQ(far->getHeightmapGeometry()->getPosition(), CVector3(-32.0f, 0.0f, -32.0f));

    // Sample (100, 10) of the sloped segment stands at (50, 50, 5).
    const btVector3 from(50.0f, 100.0f, 5.0f), to(50.0f, -100.0f, 5.0f);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    world->getDynamicsWorld()->rayTest(from, to, hit);
    ASSERT_TRUE(hit.hasHit());
    // The height is 0.5 * 100, the slope times the sample number; the cell size moves the samples
    // apart but does not scale the heights.
    EXPECT_NEAR(hit.m_hitPointWorld.y(), 50.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
namespace {

// Has to match the layout set in the fixture: three floats at offset 0 and two at offset 12, 20
// bytes together.
struct TerrainVertex {
    float position[3];
    float uv[2];
};

// A system port on the recording canvas whose render mode makes voxel
// materials of position and texture coordinates.
class TerrainMeshFixture : public ::testing::Test {
protected:
    TerrainMeshFixture()
        : canvas(800, 600), mode(new testsupport::RecordingRenderMode(&canvas.journal())),
          port(&canvas, mode.get(), new scenemanager::SimpleSceneManagerStructure)
    {
        layout = new CQelVertexDescription(int(sizeof(TerrainVertex)), 2);
        layout->setElement(0, 0, 0, 3, 0);
        layout->setElement(1, 5, 12, 2, 0);
        // The layout is completed first, then given to the shader, and the material is made from
        // that shader.
        layout->finish();
        shader = port.createShader();
        shader->setVertexDescription(layout);
        material = port.createMaterial(shader.get(), nullptr, 1);
        // Stands in for the making of a material. It notes each request, so a test can count how
        // often the segment asked.
        mode->voxelMaterial = [this](const SVoxelMaterialDesc& desc) {
            descriptions.push_back(desc);
            return material.get();
        };
        terrain = new CTerrain(nullptr, nullptr);
        segment = new CTerrainSegment(&port, terrain.get());
        // The border samples at -1 and 129 are set as well, which makes the whole grid one sloping
        // plane.
        for (int z = -1; z < 130; ++z)
            for (int x = -1; x < 130; ++x)
                segment->setHeight(x, z, 0.01f * x + 0.1f * z);
        // Cells 128 and -256 are the world position (32, -64) that sample() starts from.
        segment->setOrigin(128, -256);
    }

    // A value of 1 in byte 3 of a layer record is what marks a hole.
    void hole(int x, int z) { segment->getLayerInfoAddress(x, z)->bytes[3] = 1; }

    // Every triangle of the grown segment as three (x, height, z) corners.
    std::vector<std::array<CVector3, 3>> grownTriangles(int* vertexCount = nullptr)
    {
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(&port, material.get());
        segment->buildMeshGrowth(*grow);
        if (vertexCount)
            *vertexCount = grow->buffer().getVertexCount();
        const auto* vertices = reinterpret_cast<const TerrainVertex*>(grow->buffer().getVertexData());
        const uint32_t* indices = grow->buffer().getIndexData();
        std::vector<std::array<CVector3, 3>> out;
        for (int k = 0; k + 2 < grow->buffer().getIndexCount(); k += 3) {
            std::array<CVector3, 3> t;
            for (int c = 0; c < 3; ++c) {
                const float* p = vertices[indices[k + c]].position;
                // The corners are copied out, because the vertex buffer belongs to grow and goes
                // away with it at the end of this function.
                t[c] = CVector3(p[0], p[1], p[2]);
            }
            out.push_back(t);
        }
        return out;
    }

    // The corner of sample (x, z), lowered for a skirt.
    CVector3 sample(int x, int z, bool lowered = false) const
    {
        // Works out a corner without using the segment's own code. A skirt corner has the same x
        // and z and lies 1 lower.
        return CVector3(32.0f + x * 0.25f, 0.01f * x + 0.1f * z - (lowered ? 1.0f : 0.0f), -64.0f + z * 0.25f);
    }

    static bool same(const std::array<CVector3, 3>& t, const CVector3& a, const CVector3& b, const CVector3& c)
    {
        auto near = [](const CVector3& p, const CVector3& q) {
            return std::abs(p.x - q.x) < 1e-4f && std::abs(p.y - q.y) < 1e-4f && std::abs(p.z - q.z) < 1e-4f;
        };
        // The corners are compared in order, so a triangle that winds the other way or starts at
        // another corner does not count as the same.
        return near(t[0], a) && near(t[1], b) && near(t[2], c);
    }

    int count(const std::vector<std::array<CVector3, 3>>& tris, const CVector3& a, const CVector3& b,
              const CVector3& c) const
    {
        int n = 0;
        for (const auto& t : tris)
            n += same(t, a, b, c);
        return n;
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<testsupport::RecordingRenderMode> mode;
    // The port is built from canvas and mode and therefore stands after them. The segment comes
    // last and so is destroyed while its port still exists.
    scenemanager::SystemPort port;
    qel_refptr<CQelVertexDescription> layout;
    qel_refptr<scenemanager::Shader> shader;
    qel_refptr<scenemanager::PixelMaterial> material;
    std::vector<SVoxelMaterialDesc> descriptions;
    qel_refptr<CTerrain> terrain;
    qel_refptr<CTerrainSegment> segment;
};

} // namespace

TEST_F(TerrainMeshFixture, WholeSegmentNumbersVerticesOnFirstUse)
{
    qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(&port, material.get());
    segment->buildMeshGrowth(*grow);
    // 129 * 129 = 16641 samples plus 512 lowered ones along the border. Neighbouring quads share
    // their corners.
    EXPECT_EQ(grow->buffer().getVertexCount(), 17153);
    // 128 * 128 cells and 4 * 128 skirt quads, with 6 indices each: 16896 * 6 = 101376.
    EXPECT_EQ(grow->buffer().getIndexCount(), 101376);
    const uint32_t* indices = grow->buffer().getIndexData();
    // Four vertices make a quad of two triangles that share the edge from 0 to 2. The first quad
    // is a skirt, so vertex 0 is a lowered corner.
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 6), (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    const auto* v = reinterpret_cast<const TerrainVertex*>(grow->buffer().getVertexData());
    const CVector3 b00 = sample(0, 0, true), t00 = sample(0, 0), t10 = sample(1, 0);
    EXPECT_EQ(CVector3(v[0].position[0], v[0].position[1], v[0].position[2]), b00);
    EXPECT_EQ(CVector3(v[1].position[0], v[1].position[1], v[1].position[2]), t00);
    EXPECT_FLOAT_EQ(v[2].position[0], t10.x);
    // The texture coordinate covers the segment once, 1/128 per sample.
    EXPECT_FLOAT_EQ(v[2].uv[0], 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(v[2].uv[1], 0.0f);
}

TEST_F(TerrainMeshFixture, HolesRemoveTheirTrianglesAndSkirtsFollowTheBorderSamples)
{
    const auto whole = grownTriangles();
    ASSERT_EQ(whole.size(), 33792u);
    // Cell (5, 7) and the right skirt of row 3 and the back skirt at x = 4.
    const std::array<CVector3, 3> cell = {sample(5, 7), sample(6, 7), sample(6, 8)};
    const std::array<CVector3, 3> right = {sample(128, 3, true), sample(128, 4, true), sample(128, 4)};
    const std::array<CVector3, 3> back = {sample(4, 128, true), sample(4, 128), sample(5, 128)};
    const std::array<CVector3, 3> neighbour = {sample(4, 7), sample(5, 7), sample(5, 8)};
    // Each must be there exactly once before the holes are made, or finding none afterwards would
    // prove nothing.
    for (const auto& t : {cell, right, back, neighbour})
        EXPECT_EQ(count(whole, t[0], t[1], t[2]), 1);

    hole(5, 7);
    // Sample 128 has no cell to its right, so a hole there takes away the skirt quad of that row
    // and nothing else. The back border works the same way.
    hole(128, 3);
    hole(4, 128);
    int vertices = 0;
    const auto holed = grownTriangles(&vertices);
    // One cell and two skirt quads, two triangles each.
    EXPECT_EQ(holed.size(), 33792u - 6u);
    EXPECT_EQ(count(holed, cell[0], cell[1], cell[2]), 0);
    EXPECT_EQ(count(holed, right[0], right[1], right[2]), 0);
    EXPECT_EQ(count(holed, back[0], back[1], back[2]), 0);
    EXPECT_EQ(count(holed, neighbour[0], neighbour[1], neighbour[2]), 1);
    // The hole's corners stay shared by the neighbours; the two skirt holes
    // free no vertex either (their corners belong to the next skirt quads).
    EXPECT_EQ(vertices, 17153);

    for (int z = 0; z < 129; ++z)
        for (int x = 0; x < 129; ++x)
            hole(x, z);
    EXPECT_TRUE(grownTriangles(&vertices).empty());
    // A vertex is added when a triangle first uses it, so a segment made of holes has none.
    EXPECT_EQ(vertices, 0);
}

TEST_F(TerrainMeshFixture, BuildMeshMakesOneTerrainMeshAndInstanceOnce)
{
    segment->buildMesh();
    scenemanager::TriMesh* mesh = segment->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(toUtf8(mesh->getName()), "TERRAIN");
    ASSERT_EQ(mesh->getPartCount(), 1);
    auto* collection = dynamic_cast<VertexBlaster*>(mesh->getPart(0)->collection.get());
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->getIndexCount(), 101376);
    // Two bytes per index are enough for 17153 vertices, although the growing buffer counts with
    // 32 bits.
    EXPECT_EQ(collection->getIndexSize(), 2);
    EXPECT_EQ(mesh->getPart(0)->material.get(), material.get());
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].flag, 1);
    EXPECT_EQ(port.getInstanceCount(), 1);
    ASSERT_NE(segment->getInstance(), nullptr);
    EXPECT_EQ(segment->getInstance()->getDescription(), (TMeshDescription{0, -1, -1.0f}));

    // A second call must find the mesh that is there: no new mesh, instance or request for a
    // material.
    segment->buildMesh(); // the second visit
    EXPECT_EQ(segment->getMesh(), mesh);
    EXPECT_EQ(port.getInstanceCount(), 1);
    EXPECT_EQ(descriptions.size(), 1u);

    // This is the last reference to the segment, so its destructor runs here and takes the
    // instance out of the port.
    segment = nullptr; // the instance leaves with the segment
    EXPECT_EQ(port.getInstanceCount(), 0);
}

TEST_F(TerrainMeshFixture, NoMaterialBuildsNothingAndSaysSo)
{
    // Without the callback the render mode has no material to give.
    mode->voxelMaterial = nullptr;
    testsupport::LogCapture log;
    segment->buildMesh();
    segment->buildMesh();
    EXPECT_EQ(segment->getMesh(), nullptr);
    EXPECT_EQ(port.getInstanceCount(), 0);
    // Two attempts and one message, so a segment that is visited again and again does not fill the
    // log.
    EXPECT_EQ(log.countContaining("no material"), 1);
}
