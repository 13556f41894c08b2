// Fuzz target: box reads and writes of the voxel storage with the boxes,
// container sizes and container positions that building tools and mods pass,
// including ones that do not fit their container or lie far outside the
// world. A box that does not fit is refused (null) and leaves its container
// as it was; one that fits touches no cell of the container outside its
// place, and what a write put into the loaded world reads back cell by cell.
//
// Input: one byte of container size per axis, then operations of 13 bytes or
// more: kind, box minimum (three 16-bit values), box size (three signed
// bytes), container position (three signed bytes); a kind with bit 7 set
// reads the minimum and the position as 32-bit values instead.
//
// The storage is made once per process (one voxel world at a time); each
// input starts from fresh big segments (-1, 0) and (0, 0).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzVoxelStorage.h"
#include "containers/Array3DYContainer.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"

namespace {

const CIVector2 kSegments[2] = {CIVector2(-1, 0), CIVector2(0, 0)};
constexpr int64_t kLimit = int64_t(1) << 30;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t left() const { return m_size - m_at; }
    uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    int32_t s8() { return int8_t(u8()); }
    int32_t s16() { return int16_t(uint16_t(u8() | (u8() << 8))); }
    int32_t s32() { return int32_t(uint32_t(u8()) | (uint32_t(u8()) << 8) | (uint32_t(u8()) << 16) | (uint32_t(u8()) << 24)); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The box at `at` lies in the container, as the storage must require.
bool fits(const CIntBox& box, const CIVector3& at, const CIVector3& dims)
{
    const int64_t lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z}, hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    const int64_t p[3] = {at.x, at.y, at.z}, d[3] = {dims.x, dims.y, dims.z};
    bool empty = false;
    for (int a = 0; a < 3; ++a) {
        if (lo[a] < -kLimit || lo[a] > kLimit || hi[a] < -kLimit || hi[a] > kLimit || p[a] < -kLimit || p[a] > kLimit)
            return false;
        empty = empty || hi[a] <= lo[a];
    }
    if (empty)
        return true;
    for (int a = 0; a < 3; ++a)
        if (p[a] < 0 || p[a] + hi[a] - lo[a] > d[a])
            return false;
    return true;
}

bool inPlace(const CIntBox& box, const CIVector3& at, int x, int y, int z)
{
    return x >= at.x && y >= at.y && z >= at.z && int64_t(x) < int64_t(at.x) + box.width() &&
           int64_t(y) < int64_t(at.y) + box.height() && int64_t(z) < int64_t(at.z) + box.depth();
}

bool loaded(const CIVector3& v)
{
    return v.x >= -1024 && v.x < 1024 && v.z >= 0 && v.z < 1024 && v.y >= 0 && v.y < 1024;
}

void run(COzeVoxelStorage* storage, Bytes& in)
{
    const CIVector3 dims(1 + in.u8() % 16, 1 + in.u8() % 16, 1 + in.u8() % 16);
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    if (!k->m_array.setSizeChecked(dims))
        __builtin_trap();
    uint32_t tag = 1;
    for (int ops = 0; in.left() >= 13 && ops < 64; ++ops) {
        const uint8_t kind = in.u8();
        const bool wide = (kind & 0x80) != 0;
        CIVector3 min;
        min.x = wide ? in.s32() : in.s16();
        min.y = wide ? in.s32() : in.s16() % 1100;
        min.z = wide ? in.s32() : in.s16();
        const int32_t sx = in.s8() % 20, sy = in.s8() % 20, sz = in.s8() % 20;
        CIVector3 at;
        at.x = wide ? in.s32() : in.s8() % 20;
        at.y = wide ? in.s32() : in.s8() % 20;
        at.z = wide ? in.s32() : in.s8() % 20;
        // Maxima that would leave 32 bits are clamped (the box is refused
        // all the same when it is that far out).
        const auto add = [](int32_t a, int32_t b) {
            const int64_t s = int64_t(a) + b;
            return int32_t(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
        };
        const CIntBox box(min, CIVector3(add(min.x, sx), add(min.y, sy), add(min.z, sz)));
        const bool fitting = fits(box, at, dims);

        // Every container cell carries a tag of this step, never type 36.
        for (size_t i = 0; i < k->m_array.getCellCount(); ++i)
            k->m_array.getData()[i] = TOstrelData(1 + (tag + uint32_t(i)) % 30, tag, uint32_t(i));
        const std::vector<TOstrelData> before(k->m_array.getData(), k->m_array.getData() + k->m_array.getCellCount());
        qel_refptr<COzeOctreeTraverse> result;
        switch (kind & 3) {
        case 0:
            result = storage->getVoxelArray(box, at, k.get(), true, nullptr);
            break;
        case 1:
        case 2:
            result = storage->setVoxelArray(box, at, k.get(), (kind & 3) == 2, false, true, CIntBox(), 0, false,
                                            nullptr);
            break;
        default:
            storage->setSingleData(box, TOstrelData(40, tag, 0));
            break;
        }
        if (!fitting && result)
            __builtin_trap();
        // Cells outside the box's place keep their values; a refused box
        // changes none at all.
        for (int z = 0; z < dims.z; ++z)
            for (int x = 0; x < dims.x; ++x)
                for (int y = 0; y < dims.y; ++y) {
                    const size_t i = size_t(z) * size_t(k->m_array.getSliceLength()) +
                                     size_t(x) * size_t(k->m_array.getLineLength()) + size_t(y);
                    if ((!fitting || !inPlace(box, at, x, y, z)) && !(k->m_array.getData()[i] == before[i]))
                        __builtin_trap();
                }
        // A full write reads back from the loaded world.
        if ((kind & 3) == 1 && fitting && box.width() > 0 && box.height() > 0 && box.depth() > 0)
            for (int z = 0; z < box.depth(); ++z)
                for (int x = 0; x < box.width(); ++x)
                    for (int y = 0; y < box.height(); ++y) {
                        const CIVector3 v(box.m_min.x + x, box.m_min.y + y, box.m_min.z + z);
                        if (loaded(v) && !(storage->getData(v) == k->m_array.get(unsigned(at.x + x), unsigned(at.y + y),
                                                                                 unsigned(at.z + z))))
                            __builtin_trap();
                    }
        ++tag;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)fuzzVoxelSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<COzeVoxelStorage> storage(fuzzVoxelSetUp());
    for (const CIVector2& s : kSegments) {
        storage->removeBigSegment(s);
        storage->createBigSegment(s);
    }
    Bytes in(data, size);
    run(storage.get(), in);
    // Nothing of the input outlives it.
    for (const CIVector2& s : kSegments)
        storage->removeBigSegment(s);
    return 0;
}
