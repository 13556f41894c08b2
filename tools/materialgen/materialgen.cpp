// materialgen: draws the block and terrain textures of MaterialLayout.h and
// writes the layers' description documents.
//
//   materialgen [--seed=N] [--debug-palette] <game folder>
//
// writes below <game folder> the five layer images of "material/terrain/"
// with their descriptions and the 53 images of the additional materials.
// The same seed gives the same bytes; another seed changes the pixels and
// nothing else. With --debug-palette every material is one flat colour of
// its own (debugColour), for tests that tell materials apart on screen.
//
// Before anything is written the images are checked against what the voxel
// world controller's atlas takes (an image of at most one atlas cell, all of
// the additional materials on one page); an image that breaks it is
// reported and nothing is written. Each file goes through a temporary file
// and is renamed into place.
#include "MaterialLayout.h"
#include "MaterialRecipes.h"
#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"
#include "common/XmlText.h"

#include <FreeImage.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

using namespace materialgen;

// An image of width x height, RGBA rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool saveImage(const Image& image, bool alpha, ImageType type, const std::string& path)
{
    FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, alpha ? 32 : 24);
    if (!bitmap)
        return false;
    const int bytes = alpha ? 4 : 3;
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, image.height - 1 - y); // stored bottom-up
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* s = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
            BYTE* d = row + x * bytes;
            d[FI_RGBA_RED] = s[0];
            d[FI_RGBA_GREEN] = s[1];
            d[FI_RGBA_BLUE] = s[2];
            if (alpha)
                d[FI_RGBA_ALPHA] = s[3];
        }
    }
    const bool ok = type == ImageType::jpeg
                        ? saveImageReplacing(bitmap, FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_BASELINE,
                                             path)
                        : saveImageReplacing(bitmap, FIF_PNG, PNG_Z_BEST_COMPRESSION, path);
    FreeImage_Unload(bitmap);
    return ok;
}

bool writeText(const std::string& text, const std::string& path)
{
    return writeFileReplacing(path, text);
}

std::string number(double v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 4);
    return std::string(buffer, result.ptr);
}

// The mean colour of a tile, 0..1, the colour channels weighted by alpha.
std::string meanColour(const Tile& tile)
{
    double r = 0, g = 0, b = 0, a = 0;
    for (size_t i = 0; i < tile.rgba.size(); i += 4) {
        const double w = tile.rgba[i + 3];
        r += tile.rgba[i] * w;
        g += tile.rgba[i + 1] * w;
        b += tile.rgba[i + 2] * w;
        a += w;
    }
    const double pixels = double(tile.rgba.size() / 4);
    if (a > 0) {
        r /= a * 255;
        g /= a * 255;
        b /= a * 255;
    }
    return number(r) + ", " + number(g) + ", " + number(b) + ", " + number(a / (pixels * 255));
}

bool writeLayer(const Layer& layer, int layerIndex, const std::string& folder, uint32_t seed, bool debugPalette)
{
    Image image;
    image.width = imageWidth(layer);
    image.height = imageHeight(layer);
    image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <layer>\n    <group>\n";
    for (int i = 0; i < int(layer.materials.size()); ++i) {
        const Material& m = layer.materials[size_t(i)];
        const Tile tile = drawTile(m.name, m.recipe, m.base, m.accent, m.variant, kTile, seed, debugPalette,
                                   debugNumber(layerIndex, i));
        // The tile and its wrapped border: every pixel of the cell takes the
        // tile's pixel at its position modulo the tile.
        const Rect r = tileRect(layer, i);
        for (int y = r.minY - kBorder; y < r.maxY + kBorder; ++y)
            for (int x = r.minX - kBorder; x < r.maxX + kBorder; ++x)
                std::memcpy(&image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4],
                            tile.at(x - r.minX, y - r.minY), 4);
        const Rect d = describedRect(layer, i);
        xml += "      <bitmapobject OstrelMaterial_Material=\"" + escapedXmlText(m.name) + "\" basecolor=\"" +
               meanColour(tile) + "\" bounds_minx=\"" + std::to_string(d.minX) + "\" bounds_miny=\"" +
               std::to_string(d.minY) + "\" bounds_maxx=\"" + std::to_string(d.maxX) + "\" bounds_maxy=\"" +
               std::to_string(d.maxY) + "\"/>\n";
    }
    xml += "    </group>\n  </layer>\n</root>\n";
    bool ok = saveImage(image, hasAlpha(layer), layer.type, folder + "/" + layer.image);
    if (!ok)
        std::fprintf(stderr, "materialgen: cannot write %s/%s\n", folder.c_str(), layer.image);
    if (!writeText(xml, folder + "/" + layer.description)) {
        std::fprintf(stderr, "materialgen: cannot write %s/%s\n", folder.c_str(), layer.description);
        ok = false;
    }
    return ok;
}

bool writeAdditional(int index, const std::string& folder, uint32_t seed, bool debugPalette)
{
    const AdditionalMaterial& m = kAdditionalMaterials[index];
    const Tile tile = drawTile(m.uniqueName, m.recipe, m.base, m.accent, m.variant, kAdditionalSize, seed,
                               debugPalette, debugNumberOfAdditional(index));
    Image image{tile.size, tile.size, tile.rgba};
    if (!saveImage(image, false, ImageType::jpeg, folder + "/" + m.file)) {
        std::fprintf(stderr, "materialgen: cannot write %s/%s\n", folder.c_str(), m.file);
        return false;
    }
    return true;
}

// A content name: relative, '/' separated, without empty, "." or ".."
// parts, so that it stays inside the game folder.
bool isContentName(const char* name)
{
    const std::string s = name;
    if (s.empty() || s.front() == '/' || s.find('\\') != std::string::npos || s.find(':') != std::string::npos)
        return false;
    size_t begin = 0;
    while (begin <= s.size()) {
        const size_t end = std::min(s.find('/', begin), s.size());
        const std::string part = s.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

// What the controller's atlas and the game folder take; each breach is
// reported. Nothing is written when one is found.
bool checkLayout()
{
    bool ok = true;
    const auto refuse = [&](const char* file, const std::string& why) {
        std::fprintf(stderr, "materialgen: %s: %s\n", file, why.c_str());
        ok = false;
    };
    for (const Layer& layer : kLayers) {
        for (const char* file : {layer.image, layer.description})
            if (!isContentName(file))
                refuse(file, "not a relative name inside the game folder");
        if (imageWidth(layer) > kAtlasPageSize || imageHeight(layer) > kAtlasPageSize)
            refuse(layer.image, std::to_string(imageWidth(layer)) + " x " + std::to_string(imageHeight(layer)) +
                                    " pixels is larger than a texture page of " + std::to_string(kAtlasPageSize));
    }
    for (const AdditionalMaterial& m : kAdditionalMaterials) {
        if (!isContentName(m.file))
            refuse(m.file, "not a relative name inside the game folder");
        if (kAdditionalSize > kAtlasCell)
            refuse(m.file, std::to_string(kAdditionalSize) + " pixels is larger than the atlas cell of " +
                               std::to_string(kAtlasCell));
    }
    if (!fitsOnePage(additionalCount(), kAdditionalSize))
        refuse("material/", "the " + std::to_string(additionalCount()) +
                                " additional materials do not fit one atlas page with a border of " +
                                std::to_string(kAtlasBorder));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage =
        "usage: materialgen [--seed=N] [--debug-palette] <game folder>\n"
        "Draws the terrain texture layers with their descriptions and the additional\n"
        "block materials into <game folder>/material.\n"
        "  --seed=N         draw with the seed N (0 .. 4294967295) in place of the build's\n"
        "  --debug-palette  every material one flat colour of its own\n";
    uint32_t seed = kDefaultSeed;
    bool debugPalette = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--debug-palette") {
            debugPalette = true;
        } else if (a.rfind("--seed=", 0) == 0) {
            const char* begin = a.c_str() + 7;
            const char* end = a.c_str() + a.size();
            unsigned long value = 0;
            const auto result = std::from_chars(begin, end, value);
            if (begin == end || result.ec != std::errc() || result.ptr != end || value > 0xFFFFFFFFul) {
                std::fprintf(stderr, "materialgen: '%s' is not a seed\n", argv[i]);
                return toolargs::usageError(kUsage);
            }
            seed = uint32_t(value);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (const int end = toolargs::checkCommandLine(int(rest.size()), rest.data(), "materialgen", kUsage, 1); end >= 0)
        return end;
    if (!checkLayout())
        return 1;
    const std::string folder = rest[1];
    mkdir(folder.c_str(), 0755);
    for (const char* sub : kFolders)
        mkdir((folder + "/" + sub).c_str(), 0755);
    FreeImage_Initialise(FALSE);
    int rc = 0;
    for (int l = 0; l < layerCount(); ++l)
        if (!writeLayer(kLayers[l], l, folder, seed, debugPalette))
            rc = 1;
    for (int i = 0; i < additionalCount(); ++i)
        if (!writeAdditional(i, folder, seed, debugPalette))
            rc = 1;
    FreeImage_DeInitialise();
    return rc;
}
