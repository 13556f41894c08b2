// Fuzz target: triangle-model records (CTriModel) and the polygon-mesh
// object's readers (a vertex list, then triangle-model and polygon records
// into one mesh). The first byte chooses the version and the kind, the
// second the size of the vertex list the corners index. The rest is the
// input, read from memory and through a plain file stream that cannot say
// its size. A triangle model that reads must have a corner record for every
// corner and no triangle corner outside them; it is then picked and its
// collision geometry taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/Engine3D.h"
#include "io/FileStream.h"
#include "scenegraph/PolyMeshObject.h"
#include "scenegraph/TriModel.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"

namespace {

constexpr int kVersions[8] = {6, 7, 8, 9, 11, 15, 16, 18};
constexpr int kListSizes[4] = {0, 4, 300, 70000};

void readOnce(int kind, CStream* stream, int version, int listSize)
{
    if (kind == 0) {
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
        qel_refptr<CTriModel> model = new CTriModel(nullptr, &fuzzWorld(), list.get());
        if (model->read(stream, 0, version) != kSceneReadOk)
            return;
        const size_t corners = model->cornerRecords().size();
        if (corners != static_cast<size_t>(model->getCornerCount()))
            __builtin_trap();
        for (int t = 0; t < model->getTriangleCount(); ++t)
            for (uint32_t c : model->getTriangle(t).corners)
                if (c >= corners)
                    __builtin_trap();
        SRayRecord ray;
        ray.direction = CVector3(0, 0, -1);
        ray.origin = CVector3(0.25f, 0.25f, 10);
        model->intersectRay(&ray, nullptr);
        SCollisionGeometry geometry;
        model->getCollisionGeometry(geometry);
        model->findTriangleByEdge(CVector3(), CVector3(1, 0, 0), -1);
        return;
    }
    // A vertex list, then records until one fails or the stream ends.
    qel_refptr<C3DPolyMesh> object = new C3DPolyMesh(nullptr, &fuzzWorld());
    if (object->readVertices(stream, kind == 3 ? C3DPolyMesh::kReadQuantised : 0, version) != kSceneReadOk)
        return;
    for (int i = 0; i < 16; ++i) {
        const int r = (kind == 1) == (i % 2 == 0) ? object->readTriModel(stream, 0, version)
                                                  : object->readPolygon(stream, 0, version);
        if (r != kSceneReadOk)
            break;
    }
    fuzzWorld().resolveFaceMaterials();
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
    const int listSize = kListSizes[data[1] & 3];
    std::vector<uint8_t> body(data + 2, data + size);
    {
        qel_refptr<CMemoryStream> in = new CMemoryStream(body.data(), static_cast<int>(body.size()), false);
        readOnce(kind, in.get(), version, listSize);
    }
    qel_refptr<CFileStream> plain = fuzzPlainFileStream("scene_trimodel.bin", body.data(), body.size());
    if (!plain)
        return 0;
    readOnce(kind, plain.get(), version, listSize);
    return 0;
}
