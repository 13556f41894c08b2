// Fuzz target: the description documents of global materials (XML, as an
// image editor exports them) read from a mounted content folder by
// createGlobalMaterial, then used by the material definitions: the names the
// document gives, "Default" and a name it lacks, as plain and as grass
// materials, one of them with a preview image sampled from its region. Every
// material must draw from the global material's bitmap with regions held
// within +-2^30 pixels and finite texture corners. The first byte picks the
// global material's scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "io/FileSystem.h"
#include "io/XNode.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"

namespace {

const char* const kDescription = "ombry/material/terrain/layer.xml";

std::string g_content;
qel_refptr<CQelBitmap> g_bitmap;
qel_refptr<CBinCanvas> g_canvas;

// The material names the document's regions give, at most a few.
std::vector<CQelString> namesOf(CXDocument* document)
{
    std::vector<CQelString> names;
    CXNode* root = document ? document->getRoot() : nullptr;
    CXNode* layer = root ? root->getNodeByName(u"layer") : nullptr;
    CXNode* group = layer ? layer->getNodeByName(u"group") : nullptr;
    for (int i = 0; group && i < group->getChildCount() && names.size() < 6; ++i)
        if (CXNode* child = group->getChild(i))
            if (child->propExists(u"OstrelMaterial_Material"))
                names.push_back(child->getPropString(u"OstrelMaterial_Material", CQelString()));
    return names;
}

bool finite(const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void checkMaterial(COstrelTables& tables, int32_t material)
{
    const COstrelMaterialInfo* info = tables.getMaterialInfo(material);
    constexpr float kHeld = 1073741824.0f;
    for (int s = 0; s < 4; ++s) {
        const SOstrelSubLayer& sub = info->layers.at(0).sub[s];
        if (sub.bitmap.get() != g_bitmap.get())
            __builtin_trap(); // a region of another bitmap, or of none
        for (float v : {sub.x0, sub.y0, sub.x1, sub.y1})
            if (!(std::fabs(v) <= kHeld))
                __builtin_trap(); // a region beyond any bitmap
        if (!finite(sub.corner0) || !finite(sub.corner1))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    g_content = fuzzScratchFolder() + "content/";
    std::filesystem::create_directories(g_content + "ombry/material/terrain");
    CFileSystem::getInstance()->addArchive(fromUtf8(g_content), CQelString(u"filesystem"));
    g_canvas = new CBinCanvas(nullptr);
    g_bitmap = new CBinBitmap();
    g_bitmap->setSize(64, 48, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !fuzzWriteFile(g_content + kDescription, data + 1, size - 1))
        return 0;
    static const float kScales[8] = {1.0f, 2.5f, 0.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(), 0.001f};
    const std::string previews = fuzzScratchFolder() + "lowres/";
    std::error_code ignored;
    std::filesystem::remove_all(previews, ignored);

    SOstrelTablesSetup setup;
    setup.canvas = g_canvas.get();
    setup.atlasWidth = 256;
    setup.atlasHeight = 256;
    setup.atlasBorder = 0;
    setup.loadBitmap = [](const CQelString&) { return g_bitmap; };
    setup.previewFolder = fromUtf8(previews);
    qel_refptr<COstrelTables> tables = new COstrelTables(setup);

    TOstrelGlobalMaterialInfo info;
    info.FileName = u"layer.png";
    info.Description = fromUtf8(kDescription);
    info.DescriptionScal = kScales[data[0] & 7];
    const int32_t global = tables->createGlobalMaterial(info);
    if (global != 0)
        __builtin_trap();

    std::vector<CQelString> names = namesOf(tables->getGlobalMaterial(global)->description.get());
    names.push_back(CQelString(u"Default"));
    names.push_back(CQelString(u"NoSuchMaterial"));
    int32_t material = 1000;
    for (size_t i = 0; i < names.size(); ++i) {
        tables->defineMaterial(global, material, names[i], nullptr, nullptr);
        checkMaterial(*tables, material++);
        tables->defineGrassMaterial(global, material, names[i], names[(i + 1) % names.size()], nullptr, nullptr);
        checkMaterial(*tables, material++);
    }
    // A material with a preview: its cells sample the region's pixels.
    tables->defineMaterial(global, 1, names.front(), nullptr, nullptr);
    checkMaterial(*tables, 1);
    return 0;
}
