/*
 * Gathers byte counts from the owners of memory, compares them with bounds and turns the result
 * into log text; it also works out how much the streaming caches and level buffers may hold.
 * collectMemoryOwners fills the figures, and ownerRows pairs them with their bounds in one table.
 * Both the over-bounds check and the report line walk that table, so they agree on names, order
 * and limits. The budget functions are plain arithmetic on numbers passed in;
 * keepStreamingCachesUnderShare alone changes the controller. The remaining functions only format
 * counters.
 */
#include "MemoryReport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gl/VBOBuffer.h"
#include "gl/texture/GLTextureObject.h"
#include "ModRuntime.h"
#include "audio/ALSoundEngine.h"
#include "voxel/CompressedNode.h"
#include "voxel/NodeMemory.h"
#include "voxel/far/FarData.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/world/OstrelController.h"

// waitingMeshes is left out because those bytes are already part of terrainMeshes. A Java heap of
// -1 means no VM and must not lower the total.
int64_t SMemoryOwnerFigures::sum() const
{
    return terrainMeshes + bufferObjects + clientArrays + voxelNodes + packedSubtrees + workerBuffers + farData +
           painterTables + smoothingRecords + columnCache + textures + textureCopies + meshScratch + soundBuffers +
           (javaHeap > 0 ? javaHeap : 0);
}

// Repeats the Java test of sum(), so a heap of -1, never added there, is not subtracted here
// either.
int64_t SMemoryOwnerFigures::heapSum() const { return sum() - workerBuffers - (javaHeap > 0 ? javaHeap : 0); }

SMemoryOwnerFigures collectMemoryOwners(const COstrelController* controller)
{
    SMemoryOwnerFigures f;
    f.terrainMeshes = CGlobalMaterialInstance::liveBytes();
    f.waitingMeshes = CGlobalMaterialInstance::waitingArrayBytes();
    f.bufferObjects = GLBufferObject::liveBytes();
    f.clientArrays = clientBufferBytes();
    f.voxelNodes = int64_t(voxelnodes::figures().slabBytes);
    f.packedSubtrees = COzeOctreeCompressed::packedBytes();
    // Without a controller the worker buffers stay at 0.
    if (controller)
        f.workerBuffers = controller->workerBufferBytes();
    f.farData = COzeFarData::liveArrayBytes();
    f.painterTables = CPainterHashGrids::allocatedBytes();
    f.smoothingRecords = CStdOstrelPainter::smoothingRecordBytes();
    f.columnCache = unpackedColumnCacheBytes();
    f.textures = CBaseGLObject::liveTextureBytes();
    f.textureCopies = CBaseGLObject::liveClientBytes();
    f.meshScratch = COzeCreateVoxelArray::sharedScratchBytes();
    f.soundBuffers = alSoundBufferBytes();
    // Without a runtime the figure keeps its default of -1, which the report prints as "off".
    if (Orbendal::CModRuntime* runtime = Orbendal::getModRuntime())
        f.javaHeap = runtime->heldBytes();
    return f;
}

namespace {

// Changing one of the two defaults without the other stops the build here.
static_assert(SMemoryOwnerBounds().streamingCaches == COstrelController::kDefaultStreamingBudget,
              "the watch's figure is the controller's budget");

// A row whose bound is kShared stands under the streaming caches' row (and
// that row has it when the caches have no budget).
constexpr int64_t kShared = -2;

// The kind selects which flag of SMemoryOverBounds is raised when the row is over its bound.
struct SOwnerRow {
    const char* owner;
    int64_t bytes;
    int64_t bound;
    enum Kind { Cache, World, Told } kind;
};

// The owners in the report's order.
std::vector<SOwnerRow> ownerRows(const SMemoryOwnerFigures& f, const SMemoryOwnerBounds& b)
{
    // The rows must not be added up: the waiting meshes are part of the terrain meshes, and the
    // streaming caches row repeats the three cache rows. A negative streaming bound becomes
    // kShared, since compared as a plain number even 0 bytes would exceed -1.
    return {{"terrain meshes", f.terrainMeshes, b.terrainMeshes, SOwnerRow::World},
            {"meshes waiting for buffers", f.waitingMeshes, b.waitingMeshes, SOwnerRow::Told},
            {"GL buffers", f.bufferObjects, b.bufferObjects, SOwnerRow::World},
            {"client vertex arrays", f.clientArrays, b.clientArrays, SOwnerRow::World},
            {"segments (voxel nodes)", f.voxelNodes, b.voxelNodes, SOwnerRow::World},
            {"packed sub-trees", f.packedSubtrees, b.packedSubtrees, SOwnerRow::World},
            {"worker buffers", f.workerBuffers, kShared, SOwnerRow::Cache},
            {"far data", f.farData, b.farData, SOwnerRow::World},
            {"painter tables", f.painterTables, kShared, SOwnerRow::Cache},
            {"smoothing records", f.smoothingRecords, b.smoothingRecords, SOwnerRow::Told},
            {"column cache", f.columnCache, kShared, SOwnerRow::Cache},
            {"streaming caches", f.workerBuffers + f.painterTables + f.columnCache,
             b.streamingCaches < 0 ? kShared : b.streamingCaches, SOwnerRow::Cache},
            {"textures", f.textures, b.textures, SOwnerRow::Told},
            {"texture copies", f.textureCopies, b.textureCopies, SOwnerRow::Told},
            {"mesher scratch", f.meshScratch, b.meshScratch, SOwnerRow::Told},
            {"sound buffers", f.soundBuffers, b.soundBuffers, SOwnerRow::Told},
            {"Java VM", f.javaHeap, b.javaHeap, SOwnerRow::Told}};
}

// One MiB is 1048576 bytes, so 1572864 gives "1.5 MiB". The buffer has room for the text of any
// int64_t.
std::string mib(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / 1048576.0);
    return text;
}

} // namespace

SMemoryOverBounds memoryOverBounds(const SMemoryOwnerFigures& f, const SMemoryOwnerBounds& b)
{
    SMemoryOverBounds over;
    for (const SOwnerRow& row : ownerRows(f, b)) {
        // A row exactly at its bound is still within it. The single cache rows are skipped as
        // kShared, so the three caches can only be reported together.
        if (row.bound == kShared || row.bytes <= row.bound)
            continue;
        (row.kind == SOwnerRow::Cache ? over.caches : row.kind == SOwnerRow::World ? over.world : over.told) = true;
        over.owners += (over.owners.empty() ? "" : ", ") + std::string(row.owner);
    }
    return over;
}

std::string memoryReportLine(uint64_t residentBytes, const SMemoryOwnerFigures& f, const SMemoryOwnerBounds& b,
                             const SysProcessMemoryParts& parts)
{
    std::string line = "memory report: resident " + mib(int64_t(residentBytes)) + ", counted " + mib(f.sum()) + ":";
    for (const SOwnerRow& row : ownerRows(f, b)) {
        line += std::string(" ") + row.owner + " ";
        // The test for a negative figure comes first, so a Java VM that does not run shows neither
        // a size nor a bound.
        line += row.bytes < 0    ? std::string("off")
                : row.bound == kShared ? mib(row.bytes)
                                : mib(row.bytes) + " of " + mib(row.bound);
        line += ",";
    }
    // Removes the comma after the last row; the table is never empty, so there is one to remove.
    line.pop_back();
    // Parts left at 0 count as not known and add nothing. The heap in no row is what the owners do
    // not account for: 610 MiB in use with a heapSum of 460 MiB gives 150 MiB. It is held at 0
    // when the owners' counts exceed the heap in use.
    if (parts.residentAnonymous || parts.residentFiles)
        line += "; process: anonymous " + mib(int64_t(parts.residentAnonymous)) + " (heap in use " +
                mib(int64_t(parts.heapInUse)) + ", free " + mib(int64_t(parts.heapFree)) +
                (parts.heapInUse ? ", in no row " + mib(std::max<int64_t>(0, int64_t(parts.heapInUse) - f.heapSum()))
                                 : std::string()) +
                "), files " +
                mib(int64_t(parts.residentFiles)) + ", shared " + mib(int64_t(parts.residentShared));
    const SMemoryOverBounds over = memoryOverBounds(f, b);
    if (!over.owners.empty())
        line += "; over its bound: " + over.owners;
    return line;
}

std::string scratchFileLine(int64_t spilledBytes, int64_t fileBytes)
{
    return "packed sub-trees on disk: " + mib(spilledBytes) + " in a scratch file of " + mib(fileBytes);
}

// With a bound of 96 MiB, a limit of 1300 MiB and a share of 0.55, the process may reach 715 MiB.
// A resident set of 750 MiB with 80 MiB of caches leaves a rest of 670 MiB, so the budget is 45
// MiB; with a rest of 560 MiB there is room for 155 MiB and the bound of 96 MiB applies.
int64_t streamingBudgetUnder(int64_t bound, uint64_t limit, uint64_t resident, int64_t caches, double share)
{
    if (bound < 0 || limit == 0 || resident == 0)
        return bound;
    // The caches are taken out of the resident set so that their own filling does not shrink their
    // budget.
    const double rest = double(resident) - double(caches < 0 ? 0 : caches);
    const double room = double(limit) * share - rest;
    // Returns 0 and not the negative room, because a negative budget means that there is none.
    if (room <= 0.0)
        return 0;
    // Compared as doubles before the cast, so only a room smaller than the bound is converted.
    return room >= double(bound) ? bound : int64_t(room);
}

void keepStreamingCachesUnderShare(COstrelController& controller, int64_t bound, uint64_t limit, uint64_t resident,
                                   bool trim, double share)
{
    // The budget is set before the trim, which works down to whatever budget the controller then
    // holds.
    const int64_t budget = streamingBudgetUnder(bound, limit, resident, controller.streamingCacheBytes(), share);
    if (controller.getStreamingBudget() != budget)
        controller.setStreamingBudget(budget);
    if (trim)
        controller.trimStreamingCachesToBudget();
}

// The default bound of 160 MiB gives 100 MiB. A negative bound is passed through unscaled.
int64_t geometryBudgetUnder(int64_t bufferBound)
{
    return bufferBound < 0 ? bufferBound : int64_t(double(bufferBound) * kGeometryShareOfBound);
}

std::string levelBuffersLine(int64_t builtBytes, int64_t builds, int64_t framePeak, int64_t droppedBytes,
                             int64_t drops, int64_t budget)
{
    return "level buffers: " + mib(builtBytes) + " built (" + std::to_string(builds) + " builds, at most " +
           mib(framePeak) + " in a frame), " + mib(droppedBytes) + " dropped (" + std::to_string(drops) +
           " idle) over the budget of " + mib(budget);
}

// All figures come from static counters of the mesh class, so no controller is needed.
std::string finestLevelsLine()
{
    return "finest levels: arrays " + mib(CGlobalMaterialInstance::editableArrayBytes()) + ", packed " +
           mib(CGlobalMaterialInstance::editablePackedBytes()) + " (" +
           mib(CGlobalMaterialInstance::editablePackedArrayBytes()) + " as arrays), " +
           std::to_string(CGlobalMaterialInstance::editablePackedCount()) + " of " +
           std::to_string(CGlobalMaterialInstance::editablePoolCount()) + " pools packed away";
}

std::string streamingBudgetLine(int64_t starts, int64_t startPeak, int64_t waits, int64_t budget, int64_t trims,
                                int64_t trimmedBytes)
{
    // A negative budget is replaced by words, since mib(-1) would print "-0.0 MiB".
    return "streaming budget: " + std::to_string(starts) + " job starts, at most " + mib(startPeak) + " of " +
           (budget < 0 ? std::string("no budget") : mib(budget)) + " at a job's start, " + std::to_string(waits) +
           " jobs waited, " + mib(trimmedBytes) + " given back between starts (" + std::to_string(trims) + " times)";
}
