#include "shader/advanced/AdvancedShaderMaterial.h"

#include <algorithm>

AdvancedShader_Material::AdvancedShader_Material(int count)
    : m_combinations(static_cast<size_t>(std::max(count, 0))), m_vertexDestination(new CVertexDescDestination)
{
}

AdvancedShader_Material::~AdvancedShader_Material() = default;

CComposeShaderConfiguration* AdvancedShader_Material::getCombination(int index) const
{
    if (index < 0 || index >= getCombinationCount())
        return nullptr;
    return m_combinations[static_cast<size_t>(index)].configuration;
}

void AdvancedShader_Material::setCombination(int index, CComposeShaderConfiguration* configuration)
{
    if (index < 0 || index >= getCombinationCount())
        return;
    m_combinations[static_cast<size_t>(index)].configuration = configuration;
}

int AdvancedShader_Material::prepare(CQelCanvas* canvas)
{
    // 1. Properties of the configurations still to build.
    for (auto& combination : m_combinations) {
        CComposeShaderConfiguration* c = combination.configuration;
        if (!c || c->isBuilt())
            continue;
        c->setLight(m_light.get());
        c->setMaterial(m_material.get());
        c->collectProperties();
        c->configureProperties();
    }
    // 2. One layout level for all of them: the largest any asks for, kept
    // within the layout table so that the level has a layout to draw with.
    for (auto& combination : m_combinations)
        if (CComposeShaderConfiguration* c = combination.configuration)
            m_vertexDestination->require(c->vertexDestination->level);
    CVertexDescDestinationManager* layouts = CVertexDescDestinationManager::getInstance();
    if (layouts->getCount() > 0)
        m_vertexDestination->level = layouts->getClampedLevel(m_vertexDestination->level);
    // A compact material draws level 4's attributes in the compact layout;
    // one that needs another level (or a table without the compact one)
    // stays a plain one, so that its programs read what its meshes hold.
    if (m_material && m_material->getCompactVertices()) {
        if (m_vertexDestination->level == kColouredVertexLevel && layouts->getEntry(kCompactVertexLevel))
            m_vertexDestination->level = kCompactVertexLevel;
        else
            m_material->setCompactVertices(false);
    }
    // 3. Its texture-coordinate sets (0 for a level without a layout).
    const int32_t base = layouts->getTexCoordCount(m_vertexDestination->level);
    // 4. Texture-coordinate counts.
    for (auto& combination : m_combinations) {
        CComposeShaderConfiguration* c = combination.configuration;
        if (!c || c->isBuilt())
            continue;
        c->textureUnitCount = 0;
        c->extraTexCoords = 0;
        c->texCoordBase = base;
        c->prepareTexCoords();
        c->texCoordCount = c->texCoordBase + c->extraTexCoords;
    }
    // 5. Build once; a failed build is not retried.
    int built = 0;
    for (auto& combination : m_combinations) {
        CComposeShaderConfiguration* c = combination.configuration;
        if (!c || c->isBuilt())
            continue;
        if (c->build(canvas))
            ++built;
        c->markBuilt();
    }
    // 6.
    transparencyKind = getTransparencyKind();
    return built;
}

int32_t AdvancedShader_Material::getTransparencyKind() const
{
    int32_t result = 0;
    for (const auto& combination : m_combinations)
        if (const CComposeShaderConfiguration* c = combination.configuration)
            result = std::max({result, c->vertexStage.getTransparencyKind(), c->fragmentStage.getTransparencyKind()});
    return result;
}
