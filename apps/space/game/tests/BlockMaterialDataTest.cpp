// Every voxel material the block catalogue defines is described by the
// texture layers in the game folder (drawn by tools/materialgen from
// MaterialLayout.h): a name no layer describes would fall back to the
// default material at run time. The failure names the missing ones.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MaterialLayout.h"
#include "content/blocks/BlockCatalogue.h"
#include "core/RefPtr.h"
#include "io/XNode.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

// The names the layer descriptions of the game folder describe.
std::set<std::string> describedNames()
{
    std::set<std::string> names;
    for (const materialgen::Layer& layer : materialgen::kLayers) {
        const std::string path = std::string(ORB_GAME_DIR) + "/" + layer.description;
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        EXPECT_EQ(document->loadFromFile(fromUtf8(path)), XDOC_OK) << path;
        CXNode* layerNode = document->getRoot()->getNodeByName(u"layer");
        CXNode* group = layerNode ? layerNode->getNodeByName(u"group") : nullptr;
        EXPECT_NE(group, nullptr) << path;
        for (int i = 0; group && i < group->getChildCount(); ++i) {
            CXNode* node = group->getChild(i);
            if (node->getName() == CQelString(u"bitmapobject"))
                names.insert(toUtf8(node->getPropString(u"OstrelMaterial_Material", CQelString())));
        }
    }
    return names;
}

TEST(BlockMaterialData, EveryMaterialTheCatalogueDefinesIsDescribedByATextureLayer)
{
    const std::set<std::string> described = describedNames();
    std::set<std::string> inLayout;
    for (const materialgen::Layer& layer : materialgen::kLayers)
        for (const materialgen::Material& m : layer.materials)
            inLayout.insert(m.name);
    std::string missingFiles, missingLayout;
    int defining = 0;
    for (const SBlockCatalogueEntry& entry : blockCatalogue()) {
        if (!entry.definedMaterial)
            continue;
        ++defining;
        const std::string name = toUtf8(CQelString(entry.definedMaterial));
        if (!described.count(name))
            missingFiles += " " + name;
        if (!inLayout.count(name))
            missingLayout += " " + name;
    }
    EXPECT_TRUE(missingFiles.empty()) << "not described in the game folder's layers:" << missingFiles;
    EXPECT_TRUE(missingLayout.empty()) << "not in materialgen's layout:" << missingLayout;
    EXPECT_GT(defining, 100) << "the catalogue names the materials it defines";
}

} // namespace
