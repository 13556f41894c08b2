// Fuzz target: shape words and modes of voxel cells (they come from segment
// files and building tools). The input is read as 13-byte records: three
// little-endian cell words and a selector byte; each cell is classified,
// normalised and painted by the generator of its mode (ramp, cylinder,
// inverted cylinder, stairs for the tool path) through the polygon combiner
// into a painter, and a tool box taken from the words is shaped. Results
// must be one of the three classes, a normalised partial word must stay
// partial and unchanged when normalised again, and every emitted vertex must
// lie inside the cell.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/mesh/Painter.h"
#include "voxel/world/ShapeGenerators.h"

namespace {

class CheckingPainter : public COstrelPainter {
public:
    CheckingPainter() : COstrelPainter(nullptr) {}
    void paintPolygon(const COstrelPaintPolygon& p) override
    {
        if (p.count < 3 || p.count > 4)
            __builtin_trap();
        for (int i = 0; i < p.count; ++i) {
            const COstrelPaintVertex& v = p.vertex[i];
            if (v.x < 0 || v.x > 1024 || v.y < 0 || v.y > 1024 || v.z < 0 || v.z > 1024)
                __builtin_trap();
        }
    }
    void correctNormal(const COstrelPaintVertex&) override {}
};

uint32_t word32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    static qel_refptr<CCSGCombiner> combiner = new CCSGCombiner();
    qel_refptr<CRampGenerator> ramp = new CRampGenerator(nullptr);
    qel_refptr<CStairsGenerator> stairs = new CStairsGenerator(nullptr);
    qel_refptr<CCylinderGenerator> cylinder = new CCylinderGenerator(nullptr, false);
    qel_refptr<CCylinderGenerator> inverted = new CCylinderGenerator(nullptr, true);
    CBaseOstrelGenerator* byMode[4] = {nullptr, ramp.get(), cylinder.get(), inverted.get()};
    CheckingPainter painter;
    for (size_t at = 0; at + 13 <= size && at < 13 * 256; at += 13) {
        TOstrelData cell(word32(data + at), word32(data + at + 4), word32(data + at + 8));
        const uint8_t selector = data[at + 12];
        const uint32_t word = getShapeWord(cell);
        CBaseOstrelGenerator* g = byMode[(getShapeMode(cell) + selector) & 3];
        if (!g)
            g = ramp.get();
        const int faces = g->getCoveredFaces(word);
        if (faces < 0 || faces > 63)
            __builtin_trap();
        TOstrelData copy = cell;
        const int result = g->normalizeShape(copy, (selector & 4) != 0);
        if (result < kShapePartial || result > kShapeFull)
            __builtin_trap();
        if (result == kShapePartial) {
            TOstrelData again = copy;
            if (g->normalizeShape(again, true) != kShapePartial || again != copy)
                __builtin_trap();
        }
        combiner->setOrigin(CIVector3(0, 0, 0));
        combiner->setOptimize((selector & 8) != 0);
        TOstrelShapePaintContext context;
        context.cell = &cell;
        context.shapeWord = word;
        context.material = int32_t(selector);
        g->paintShape(context, *combiner);
        combiner->output(painter);
        combiner->clear();
        // A tool box from the words (edges 1..16) and a position inside it.
        const SShapeBox box{0, 0, 0, int32_t((word & 15) + 1), int32_t(((word >> 4) & 15) + 1),
                            int32_t(((word >> 8) & 15) + 1)};
        const CIVector3 position(int32_t((word >> 12) & 15) % box.x1, int32_t((word >> 16) & 15) % box.y1,
                                 int32_t((word >> 20) & 15) % box.z1);
        const SShapeOrientation o{int32_t(selector & 3), int32_t((selector >> 2) & 3)};
        TOstrelData shaped(1, 0, 0);
        CBaseOstrelGenerator* tool = (selector & 16) ? static_cast<CBaseOstrelGenerator*>(stairs.get()) : g;
        tool->shapeVoxel(shaped, box, position, o, 0, (selector & 32) != 0);
    }
    return 0;
}
