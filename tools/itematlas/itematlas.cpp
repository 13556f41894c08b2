// itematlas: draws the item icon atlas and writes its layout (the names,
// cells and pictures of ItemAtlasLayout.h).
//
//   itematlas <folder>   writes <folder>/hud/ozeitems1.png (32-bit RGBA) and
//                        <folder>/hud/ozeitems1.xml
//
// Each file is written through a temporary file and renamed into place; the
// output is the same on every run.
#include "ItemAtlasLayout.h"
#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"
#include "common/XmlText.h"

#include <FreeImage.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

using itematlas::Rgba;

bool drawAtlas(const std::string& path)
{
    const int width = itematlas::atlasWidth();
    const int height = itematlas::atlasHeight();
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    if (!bitmap)
        return false;
    // Cells without an icon stay transparent.
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y); // stored bottom-up
        for (int x = 0; x < width; ++x) {
            const int index = (y / itematlas::kIconSize) * itematlas::kColumns + x / itematlas::kIconSize;
            const Rgba p = index < itematlas::iconCount()
                               ? itematlas::iconPixel(itematlas::kIcons[index], x % itematlas::kIconSize,
                                                      y % itematlas::kIconSize)
                               : Rgba{};
            BYTE* d = row + x * 4;
            d[FI_RGBA_RED] = p.r;
            d[FI_RGBA_GREEN] = p.g;
            d[FI_RGBA_BLUE] = p.b;
            d[FI_RGBA_ALPHA] = p.a;
        }
    }
    const bool ok = saveImageReplacing(bitmap, FIF_PNG, PNG_Z_BEST_COMPRESSION, path);
    FreeImage_Unload(bitmap);
    return ok;
}

bool writeLayout(const std::string& path)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<svg>\n  <layer>\n    <group>\n";
    for (int i = 0; i < itematlas::iconCount(); ++i) {
        const itematlas::Bounds b = itematlas::bounds(i);
        xml += "      <bitmapobject OstrelMaterial_Material=\"" + escapedXmlText(itematlas::kIcons[i].name) +
               "\" bounds_minx=\"" + std::to_string(b.minX) + "\" bounds_miny=\"" + std::to_string(b.minY) +
               "\" bounds_maxx=\"" + std::to_string(b.maxX) + "\" bounds_maxy=\"" + std::to_string(b.maxY) +
               "\"/>\n";
    }
    xml += "    </group>\n  </layer>\n</svg>\n";
    return writeFileReplacing(path, xml);
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: itematlas <game folder>\n"
                                   "Draws the item icon atlas and writes its layout into <game folder>/hud.\n";
    if (const int end = toolargs::checkCommandLine(argc, argv, "itematlas", kUsage, 1); end >= 0)
        return end;
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/hud").c_str(), 0755);
    FreeImage_Initialise(FALSE);
    int rc = 0;
    for (const auto& [name, written] :
         {std::pair{itematlas::kImageName, drawAtlas(folder + "/" + itematlas::kImageName)},
          std::pair{itematlas::kLayoutName, writeLayout(folder + "/" + itematlas::kLayoutName)}}) {
        if (!written) {
            std::fprintf(stderr, "itematlas: cannot write %s/%s\n", folder.c_str(), name);
            rc = 1;
        }
    }
    FreeImage_DeInitialise();
    return rc;
}
