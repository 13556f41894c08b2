#include "voxel/storage/ColumnCopy.h"

#include <cstring>

#include "io/ZipBlock.h"

namespace {

constexpr int kEdge = CVoxelColumnRecord::kCellEdge;
constexpr size_t kCellCount = size_t(kEdge) * kEdge;
constexpr size_t kCellBytes = kCellCount * sizeof(TGenerationInfo);

// The bytes of a store as they are: packed in state 3, else the open block.
void takeBytes(const ZipArrayStore& store, const uint8_t* block, size_t blockBytes, std::vector<uint8_t>& out,
               int& state)
{
    state = store.getState();
    out.clear();
    if (state == ZipArrayStore::StateCompressed) {
        const Array<unsigned char>& packed = store.getCompressedBytes();
        out.assign(packed.getData(), packed.getData() + packed.size());
    } else if (block) {
        out.assign(block, block + blockBytes);
    }
}

// Exactly `bytes` bytes from the copy into out.
bool giveBytes(const std::vector<uint8_t>& in, int state, void* out, size_t bytes)
{
    if (bytes == 0)
        return true;
    if (state == ZipArrayStore::StateCompressed) {
        uint64_t length = bytes;
        return zipUncompress(out, &length, in.data(), uint32_t(in.size())) == 0 && length == bytes;
    }
    if (in.size() != bytes)
        return false;
    std::memcpy(out, in.data(), bytes);
    return true;
}

} // namespace

void SFarColumnCopy::copyCells(const ZipArray2D<TGenerationInfo>& grid)
{
    present = false;
    bytes.clear();
    if (grid.width() != kEdge || grid.height() != kEdge || grid.getLineLength() != kEdge)
        return;
    present = true;
    takeBytes(grid, reinterpret_cast<const uint8_t*>(grid.getData()), kCellBytes, bytes, state);
}

bool SFarColumnCopy::unpack(std::vector<TGenerationInfo>& cells) const
{
    cells.assign(kCellCount, TGenerationInfo{});
    if (!present || (state != ZipArrayStore::StateCompressed && bytes.empty()))
        return true;
    if (giveBytes(bytes, state, cells.data(), kCellBytes))
        return true;
    cells.assign(kCellCount, TGenerationInfo{});
    return false;
}

void SFarColumnCopy::copyObjectBytes(const ZipArrayStore& list, int count, size_t recordSize, const uint8_t* block)
{
    objectCount = count > 0 ? count : 0;
    takeBytes(list, block, size_t(objectCount) * recordSize, objectBytes, objectState);
    if (objectState != ZipArrayStore::StateCompressed && !block)
        objectCount = 0;
}

bool SFarColumnCopy::unpackObjectBytes(void* out, size_t recordSize) const
{
    return giveBytes(objectBytes, objectState, out, size_t(objectCount) * recordSize);
}
