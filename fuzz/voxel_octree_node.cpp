// Fuzz target: octree node records (type byte, leaf edge, origin, property
// tree, value or run-length code) read from memory and from a file. An
// accepted node must read its cells, write its record and read it back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "text/TextConvert.h"
#include "voxel/OctreeNode.h"

namespace {

// Rebuilds the whole record that createFromStream takes: the type byte and leaf edge are put in
// front here, and writeNode then adds the rest to the same stream through the context.
std::string recordOf(COzeOctreeNode* node)
{
    CMemoryStream out;
    SOctreeStreamContext context;
    context.stream = &out;
    // Type 2 is an inner node and has no edge field; a full leaf writes 0 and any other kind 1,
    // both followed by a 16-bit edge. The cast below relies on every kind but KindInner being a
    // leaf.
    if (node->m_kind == COzeOctreeNode::KindInner) {
        out.writeUChar(2);
    } else {
        out.writeUChar(node->m_kind == COzeOctreeNode::KindFull ? 0 : 1);
        out.writeUShort(static_cast<uint16_t>(static_cast<COzeLeafNode*>(node)->getEdge()));
    }
    node->writeNode(context);
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getLength()));
}

void check(CStream* stream)
{
    SOctreeStreamContext context;
    context.stream = stream;
    int result = 0;
    qel_refptr<COzeOctreeNode> node = COzeOctreeNode::createFromStream(context, &result);
    // Node and result must agree: a node with a nonzero result traps, and so does a null node with
    // result 0.
    if ((node != nullptr) != (result == 0))
        __builtin_trap();
    if (!node)
        return;
    if (node->m_kind == COzeOctreeNode::KindFull) {
        auto* full = static_cast<COzeFullNode*>(node.get());
        (void)full->getVoxelAt(CIVector3(7, 7, 7));
        (void)full->toSingleIfUniform();
    }
    // The reference is the node's first rewrite, not the input, so input bytes that are accepted
    // but written differently do not trap.
    const std::string first = recordOf(node.get());
    CMemoryStream in(const_cast<char*>(first.data()), static_cast<int>(first.size()), false);
    SOctreeStreamContext again;
    again.stream = &in;
    qel_refptr<COzeOctreeNode> back = COzeOctreeNode::createFromStream(again, &result);
    if (!back || recordOf(back.get()) != first)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();
    rememberMainThread();
    {
        CMemoryStream in(const_cast<uint8_t*>(data), static_cast<int>(size), false);
        check(&in);
    }
    const std::string path = fuzzScratchFolder() + "node.bin";
    // Without the file only the file pass is skipped; the memory pass has already run.
    if (!fuzzWriteFile(path, data, size))
        return 0;
    qel_refptr<CFileStream> file = new CFileStream(fromUtf8(path), false, false);
    check(file.get());
    return 0;
}
