#include "MemoryReport.h"

#include <cstdio>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "gl/VBOBuffer.h"
#include "gl/texture/GLTextureObject.h"
#include "ModRuntime.h"
#include "voxel/NodeMemory.h"
#include "voxel/far/FarData.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/OstrelController.h"

int64_t SMemoryOwnerFigures::sum() const
{
    return terrainMeshes + bufferObjects + clientArrays + voxelNodes + workerBuffers + farData + painterTables +
           textures + textureCopies + (javaHeap > 0 ? javaHeap : 0);
}

SMemoryOwnerFigures collectMemoryOwners(const COstrelController* controller)
{
    SMemoryOwnerFigures f;
    f.terrainMeshes = CGlobalMaterialInstance::liveBytes();
    f.bufferObjects = GLBufferObject::liveBytes();
    f.clientArrays = clientBufferBytes();
    f.voxelNodes = int64_t(voxelnodes::figures().slabBytes);
    if (controller)
        for (int i = 0; i < COstrelController::kWorkerCount; ++i)
            if (const Array3DYContainer<TOstrelData>* buffer = controller->getWorker(i).buffer.get())
                f.workerBuffers += int64_t(buffer->m_array.width()) * buffer->m_array.height() *
                                   buffer->m_array.depth() * int64_t(sizeof(TOstrelData));
    f.farData = COzeFarData::liveArrayBytes();
    f.painterTables = CPainterHashGrids::allocatedBytes();
    f.textures = CBaseGLObject::liveTextureBytes();
    f.textureCopies = CBaseGLObject::liveClientBytes();
    if (Orbendal::CModRuntime* runtime = Orbendal::getModRuntime())
        f.javaHeap = runtime->heapBytes();
    return f;
}

namespace {

std::string mib(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / 1048576.0);
    return text;
}

} // namespace

std::string memoryReportLine(uint64_t residentBytes, const SMemoryOwnerFigures& f)
{
    std::string line = "memory report: resident " + mib(int64_t(residentBytes)) + ", counted " + mib(f.sum()) + ":";
    const struct {
        const char* owner;
        int64_t bytes;
    } rows[] = {{"terrain meshes", f.terrainMeshes}, {"GL buffers", f.bufferObjects},
                {"client vertex arrays", f.clientArrays}, {"segments (voxel nodes)", f.voxelNodes},
                {"worker buffers", f.workerBuffers},    {"far data", f.farData},
                {"painter tables", f.painterTables},    {"textures", f.textures},
                {"texture copies", f.textureCopies}};
    for (const auto& row : rows)
        line += std::string(" ") + row.owner + " " + mib(row.bytes) + ",";
    line += f.javaHeap >= 0 ? " Java VM " + mib(f.javaHeap) : std::string(" Java VM off");
    return line;
}
