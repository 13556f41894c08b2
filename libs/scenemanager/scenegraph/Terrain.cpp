/*
 * Loads a terrain from its record and a grid of segment files, and turns the segments into
 * drawable meshes, static physics bodies and height lookups. CTerrain::read takes the extent and
 * cell size first, then the geometry, layer and info records, and at the end loads one file per
 * segment around the origin. Cell coordinates are global and signed; locateCell splits them into a
 * segment index and a position inside that segment. Segments keep their own grids and ask the
 * terrain for the cell size and texture. Meshes and bodies are made by separate calls, from the
 * heights held at that moment.
 */
#include "scenegraph/Terrain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/Log.h"
#include "core/QelOB.h"
#include "engine/RenderMode.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/Stream.h"
#include "body/Body.h"
#include "builder/VertexGrow.h"
#include "objects/PhysicEngine.h"
#include "port/SystemPort.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "shape/Shape.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

// Multi-byte fields are copied straight from the stream bytes into variables, with no byte
// swapping, so a big-endian build would read wrong values.
static_assert(std::endian::native == std::endian::little, "terrain records are read as little-endian blocks");

namespace {

void logTerrain(const std::string& text) { qelLogLine("Terrain: " + text); }

// The stored size of one code in bytes. It is needed to test a count against the remaining data
// and to skip codes that are not kept.
int codeSizeFor(int version) { return version > 10 ? 16 : 8; }

// Run-length coded values of size bytes each into count slots: a control
// byte c, n = c & 0x7F; with c & 0x80 one value repeated n times, else n
// values. Runs that pass the end of the array are cut there (their bytes are
// still consumed). False when the stream ends before the array is full.
template <int size>
bool readRuns(CStream* stream, uint8_t* out, int count)
{
    // The low seven bits of the control byte allow at most 127 values, so this holds the longest
    // literal run.
    uint8_t scratch[127 * size];
    int filled = 0;
    while (filled < count) {
        uint8_t control = 0;
        if (stream->read(&control, 1) != 1)
            return false;
        const int n = control & 0x7F;
        // With 4-byte values, the control byte 0x83 is followed by 4 bytes that fill three slots,
        // while 0x03 is followed by 12 bytes that fill three slots with their own values.
        if (control & 0x80) {
            uint8_t value[size];
            if (stream->read(value, size) != size)
                return false;
            const int take = std::min(n, count - filled);
            for (int k = 0; k < take; ++k)
                std::memcpy(out + static_cast<size_t>(filled + k) * size, value, size);
            filled += take;
        } else if (n > 0) {
            // The whole run is read before it is cut, so the stream stands at the next control
            // byte even if fewer values fit. A control byte of 0 stores nothing and the loop goes
            // on.
            if (stream->read(scratch, n * size) != n * size)
                return false;
            const int take = std::min(n, count - filled);
            std::memcpy(out + static_cast<size_t>(filled) * size, scratch, static_cast<size_t>(take) * size);
            filled += take;
        }
    }
    return true;
}

bool readU32(CStream* stream, uint32_t* v) { return scene_io::readExact(stream, v, 4); }
bool readFloat(CStream* stream, float* v) { return scene_io::readExact(stream, v, 4); }

// Skips a stored per-cell map of n bytes (64-bit); false when the data
// cannot hold it.
bool skipMap(CStream* stream, int64_t n)
{
    // The size is tested against the stream before skipping, so a damaged extent is refused here
    // instead of moving past the data.
    if (n < 0 || !scene_io::fitsInStream(stream, n, 1, std::numeric_limits<int64_t>::max()))
        return false;
    return scene_io::skipExact(stream, n);
}

// Skips the two optional per-cell maps of a geometry or layer record (one
// byte, then four bytes a cell of the terrain's half grid), each behind an
// int that says whether it is stored. False when the data ends or cannot
// hold a map; what names the record in the log.
bool skipCellMaps(CStream* stream, const CTerrain* terrain, const char* what)
{
    // The product is taken in 64 bits. A half grid of 4 by 4 gives 16 cells, hence maps of 16 and
    // 64 bytes; without a terrain both sizes are 0. The terrain's extent must therefore be set
    // before its geometry and layer records are read.
    const int64_t cells = terrain ? int64_t(terrain->getHalfWidth()) * terrain->getHalfDepth() : 0;
    for (int64_t bytesPerCell : {int64_t(1), int64_t(4)}) {
        int32_t present = 0;
        if (!scene_io::readInt(stream, &present))
            return false;
        if (present != 0 && !skipMap(stream, cells * bytesPerCell)) {
            logTerrain(std::string(what) + " map of " + std::to_string(cells * bytesPerCell) +
                       " bytes runs past the data");
            return false;
        }
    }
    return true;
}

// Floor division by a positive divisor.
int floorDiv(int a, int b)
{
    // C++ division rounds toward zero, so a negative value with a remainder needs one less: -1 /
    // 128 is 0 and becomes -1, while -128 / 128 is exact and stays -1.
    const int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Rounds up for positive values and gives 0 for the rest: 129 over 128 is (129 + 127) / 128 = 2.
int ceilDiv(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// Opens the path either directly on disk or through the general file lookup. On success size holds
// the file length, which the caller hands to its buffered reader; a missing file returns false
// with stream and size unchanged.
bool openRoute(const CQelString& path, bool disk, qel_refptr<CStream>& stream, int64_t& size)
{
    CFileSystem* fs = CFileSystem::getInstance();
    if (disk) {
        if (!fs->diskFileExists(path))
            return false;
        size = fs->getDiskFileSize(path);
        stream = fs->openDiskFile(path, otRead);
    } else {
        if (!fileExists(path))
            return false;
        size = getFileSize(path);
        stream = openFile(path, otRead);
    }
    return stream != nullptr && !stream->hasError();
}

} // namespace

// ---------------------------------------------------------------------------
int CTerrainElement::read(CStream* stream, int, int)
{
    uint8_t raw[kMinRecordSize];
    if (!scene_io::readExact(stream, raw, kMinRecordSize))
        return kSceneReadShort;
    // The fixed part is packed: 4 bytes of flags, 36 bytes of vectors and 4 bytes of value.
    std::memcpy(&flags, raw, 4);
    std::memcpy(vectors, raw + 4, 36);
    std::memcpy(&value, raw + 40, 4);
    // The extra word is in the stream only when its flag bit is set. Reading it without the flag
    // would take the first bytes of the next element.
    if ((flags & kFlagExtraValue) && !readU32(stream, &extraValue))
        return kSceneReadShort;
    return kSceneReadOk;
}

// ---------------------------------------------------------------------------
CTerrainGeometry::CTerrainGeometry(CTerrain* terrain) : CQelOBAnimated(terrain), m_terrain(terrain) {}

int CTerrainGeometry::read(CStream* stream, int flags, int version)
{
    if (const int r = CQelOBAnimated::read(stream, flags, version); r != kSceneReadOk)
        return r;
    readStringVersioned(stream, name, version);
    // The fields are packed without padding, so they are read as one block and copied out by
    // offset. From offset 9 on they are not aligned for a direct 4-byte load, which is why memcpy
    // is used.
    uint8_t head[4 + 4 + 1 + 4 + 4 + 4];
    if (!scene_io::readExact(stream, head, sizeof head))
        return kSceneReadShort;
    std::memcpy(&g1, head, 4);
    std::memcpy(&g2, head + 4, 4);
    g3 = head[8];
    std::memcpy(&g4, head + 9, 4);
    std::memcpy(&g5, head + 13, 4);
    std::memcpy(&g6, head + 17, 4);

    const int codeSize = codeSizeFor(version);
    // Format 0 stores no count and has exactly one code, so the default of 1 serves the same loop.
    int32_t count = 1;
    if (getFormat() > 0 && !scene_io::readInt(stream, &count))
        return kSceneReadShort;
    // Testing the count against the bytes left stops a damaged number before any code is read.
    if (count < 0 || !scene_io::fitsInStream(stream, count, codeSize, std::numeric_limits<int32_t>::max())) {
        logTerrain("geometry with " + std::to_string(count) + " texture codes that the data cannot hold");
        return kSceneReadBadValue;
    }
    const int kept = std::min(count, kMaxTextureCodes);
    for (int k = 0; k < kept; ++k) {
        SCode code;
        if (!scene_io::readCode(stream, &code, version))
            return kSceneReadShort;
        codes[static_cast<size_t>(k)] = code;
        codeWords[static_cast<size_t>(k)] = 0;
    }
    // The surplus codes have to be consumed, or the fields after them would be read from the wrong
    // place. With 20 codes, 4 are skipped: 64 bytes above version 10, 32 bytes up to it.
    if (count > kMaxTextureCodes) {
        logTerrain("geometry with " + std::to_string(count) + " texture codes keeps 16");
        if (!scene_io::skipExact(stream, int64_t(count - kMaxTextureCodes) * codeSize))
            return kSceneReadShort;
    }
    codeCount = kept;

    uint8_t middle[3 + 4 + 4];
    if (!scene_io::readExact(stream, middle, sizeof middle))
        return kSceneReadShort;
    g7 = middle[0];
    g8 = middle[1];
    g9 = middle[2];
    std::memcpy(&g10, middle + 3, 4);
    std::memcpy(&g11, middle + 7, 4);

    if (!skipCellMaps(stream, m_terrain, "geometry"))
        return kSceneReadShort;

    uint8_t tail[1 + 16 + 1 + 16];
    if (!scene_io::readExact(stream, tail, sizeof tail))
        return kSceneReadShort;
    g12 = tail[0];
    std::memcpy(&g13, tail + 1, 4);
    std::memcpy(&g14, tail + 5, 4);
    std::memcpy(&g15, tail + 9, 4);
    std::memcpy(&g16, tail + 13, 4);
    g17 = tail[17];
    std::memcpy(&g18, tail + 18, 4);
    std::memcpy(&g19, tail + 22, 4);
    std::memcpy(&g20, tail + 26, 4);
    std::memcpy(&g21, tail + 30, 4);
    // Older formats end before this byte, and g22 then keeps the value it had before the call;
    // CTerrain::read presets it to 1.
    if (getFormat() > 1 && !scene_io::readByte(stream, &g22))
        return kSceneReadShort;
    return kSceneReadOk;
}

// ---------------------------------------------------------------------------
CTerrainLayer::CTerrainLayer(CTerrain* terrain) : CQelOBAnimated(terrain), m_terrain(terrain) {}

int CTerrainLayer::read(CStream* stream, int flags, int version)
{
    if (const int r = CQelOBAnimated::read(stream, flags, version); r != kSceneReadOk)
        return r;
    // A layer that is read again must not keep the reference that belonged to its former code.
    reference = nullptr;
    if (!scene_io::readCode(stream, &code, version))
        return kSceneReadShort;
    readStringVersioned(stream, name, version);

    uint8_t head[1 + 12 + 20];
    if (!scene_io::readExact(stream, head, sizeof head))
        return kSceneReadShort;
    byte0 = head[0];
    std::memcpy(&vector, head + 1, 12);
    std::memcpy(words0.data(), head + 13, 20);

    if (!skipCellMaps(stream, m_terrain, "layer"))
        return kSceneReadShort;

    uint8_t tail[1 + 1 + 16 + 1 + 16 + 1];
    if (!scene_io::readExact(stream, tail, sizeof tail))
        return kSceneReadShort;
    bytes1[0] = tail[0];
    bytes1[1] = tail[1];
    std::memcpy(words1.data(), tail + 2, 16);
    byte2 = tail[18];
    std::memcpy(words2.data(), tail + 19, 16);
    byte3 = tail[35];

    // The link is made by name and finds geometries already in the terrain's list, which is why
    // CTerrain::read loads them before the layers. No match leaves it null.
    geometry = m_terrain ? m_terrain->findGeometry(name) : nullptr;
    return kSceneReadOk;
}

// ---------------------------------------------------------------------------
CTerrainInfo::CTerrainInfo(CTerrain* terrain) : CQelOBAnimated(terrain)
{
    // The code, the format and the two triples are in place before read runs, so an info that is
    // never read has them too.
    setObjectCode(createCode());
    setFormat(1);
    addTriple();
    addTriple();
}

int CTerrainInfo::read(CStream* stream, int flags, int version)
{
    if (const int r = CQelOBAnimated::read(stream, flags, version); r != kSceneReadOk)
        return r;
    readStringVersioned(stream, name, version);
    if (!scene_io::readByte(stream, &value))
        return kSceneReadShort;
    return kSceneReadOk;
}

// ---------------------------------------------------------------------------
CTerrainGridVertexCache::CTerrainGridVertexCache(scenemanager::CGeneralVertexGrow* grow, const float* heights,
                                                 int columns, int rows, float stepX, float stepZ, float originX,
                                                 float originZ)
    : m_grow(grow), m_heights(heights), m_columns(std::max(columns, 0)), m_rows(std::max(rows, 0)),
      m_stepX(stepX), m_stepZ(stepZ), m_originX(originX), m_originZ(originZ),
      m_numbers(static_cast<size_t>(m_columns) * m_rows * 2, -1)
{
}

// Returns the mesh vertex number for a grid point and creates the vertex on first use, so that
// triangles sharing a corner share the vertex. Points outside the grid give -1. The heights are
// read through a borrowed pointer, so the array must live as long as the cache is used.
int CTerrainGridVertexCache::addGridVertex(int x, bool lowered, int z)
{
    if (x < 0 || z < 0 || x >= m_columns || z >= m_rows)
        return -1;
    // Each grid point has two neighbouring entries, the surface vertex and the lowered one. With
    // 10 columns, point x 2, z 1 uses entry (10 + 2) * 2 = 24 for the surface and 25 for the
    // lowered vertex.
    int32_t& number = m_numbers[(static_cast<size_t>(z) * m_columns + x) * 2 + (lowered ? 1 : 0)];
    if (number >= 0)
        return number;
    const float height = m_heights[static_cast<size_t>(z) * m_columns + x] - (lowered ? 1.0f : 0.0f);
    const CVector3 position(x * m_stepX + m_originX, height, z * m_stepZ + m_originZ);
    // Texture coordinates run from 0 to 1 across the whole grid, and a grid with a single column
    // or row uses 0 to avoid dividing by zero. A lowered vertex gets the same coordinates as the
    // one above it.
    const CVector2 uv(m_columns > 1 ? float(x) / float(m_columns - 1) : 0.0f,
                      m_rows > 1 ? float(z) / float(m_rows - 1) : 0.0f);
    m_grow->setVertex(position, CVector3(0.0f, 1.0f, 0.0f), uv, 0xffffffffu);
    const int index = m_grow->nextVertex();
    // The entry stays at -1 when the grower takes no vertex, so a later request for the same point
    // tries again and m_count is not raised.
    if (index < 0)
        return -1;
    number = index;
    ++m_count;
    return number;
}

// ---------------------------------------------------------------------------
CTerrainSegment::CTerrainSegment(scenemanager::SceneManager* sceneManager, CTerrain* terrain)
    : m_heights(kGridValues, 0.0f), m_grid2(kGridValues, 0.0f), m_layers(kLayerRecords),
      m_sceneManager(sceneManager), m_terrain(terrain)
{
}

CTerrainSegment::~CTerrainSegment()
{
    // The instance was made from the mesh, so it leaves the scene before the mesh is released. A
    // segment that was never drawn has neither and skips this.
    if (m_mesh && m_instance)
        if (auto* port = dynamic_cast<scenemanager::SystemPort*>(m_sceneManager))
            port->removeInstance(m_instance);
    m_instance = nullptr;
    m_elements.clear();
    // The body goes before the shape it was given, and the shape before the heightmap data added
    // to it.
    m_body = nullptr;
    m_shape = nullptr;
    m_heightmap = nullptr;
    m_mesh = nullptr;
}

// A segment without a terrain uses 0.25 as its cell size.
float CTerrainSegment::cellSize() const { return m_terrain ? m_terrain->getCellSize() : 0.25f; }

// The order is fixed: a stamp, the raw heights, the run-length coded second grid and layer
// records, three integers, then the counted elements. The flags and version arguments are not
// used.
int CTerrainSegment::read(CStream* stream, int, int)
{
    if (!stream || !readU32(stream, &m_stamp)) {
        logTerrain("segment record is cut short");
        return kSceneReadShort;
    }
    if (!scene_io::readExact(stream, m_heights.data(), int64_t(kGridValues) * 4) ||
        !readRuns<4>(stream, reinterpret_cast<uint8_t*>(m_grid2.data()), kGridValues) ||
        !readRuns<8>(stream, reinterpret_cast<uint8_t*>(m_layers.data()), kLayerRecords)) {
        logTerrain("segment grids are cut short");
        return kSceneReadShort;
    }
    int32_t origin[3];
    if (!scene_io::readExact(stream, origin, sizeof origin)) {
        logTerrain("segment record is cut short");
        return kSceneReadShort;
    }
    // The origin is in cells, not world units. The stored one replaces the origin that loadSegment
    // set from the segment index.
    m_originX = origin[0];
    m_originZ = origin[1];
    m_third = origin[2];

    int32_t count = 0;
    if (!scene_io::readInt(stream, &count))
        return kSceneReadShort;
    m_elements.clear();
    // The count is checked against the smallest element size, so a count that the remaining bytes
    // cannot hold ends the read before anything is allocated.
    if (!scene_io::fitsInStream(stream, count, CTerrainElement::kMinRecordSize, kMaxElements)) {
        logTerrain(std::to_string(count) + " elements do not fit the data");
        return kSceneReadBadValue;
    }
    for (int32_t k = 0; k < count; ++k) {
        qel_refptr<CTerrainElement> element = new CTerrainElement;
        if (const int r = element->read(stream, 0, 0); r != kSceneReadOk) {
            logTerrain("segment elements are cut short");
            return r;
        }
        m_elements.push_back(element);
    }
    return kSceneReadOk;
}

int CTerrainSegment::readFile(const CQelString& path, bool diskRoute)
{
    qel_refptr<CStream> file;
    int64_t size = 0;
    if (!openRoute(path, diskRoute, file, size)) {
        qelLogLine(u"Terrain: cannot open the segment file " + path);
        return kSceneReadShort;
    }
    // The many small reads of the run-length decoder go through a 64 KiB buffer rather than to the
    // file one by one.
    qel_refptr<CBufferedReadStream> stream = new CBufferedReadStream(file.get(), 64 << 10, size);
    // The version stands in front of the segment record and is consumed here; read expects the
    // stream to be just behind it.
    int32_t version = 0;
    if (!scene_io::readInt(stream.get(), &version)) {
        qelLogLine(u"Terrain: the segment file is empty: " + path);
        return kSceneReadShort;
    }
    return read(stream.get(), 0, version);
}

// The height grid has a border of one sample on every side, so x and z may run from -1 to
// kSamples. Sample (-1, -1) is entry 0 and (0, 0) is entry kBorderSide + 1. Anything further out
// gives 0.
float CTerrainSegment::getHeight(int x, int z) const
{
    if (x < -1 || z < -1 || x > kSamples || z > kSamples)
        return 0.0f;
    return m_heights[static_cast<size_t>(z + 1) * kBorderSide + (x + 1)];
}

float CTerrainSegment::getGrid2(int x, int z) const
{
    if (x < -1 || z < -1 || x > kSamples || z > kSamples)
        return 0.0f;
    return m_grid2[static_cast<size_t>(z + 1) * kBorderSide + (x + 1)];
}

// Changes the stored sample, border included. A mesh that is already built keeps its old shape,
// because buildMesh does not run a second time.
void CTerrainSegment::setHeight(int x, int z, float h)
{
    if (x < -1 || z < -1 || x > kSamples || z > kSamples)
        return;
    m_heights[static_cast<size_t>(z + 1) * kBorderSide + (x + 1)] = h;
}

// The layer records have no border, so the index has no shift and the valid range is 0 to kSamples
// - 1. The pointer leads into the segment's own storage and is valid as long as the segment lives.
TLayerInfo* CTerrainSegment::getLayerInfoAddress(int x, int z)
{
    if (x < 0 || z < 0 || x >= kSamples || z >= kSamples)
        return nullptr;
    return &m_layers[static_cast<size_t>(z) * kSamples + x];
}

// Fills the position in world units from global cell coordinates. u and v hold the index of the
// segment that the global cell lies in, not a fraction, and w is the height measured in segment
// sides: at a side of 32 units a height of 16 gives 0.5.
void CTerrainSegment::getPoint(float cell, int x, int z, S3DPoint* out) const
{
    const int gx = x + m_originX;
    const int gz = z + m_originZ;
    const float h = getHeight(x, z);
    out->x = float(gx) * cell;
    out->y = h;
    out->z = float(gz) * cell;
    out->u = float(floorDiv(gx, kCells));
    out->v = float(floorDiv(gz, kCells));
    out->w = h / (cell * kCells);
}

void CTerrainSegment::getPointWithNormal(float cell, int x, int z, S3DPoint* out) const
{
    getPoint(cell, x, z, out);
    out->word = 0;
    out->value = 0;
    // Four triangles around the point, each between two neighbours, turned
    // the same way; their unit normals averaged (not renormalised).
    const CVector3 p(0.0f, getHeight(x, z), 0.0f);
    // The neighbours have x and z relative to the point but absolute heights, as p does, so
    // subtracting p leaves true edge vectors. For samples 0 to kSamples - 1 all four neighbours
    // exist thanks to the border.
    const CVector3 right(cell, getHeight(x + 1, z), 0.0f);
    const CVector3 left(-cell, getHeight(x - 1, z), 0.0f);
    const CVector3 up(0.0f, getHeight(x, z + 1), cell);
    const CVector3 down(0.0f, getHeight(x, z - 1), -cell);
    const CVector3 ring[5] = {up, right, down, left, up};
    CVector3 sum;
    for (int k = 0; k < 4; ++k) {
        // The ring order makes the normals point up: on flat ground up cross right is (0, cell *
        // cell, 0). On a ridge that falls by one cell size on both x sides the average is (0,
        // 0.707, 0), so the result can be shorter than 1.
        CVector3 n = crossProduct(ring[k] - p, ring[k + 1] - p);
        const float length = n.length();
        if (length > 0.0f)
            n = n / length;
        sum = sum + n;
    }
    out->nx = sum.x * 0.25f;
    out->ny = sum.y * 0.25f;
    out->nz = sum.z * 0.25f;
}

// Builds a heightmap, a shape and a static body for this segment in the given world. Without an
// engine, or when one of those objects cannot be created, it returns early and keeps what was made
// so far.
void CTerrainSegment::createPhysics(CQelPHWorld* world)
{
    CQelPHPhysicEngine* engine = getPhysicEngine();
    if (!engine)
        return;
    qel_refptr<CQelPHHeightmap> data = engine->createHeightmap(kSamples, kSamples);
    if (!data)
        return;
    // The heightmap is created with kSamples by kSamples values, so the border samples have to be
    // left out; passing m_heights directly would shift each row.
    std::vector<float> samples(static_cast<size_t>(kSamples) * kSamples);
    for (int z = 0; z < kSamples; ++z)
        for (int x = 0; x < kSamples; ++x)
            samples[static_cast<size_t>(z) * kSamples + x] = getHeight(x, z);
    data->setHeightsFromFloats(samples.data(), static_cast<int>(samples.size()));
    // The physics layer scales the field per sample: 128 samples of one cell
    // size make the segment's side (32 units at the default cell size).
    const float cell = cellSize();
    data->setScaleX(cell);
    data->setScaleZ(cell);
    data->setBaseValue(0.0f);
    data->setHeightScale(1.0f);

    m_shape = engine->createShape(world);
    if (!m_shape)
        return;
    m_heightmap = m_shape->addHeightmap(data.get());
    // The heightmap is placed by its centre. At a side of 32 units, the segment starting at cell 0
    // is centred at 16, and its neighbour on the negative side at -32 + 16 = -16.
    const float half = cell * kCells * 0.5f;
    if (m_heightmap)
        m_heightmap->setPosition(CVector3(float(m_originX) * cell + half, 0.0f, float(m_originZ) * cell + half));

    m_body = engine->createBody(world);
    if (!m_body)
        return;
    m_body->setUserData(nullptr);
    // The static flag is added to the flags the new body already has, so those are kept.
    m_body->setFlags(m_body->getFlags() | QELPH_BODY_STATIC);
    m_body->setShape(m_shape.get());
    m_body->setCollisionMask(0);
    m_body->forceRebuild();
}

// Emits the surface, two triangles a cell, and a skirt that hangs one unit down along the four
// edges. Without holes that makes 2 * (N - 1) * (N - 1) surface and 8 * (N - 1) skirt triangles:
// for N = 3, 8 and 16, built on 9 surface and 8 lowered vertices.
void CTerrainSegment::buildMeshGrowth(scenemanager::CGeneralVertexGrow& grow) const
{
    constexpr int N = kSamples;
    std::vector<float> heights(static_cast<size_t>(N) * N);
    std::vector<uint8_t> holes(static_cast<size_t>(N) * N);
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x) {
            heights[static_cast<size_t>(z) * N + x] = getHeight(x, z);
            // A hole belongs to the cell whose lowest x and z corner is this sample; its surface
            // triangles are left out.
            holes[static_cast<size_t>(z) * N + x] = m_layers[static_cast<size_t>(z) * N + x].isHole() ? 1 : 0;
        }
    const float cell = cellSize();
    // The cache points into heights, so that vector must not be resized or freed while the lambdas
    // below are in use.
    CTerrainGridVertexCache cache(&grow, heights.data(), N, N, cell, cell, float(m_originX) * cell,
                                  float(m_originZ) * cell);
    auto hole = [&](int x, int z) { return holes[static_cast<size_t>(z) * N + x] != 0; };
    auto T = [&](int x, int z) { return uint32_t(cache.addGridVertex(x, false, z)); };
    auto B = [&](int x, int z) { return uint32_t(cache.addGridVertex(x, true, z)); };
    // Arguments are evaluated left to right here so that vertices are
    // numbered in the order the triangles name them.
    auto tri = [&](auto a, auto b, auto c) {
        const uint32_t i0 = a();
        const uint32_t i1 = b();
        const uint32_t i2 = c();
        grow.addTriangle(i0, i1, i2);
    };
    auto skirtAlongX = [&](int z) {
        for (int x = 0; x < N - 1; ++x) {
            if (hole(x, z))
                continue;
            tri([&] { return B(x, z); }, [&] { return T(x, z); }, [&] { return T(x + 1, z); });
            tri([&] { return T(x + 1, z); }, [&] { return B(x + 1, z); }, [&] { return B(x, z); });
        }
    };
    auto skirtAlongZ = [&](int x, int z) {
        if (hole(x, z))
            return;
        tri([&] { return B(x, z); }, [&] { return B(x, z + 1); }, [&] { return T(x, z + 1); });
        tri([&] { return T(x, z + 1); }, [&] { return T(x, z); }, [&] { return B(x, z); });
    };

    // The order of these passes fixes the vertex numbers, since a vertex is created when a
    // triangle first names it. If the first cell is no hole, the lowered corner (0, 0) comes
    // first, then the surface points (0, 0) and (1, 0).
    skirtAlongX(0);
    for (int z = 0; z < N - 1; ++z) {
        skirtAlongZ(0, z);
        for (int x = 0; x < N - 1; ++x) {
            if (hole(x, z))
                continue;
            tri([&] { return T(x, z); }, [&] { return T(x + 1, z); }, [&] { return T(x + 1, z + 1); });
            tri([&] { return T(x + 1, z + 1); }, [&] { return T(x, z + 1); }, [&] { return T(x, z); });
        }
        skirtAlongZ(N - 1, z);
    }
    skirtAlongX(N - 1);
}

// Creates the mesh and its scene instance once. It needs the segment's grids and origin, so it
// belongs after reading.
void CTerrainSegment::buildMesh()
{
    if (m_mesh || m_meshTried)
        return;
    // Set before the checks, so a failed attempt is neither repeated nor logged again on later
    // calls.
    m_meshTried = true;
    auto* port = dynamic_cast<scenemanager::SystemPort*>(m_sceneManager);
    RenderMode* mode = port ? port->getRenderModeObject() : nullptr;
    if (!mode) {
        logTerrain("no scene manager with a render mode; the segment is not drawn");
        return;
    }
    SVoxelMaterialDesc desc;
    desc.flag = 1;
    // The texture is optional; without one the material is requested with no diffuse bitmap set
    // here.
    if (CBitmapReference* texture = m_terrain ? m_terrain->getTexture() : nullptr)
        desc.diffuse = texture->getBitmap();
    qel_refptr<scenemanager::PixelMaterial> material = mode->createVoxelMaterial(desc);
    qel_refptr<scenemanager::CGeneralVertexGrow> grow = new scenemanager::CGeneralVertexGrow(port, material.get());
    // Texture coordinates are required because the grid vertices carry them; a vertex layout
    // without them is turned down like a missing material.
    if (!material || !grow->isValid() || !grow->buffer().hasTexCoord()) {
        logTerrain("the render mode gave no material for the terrain; the segment is not drawn");
        return;
    }
    buildMeshGrowth(*grow);
    m_mesh = grow->createMesh(u"TERRAIN");
    if (!m_mesh)
        return;
    TMeshDescription description;
    description.m_meshmode = 0;
    description.m_meshflags = -1;
    description.m_maxdistance = -1.0f;
    // The instance is kept because the destructor needs it to take the segment out of the scene.
    m_instance = port->addInstance(m_mesh.get(), description, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
CTerrain::CTerrain(CGroup* parent, CWorld* world, CVertices* vertices) : C3DPersistent(parent, world, vertices)
{
    // Without a resource controller the texture stays null, which buildMesh accepts.
    if (CResourceController* controller = getGLResourceController())
        m_texture = controller->getBitmap(1, u"material/terrain/terrain.png", CQelString(), false);
}

CTerrain::~CTerrain()
{
    // The world must not keep pointing at a terrain that is gone.
    if (CTerrainWorld* world = getTerrainWorld(); world && world->getWorldTerrain() == this)
        world->setWorldTerrain(nullptr);
    m_texture = nullptr;
    m_geometries.clear();
    m_layers.clear();
    m_infos.clear();
    // Last slot first.
    while (!m_grid.empty())
        m_grid.pop_back();
}

// A terrain world that was set explicitly comes first; otherwise the owning world is used if it is
// of that type, and null is returned if it is not.
CTerrainWorld* CTerrain::getTerrainWorld() const
{
    if (m_terrainWorld)
        return m_terrainWorld;
    return dynamic_cast<CTerrainWorld*>(getWorld());
}

scenemanager::SceneManager* CTerrain::getSceneManager() const
{
    if (CTerrainWorld* world = getTerrainWorld())
        return world->getTerrainSceneManager();
    return getWorld() ? getWorld()->getSceneManager() : nullptr;
}

// Sets the half size in cells and sizes the segment grid to match. Values out of range are logged
// and leave the terrain as it was.
void CTerrain::setExtent(int32_t a, int32_t b)
{
    if (a == m_halfWidth && b == m_halfDepth)
        return;
    // The slot count is computed in 64 bits so that it cannot overflow before it is compared. Half
    // sizes 3 and 5 give 8 * 12 = 96 slots.
    if (a < 0 || b < 0 || a > kMaxHalfExtent || b > kMaxHalfExtent ||
        (int64_t(2) * a + 2) * (int64_t(2) * b + 2) > kMaxGridSlots) {
        logTerrain("half size " + std::to_string(a) + " x " + std::to_string(b) + " refused");
        return;
    }
    m_halfWidth = a;
    m_halfDepth = b;
    m_worldHalfWidth = m_cellSize * float(a);
    m_worldHalfDepth = m_cellSize * float(b);
    m_valueV = 2048.0f;
    const int32_t columns = 2 * a + 2;
    const int32_t rows = 2 * b + 2;
    if (columns != m_columns || rows != m_rows) {
        // A new grid shape drops all loaded segments, since their slot numbers depend on the
        // column count and the offsets. The old storage is given back before the new one is
        // allocated.
        while (!m_grid.empty())
            m_grid.pop_back();
        m_grid.shrink_to_fit();
        m_grid.resize(static_cast<size_t>(columns) * rows);
        m_columns = columns;
        m_rows = rows;
    }
    m_offsetX = a;
    m_offsetZ = b;
}

// The number of segments on each side of the origin, rounded up so that a partly covered segment
// counts. With 128 cells a segment, a half width of 129 gives 2, and the segments run from -2 to
// 1.
CIVector2 CTerrain::getSegmentCounts() const
{
    return CIVector2(ceilDiv(m_halfWidth, CTerrainSegment::kCells), ceilDiv(m_halfDepth, CTerrainSegment::kCells));
}

// Shifts a signed segment index by the half size to get a slot, or returns -1 outside the grid.
// With a half width of 3, index -3 is column 0 and index 4 is column 7, the last of 8.
int CTerrain::slotOf(int i, int j) const
{
    const int64_t column = int64_t(i) + m_offsetX;
    const int64_t row = int64_t(j) + m_offsetZ;
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return -1;
    return static_cast<int>(row * m_columns + column);
}

CTerrainSegment* CTerrain::getSegment(int i, int j) const
{
    const int slot = slotOf(i, j);
    return slot < 0 ? nullptr : m_grid[static_cast<size_t>(slot)].get();
}

// Replaces whatever the slot held; null empties it. Outside the grid nothing is stored and the
// result is false.
bool CTerrain::setSegment(int i, int j, CTerrainSegment* segment)
{
    const int slot = slotOf(i, j);
    if (slot < 0)
        return false;
    m_grid[static_cast<size_t>(slot)] = segment;
    return true;
}

CTerrain::SCellLocation CTerrain::locateCell(int a, int b) const
{
    SCellLocation out;
    // Rounding down keeps the local position from 0 to kCells - 1 for negative cells too: cell -1
    // lies in segment -1 at position kCells - 1. Rounding toward zero would put it in segment 0 at
    // -1.
    out.i = floorDiv(a, CTerrainSegment::kCells);
    out.j = floorDiv(b, CTerrainSegment::kCells);
    out.x = a - out.i * CTerrainSegment::kCells;
    out.z = b - out.j * CTerrainSegment::kCells;
    out.segment = getSegment(out.i, out.j);
    return out;
}

TLayerInfo* CTerrain::getLayerInfo(int a, int b) const
{
    const SCellLocation at = locateCell(a, b);
    return at.segment ? at.segment->getLayerInfoAddress(at.x, at.z) : nullptr;
}

float CTerrain::getHeight(int a, int b) const
{
    const SCellLocation at = locateCell(a, b);
    // An empty slot also reads as height 0, so a caller that must tell it from ground at height 0
    // should use getPointRecord, which returns false there and leaves its output untouched.
    return at.segment ? at.segment->getHeight(at.x, at.z) : 0.0f;
}

bool CTerrain::getPointRecord(int a, int b, S3DPoint* out) const
{
    const SCellLocation at = locateCell(a, b);
    if (!at.segment)
        return false;
    *out = S3DPoint();
    at.segment->getPoint(m_cellSize, at.x, at.z, out);
    return true;
}

CIVector2 CTerrain::worldToCell(float x, float z) const
{
    auto cellOf = [&](float v) {
        const double q = double(v) / double(m_cellSize);
        // A quotient that is not finite has no cell, and converting it to int would be undefined,
        // so it maps to 0.
        if (!std::isfinite(q))
            return 0;
        // The limits stay inside the int range with room for the subtraction below, so neither the
        // cast nor the - 1 overflows.
        const double limited = std::clamp(q, -2147483000.0, 2147483000.0);
        const int whole = static_cast<int>(limited); // toward zero
        // A negative quotient goes one below its truncated value. At a cell size of 0.25, 0.6
        // gives 2.4 and cell 2, while -0.1 gives -0.4, truncated to 0, and cell -1.
        return limited < 0.0 ? whole - 1 : whole;
    };
    return CIVector2(cellOf(x), cellOf(z));
}

CTerrainGeometry* CTerrain::findGeometry(const CQelString& name) const
{
    // The first geometry with the name wins when several share it.
    for (const auto& g : m_geometries)
        if (g && g->name == name)
            return g.get();
    return nullptr;
}

CQelString CTerrain::getSegmentFileName(int x, int z)
{
    // The shift by 256 keeps minus signs out of the names for indices from -256 up: segment (-1,
    // 2) is segment255x258.terr.
    return fromUtf8("segment" + std::to_string(x + 256) + "x" + std::to_string(z + 256) + ".terr");
}

// Loads the file of one segment into its slot. An index outside the grid is ignored.
void CTerrain::loadSegment(int x, int z)
{
    if (slotOf(x, z) < 0)
        return;
    // The slot is emptied first, so a missing file does not leave an earlier segment in place.
    setSegment(x, z, nullptr);
    const CQelString path = m_folderPath + getSegmentFileName(x, z);
    CTerrainWorld* world = getTerrainWorld();
    const bool disk = world ? world->isTerrainDiskRoute() : m_diskRoute;
    // The name is recorded before the file is looked for, so the list holds the missing files as
    // well.
    m_loadedFiles.push_back(getSegmentFileName(x, z));
    const bool exists = disk ? CFileSystem::getInstance()->diskFileExists(path) : fileExists(path);
    if (!exists) {
        qelLogLine(u"Terrain: segment file missing, the segment stays empty: " + path);
        return;
    }
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(getSceneManager(), this);
    // This gives the segment its place in cells before its file is read, so one whose file ends
    // early still has an origin.
    segment->setOrigin(x * CTerrainSegment::kCells, z * CTerrainSegment::kCells);
    setSegment(x, z, segment.get());
    segment->readFile(path, disk);
}

int CTerrain::read(CStream* stream, int flags, int version)
{
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    // The object's flags word serves as the format of this record: above 0 a material code follows
    // the sizes, above 1 the info records follow the layers.
    const int32_t format = static_cast<int32_t>(getFlags());

    CTerrainWorld* world = getTerrainWorld();
    const CQelString worldPath = world ? world->getTerrainWorldPath() : m_worldPath;
    // The folder name contains the object's code, so it can be formed only after the base class
    // has read it.
    m_folderPath = worldPath + u"_terrain" + codeToString(getCode()) + u"/";

    int32_t a = 0, b = 0;
    float height = 0.0f, spacing = 0.0f;
    if (!scene_io::readInt(stream, &a) || !scene_io::readInt(stream, &b) || !readFloat(stream, &height) ||
        !readFloat(stream, &spacing)) {
        logTerrain("record is cut short");
        return kSceneReadShort;
    }
    // setExtent makes the same test but returns nothing, so it is made here to end the read with
    // an error.
    if (a < 0 || b < 0 || a > kMaxHalfExtent || b > kMaxHalfExtent ||
        (int64_t(2) * a + 2) * (int64_t(2) * b + 2) > kMaxGridSlots) {
        logTerrain("half size " + std::to_string(a) + " x " + std::to_string(b) + " refused");
        return kSceneReadBadValue;
    }
    // The cell size is a divisor in worldToCell and scales every position, so zero, negative and
    // non-finite values are refused.
    if (!std::isfinite(spacing) || spacing <= 0.0f) {
        logTerrain("cell size is not a positive number");
        return kSceneReadBadValue;
    }
    m_valueV = height;
    // setExtent multiplies the half sizes by the cell size, so the size has to be stored first:
    // 128 cells of 0.25 make a half width of 32 units.
    m_cellSize = spacing;
    setExtent(a, b);

    if (format > 0) {
        if (!scene_io::readCode(stream, &m_terrainMaterialCode, version))
            return kSceneReadShort;
    }
    // The lists are emptied so that reading into a used terrain does not add to the old records.
    m_geometries.clear();
    m_layers.clear();
    m_infos.clear();

    // Each record holds at least its animated part's format number.
    auto countFits = [&](int32_t n, const char* what) {
        if (scene_io::fitsInStream(stream, n, 4, kMaxRecords))
            return true;
        logTerrain(std::to_string(n) + " " + what + " records do not fit the data");
        return false;
    };

    int32_t n = 0;
    if (!scene_io::readInt(stream, &n))
        return kSceneReadShort;
    if (!countFits(n, "geometry"))
        return kSceneReadBadValue;
    for (int32_t k = 0; k < n; ++k) {
        qel_refptr<CTerrainGeometry> geometry = new CTerrainGeometry(this);
        // Defaults for a record whose format does not store g22; read sets codeCount itself once
        // the codes are in.
        geometry->codeCount = 1;
        geometry->g22 = 1;
        if (const int r = geometry->read(stream, flags, version); r != kSceneReadOk)
            return r;
        m_geometries.push_back(geometry);
    }

    int32_t ignored = 0;
    // The first of the two integers is not used, but it has to be consumed for the layer count to
    // be read from the right place.
    if (!scene_io::readInt(stream, &ignored) || !scene_io::readInt(stream, &n))
        return kSceneReadShort;
    if (!countFits(n, "layer"))
        return kSceneReadBadValue;
    for (int32_t k = 0; k < n; ++k) {
        qel_refptr<CTerrainLayer> layer = new CTerrainLayer(this);
        if (const int r = layer->read(stream, flags, version); r != kSceneReadOk)
            return r;
        m_layers.push_back(layer);
    }

    if (format > 1) {
        if (!scene_io::readInt(stream, &n))
            return kSceneReadShort;
        if (!countFits(n, "info"))
            return kSceneReadBadValue;
        for (int32_t k = 0; k < n; ++k) {
            qel_refptr<CTerrainInfo> info = new CTerrainInfo(this);
            if (const int r = info->read(stream, flags, version); r != kSceneReadOk)
                return r;
            m_infos.push_back(info);
        }
    }

    // The segments come last because loading them needs the grid, the folder path and the cell
    // size. Counts of 2 by 1 load x from -2 to 1 and z from -1 to 0, eight files in all.
    const CIVector2 counts = getSegmentCounts();
    m_loadedFiles.clear();
    for (int x = -counts.x; x < counts.x; ++x)
        for (int z = -counts.y; z < counts.y; ++z)
            loadSegment(x, z);

    // Reached only when all the records were read, so a terrain that fails earlier is not made the
    // world's terrain by this call.
    attachToWorld();
    return kSceneReadOk;
}

void CTerrain::attachToWorld()
{
    if (CTerrainWorld* world = getTerrainWorld())
        if (!world->getWorldTerrain())
            world->setWorldTerrain(this);
}

void CTerrain::createPhysics(CQelPHWorld* world)
{
    // Walks the same index range that read loads, so it has to run after read. Slots without a
    // segment are passed over and get no body.
    const CIVector2 counts = getSegmentCounts();
    for (int i = -counts.x; i < counts.x; ++i)
        for (int j = -counts.y; j < counts.y; ++j)
            if (CTerrainSegment* segment = getSegment(i, j))
                segment->createPhysics(world);
}
