// Fuzz target: voxel structure files (saved buildings: columns of voxel
// runs and object records) read from a real file through a plain file
// stream. A refused file leaves the memory as it was (one object record of
// its own); an accepted one is loaded into a box that reaches past its grid
// on every side, written again, and the written bytes must read back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "containers/Array3DYContainer.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "voxeltool/LocalVoxelMemory.h"

namespace {

std::vector<uint8_t> writtenBytes(const QelGame::CLocalVoxelMemory& memory)
{
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    memory.write(out.get());
    return std::vector<uint8_t>(out->getData(), out->getData() + out->getSize());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<CFileStream> stream = fuzzPlainFileStream("structure.bin", data, size);
    if (!stream)
        return 0;
    qel_refptr<QelGame::CLocalVoxelMemory> memory(new QelGame::CLocalVoxelMemory());
    memory->addMesh(u"Before", CIVector3(1, 2, 3), 1);
    if (!memory->read(stream.get())) {
        if (memory->getMeshCount() != 1 || memory->getSize().x != 0)
            __builtin_trap();
        return 0;
    }
    const CIVector3 grid = memory->getSize(), at = memory->getPosition();
    // Small enough grids are loaded whole, one cell beyond on every side.
    if (int64_t(grid.x + 2) * (grid.y + 2) * (grid.z + 2) <= 1 << 18) {
        qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
        cells->m_origin = CIVector3(at.x - 1, at.y - 1, at.z - 1);
        cells->m_array.setSize(grid.x + 2, grid.y + 2, grid.z + 2);
        memory->loadBox(cells->getBox(), *cells);
        memory->storeBox(cells->getBox(), *cells);
    }
    const std::vector<uint8_t> first = writtenBytes(*memory);
    qel_refptr<CMemoryStream> in(new CMemoryStream(const_cast<uint8_t*>(first.data()), int(first.size()), false));
    qel_refptr<QelGame::CLocalVoxelMemory> again(new QelGame::CLocalVoxelMemory());
    if (!again->read(in.get()) || writtenBytes(*again) != first)
        __builtin_trap();
    return 0;
}
