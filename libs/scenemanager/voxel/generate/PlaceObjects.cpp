/*
 * Fills the object and spawn lists of a rectangle of column records from the classes of one
 * distribution level. The job's constructor snapshots the packed surface grids, and executeJob
 * unpacks them and tests a grid of candidate points per class against them. An accepted object
 * registers its instances through CPlaceGenerator, which writes into the same SPlacingColumns that
 * the surface lookups read. finishJob then appends those lists to the live records, but only if
 * executeJob ran to its end. All three share one entry index per record, so grids, copies, objects
 * and entities must keep the same order and size.
 */
#include "voxel/generate/PlaceObjects.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "core/Log.h"
#include "math/Noise.h"
#include "text/TextJoin.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"

namespace {

// Voxel columns along one side of a column record. The stride in columnAt and the size check on
// unpacked grids both depend on it.
constexpr int kEdge = 128;
constexpr int kGridCells = kEdge * kEdge;

std::string areaText(const CIntRect& r)
{
    return qel_text::concat("(", std::to_string(r.m_min.x), ", ", std::to_string(r.m_min.y), ") to (",
                            std::to_string(r.m_max.x), ", ", std::to_string(r.m_max.y), ")");
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t clampToInt16(int v)
{
    return int16_t(std::clamp(v, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max())));
}

} // namespace

// The eight weights add up to 255/256, so the total stays just inside the range of the noise
// itself. The position's y is ignored. Octaves get coarser, from a lattice of 128 metres to one of
// 16384.
float landscapeValueAt(const CVector3& position)
{
    float total = 0.0f;
    float weight = 0.5f;
    CVector3 q(position.x / 128.0f, 5.0f, position.z / 128.0f);
    for (int octave = 0; octave < 8; ++octave) {
        total += weight * interpolatedNoise3D(q);
        q = CVector3(q.x * 0.5f, q.y * 0.5f, q.z * 0.5f);
        weight *= 0.5f;
    }
    return total;
}

// ---------------------------------------------------------------------------
// SPlacingColumns

void SPlacingColumns::reset(const CIntRect& columns, int32_t voxelsPerMetre, int32_t worldVoxelHeight)
{
    area = columns;
    // At least 1, because heights are divided by it everywhere.
    meter = std::max(1, voxelsPerMetre);
    voxelHeight = worldVoxelHeight;
    const size_t n = size_t(width()) * size_t(depth());
    grids.assign(n, {});
    objects.assign(n, {});
    entities.assign(n, {});
}

// Entries run along x first: for an area from (2, 3) to (4, 5), record (3, 4) is entry (4 - 3) * 2
// + (3 - 2) = 3. The offsets are written only when the column is inside the area.
int SPlacingColumns::entryOf(int vx, int vz, int* offsetX, int* offsetZ) const
{
    const int cx = columnRecordOf(vx), cz = columnRecordOf(vz);
    if (cx < area.m_min.x || cx >= area.m_max.x || cz < area.m_min.y || cz >= area.m_max.y)
        return -1;
    if (offsetX)
        *offsetX = columnOffsetOf(vx);
    if (offsetZ)
        *offsetZ = columnOffsetOf(vz);
    return (cz - area.m_min.y) * width() + (cx - area.m_min.x);
}

const TGenerationInfo* SPlacingColumns::columnAt(int vx, int vz) const
{
    int ox = 0, oz = 0;
    const int entry = entryOf(vx, vz, &ox, &oz);
    // The size test covers records that had no grid, damaged grids that were cleared and grids
    // already released, so callers need only test for null.
    if (entry < 0 || size_t(entry) >= grids.size() || grids[size_t(entry)].size() != size_t(kGridCells))
        return nullptr;
    // Within a grid z runs fastest, unlike the order of the entries: offset (3, 5) is cell 3 * 128
    // + 5 = 389.
    return &grids[size_t(entry)][size_t(ox) * kEdge + size_t(oz)];
}

// Rounding down keeps negative coordinates in the right column: at 4 voxels per metre, -0.1 gives
// column -1, where truncation would give 0.
int SPlacingColumns::toVoxel(float metres) const { return floorToInt(float(meter) * metres); }

// ---------------------------------------------------------------------------
// CPlaceGenerator

void CPlaceGenerator::addEntity(const TCreateGameEntity& record)
{
    const int entry = m_columns->entryOf(m_columns->toVoxel(record.position.x), m_columns->toVoxel(record.position.z));
    if (entry >= 0)
        m_columns->entities[size_t(entry)].push_back(record);
}

// The fallback is a fixed number of metres. It matches the 4096 voxels of getVoxelHeight at 4
// voxels per metre.
float CPlaceGenerator::getHeight(const CVector3& position)
{
    const TGenerationInfo* g = m_columns->columnAt(m_columns->toVoxel(position.x), m_columns->toVoxel(position.z));
    return g ? float(g->surfaceHeight()) / float(m_columns->meter) : 1024.0f;
}

int CPlaceGenerator::getVoxelHeight(int x, int, int z)
{
    const TGenerationInfo* g = m_columns->columnAt(x, z);
    return g ? int(g->surfaceHeight()) : 4096;
}

void CPlaceGenerator::storeObject(COstrelEntity* object, int variant, const CVector3& position)
{
    int ox = 0, oz = 0;
    const int entry =
        m_columns->entryOf(m_columns->toVoxel(position.x), m_columns->toVoxel(position.z), &ox, &oz);
    if (entry < 0)
        return;
    TObjectGenInfo record;
    // Variant 3 of object 18 gives 0x00120003. The variant is not masked, so it must fit in the
    // low 16 bits; of the id only the low 16 bits are kept.
    record.word = uint32_t(variant) | (uint32_t(object->getObjectID() & 0xFFFF) << 16);
    record.x = int16_t(ox);
    record.y = clampToInt16(m_columns->toVoxel(position.y));
    record.z = int16_t(oz);
    m_columns->objects[size_t(entry)].push_back(record);
}

// ---------------------------------------------------------------------------
// CPlaceObjects

CPlaceObjects::CPlaceObjects(COzeCreateLandscape* landscape, COstrelController* controller, const CIntRect& area,
                             CDistributionLevel* level)
    : m_landscape(landscape), m_controller(controller), m_level(level)
{
    // Without a controller the job still has a valid scale, 4 voxels per metre and a world 1024
    // voxels high, but no surfaces, so it places nothing.
    m_columns.reset(area, controller ? controller->getMeter() : 4,
                    controller ? controller->getWorldVoxelHeight() : 1024);
    // One copy per grid at the same index; unpackGrids pairs them by that index.
    m_copies.resize(m_columns.grids.size());
    for (int z = area.m_min.y; z < area.m_max.y; ++z)
        for (int x = area.m_min.x; x < area.m_max.x; ++x) {
            SFarColumnCopy& copy = m_copies[size_t((z - area.m_min.y) * m_columns.width() + (x - area.m_min.x))];
            copy.place = CIVector2(x, z);
            if (COstrelSegmentData128* record = controller ? controller->getColumnRecord(copy.place) : nullptr)
                copy.copyCells(record->generationInfo());
        }
}

CPlaceObjects::~CPlaceObjects() = default;

void CPlaceObjects::unpackGrids()
{
    for (size_t i = 0; i < m_copies.size(); ++i) {
        const SFarColumnCopy& copy = m_copies[i];
        if (!copy.present)
            continue;
        // A damaged grid counts as missing.
        if (!copy.unpack(m_columns.grids[i])) {
            // Emptied so that columnAt's size test rejects it, whatever the failed unpacking left
            // behind.
            m_columns.grids[i].clear();
            qelLogLine("The surface records of column (" + std::to_string(copy.place.x) + ", " +
                       std::to_string(copy.place.y) + ") are damaged; no object is placed there");
        }
    }
    // The packed bytes are not needed again. A second executeJob would therefore find no surfaces
    // and place nothing.
    m_copies.clear();
}

// A column whose surface reaches the world's height or more counts as having none. On false,
// height is left untouched.
bool CPlaceObjects::surfaceAt(float x, float z, float* height) const
{
    const TGenerationInfo* g = m_columns.columnAt(m_columns.toVoxel(x), m_columns.toVoxel(z));
    if (!g || int(g->surfaceHeight()) >= m_columns.voxelHeight)
        return false;
    *height = float(g->surfaceHeight()) / float(m_columns.meter);
    return true;
}

// Sums the upward normals of the triangles and returns the angle between the sum and the vertical.
// Ground rising 1 metre per metre along x gives a sum of (-0.25, 0.25, 0), so up is 0.707 and the
// slope 45 degrees.
float CPlaceObjects::slopeAt(float x, float z, float h) const
{
    // Up to four triangles of the point with one x and one z neighbour a
    // quarter metre away; a triangle needs both neighbours' heights.
    constexpr float d = 0.25f;
    float hx[2] = {0.0f, 0.0f}, hz[2] = {0.0f, 0.0f};
    const bool kx[2] = {surfaceAt(x - d, z, &hx[0]), surfaceAt(x + d, z, &hx[1])};
    const bool kz[2] = {surfaceAt(x, z - d, &hz[0]), surfaceAt(x, z + d, &hz[1])};
    CVector3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            if (!kx[i] || !kz[j])
                continue;
            const CVector3 a(i ? d : -d, hx[i] - h, 0.0f);
            const CVector3 b(0.0f, hz[j] - h, j ? d : -d);
            CVector3 n = crossProduct(a, b);
            // The winding differs between the four quadrants; turning each normal upwards keeps
            // them from cancelling out.
            if (n.y < 0.0f)
                n = CVector3(-n.x, -n.y, -n.z);
            sum = sum + n;
        }
    const float length = sum.length();
    // Without a complete triangle the sum is zero and the ground counts as flat. The negated test
    // also catches a length that is not a number.
    if (!(length >= 0.00001f))
        return 0.0f;
    // Rounding can push the ratio slightly past 1, for which acos has no result.
    const float up = std::clamp(sum.y / length, -1.0f, 1.0f);
    return std::acos(up) * (180.0f / 3.1415927f);
}

bool CPlaceObjects::describe(float x, float z, SPlacementInfo* info) const
{
    const TGenerationInfo* g = m_columns.columnAt(m_columns.toVoxel(x), m_columns.toVoxel(z));
    if (!g || int(g->surfaceHeight()) >= m_columns.voxelHeight)
        return false;
    const float meter = float(m_columns.meter);
    const float y = float(g->surfaceHeight()) / meter;
    info->position = CVector3(x, y, z);
    info->height = y;
    // Surface at voxel 40 and water top at 52, with 4 voxels per metre, give 13 - 10 = 3 metres;
    // dry ground gives 0.
    info->waterDepth = std::max(0.0f, float(g->waterTop()) / meter - y);
    info->groundType = int(g->baseType());
    info->sunPosition = float(g->climateBits()) / 4095.0f;
    info->vegetationLevel = float(g->moistureBits()) / 63.0f;
    info->landscapeLevel = landscapeValueAt(info->position);
    info->slopeAngle = slopeAt(x, z, y);
    // Maps the 0..1 sun position to -50..50, so 0.5 gives 0.
    info->temperature = info->sunPosition * 100.0f - 50.0f;
    info->baseHeight = 0.0f;
    info->light = 1.0f;
    return true;
}

// For each candidate point the distribution's conditions are tested first, then the objects in
// turn, and the first object that accepts is placed, alone or as a group. Groups without a
// Poisson-disk distribution or without entities place nothing.
void CPlaceObjects::placeClass(int classIndex, CDistributionClass* group, CPlaceGenerator* receiver)
{
    auto* distribution = dynamic_cast<CPoisonDiskDistribution*>(group ? group->getDistributionType() : nullptr);
    const int n = group ? group->getEntitiesCount() : 0;
    if (!distribution || n == 0)
        return;
    const CVector2 cell = distribution->getGridSize();
    // The negated comparisons also refuse NaN; the sizes are divisors in the loop bounds below.
    if (!(cell.x > 0.0f) || !(cell.y > 0.0f) || !std::isfinite(cell.x) || !std::isfinite(cell.y)) {
        qelLogLine("A distribution of level " + std::to_string(m_level->getLevel()) +
                   " has no usable grid size; its class places nothing");
        return;
    }
    const int level = m_level->getLevel();
    const float R = float(kEdge) / float(m_columns.meter);
    const CIntRect& a = m_columns.area;
    // The extra cells catch jittered points that fall into the area from cells outside it. With
    // records of 32 metres, cells of 5 and an area from 2 to 3, the cells run from 12 - 1 = 11 to
    // 19 + 2 = 21, inclusive.
    const int r0 = int(std::floor(float(a.m_min.y) * R / cell.y)) - 1;
    const int r1 = int(std::floor(float(a.m_max.y) * R / cell.y)) + 2;
    const int c0 = int(std::floor(float(a.m_min.x) * R / cell.x)) - 1;
    const int c1 = int(std::floor(float(a.m_max.x) * R / cell.x)) + 2;
    const bool single = distribution->getSinglePlacement();
    SPlacementInfo info;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            int first = 0;
            const CVector2 p = distribution->candidate(c, r, level, classIndex, &first, n);
            if (!describe(p.x, p.y, &info))
                continue;
            int counter = 0;
            if (!distribution->checkConditions(&info, &counter))
                continue;
            for (int k = 0; k < n; ++k) {
                // The search starts at the candidate's own first index and wraps: with n = 3 and
                // first = 2 the order is 2, 0, 1.
                COstrelEntity* object = group->getEntities((k + first) % n);
                if (!object || !object->checkConditions(&info, &counter))
                    continue;
                if (single) {
                    const CVector3 at = info.position;
                    object->place(&at, &info, receiver);
                } else {
                    int counter2 = 100;
                    const int size = distribution->groupSize(info, &counter2);
                    for (int t = 0; t < size; ++t) {
                        CVector2 offset;
                        // A member without an offset or a surface is dropped and not retried, so a
                        // group can end up smaller than size.
                        if (!distribution->groupOffset(info, &counter2, &offset))
                            continue;
                        const float mx = p.x + offset.x, mz = p.y + offset.y;
                        float my = 0.0f;
                        if (!surfaceAt(mx, mz, &my))
                            continue;
                        const CVector3 member(mx, my, mz);
                        // The member has its own position and height, while info still describes
                        // the candidate point at the group's centre.
                        object->place(&member, &info, receiver);
                    }
                }
                // One candidate serves at most one object, even if its group placed no member.
                break;
            }
        }
}

void CPlaceObjects::executeJob(int, int)
{
    // Declared first so that it is destroyed last, after the grids are released on either path.
    const CLandscapeJobDone done(m_landscape);
    m_done = false;
    try {
        unpackGrids();
        qel_refptr<CPlaceGenerator> receiver(new CPlaceGenerator(&m_columns));
        if (m_level)
            for (int i = 0; i < m_level->getClassesCount(); ++i)
                placeClass(i, m_level->getClasses(i), receiver.get());
        // Reached only when every class was placed; after an exception it stays false and
        // finishJob discards the partial lists.
        m_done = true;
    } catch (const std::exception& e) {
        qelLogLine(std::string("Placing the objects of columns ") + areaText(m_columns.area) + " failed: " + e.what());
    } catch (...) {
        qelLogLine("Placing the objects of columns " + areaText(m_columns.area) + " failed");
    }
    releaseGrids();
}

void CPlaceObjects::releaseGrids()
{
    // A level's jobs are kept until all of them are done, so a job that
    // kept its unpacked grids (about 400 KB a column record, with the
    // neighbours its area reaches) would hold the whole world's surface
    // at once.
    for (std::vector<TGenerationInfo>& grid : m_columns.grids)
        std::vector<TGenerationInfo>().swap(grid);
}

void CPlaceObjects::finishJob()
{
    if (!m_done) {
        qelLogLine("The objects of columns " + areaText(m_columns.area) + " could not be placed");
        return;
    }
    if (!m_controller)
        return;
    const CIntRect& a = m_columns.area;
    for (int x = a.m_min.x; x < a.m_max.x; ++x)
        for (int z = a.m_min.y; z < a.m_max.y; ++z) {
            const size_t entry = size_t((z - a.m_min.y) * m_columns.width() + (x - a.m_min.x));
            const std::vector<TObjectGenInfo>& objects = m_columns.objects[entry];
            const std::vector<TCreateGameEntity>& spawns = m_columns.entities[entry];
            if (objects.empty() && spawns.empty())
                continue;
            // Looked up again by position, since the job keeps no record pointers from its
            // constructor; a record that is absent now is skipped.
            COstrelSegmentData128* record = m_controller->getColumnRecord(CIVector2(x, z));
            if (!record)
                continue;
            // Appends without emptying the job's lists, so finishJob must run only once per job.
            record->appendObjects(objects);
            record->appendEntities(spawns);
        }
}
