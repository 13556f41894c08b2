// The six generators of the deferred passes. Their policies decide the key
// and the modules of each pass; until the deferred modules exist they make a
// one-byte zero key and compose nothing (create gives null), so every
// request gives null and nothing is cached.
#pragma once

#include <cstdint>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "shader/compose/ComposeShaderGenerator.h"

class CAdvancedLight;
class CAdvancedMaterial;

// The shape every policy has: a fixed-length key and a create.
template <class Source>
class CEmptyComposePolicy : public ReferenceQelOB {
public:
    void makeKey(Source* /*source*/, Array<unsigned char>& key)
    {
        key.setSize(1);
        key.fill(0);
    }
    CComposeShaderConfiguration* create(CShaderData* /*data*/, Source* /*source*/, int32_t /*variant*/)
    {
        return nullptr;
    }
};

// G-buffer (normal and position) pass.
class CDeferredNormalGenerator : public CEmptyComposePolicy<CAdvancedMaterial> {};
// Shading (material colour) pass.
class CDeferredShadingGenerator : public CEmptyComposePolicy<CAdvancedMaterial> {};
// Light accumulation pass.
class CDeferredLightGenerator : public CEmptyComposePolicy<CAdvancedLight> {};
// Depth pass.
class CDepthGenerator : public CEmptyComposePolicy<CAdvancedMaterial> {};
// Colour-coded depth (shadow-map) pass.
class CDepthColorCodedGenerator : public CEmptyComposePolicy<CAdvancedMaterial> {};
// Final stage.
class CDeferredFinalStageGenerator : public CEmptyComposePolicy<CAdvancedLight> {};

using CDeferredNormalShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDeferredNormalGenerator>;
using CDeferredShadingShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDeferredShadingGenerator>;
using CDeferredLightShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedLight, CDeferredLightGenerator>;
using CDepthShaderGenerator = CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDepthGenerator>;
using CDepthColorCodedShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedMaterial, CDepthColorCodedGenerator>;
using CDeferredFinalStageShaderGenerator =
    CComposeShaderGenerator<CShaderData, CAdvancedLight, CDeferredFinalStageGenerator>;
