// Fuzz target: image-atlas layouts through CXMLBitmapController. The input is
// written as a layout file of a mounted folder and loaded the way the game
// loads an atlas; then objects are looked up by the names the layout holds
// and by a few fixed ones, and their texture rectangles taken on a 256 x 256
// and an empty image. Nothing may throw out of a lookup or crash; a found
// object belongs to the bitmap that answered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "resource/XMLBitmap.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"

namespace {

std::string g_folder;
qel_refptr<CBinBitmap> g_image;
qel_refptr<CBinBitmap> g_empty;

void lookUp(CXMLBitmapController* controller, const CQelString& name)
{
    CXMLBitmapObjectInfo info(controller, name);
    if (info.found() != (info.bitmap.get() != nullptr))
        __builtin_trap();
    if (info.found() && info.bitmap->findObject(name) != info.object)
        __builtin_trap(); // not the first object of that name
    info.getTextureRect(g_image.get());
    const CVector4 none = info.getTextureRect(g_empty.get());
    if (none.x != 0 || none.y != 0 || none.z != 0 || none.w != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    g_folder = fuzzScratchFolder();
    CFileSystem::getInstance()->addArchive(fromUtf8(g_folder), CQelString(u"filesystem"));
    g_image = new CBinBitmap();
    g_image->setSize(256, 256, 3);
    g_empty = new CBinBitmap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "atlas.xml", data, size))
        return 0;
    qel_refptr<CXMLBitmapController> controller(new CXMLBitmapController());
    CXMLBitmap* bitmap = controller->getBitmap(u"atlas.png", u"atlas.xml");
    if (!bitmap || controller->getBitmap(u"atlas.png", u"other.xml") != bitmap)
        __builtin_trap();

    for (const char16_t* name : {u"", u"moon", u"icon"})
        lookUp(controller.get(), CQelString(name));
    // The names the layout's objects carry, wherever they stand in it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string key = "OstrelMaterial_Material=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t begin = at + key.size();
        const size_t end = text.find('"', begin);
        if (end == std::string::npos)
            break;
        lookUp(controller.get(), fromUtf8(text.substr(begin, end - begin)));
    }
    return 0;
}
