// Fuzz target: sub-model documents of instanced patterns. Arbitrary bytes
// are loaded as a binary node document; every child of its root (and the
// root itself) is built as a sub-model into an instanced pattern, which is
// then planned and painted into one 64 x 64 x 64 block. The built modules
// stay within the cap, every cell of the block holds empty space or the
// unknown block type, and no write leaves the block (the sanitizers check
// the block's memory).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "pattern/PatternCollection.h"
#include "pattern/VoxelCanvas.h"

namespace {

using namespace QelGame;

// The patterns below the container (each child reference's target, once per
// reference), counted up to the limit.
int64_t countBelow(CPattern_Base* container, int depth)
{
    if (depth > 200)
        __builtin_trap(); // sub-models nest no deeper than their document
    int64_t n = 0;
    for (CPattern_Child* child : container->getChildren())
        if (CPattern_Base* target = child ? child->getTarget() : nullptr)
            n += 1 + (target == container ? 0 : countBelow(target, depth + 1));
    return n;
}

void buildAndPaint(CXNode* node)
{
    qel_refptr<CPattern_Instanced> pattern(new CPattern_Instanced(nullptr));
    pattern->buildSubModel(pattern.get(), node);
    if (countBelow(pattern.get(), 0) > CPattern_Instanced::kMaxBuiltModules)
        __builtin_trap();
    using Voxels = Array3DYContainer<TOstrelData>;
    qel_refptr<Voxels> block(new Voxels());
    block->m_array.setSize(64, 64, 64);
    qel_refptr<CVoxelCanvas_Ostrel> canvas(new CVoxelCanvas_Ostrel(nullptr, block.get(), CIVector3(0, 0, 0)));
    qel_refptr<CPattern_Painter> painter(new CPattern_Painter(canvas.get(), pattern.get(), nullptr));
    painter->plan();
    painter->paint(CBox(0, 0, 0, 16, 16, 16));
    // The block's cells are the only ones the canvas may write.
    for (int z = 0; z < 64; ++z)
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y) {
                const uint32_t type = block->getData(CIVector3(x, y, z)).getData1();
                if (type != 0 && type != uint32_t(CVoxelCanvas_Ostrel::kUnknownBlockType))
                    __builtin_trap();
            }
    if (block->getBox().m_max.x != 64 || block->m_array.width() != 64)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    std::vector<uint8_t> input(data, data + size);
    qel_refptr<CMemoryStream> in(new CMemoryStream(input.data(), static_cast<int>(input.size()), false));
    if (document->loadFromStream(in.get()) != 0)
        return 0;
    CXNode* root = document->getRoot();
    if (!root)
        return 0;
    buildAndPaint(root);
    const int count = root->getChildCount();
    for (int i = 0; i < count && i < 8; ++i)
        if (CXNode* child = root->getChild(i))
            buildAndPaint(child);
    return 0;
}
