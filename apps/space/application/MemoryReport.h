// The memory report of a game: the process's resident set beside what the
// big owners of memory hold, each counted by the owner itself. The game
// layer writes it to the log once a minute of game time ("memory report: "
// lines) and whenever the console's "memory" command asks.
#pragma once

#include <cstdint>
#include <string>

#include "system/SystemServices.h"

class COstrelController;

struct SMemoryOwnerFigures {
    int64_t terrainMeshes = 0;   // the mesh pools of the terrain blocks (CPU side)
    int64_t waitingMeshes = 0;   // of them, the coarser levels' arrays waiting for their first build
    int64_t bufferObjects = 0;   // vertex and index buffer objects (the driver's side)
    int64_t clientArrays = 0;    // vertex and index arrays in client memory
    int64_t voxelNodes = 0;      // the segments' tree nodes (the node pool's slabs)
    int64_t packedSubtrees = 0;  // the segments' sub-trees held packed in memory
    int64_t workerBuffers = 0;   // the block workers' voxel buffers
    int64_t farData = 0;         // the far view's sample arrays
    int64_t painterTables = 0;   // the painters' shared hash tables
    int64_t smoothingRecords = 0; // the smoothing records of the blocks being meshed
    int64_t columnCache = 0;     // the cache of unpacked column surface records
    int64_t textures = 0;        // textures in the driver (estimated)
    int64_t textureCopies = 0;   // the textures' client bitmaps
    int64_t meshScratch = 0;     // the arrays the voxel meshers keep from run to run
    int64_t soundBuffers = 0;    // the PCM in the sound library's buffers of our sounds
    int64_t javaHeap = -1;       // the Java VM's heap and non-heap pools; -1 when it does not run
    int64_t sum() const;
    // Of the sum, what lives in the C heap: all but the worker buffers
    // (mappings of their own) and the Java VM (its own mappings).
    int64_t heapSum() const;
};

// What each owner may hold before the memory watch acts on it. The
// streaming caches (painter tables, worker buffers, column cache) fill
// together while new ground streams in and share one figure: the voxel
// controller's budget, checked before a job that adds to them starts, and
// the watch's bound, over which they are dropped down to what is in use;
// the world's owners (meshes, buffers, segments, far data) make the
// watch narrow the area of interest and clear the controller's memory
// flag; the coarser levels' arrays waiting for a first build are packed
// down to theirs; the others (smoothing records, textures, their copies,
// the Java VM) are told in the report. The defaults leave room above what a long
// session was seen to hold.
struct SMemoryOwnerBounds {
    static constexpr int64_t kMiB = int64_t(1) << 20;
    int64_t terrainMeshes = 320 * kMiB;
    // The coarser levels' arrays that wait for a first build (a part of
    // the terrain meshes): over it, those that waited longest are packed
    // until their level is first built (see keepWaitingArraysWithin), at the
    // watch's step and every half second of game time. A walk was seen to
    // hold about 30 MiB of them without it.
    int64_t waitingMeshes = 16 * kMiB;
    int64_t bufferObjects = 160 * kMiB;
    int64_t clientArrays = 96 * kMiB;
    int64_t voxelNodes = 192 * kMiB;
    int64_t packedSubtrees = 96 * kMiB;
    int64_t farData = 96 * kMiB;
    // The three streaming caches together (-1: no budget): room for one
    // worker buffer (31 MiB in the seed world), a slot's grown tables and
    // the column records of a generation, where a walk was seen to hold
    // 140-200 MiB of them at once without it.
    int64_t streamingCaches = 96 * kMiB;
    int64_t smoothingRecords = 32 * kMiB; // eight times the 4 MiB a walk was seen to hold at once
    int64_t textures = 128 * kMiB;
    int64_t textureCopies = 96 * kMiB;
    // Both meshers' arrays at the most a walk was seen to make them (about
    // 10 MiB), with room for the largest run boxes.
    int64_t meshScratch = 32 * kMiB;
    // The game's sounds held whole or streamed (about 3 MiB in a walk).
    int64_t soundBuffers = 32 * kMiB;
    int64_t javaHeap = 256 * kMiB;  // its bounded heap, class space and code cache
};

// The owners over their bounds, by what the watch does about them.
struct SMemoryOverBounds {
    bool caches = false;   // the streaming caches (painter tables, worker buffers, column cache) together
    bool world = false;    // terrain meshes, GL buffers, client arrays, voxel nodes, packed sub-trees, far data
    bool told = false;     // smoothing records, textures, texture copies, the Java VM
    // The owners over their bounds, as the report names them ("painter
    // tables, textures"); empty when none is.
    std::string owners;
};
SMemoryOverBounds memoryOverBounds(const SMemoryOwnerFigures& figures, const SMemoryOwnerBounds& bounds);

// The figures now (main thread); the controller may be null.
SMemoryOwnerFigures collectMemoryOwners(const COstrelController* controller);
// "memory report: resident 812.4 MiB, counted 640.2 MiB: terrain meshes
// 120.3 MiB of 320.0 MiB, ... , Java VM off", then what the resident set
// is made of when the parts are known ("; process: anonymous 700.1 MiB
// (heap in use 610.0 MiB, free 40.3 MiB, in no row 150.2 MiB), files
// 90.2 MiB, shared 2.0 MiB"; in no row: the heap in use less the rows that
// live in the heap, at least 0; left out where the heap's figures are not
// known, as under the sanitizers' allocator)
// and at the end
// the owners over their bounds ("; over its bound: painter tables").
std::string memoryReportLine(uint64_t residentBytes, const SMemoryOwnerFigures& figures,
                             const SMemoryOwnerBounds& bounds = SMemoryOwnerBounds(),
                             const SysProcessMemoryParts& parts = SysProcessMemoryParts());

// The streaming caches give way before the memory watch's limit: up to
// kStreamingShareOfLimit of the limit they keep their bound as the
// controller's budget; above it the budget is what the rest of the process
// (the resident set less the caches) leaves below that share, down to
// nothing (a job then starts only when no other is in flight, so the work
// goes on one job at a time and nothing is cached beyond what it uses).
// A bound of -1 (no budget) stays; a limit or resident set of 0 (not read)
// leaves the bound. The share, 715 MiB of the usual 1 300 MiB limit, sits
// where a walk's rest of the process stands while new ground streams in
// (650-750 MiB at the busiest reports), so that the caches give way in the
// bursts and the bursts' own growth between two half-second steps (levels
// built, freed pages not yet handed back: 100-150 MiB) stays under 900 MiB;
// in the settled stretches (a rest of about 600 MiB) the bound holds.
constexpr double kStreamingShareOfLimit = 0.55;
int64_t streamingBudgetUnder(int64_t bound, uint64_t limit, uint64_t resident, int64_t caches,
                             double share = kStreamingShareOfLimit);
// The game's step of that budget, every frame: the controller's budget
// from the bound, the limit and this frame's resident set (under the share
// of the limit), and with trim (the half-second step) the caches given back
// to it where the rest of the process grew past it.
void keepStreamingCachesUnderShare(COstrelController& controller, int64_t bound, uint64_t limit, uint64_t resident,
                                   bool trim, double share = kStreamingShareOfLimit);

// The blocks' level buffers (the GL buffers' bulk) are trimmed within
// kGeometryShareOfBound of the GL buffers' bound: over it, the buffers of
// levels not drawn for kGeometryIdleSeconds go, least recently drawn first,
// at the frame's start and after every build (a level that went is built
// again when drawn, at once, and nothing else is drawn in its place). The
// rest of the bound is room for what one stretch builds before the levels
// it replaces have been idle that long, and for the other buffers.
constexpr double kGeometryShareOfBound = 0.625;
constexpr double kGeometryIdleSeconds = 10.0;
int64_t geometryBudgetUnder(int64_t bufferBound);

// "level buffers: 40.2 MiB built (120 builds, at most 12.5 MiB in a frame),
// 30.1 MiB dropped (80 idle) over the budget of 100.0 MiB" over the stretch
// since the last line (beside each memory report).
std::string levelBuffersLine(int64_t builtBytes, int64_t builds, int64_t framePeak, int64_t droppedBytes,
                             int64_t drops, int64_t budget);

// "finest levels: arrays 40.2 MiB, packed 12.5 MiB (33.1 MiB as arrays), 80
// of 120 pools packed away": the blocks' finest levels within the terrain
// meshes (beside each memory report; a pool is packed away while no player
// is near and nothing read it for a while).
std::string finestLevelsLine();

// "streaming budget: 31 job starts, at most 92.4 MiB of 96.0 MiB at a job's
// start, 3 jobs waited, 40.2 MiB given back between starts (5 times)" over
// the stretch since the last line (beside each memory report); "no budget"
// in place of the figure of none.
std::string streamingBudgetLine(int64_t starts, int64_t startPeak, int64_t waits, int64_t budget,
                                int64_t trims = 0, int64_t trimmedBytes = 0);

// "packed sub-trees on disk: 40.2 MiB in a scratch file of 44.0 MiB" (beside
// each memory report): what the packed sub-trees far from the players hold
// in the world's scratch file instead of memory.
std::string scratchFileLine(int64_t spilledBytes, int64_t fileBytes);
