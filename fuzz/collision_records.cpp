// Fuzz target: the collision primitives stored with a group. The first byte
// gives the number of records (0 to 15), the next bytes their kinds (0 to 4;
// 4 is no kind), the rest the records, read from memory and through a plain
// file stream that cannot say its size. A list that reads is written again
// and must read back to the same bytes; every primitive is then placed into a
// compound shape, whose geometries must never have a size that is not finite
// or not above 0.
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "collision/CollisionObject.h"
#include "io/FileStream.h"

namespace {

void requirePositive(float v)
{
    if (!std::isfinite(v) || v <= 0.0f)
        __builtin_trap();
}

// Every geometry placed in the shape must have finite sizes above 0.
void checkPlaced(CQelPHShape* shape)
{
    for (int i = 0; i < shape->getGeomCount(); ++i) {
        CQelPHGeom* g = shape->getGeom(i);
        if (auto* box = dynamic_cast<CQelPHGeomBox*>(g)) {
            const CVector3 s = box->getSize();
            requirePositive(s.x);
            requirePositive(s.y);
            requirePositive(s.z);
        } else if (auto* sphere = dynamic_cast<CQelPHGeomSphere*>(g)) {
            requirePositive(sphere->getRadius());
        } else if (auto* round = dynamic_cast<CQelPHBaseCylinder*>(g)) {
            requirePositive(round->getRadius());
            requirePositive(round->getHeight());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t n = data[0] & 15;
    if (size < 1 + n)
        return 0;
    std::vector<int> kinds;
    for (size_t i = 0; i < n; ++i)
        kinds.push_back(data[1 + i] % 5);
    std::vector<uint8_t> body(data + 1 + n, data + size);

    std::vector<qel_refptr<CCollisionObject>> objects;
    CMemoryStream in(body.data(), static_cast<int>(body.size()), false);
    if (readCollisionObjects(&in, kinds, objects) == CCollisionObject::kReadOk) {
        if (objects.size() != kinds.size())
            __builtin_trap();
        qel_refptr<CMemoryStream> out = new CMemoryStream();
        for (const auto& o : objects)
            o->write(out.get(), 0, 18);
        if (out->getSize() != static_cast<int>(in.tellRead())
            || (out->getSize() > 0
                && std::memcmp(out->getData(), body.data(), static_cast<size_t>(out->getSize())) != 0))
            __builtin_trap();
        out->seek(0, CStream::SeekSet);
        std::vector<qel_refptr<CCollisionObject>> back;
        if (readCollisionObjects(out.get(), kinds, back) != CCollisionObject::kReadOk)
            __builtin_trap();
    }
    qel_refptr<CQelPHShape> shape = new CQelPHShape;
    for (const auto& o : objects)
        placeCollisionObject(*o, shape.get());
    checkPlaced(shape.get());

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("collision.bin", body.data(), body.size());
    if (!plain)
        return 0;
    std::vector<qel_refptr<CCollisionObject>> fromFile;
    readCollisionObjects(plain.get(), kinds, fromFile);
    for (const auto& o : fromFile)
        placeCollisionObject(*o, shape.get());
    checkPlaced(shape.get());
    return 0;
}
