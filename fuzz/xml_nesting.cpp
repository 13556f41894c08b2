// Fuzz target: the nesting scan that guards TinyXML's recursive parser. For
// any text, the depth the scan finds must be at least the depth of the
// elements TinyXML builds from it (also when TinyXML stops with an error),
// and CXMLDocument::loadFromText must agree with TinyXML's own result
// whenever the scan lets the text through.
#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzQuiet();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string input = xmlParserInput(text);
    const int scanned = xmlElementDepth(input, 1 << 30);
    // Deeper texts are what the scan exists to keep from TinyXML.
    if (scanned > 2000)
        return 0;
    TiXmlDocument parsed;
    parsed.Parse(input.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (xmlTreeDepth(parsed) > scanned)
        __builtin_trap();

    if (scanned <= CXDocument::MaxDepth) {
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        const int code = document->loadFromText(text);
        if (code != (parsed.Error() ? XDOC_CANNOT_LOAD : XDOC_OK))
            __builtin_trap();
    }
    return 0;
}
