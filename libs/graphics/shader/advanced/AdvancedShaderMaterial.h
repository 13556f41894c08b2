// AdvancedShader_Material: the composed programs of one material or light,
// one configuration per pass index (1 depth map, 2 G-buffer, 3 shading,
// 4 light, 5 colour-coded depth; index 0 stays empty), with the vertex layout
// level they share and the material's transparency kind.
//
// prepare collects and configures the properties of every configuration not
// yet built, gives all of them the largest layout level any of them needs and
// its texture-coordinate count, and builds them once. A build that failed
// leaves its configuration without a program; it is marked built all the
// same and never retried (the draw protocol skips it).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/VertexDescDestination.h"

class CQelCanvas;

// One element of the combinations array: the configuration of one pass.
struct SAdvancedShader_Material_Combination {
    qel_refptr<CComposeShaderConfiguration> configuration;
};

class AdvancedShader_Material : public ReferenceQelOB {
public:
    // count null combinations.
    explicit AdvancedShader_Material(int count);
    ~AdvancedShader_Material() override;
    AdvancedShader_Material(const AdvancedShader_Material&) = delete;
    AdvancedShader_Material& operator=(const AdvancedShader_Material&) = delete;

    CAdvancedMaterial* getMaterial() const { return m_material; }
    void setMaterial(CAdvancedMaterial* material) { m_material = material; }
    CAdvancedLight* getLight() const { return m_light; }
    void setLight(CAdvancedLight* light) { m_light = light; }

    int getCombinationCount() const { return static_cast<int>(m_combinations.size()); }
    // Null outside the array.
    CComposeShaderConfiguration* getCombination(int index) const;
    // Indexes outside the array are ignored.
    void setCombination(int index, CComposeShaderConfiguration* configuration);

    // Prepares and builds every configuration not yet built; returns the
    // number of configurations built in this call whose build succeeded.
    int prepare(CQelCanvas* canvas);
    // The largest transparency kind over the configurations, from 0.
    int32_t getTransparencyKind() const;

    // The largest level any configuration asks for, clamped to the layout table.
    CVertexDescDestination* getVertexDestination() const { return m_vertexDestination; }
    int32_t getVertexLevel() const { return m_vertexDestination->level; }
    // Set by prepare.
    int32_t transparencyKind = 0;

private:
    qel_refptr<CAdvancedMaterial> m_material;
    qel_refptr<CAdvancedLight> m_light;
    std::vector<SAdvancedShader_Material_Combination> m_combinations;
    qel_refptr<CVertexDescDestination> m_vertexDestination;
};
