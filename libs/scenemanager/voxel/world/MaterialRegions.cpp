// The regions a material draws from (atlas entries and the rectangles of a
// global material's description document) and its cached preview colours.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "bitmap/PixelFormat.h"
#include "core/Log.h"
#include "engine/LightmapGenerator.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "voxel/mesh/PaintPolygon.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"

namespace {

// Layer records of one material; the painter's variants are few.
constexpr int32_t kMaxLayerSets = 256;

const CVector4 kPreviewGrey(0.66f, 0.66f, 0.66f, 1.0f);

// A description's pixel coordinate times the scale, to the nearest integer
// (halves away from zero); values beyond any bitmap are held at +-2^30.
int32_t scaledPixel(float value, float scale)
{
    // The product of two floats is exact in a double, so the rounding below is the one rounding
    // step: 101 times 0.5 gives 50.5 and then 51, and -101 gives -51.
    const double v = double(value) * double(scale);
    // NaN must leave here, because std::clamp hands it through unchanged and lround has no defined
    // result for it.
    if (std::isnan(v))
        return 0;
    return int32_t(std::lround(std::clamp(v, -1073741824.0, 1073741824.0)));
}

// Compares the bitmap by identity and the rectangle in pixels. Corners, trim and card are left
// out, so a slot whose corners were swapped still counts as the same region.
bool sameRegion(const SOstrelSubLayer& a, const SOstrelSubLayer& b)
{
    return a.bitmap.get() == b.bitmap.get() && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// A material name as a file name: letters, digits, '-', '_' and blanks stay,
// everything else (separators, dots, controls) becomes '_'.
CQelString sanitisedName(const CQelString& name)
{
    std::u16string out;
    for (int i = 0; i < name.length(); ++i) {
        // The test runs over UTF-16 units, so an accented letter becomes one '_' and a character
        // stored as a surrogate pair becomes two.
        const char16_t c = name.c_str()[i];
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'-' || c == u'_' || c == u' ';
        out.push_back(keep ? c : u'_');
    }
    if (out.empty())
        out.push_back(u'_');
    return CQelString(out.c_str());
}

} // namespace

// Grows the list on demand, so asking for set 5 of a material with one set makes sets 1 to 5. An
// index outside 0..255 yields set 0, and a write through that reference changes set 0. Growing may
// move the records: fetch the reference again after a call that can ask for a higher index.
SOstrelLayerSet& COstrelMaterialInfo::getLayerSet(int32_t i)
{
    if (layers.empty())
        layers.resize(1);
    if (i < 0 || i >= kMaxLayerSets)
        return layers[0];
    if (layers.size() <= size_t(i))
        layers.resize(size_t(i) + 1);
    return layers[size_t(i)];
}

// Turns the texture of one slot by half a turn without touching its pixel rectangle or its
// preview. A second call restores the former state, apart from float rounding. For example, trim
// {0.1, 0.2, 0.7, 0.9} becomes {0.3, 0.1, 0.9, 0.8}: the old far edges, mirrored, are the new near
// ones.
void COstrelMaterialInfo::swapLayerCorners(int32_t i, int32_t subLayer)
{
    if (subLayer < 0 || subLayer > 3)
        return;
    SOstrelSubLayer& s = getLayerSet(i).sub[subLayer];
    std::swap(s.corner0, s.corner1);
    // The same texels now lie at 1 - s and 1 - t.
    const float trim[4] = {1.0f - s.trim[2], 1.0f - s.trim[3], 1.0f - s.trim[0], 1.0f - s.trim[1]};
    std::copy(trim, trim + 4, s.trim);
    // The card's corners turn half round with them and keep their order.
    float card[8];
    for (int q = 0; q < 4; ++q) {
        // Corner q takes the mirrored point of the corner opposite it, so 0 trades with 2 and 1
        // with 3.
        card[2 * q] = 1.0f - s.card[2 * ((q + 2) % 4)];
        card[2 * q + 1] = 1.0f - s.card[2 * ((q + 2) % 4) + 1];
    }
    std::copy(card, card + 8, s.card);
}

void COstrelMaterialInfo::setLayerRegion(CQelBitmap* bitmap, int32_t i, int32_t subLayer, int32_t width,
                                         int32_t height, float divisor, int32_t x0, int32_t y0, int32_t x1,
                                         int32_t y1, float value)
{
    if (subLayer < 0 || subLayer > 3)
        return;
    // A size of zero or less counts as 1, which keeps the divisions below finite.
    const float w = width > 0 ? float(width) : 1.0f;
    const float h = height > 0 ? float(height) : 1.0f;
    const float layer = divisor != 0.0f ? value / divisor : value;
    SOstrelSubLayer& s = getLayerSet(i).sub[subLayer];
    s.bitmap = bitmap;
    s.x0 = float(x0);
    s.y0 = float(y0);
    s.x1 = float(x1);
    s.y1 = float(y1);
    // Pixel rows count downwards and t counts upwards, so the bottom row y1 goes into corner0 and
    // the top row y0 into corner1. The rectangle 0,0..64,64 of a 256 x 256 bitmap gives corner0
    // (0, 0.75) and corner1 (0.25, 1). Both corners carry the same third coordinate.
    s.corner0 = CVector3(float(x0) / w, 1.0f - float(y1) / h, layer);
    s.corner1 = CVector3(float(x1) / w, 1.0f - float(y0) / h, layer);
    COstrelTextureRect rect;
    rect.u0 = s.corner0.x;
    rect.v0 = s.corner0.y;
    rect.u1 = s.corner1.x;
    rect.v1 = s.corner1.y;
    // The corners are fractions of the bitmap only when the sizes are its own.
    if (bitmap && bitmap->getWidth() == width && bitmap->getHeight() == height) {
        if (tables)
            tables->uploadAlphaOf(*bitmap).trim(rect);
        else
            CUploadAlpha::of(*bitmap).trim(rect);
    }
    // When no trim was computed above, these are the values a new COstrelTextureRect starts with.
    s.trim[0] = rect.trimS0;
    s.trim[1] = rect.trimT0;
    s.trim[2] = rect.trimS1;
    s.trim[3] = rect.trimT1;
    std::copy(rect.card, rect.card + 8, s.card);
    // Comes last because the preview is sampled from the bitmap and pixel rectangle stored above.
    refreshPreview(i, subLayer);
}

void COstrelMaterialInfo::setLayerRegionAll(CQelBitmap* bitmap, int32_t i, int32_t width, int32_t height,
                                            float divisor, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            float value)
{
    // The four face directions get the same region: its trim is made once.
    setLayerRegion(bitmap, i, 0, width, height, divisor, x0, y0, x1, y1, value);
    // Fetched after the call above, which may have enlarged the list.
    SOstrelLayerSet& set = getLayerSet(i);
    for (int32_t s = 1; s < 4; ++s) {
        // The copy must precede the refresh: once slot 3 equals slot 0, both use the same preview
        // file name, and slot 3 can read back the picture slot 0 has just saved.
        set.sub[s] = set.sub[0];
        refreshPreview(i, s);
    }
}

// Walks root, "layer", "group" and returns the first fitting child whose material property equals
// the wanted name; later duplicates are ignored. Null covers a missing document or level as well
// as an unknown name, so callers need no separate checks.
CXNode* COstrelMaterialInfo::findMaterialNode(int32_t global, const CQelString& wanted) const
{
    if (!tables || global < 0 || global >= COstrelTables::kGlobalMaterialCount)
        return nullptr;
    CXMLDocument* document = tables->getGlobalMaterial(global)->description.get();
    CXNode* root = document ? document->getRoot() : nullptr;
    CXNode* layer = root ? root->getNodeByName(u"layer") : nullptr;
    CXNode* group = layer ? layer->getNodeByName(u"group") : nullptr;
    if (!group)
        return nullptr;
    for (int i = 0; i < group->getChildCount(); ++i) {
        CXNode* child = group->getChild(i);
        if (!child)
            continue;
        const CQelString kind = child->getName();
        if (!(kind == CQelString(u"bitmapobject")) && !(kind == CQelString(u"rectangle")))
            continue;
        if (child->getPropString(u"OstrelMaterial_Material", CQelString()) == wanted)
            return child;
    }
    return nullptr;
}

// Global -1 and -2 take the region from the atlas, other values from the table entry's
// description. A subLayer of -1 fills all four slots. The atlas path returns in its first round,
// so the "Default" fallback applies to table entries alone.
void COstrelMaterialInfo::assignGlobalMaterial(int32_t global, int32_t i, const CQelString& wanted, int32_t subLayer)
{
    if (global != -1 && global != -2 && (global < 0 || global >= COstrelTables::kGlobalMaterialCount)) {
        qelLogLine("assignGlobalMaterial: global material " + std::to_string(global) + " lies outside the table");
        return;
    }
    CQelString current = wanted;
    // The second round takes "Default" for a name no document describes.
    for (int round = 0; round < 2; ++round) {
        // A name already set is kept, and the first round stores the wanted name, so a material
        // that falls back to "Default" still has its preview filed under its own name.
        if (name.isEmpty())
            name = current;
        globalMaterial = global;
        CLightmapGenerator* atlas = tables ? tables->getAtlas() : nullptr;
        int32_t w = atlas ? atlas->getPageWidth() : 0;
        int32_t h = atlas ? atlas->getPageHeight() : 0;
        // Captures w and h by reference: the bitmap's own size, assigned further down for a table
        // entry, is the one used when this runs.
        auto setRegion = [&](CQelBitmap* bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            if (subLayer == -1)
                setLayerRegionAll(bitmap, i, w, h, 1.0f, x0, y0, x1, y1, 0.0f);
            else
                setLayerRegion(bitmap, i, subLayer, w, h, 1.0f, x0, y0, x1, y1, 0.0f);
        };

        if (global == -1 || global == -2) {
            SLightmapPlacement p = atlas ? atlas->getPlacement(current) : SLightmapPlacement();
            // The two atlas modes differ just in which owner index of the placement becomes the
            // page.
            const int32_t page = global == -1 ? p.ownerIndex1 : p.ownerIndex0;
            // An unknown name, or an atlas not yet closed, has no page record.
            globalMaterial = page >= 0 ? page : 0;
            setRegion(p.bitmap, p.left, p.top, p.right, p.bottom);
            return;
        }
        if (!tables)
            return;
        SGlobalMaterial& g = *tables->getGlobalMaterial(global);
        if (g.bitmap) {
            w = g.bitmap->getWidth();
            h = g.bitmap->getHeight();
        }
        if (CXNode* node = findMaterialNode(global, current)) {
            CVector4 colour = baseColor;
            float bounds[4] = {0.0f, 0.0f, float(w), float(h)};
            try {
                colour = node->getPropVector4(u"basecolor", baseColor);
                bounds[0] = node->getPropFloat(u"bounds_minx", bounds[0]);
                bounds[1] = node->getPropFloat(u"bounds_miny", bounds[1]);
                bounds[2] = node->getPropFloat(u"bounds_maxx", bounds[2]);
                bounds[3] = node->getPropFloat(u"bounds_maxy", bounds[3]);
            } catch (CQelXMLException* e) {
                // The node's text was logged; what was read before stands.
                delete e;
            }
            baseColor = colour;
            setRegion(g.bitmap.get(), scaledPixel(bounds[0], g.scale), scaledPixel(bounds[1], g.scale),
                      scaledPixel(bounds[2], g.scale), scaledPixel(bounds[3], g.scale));
            return;
        }
        // "Default" may itself lack a description; the whole bitmap is then the region, which also
        // ends the second round.
        if (current == CQelString(u"Default") || round == 1) {
            setRegion(g.bitmap.get(), 0, 0, w, h);
            return;
        }
        qelLogLine(u"Material not found: '" + current + u"'");
        current = CQelString(u"Default");
    }
}

void COstrelMaterialInfo::setGlobalMaterial(int32_t global, const CQelString& wanted)
{
    assignGlobalMaterial(global, 0, wanted, -1);
}

// Takes the material's own index, unlike the neighbouring methods, where i is a layer set.
bool COstrelMaterialInfo::hasPreview(int32_t i)
{
    static const int32_t listed[] = {0,  1,  2,  3,  4,  5,  6,  8,  9,   10,  14,  16,  70, 71,
                                     74, 82, 89, 90, 91, 96, 97, 161, 162, 203};
    return std::find(std::begin(listed), std::end(listed), i) != std::end(listed);
}

// The "_3_" suffix keeps slot 3 from sharing a file with slot 0 when their regions differ. A
// material named "a/b" gives "a_b.jpg", or "a_b_3_.jpg" for such a slot 3.
CQelString COstrelMaterialInfo::previewFileName(int32_t i, int32_t subLayer) const
{
    CQelString file = sanitisedName(name);
    if (subLayer == 3 && i >= 0 && size_t(i) < layers.size() &&
        !sameRegion(layers[size_t(i)].sub[3], layers[size_t(i)].sub[0]))
        file = file + u"_3_";
    return file + u".jpg";
}

Array2D<CVector4>& COstrelMaterialInfo::getPreview()
{
    // A width of zero marks a grid not made yet. The grey fill stays until a refresh writes real
    // colours.
    if (preview.width() == 0) {
        preview.setSize(kPreviewSize, kPreviewSize);
        for (int y = 0; y < kPreviewSize; ++y)
            for (int x = 0; x < kPreviewSize; ++x)
                preview.get(x, y) = kPreviewGrey;
    }
    return preview;
}

// Slots 0 and 3 write into the same grid, so the later refresh decides the colours. The early
// returns come before getPreview, so a material that is not listed or has no bitmap gets no grid
// from here.
void COstrelMaterialInfo::refreshPreview(int32_t i, int32_t subLayer)
{
    if (!tables || !hasPreview(index) || (subLayer != 0 && subLayer != 3))
        return;
    const SOstrelSubLayer& s = getLayerSet(i).sub[subLayer];
    CQelBitmap* source = s.bitmap.get();
    if (!source)
        return;
    Array2D<CVector4>& grid = getPreview();
    const CQelString path = tables->getPreviewFolder() + previewFileName(i, subLayer);
    const std::filesystem::path diskPath(toUtf8(path));
    std::error_code error;
    if (std::filesystem::is_regular_file(diskPath, error)) {
        qel_refptr<CBinBitmap> cached = new CBinBitmap();
        // A disk path: the cache lies in the user's data folder, not in the
        // mounted content.
        cached->loadFromFile(kDiskPathMark + path, true, true, 0);
        // The file is found by name and accepted by size; bitmap and region are not compared. The
        // picture is therefore remade when the file is absent or has another size.
        if (cached->getWidth() == grid.width() && cached->getHeight() == grid.height()) {
            cached->getAsArrayVec(grid, nullptr);
            return;
        }
    }
    qelLogLine(u"Regenerate Image: " + path);
    const int32_t width = source->getWidth();
    const int32_t height = source->getHeight();
    // 64-bit values are needed because coordinates can reach 2^30 and are multiplied by four times
    // the grid size below.
    const int64_t x0 = int64_t(s.x0), y0 = int64_t(s.y0), x1 = int64_t(s.x1), y1 = int64_t(s.y1);
    const int64_t gw = grid.width(), gh = grid.height();
    CBitmapLock lock;
    source->lock(lock);
    for (int64_t row = 0; row < gh; ++row)
        for (int64_t column = 0; column < gw; ++column) {
            CVector4 sum(0, 0, 0, 0);
            for (int64_t k = 0; k < 4; ++k)
                for (int64_t l = 0; l < 4; ++l) {
                    // Each cell averages 4 x 4 evenly spaced texels. With a region 128 wide and a
                    // grid 16 wide, column 1 reads x0 + 8, 10, 12 and 14. Clamping repeats the
                    // edge texels where the region leaves the bitmap, and the max keeps the upper
                    // limit from falling below the lower one for an empty bitmap.
                    const int64_t x = std::clamp<int64_t>(x0 + ((4 * column + k) * (x1 - x0)) / (4 * gw), 0,
                                                          std::max(0, width - 1));
                    const int64_t y = std::clamp<int64_t>(y0 + ((4 * row + l) * (y1 - y0)) / (4 * gh), 0,
                                                          std::max(0, height - 1));
                    const CVector4 p = lock.getPixel(int(x), int(y));
                    sum = CVector4(sum.x + p.x, sum.y + p.y, sum.z + p.z, sum.w + p.w);
                }
            grid.get(int(column), int(row)) = CVector4(sum.x / 16.0f, sum.y / 16.0f, sum.z / 16.0f, sum.w / 16.0f);
        }
    source->unlock(lock);

    qel_refptr<CBinBitmap> image = new CBinBitmap();
    image->setAsArrayVec(grid, 1, nullptr);
    // This call sets the error code anew, so what the file test left in it does not count. A
    // failed save is just logged: the grid is already filled, and the next refresh samples again.
    std::filesystem::create_directories(diskPath.parent_path(), error);
    if (error || !image->saveToFile(path, CQelBitmap::SaveJPEG))
        qelLogLine(u"The preview image '" + path + u"' could not be saved");
}
