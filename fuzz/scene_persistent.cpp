// Fuzz target: stored geometry records (the persistent base, polygons in
// both layouts) and vertex lists (plain and quantised). The first byte
// chooses the version, the kind and the world's lightmap switches; the
// second the size of the vertex list the corners index. The rest is the
// record, read from memory and through a plain file stream that cannot say
// its size. A record that reads is written again and must read back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/Engine3D.h"
#include "io/FileStream.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"

namespace {

constexpr int kVersions[8] = {3, 6, 7, 8, 9, 11, 15, 18};
constexpr int kListSizes[4] = {0, 4, 300, 70000};

// Reads one record of the kind; answers the result code.
int readOnce(int kind, CStream* stream, int version, int listSize, std::vector<uint8_t>* rewritten)
{
    if (kind >= 2) {
        // A list read replaces what the list held: a fresh one will do.
        qel_refptr<CVertices> list = new CVertices;
        const int flags = kind == 3 ? CVertices::kReadQuantised : 0;
        const int r = list->read(stream, flags, version);
        if (r == kSceneReadOk && rewritten) {
            qel_refptr<CMemoryStream> out = new CMemoryStream;
            list->write(out.get(), 0, version);
            out->seek(0, CStream::SeekSet);
            qel_refptr<CVertices> back = new CVertices;
            if (back->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize()
                || back->getVertexCount() != list->getVertexCount())
                __builtin_trap();
        }
        return r;
    }
    // Corners index one list per size, kept for the whole run: a record
    // only appends to it, and it is cut back to its size afterwards.
    static qel_refptr<CVertices> lists[4];
    qel_refptr<CVertices>& list = lists[listSize == 0 ? 0 : listSize == 4 ? 1 : listSize == 300 ? 2 : 3];
    if (!list) {
        list = new CVertices;
        list->setVertexCount(listSize);
    }
    struct Restore {
        CVertices* list;
        int size;
        ~Restore() { list->setVertexCount(size); }
    } restore{list.get(), listSize};
    qel_refptr<C3DPersistent> object = kind == 1 ? new CPolygon(nullptr, &fuzzWorld(), list.get())
                                                 : new C3DPersistent(nullptr, &fuzzWorld(), list.get());
    const int r = object->read(stream, 0, version);
    object->computeBoundingBox();
    // Packing small lightmaps exercises the atlas copy; large ones would
    // only spend the run on allocating 8160 x 8160 atlases.
    if (object->getLightmapSide() <= 16)
        object->updateLightmap();
    // The old polygon layout has no writer: its objects are written in the
    // current one.
    if (r == kSceneReadOk && rewritten && version >= 4) {
        qel_refptr<CMemoryStream> out = new CMemoryStream;
        object->write(out.get(), 0, version);
        out->seek(0, CStream::SeekSet);
        qel_refptr<C3DPersistent> back = kind == 1 ? new CPolygon(nullptr, &fuzzWorld(), list.get())
                                                   : new C3DPersistent(nullptr, &fuzzWorld(), list.get());
        if (back->read(out.get(), 0, version) != kSceneReadOk || out->tellRead() != out->getSize()
            || back->getCornerCount() != object->getCornerCount()
            // Old corner records append new vertices, so only newer indices repeat.
            || (version >= 7 && back->getCornerIndices() != object->getCornerIndices()))
            __builtin_trap();
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int version = kVersions[data[0] & 7];
    const int kind = (data[0] >> 3) & 3;
    CWorld& world = fuzzWorldForInput();
    world.setKeepLightmaps((data[0] & 0x20) == 0);
    world.setRawLightmaps((data[0] & 0x40) == 0);
    const int listSize = kListSizes[data[1] & 3];
    std::vector<uint8_t> body(data + 2, data + size);

    {
        qel_refptr<CMemoryStream> in = new CMemoryStream(body.data(), static_cast<int>(body.size()), false);
        std::vector<uint8_t> scratch;
        readOnce(kind, in.get(), version, listSize, &scratch);
    }

    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_persistent.bin", body.data(), body.size());
    if (!plain)
        return 0;
    readOnce(kind, plain.get(), version, listSize, nullptr);
    return 0;
}
