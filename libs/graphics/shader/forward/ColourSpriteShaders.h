// The colour, sprite and decal forward shaders and their materials.
//
//   interface                            properties          layout  mask
//   ColorShader_Shader                   -                   16      1
//   ColorShaderAlpha_Shader              0 AlphaBlend        16      1
//   Sprite_Shader                        0 Texture, 1 Alpha  20      2
//   SpriteNoZBufferChange_Shader         as Sprite           20      2
//   SpriteNoZBufferChange_Color_Shader   as Sprite           24      2
//   Decal_Shader                         as Sprite           20      2
//
// begin switches lighting off; Sprite also sets depth mode 5 (test, no
// writes) and a polygon offset of -1, -2; Decal depth mode 5. end switches
// off alpha test and blending (all but ColorShader), the polygon offset
// (Sprite), unbinds texture unit 0 (sprites, decal), switches lighting off
// and sets depth mode 12 (Sprite, Decal). The NoZBufferChange shaders leave
// the depth state to their caller. Texture binds unit 0; AlphaBlend sends
// alpha test, blend mode and reference, in this order.
#pragma once

#include "core/RefPtr.h"
#include "shader/forward/AlphaBlendState.h"
#include "shader/forward/ForwardShader.h"


class ColorShader_Material : public ReferenceQelOB {};

class ColorShaderAlpha_Material : public ReferenceQelOB {
public:
    AlphaBlendState alphaBlend;
};

// The material of the sprite and decal shaders: texture and blend state.
class SpriteBlendMaterial : public ReferenceQelOB {
public:
    qel_refptr<CQelBitmap> texture;
    AlphaBlendState alphaBlend;
};
class Sprite_Material : public SpriteBlendMaterial {};
class SpriteNoZBufferChange_Material : public SpriteBlendMaterial {};
class SpriteNoZBufferChange_Color_Material : public SpriteBlendMaterial {};
class Decal_Material : public SpriteBlendMaterial {};

class ColorShader_Shader : public CForwardShader {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kColour16; }

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class ColorShaderAlpha_Shader : public CForwardShader {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kColour16; }
    void copyMaterial(ReferenceQelOB* material) override;
    const AlphaBlendState& getAlphaBlend() const { return m_alphaBlend; }
    void setAlphaBlend(const AlphaBlendState& state);

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
    int propertyCount() const override { return 1; }
    void sendProperty(CQelCanvas& canvas, int index) override;

    AlphaBlendState m_alphaBlend;
};

// The common part of the four sprite and decal shaders.
class SpriteBlendShader : public CForwardShader {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kSprite20; }
    void copyMaterial(ReferenceQelOB* material) override;
    CQelBitmap* getTexture() const { return m_texture.get(); }
    void setTexture(CQelBitmap* bitmap);
    const AlphaBlendState& getAlphaBlend() const { return m_alphaBlend; }
    void setAlphaBlend(const AlphaBlendState& state);

protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
    int propertyCount() const override { return 2; }
    void sendProperty(CQelCanvas& canvas, int index) override;

    CTextureCopy m_texture;
    AlphaBlendState m_alphaBlend;
};

class Sprite_Shader : public SpriteBlendShader {
protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

class SpriteNoZBufferChange_Shader : public SpriteBlendShader {};

class SpriteNoZBufferChange_Color_Shader : public SpriteBlendShader {
public:
    const ForwardVertexLayout& getVertexLayout() const override { return forwardlayout::kSpriteColour24; }
};

class Decal_Shader : public SpriteBlendShader {
protected:
    void beginState(CQelCanvas& canvas) override;
    void endState(CQelCanvas& canvas) override;
};

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// New scene-manager shaders of the manager with the interface for pass 0,
// its layout and pass mask (the caller keeps the reference); null without a
// manager.
scenemanager::Shader* createColorShaderShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createColorShaderAlphaShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteNoZBufferChangeShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteNoZBufferChange_ColorShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createDecalShader(scenemanager::SceneManager* manager);
