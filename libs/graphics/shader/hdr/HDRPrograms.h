// The HDR colour and sprite programs: the colour-alpha, sprite, sprite
// without depth change and coloured sprite without depth change shaders,
// drawn through a GLSL program that multiplies the colour by the material's
// HDRColor, so that sky and sprites can be brighter than 1.0 in a
// high-dynamic-range image. Each is a generated triple (shader interface,
// program, material) and keeps the fixed-function blend state of its
// forward counterpart besides its uniforms.
//
// Properties in index order:
//   ColorShaderAlphaHDR:  0 HDRColor (vec4, 1 1 1 1), 1 AlphaBlend
//   the three sprites:    0 BaseTexture (sampler2D, none), 1 HDRColor, 2 AlphaBlend
// AlphaBlend is no uniform: it goes to the canvas when it changed.
//
// begin: lighting off (the sprite also: depth mode 5, polygon offset on with
// -1, -2), every property marked, program bound. applyMaterial: the changed
// texture is bound to unit 0, a changed blend state applied (both after
// begin), then every uniform uploaded (the sprites also set the sampler to
// unit 0 and bind the texture). end: texture units and program released,
// alpha test and blending off, then the counterpart's restores.
#pragma once

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "shader/forward/AlphaBlendState.h"
#include "shader/forward/PropertyCopy.h"
#include "shader/forward/ShaderProgram.h"

class CQelBitmap;

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// --- materials

class ColorShaderAlphaHDR_Material : public ReferenceQelOB {
public:
    CVector4 HDRColor{1.0f, 1.0f, 1.0f, 1.0f};
    AlphaBlendState AlphaBlend;
};

// The values of the three sprite materials.
class CSpriteHDRMaterialValues : public ReferenceQelOB {
public:
    qel_refptr<CQelBitmap> BaseTexture;
    CVector4 HDRColor{1.0f, 1.0f, 1.0f, 1.0f};
    AlphaBlendState AlphaBlend;
};

class SpriteHDR_Material : public CSpriteHDRMaterialValues {};
class SpriteNoZBufferChangeHDR_Material : public CSpriteHDRMaterialValues {};
class SpriteNoZBufferChange_ColorHDR_Material : public CSpriteHDRMaterialValues {};

// --- shaders

class ColorShaderAlphaHDR_Shader : public CProgramShaderInterface {
public:
    static constexpr int kHDRColor = 0, kAlphaBlend = 1;

    ColorShaderAlphaHDR_Shader();

    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
    void copyMaterial(ReferenceQelOB* material) override;
    void flushChanges() override;
    void buildVertexDescription() override;

    const CVector4& getHDRColor() const { return m_HDRColor; }
    void setHDRColor(const CVector4& colour);
    const AlphaBlendState& getAlphaBlend() const { return m_AlphaBlend; }
    void setAlphaBlend(const AlphaBlendState& state);

private:
    CVector4 m_HDRColor{1.0f, 1.0f, 1.0f, 1.0f};
    AlphaBlendState m_AlphaBlend;
};

// The frame of the three sprite shaders.
class CSpriteHDRShaderBase : public CProgramShaderInterface {
public:
    static constexpr int kBaseTexture = 0, kHDRColor = 1, kAlphaBlend = 2;

    void copyMaterial(ReferenceQelOB* material) override;
    void flushChanges() override;
    void buildVertexDescription() override;
    int32_t passMask() const override { return 2; }

    CQelBitmap* getBaseTexture() const { return m_BaseTexture.get(); }
    void setBaseTexture(CQelBitmap* bitmap);
    const CVector4& getHDRColor() const { return m_HDRColor; }
    void setHDRColor(const CVector4& colour);
    const AlphaBlendState& getAlphaBlend() const { return m_AlphaBlend; }
    void setAlphaBlend(const AlphaBlendState& state);

protected:
    // Vertex colour in the layout (stride 24) or not (stride 20).
    explicit CSpriteHDRShaderBase(bool vertexColour) : m_vertexColour(vertexColour) {}

    bool m_vertexColour;
    CTextureCopy m_BaseTexture;
    CVector4 m_HDRColor{1.0f, 1.0f, 1.0f, 1.0f};
    AlphaBlendState m_AlphaBlend;
};

class SpriteHDR_Shader : public CSpriteHDRShaderBase {
public:
    SpriteHDR_Shader();
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
};

// Never touches the depth state (the caller sets it) nor, in end, lighting.
class SpriteNoZBufferChangeHDR_Shader : public CSpriteHDRShaderBase {
public:
    SpriteNoZBufferChangeHDR_Shader();
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
};

class SpriteNoZBufferChange_ColorHDR_Shader : public CSpriteHDRShaderBase {
public:
    SpriteNoZBufferChange_ColorHDR_Shader();
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
};

// --- programs

class ColorShaderAlphaHDR_BaseShader_Program : public CGeneratedShaderProgram {
public:
    explicit ColorShaderAlphaHDR_BaseShader_Program(ColorShaderAlphaHDR_Shader* shader);

    std::vector<std::string> vertexLines() const override;
    std::vector<std::string> fragmentLines() const override;
    std::vector<std::string> uniformNames() const override { return {"HDRColor"}; }
    void setUniforms(frShaderInterface* shader, CQelCanvas* canvas) override;
};

// The frame of the three sprite programs: "BaseTexture" on unit 0, "HDRColor".
class CSpriteHDRProgramBase : public CGeneratedShaderProgram {
public:
    std::vector<std::string> uniformNames() const override { return {"BaseTexture", "HDRColor"}; }
    int textureUnitCount() const override { return 1; }
    void setUniforms(frShaderInterface* shader, CQelCanvas* canvas) override;

protected:
    explicit CSpriteHDRProgramBase(CSpriteHDRShaderBase* shader) : CGeneratedShaderProgram(shader) {}
};

class SpriteHDR_BaseShader_Program : public CSpriteHDRProgramBase {
public:
    explicit SpriteHDR_BaseShader_Program(CSpriteHDRShaderBase* shader) : CSpriteHDRProgramBase(shader) {}
    std::vector<std::string> vertexLines() const override;
    std::vector<std::string> fragmentLines() const override;
};

class SpriteNoZBufferChangeHDR_BaseShader_Program : public SpriteHDR_BaseShader_Program {
public:
    using SpriteHDR_BaseShader_Program::SpriteHDR_BaseShader_Program;
};

class SpriteNoZBufferChange_ColorHDR_BaseShader_Program : public CSpriteHDRProgramBase {
public:
    explicit SpriteNoZBufferChange_ColorHDR_BaseShader_Program(CSpriteHDRShaderBase* shader)
        : CSpriteHDRProgramBase(shader)
    {
    }
    std::vector<std::string> vertexLines() const override;
    std::vector<std::string> fragmentLines() const override;
};

// --- factories: a new scene-manager shader with the interface for pass 0
// (pass mask 1 for the colour shader, 2 for the sprites). Not yet referenced.
scenemanager::Shader* createColorShaderAlphaHDRShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteHDRShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteNoZBufferChangeHDRShader(scenemanager::SceneManager* manager);
scenemanager::Shader* createSpriteNoZBufferChange_ColorHDRShader(scenemanager::SceneManager* manager);
