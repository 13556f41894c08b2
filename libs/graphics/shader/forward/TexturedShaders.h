// The textured and lit forward shaders and their shadow-map companions.
//
//   interface                        properties       layout  per instance
//   LightTexture_Shader              0 Texture        32      yes (lights)
//   SimpleTexture_Shader             0 Texture        32      no
//   OzeTexture_Shader                0 Texture        52      yes
//   OzePlantTexture_Shader           0 Texture        52      yes
//   OzeWaterTexture_Shader           0 Texture        52      yes
//   MultiTexture_Shader              0 Texture, 1 Texture2 (unit 1)  28
//   LightTextureLightMap_Shader,     -                32
//   SimpleTextureLightMap_Shader     -                32
//   OzeTextureLightMap_Shader        -                48
//   OzePlantTextureLightMap_Shader   0 Texture        52
//   MultiTextureLightMap_Shader      -                28
//
// The LightMap companions serve pass 1 (a light's shadow depth map) of the
// scene-manager shader of their partner: geometry without lighting and,
// except for the plant companion, without texture.
//
// The lit interfaces switch lighting on and reset the light colours at
// begin, and program the lights that reach each instance's centre in
// setupInstance; their end unbinds unit 0, switches lighting off and
// disables lights 0 to 3. The voxel interfaces also drive the colour
// material; plants alpha-test, water blends without culling.
#pragma once

#include "core/RefPtr.h"
#include "shader/forward/ForwardShader.h"

class CMatrix;

// The material of the interfaces with one texture (LightTexture,
// SimpleTexture and the voxel ones); MultiTexture_Material adds unit 1.
class SingleTextureMaterial : public ReferenceQelOB {
public:
    qel_refptr<CQelBitmap> texture;
};
class LightTexture_Material : public SingleTextureMaterial {};
class SimpleTexture_Material : public SingleTextureMaterial {};
class OzeTexture_Material : public SingleTextureMaterial {};
class MultiTexture_Material : public SingleTextureMaterial {
public:
    qel_refptr<CQelBitmap> texture2;
};

// Texture on unit 0.
class TextureShaderBase : public CForwardShader {
public:
    void copyMaterial(ReferenceQelOB* material) override;
    CQelBitmap* getTexture() const { return m_texture.get(); }
    void setTexture(CQelBitmap* bitmap);

protected:
    int propertyCount() const override { return 1; }
    void sendProperty(CQelCanvas& canvas, int index) override;

    CTextureCopy m_texture;
};

// Texture on unit 0 with the lights of the instance's centre.
class LitTextureShaderBase : public TextureShaderBase {
public:
    LitTextureShaderBase() { m_perInstance = 1; }
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    // The centre of the instance the matrix belongs to: the scene manager's
    // current instance's world centre, else the matrix's translation.
    CVector3 instanceCentre(const CMatrix& matrix) const;
};

class LightTexture_Shader : public LitTextureShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kTextured32; }

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class SimpleTexture_Shader : public TextureShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kTextured32; }

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class OzeTexture_Shader : public LitTextureShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kVoxel52; }

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class OzePlantTexture_Shader : public OzeTexture_Shader {
protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class OzeWaterTexture_Shader : public OzeTexture_Shader {
protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class MultiTexture_Shader : public TextureShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kMultiTexture28; }
    void copyMaterial(ReferenceQelOB* material) override;
    CQelBitmap* getTexture2() const { return m_texture2.get(); }
    void setTexture2(CQelBitmap* bitmap);

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
    int propertyCount() const override { return 2; }
    void sendProperty(CQelCanvas& canvas, int index) override;

    CTextureCopy m_texture2;
};

// The companions without properties: lighting off at begin and end.
class DepthOnlyShaderBase : public CForwardShader {
protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class LightTextureLightMap_Shader : public DepthOnlyShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kTextured32; }
};
class SimpleTextureLightMap_Shader : public DepthOnlyShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kTextured32; }
};
class OzeTextureLightMap_Shader : public DepthOnlyShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kVoxelDepth48; }
};
class MultiTextureLightMap_Shader : public DepthOnlyShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kMultiTexture28; }
};

class OzePlantTextureLightMap_Shader : public TextureShaderBase {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kVoxel52; }

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// Pass 0 and its LightMap companion for pass 1 (water: pass 0 only, pass
// mask 2). The caller keeps the reference; null without a manager.
scenemanager::Shader* createLightTextureShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSimpleTextureShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createOzeTextureShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createOzePlantTextureShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createMultiTextureShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createOzeWaterTextureShader(scenemanager::SceneManager* manager);
// One companion installed for pass 0.
scenemanager::Shader* createLightTextureLightMapShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSimpleTextureLightMapShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createOzeTextureLightMapShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createOzePlantTextureLightMapShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createMultiTextureLightMapShader(scenemanager::SceneManager* manager);
