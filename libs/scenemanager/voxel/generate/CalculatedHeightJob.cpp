/*
 * Computes the surface of every voxel column in a rectangle of column records with the terrain
 * generator: height, material, soil, water level and climate. The constructor marks the records as
 * generating and holds references to them; executeJob then fills and packs buffers of its own on
 * the worker, without touching the records. finishJob, on the main thread, stores the results,
 * logs the columns that failed and releases the records. m_targets and m_records run in parallel,
 * so an index means the same column in both.
 */
#include "voxel/generate/CalculatedHeightJob.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "text/TextJoin.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/Landscape.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

namespace {

constexpr int kEdge = CCalculatedHeightJob::kEdge;
constexpr int kMaxHeight = 4095; // 12 bits of the surface record

// Keeps a height within its 12 bits, so that it cannot spill into neighbouring fields: -3 becomes
// 0 and 5000 becomes 4095.
uint32_t heightBits(int y) { return uint32_t(std::clamp(y, 0, kMaxHeight)); }

// trunc(value x scale) of a value in 0..1.
uint32_t scaledBits(float value, float scale)
{
    return uint32_t(std::clamp(int(std::clamp(value, 0.0f, 1.0f) * scale), 0, int(scale)));
}

TOstrelData cellOf(int type)
{
    TOstrelData cell;
    cell.setType(uint32_t(type));
    return cell;
}

std::string columnName(const CIVector2& column)
{
    return qel_text::concat("(", std::to_string(column.x), ", ", std::to_string(column.y), ")");
}

} // namespace

// Looks for the surface downwards in steps of four, then climbs one voxel at a time. With the
// estimate at 100 and solid ground up to 98, it asks 108, 104 and 100, hits at 96, climbs through
// 97 and 98 and stops at the empty 99, returning 98. If no step hits, y ends at 0 with type 1, and
// the climb starts from there.
int findSurface(const CBaseGenerator& generator, TGeneratorInput& input, const TGeneratorSliceOutput& slice,
                int* type, float voxelSize, CGeneratorCache& cache)
{
    auto ask = [&](int y) {
        // Only y is replaced: x and z must be set by the caller, and the input is left at the last
        // height asked.
        input.voxel.y = y;
        input.position.y = voxelSize * float(y);
        int answer = 0;
        generator.calcHeight(&input, &slice, &answer, &cache);
        return answer;
    };
    // The voxel just above the surface; kept inside the 12 bits of the
    // surface record, which no generator's terrain leaves.
    const int above = std::clamp(floorToInt(slice.heightTop / voxelSize), -8, kMaxHeight);
    // Starting up to 8 voxels above the estimate leaves room for a surface that lies higher than
    // the generator's value. The result can pass 4095, so callers clamp it with heightBits.
    int found = 1;
    int y = floorDiv(above + 8, 4) * 4;
    for (; y > 0; y -= 4)
        if (const int t = ask(y)) {
            found = t;
            break;
        }
    for (int step = 0; step < 4; ++step) {
        const int t = ask(y + 1);
        if (!t)
            break;
        found = t;
        ++y;
    }
    *type = found;
    return y;
}

// ---------------------------------------------------------------------------
// CCalculatedHeightJob

CCalculatedHeightJob::CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller,
                                           const CIntRect& area)
    : m_landscape(landscape), m_controller(controller), m_area(area)
{
    if (!controller)
        return;
    m_generator = controller->getTerrainGenerator();
    m_world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
    m_codes = CFarMaterialCodes(*controller);
    // The rectangle's y is the column's z, and its upper bounds are exclusive.
    for (int z = area.m_min.y; z < area.m_max.y; ++z)
        for (int x = area.m_min.x; x < area.m_max.x; ++x) {
            const CIVector2 column(x, z);
            COstrelSegmentData128* target = controller->getColumnRecord(column);
            if (!target) {
                m_missing.push_back(column);
                continue;
            }
            // Paired with releaseRecords, which takes the mark back. A column without a record
            // gets neither a target nor a result, which keeps the two lists in step; it is only
            // remembered for the log.
            target->setGenerating(true);
            m_targets.emplace_back(target);
            m_records.emplace_back();
            m_records.back().column = column;
        }
}

CCalculatedHeightJob::CCalculatedHeightJob(COzeCreateLandscape* landscape, COstrelController* controller,
                                           const CIVector2& column)
    : CCalculatedHeightJob(landscape, controller, CIntRect(column.x, column.y, column.x + 1, column.y + 1))
{
}

CCalculatedHeightJob::~CCalculatedHeightJob() { releaseRecords(); }

// Runs from finishJob and again from the destructor, which also covers a job that never finished.
// Clearing the targets makes the second run do nothing, so it cannot take back a mark set by a
// later job.
void CCalculatedHeightJob::releaseRecords()
{
    for (const qel_refptr<COstrelSegmentData128>& target : m_targets)
        target->setGenerating(false);
    m_targets.clear();
    m_records.clear();
}

// Fills the record's own cells and sets done only at the very end, so an early return or an
// exception leaves it false.
void CCalculatedHeightJob::computeRecord(SRecord& record) const
{
    record.done = false;
    if (!m_generator)
        return;
    record.cells.assign(size_t(kEdge) * kEdge, TGenerationInfo());
    CGeneratorCache cache;
    cache.surfaceDetail = 0; // heights need no ores
    // The snow cover's search probes the positions of the first one again.
    TProbeNoiseMemo memo;
    cache.probeMemo = &memo;
    const float v = m_world.voxelSize;
    TGeneratorInput in = TGeneratorInput::make(m_world, CIVector3(0, 0, 0), false);
    const uint32_t water = heightBits(int(m_world.waterPosition * float(m_world.meter)));
    TGenerationInfo generated; // what generateColumn leaves, kept from column to column
    // Both start outside the possible heights, so the first column sets them.
    int lowest = kMaxHeight + 1, highest = -1;
    for (int z = 0; z < kEdge; ++z)
        for (int x = 0; x < kEdge; ++x) {
            const CIVector3 voxel(record.column.x * kEdge + x, 0, record.column.y * kEdge + z);
            TGeneratorSliceOutput slice{};
            memo.clear();
            in.setVoxel(voxel, v);
            in.withCover = false;
            m_generator->generateColumn(&in, &slice, &generated, &cache);
            in.setVoxel(voxel, v); // the generator warps the position
            in.withCover = false;

            int type = 0;
            int surface = int(heightBits(findSurface(*m_generator, in, slice, &type, v, cache)));
            TGenerationInfo& P = record.cells[size_t(x) * kEdge + size_t(z)];
            // Words are assigned whole, so a setter that shares a word has to come after its
            // assignment.
            P.word[0] = 0;
            P.setSurfaceHeight(uint32_t(surface));
            P.setSoilDepth(generated.soilDepth());
            P.setColumnReady(true);
            P.word[1] = P.word[3] = water << 20;
            // The surface starts at bit 18 and the climate takes the low 12 bits: surface 100 and
            // climate 0.5 give 100 x 262144 + 2047 = 26216447.
            P.word[2] = uint32_t(surface) << 18 | scaledBits(slice.climate, 4095.0f);
            P.setMoistureBits(scaledBits(slice.moisture, 63.0f));
            P.word[4] = P.word[5] = 0;

            // The climate of the column at its surface; the land factor is
            // the generator's.
            TClimateValues climate = slice.climateValues;
            // Reads the cell, so the surface height and soil depth must already be in it.
            climate.compute(P, m_world, slice.climate);
            const bool hasSoil = P.soilDepth() > 0;
            P.setSurfaceInfo(m_codes, cellOf(type), hasSoil, climate);
            // Saves the bare ground's type and material before snow can replace them below.
            P.setBaseSurface(P.topType(), P.farMaterial());

            if (climate.coverValue > 0.01f) {
                // The snow is part of the terrain now: its depth is the one
                // of the column's surface (the generator's own climate
                // values were computed before the surface was known).
                slice.climateValues = climate;
                in.withCover = true;
                // Saved and put back around the second setSurfaceInfo, so the cell keeps the class
                // of the ground under the snow while its type becomes that of the new top.
                const uint32_t surfaceClass = P.surfaceClass();
                surface = int(heightBits(findSurface(*m_generator, in, slice, &type, v, cache)));
                P.setTopHeight(uint32_t(surface));
                P.setSurfaceInfo(m_codes, cellOf(type), hasSoil, climate);
                P.setSurfaceClass(surfaceClass);
            }
            // The height range includes the snow, as surface was replaced by the second search.
            lowest = std::min(lowest, surface);
            highest = std::max(highest, surface);
        }
    record.lowest = lowest;
    record.highest = highest;
    record.done = true;
}

void CCalculatedHeightJob::executeJob(int, int)
{
    // Declared first so that it lives until the function is left, on the early return as well.
    const CLandscapeJobDone done(m_landscape);
    if (!m_generator)
        return;
    for (SRecord& record : m_records) {
        try {
            computeRecord(record);
            pack(record);
        } catch (...) {
            record.done = false;
            record.cells.clear();
            record.packed.clear();
        }
    }
}

// On success only the packed bytes remain. When the compression fails the cells are kept, and
// store copies them openly instead.
void CCalculatedHeightJob::pack(SRecord& record)
{
    // The compression the column record's grid does, done here on the
    // worker so that the hand-over on the main thread only adopts the bytes.
    record.packed.clear();
    if (!record.done || record.cells.size() != size_t(kEdge) * kEdge)
        return;
    ZipArray2D<TGenerationInfo> grid;
    grid.setSize(kEdge, kEdge);
    std::memcpy(static_cast<void*>(grid.getData()), record.cells.data(), record.cells.size() * sizeof(TGenerationInfo));
    if (!grid.compress() || grid.getState() != ZipArrayStore::StateCompressed)
        return;
    const Array<unsigned char>& bytes = grid.getCompressedBytes();
    record.packed.assign(bytes.getData(), bytes.getData() + bytes.size());
    record.cells.clear();
    record.cells.shrink_to_fit();
}

// False means that the target was not touched: both refusals come before its grid is changed.
bool CCalculatedHeightJob::store(const SRecord& record, COstrelSegmentData128* target) const
{
    if (!record.done)
        return false;
    ZipArray2D<TGenerationInfo>& grid = target->generationInfo();
    if (!record.packed.empty()) {
        grid.takeCompressed(kEdge, kEdge, record.packed.data(), record.packed.size());
    } else {
        if (record.cells.size() != size_t(kEdge) * kEdge)
            return false;
        // The cells are copied as one block, so the grid's lines must be exactly kEdge long, with
        // no gap between them.
        if (grid.width() != kEdge || grid.height() != kEdge || grid.getLineLength() != kEdge)
            grid.setSize(kEdge, kEdge);
        else
            grid.beginWrite(); // damaged bytes give a zeroed block, overwritten here
        std::memcpy(static_cast<void*>(grid.getData()), record.cells.data(),
                    record.cells.size() * sizeof(TGenerationInfo));
        grid.resetError();
        grid.compress(); // a failed compression keeps the open grid
    }
    target->m_heightMin = target->m_heightMin2 = record.lowest;
    target->m_heightMax = target->m_heightMax2 = record.highest;
    target->setFarViewOutdated(true);
    return true;
}

void CCalculatedHeightJob::finishJob()
{
    // Without a generator executeJob leaves every record undone, so each column is logged with
    // this reason.
    const std::string reason = m_generator ? "" : ": the world has no terrain generator";
    for (const CIVector2& column : m_missing)
        qelLogLine("The heights of column " + columnName(column) + " could not be calculated: it is not loaded");
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!store(m_records[i], m_targets[i].get()))
            qelLogLine("The heights of column " + columnName(m_records[i].column) + " could not be calculated" +
                       reason);
    m_missing.clear();
    // Comes last, because the loop above still needs the records and their targets. With all lists
    // empty, a second call would store and log nothing.
    releaseRecords();
}
