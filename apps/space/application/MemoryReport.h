// The memory report of a game: the process's resident set beside what the
// big owners of memory hold, each counted by the owner itself. The game
// layer writes it to the log once a minute of game time ("memory report: "
// lines) and whenever the console's "memory" command asks.
#pragma once

#include <cstdint>
#include <string>

class COstrelController;

struct SMemoryOwnerFigures {
    int64_t terrainMeshes = 0;   // the mesh pools of the terrain blocks (CPU side)
    int64_t bufferObjects = 0;   // vertex and index buffer objects (the driver's side)
    int64_t clientArrays = 0;    // vertex and index arrays in client memory
    int64_t voxelNodes = 0;      // the segments' tree nodes (the node pool's slabs)
    int64_t workerBuffers = 0;   // the block workers' voxel buffers
    int64_t farData = 0;         // the far view's sample arrays
    int64_t painterTables = 0;   // the painters' shared hash tables
    int64_t textures = 0;        // textures in the driver (estimated)
    int64_t textureCopies = 0;   // the textures' client bitmaps
    int64_t javaHeap = -1;       // the Java VM's heap; -1 when it does not run
    int64_t sum() const;
};

// The figures now (main thread); the controller may be null.
SMemoryOwnerFigures collectMemoryOwners(const COstrelController* controller);
// "memory report: resident 812.4 MiB, counted 640.2 MiB: terrain meshes
// 120.3 MiB, ... , Java VM off".
std::string memoryReportLine(uint64_t residentBytes, const SMemoryOwnerFigures& figures);
