// Fuzz target: the XML document loader. Arbitrary text is parsed through
// CXMLDocument::loadFromText; the node tree is walked with every getter kind,
// whose conversion failures must arrive as the documented exceptions, never
// as a crash. A document that loaded is saved to text and loaded again (TinyXML
// accepts some malformed input, such as attribute names with '<' in them,
// that it then writes out verbatim, so the second load may fail but must not
// crash), and the object-graph loader runs over the tree without letting an
// exception out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

namespace {

template <class Fn>
void guarded(Fn&& fn)
{
    try {
        fn();
    } catch (CQelException* e) {
        delete e;
    } catch (const CQelException&) {
    }
}

void walk(CXNode* node, int depth)
{
    static const char16_t* const names[] = {u"qelreserved_typecode", u"qelreserved_objectcode",
                                            u"qelreserved_isreference", u"qelreserved_count", u"a", u"value"};
    node->getName();
    for (const char16_t* n : names) {
        CQelString name(n);
        guarded([&] { node->getPropBool(name, false); });
        guarded([&] { node->getPropInt(name, 0); });
        guarded([&] { node->getPropFloat(name, 0.0f); });
        guarded([&] { node->getPropDouble(name, 0.0); });
        guarded([&] { node->getPropCode(name, SCode()); });
        guarded([&] { node->getPropVector(name, CVector3()); });
        guarded([&] { node->getPropVector4(name, CVector4()); });
        guarded([&] { node->getPropString(name, CQelString()); });
        guarded([&] {
            uint8_t buffer[8] = {};
            void* at = buffer;
            int room = static_cast<int>(sizeof(buffer));
            node->getPropBinary(name, &at, &room);
            if (room > static_cast<int>(sizeof(buffer)))
                __builtin_trap();
        });
    }
    if (depth > 200)
        return;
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

    qel_refptr<CXMLDocument> document(new CXMLDocument());
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (document->loadFromText(text) != 0)
        return 0;
    walk(document->getRoot(), 0);

    const std::string written = document->saveToText();
    qel_refptr<CXMLDocument> again(new CXMLDocument());
    if (again->loadFromText(written) == 0)
        walk(again->getRoot(), 0);

    CQelOB* object = nullptr;
    loadObjectFromNode(document->getRoot(), nullptr, &object);
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        qel_refptr<ReferenceQelOB> drop(counted);
    } else {
        delete object;
    }
    return 0;
}
