// Fuzz target: the binary node document reader. Arbitrary bytes are loaded
// through CXQelDocument::loadFromStream; a failed load must leave the
// document as it was, a successful one must save and load again to the same
// bytes, and walking the tree (names, values, children) must stay in bounds.
// The object-graph loader then runs over the same tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"

namespace {

void walk(CXNode* node, int depth)
{
    if (depth > 600)
        __builtin_trap(); // the reader caps nesting well below this
    static const char16_t* const names[] = {u"qelreserved_typecode", u"qelreserved_objectcode", u"value", u"name"};
    node->getName();
    for (const char16_t* n : names) {
        CQelString name(n);
        node->propExists(name);
        node->getPropInt(name, 0);
        node->getPropString(name, CQelString());
        node->getPropVector4(name, CVector4());
        const int size = node->getPropDataSize(name);
        uint8_t buffer[8] = {};
        void* at = buffer;
        int room = static_cast<int>(sizeof(buffer));
        node->getPropBinary(name, &at, &room);
        if (size < 0 || room > static_cast<int>(sizeof(buffer)))
            __builtin_trap();
    }
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* child = node->getChild(i);
        if (!child)
            __builtin_trap();
        walk(child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    qel_refptr<CXQelDocument> document(new CXQelDocument());
    const std::vector<uint8_t> before = fuzzSavedBytes(document.get());
    std::vector<uint8_t> input(data, data + size);
    qel_refptr<CMemoryStream> in(new CMemoryStream(input.data(), static_cast<int>(input.size()), false));
    const int code = document->loadFromStream(in.get());
    if (code != 0) {
        if (fuzzSavedBytes(document.get()) != before)
            __builtin_trap(); // a failed load changed the document
        return 0;
    }
    walk(document->getRoot(), 0);

    // Saved, loaded and saved again: the same bytes.
    std::vector<uint8_t> first = fuzzSavedBytes(document.get());
    qel_refptr<CXQelDocument> again(new CXQelDocument());
    qel_refptr<CMemoryStream> back(new CMemoryStream(first.data(), static_cast<int>(first.size()), false));
    if (again->loadFromStream(back.get()) != 0 || fuzzSavedBytes(again.get()) != first)
        __builtin_trap();

    CQelOB* object = nullptr;
    loadObjectFromNode(document->getRoot(), nullptr, &object);
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        qel_refptr<ReferenceQelOB> drop(counted);
    } else {
        delete object;
    }
    return 0;
}
