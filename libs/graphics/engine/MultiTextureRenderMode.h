// MultiTextureRenderMode: the forward render mode. One scene pass per frame
// with the engine's fixed shaders and three voxel shaders of its own; every
// engine material is drawn with its "TEXTURE" bitmap, and a pair of engine
// materials can be drawn as one two-texture material.
//
// Frame: depth mode 12 and clear; no material; depth mode 0 and the
// background; depth mode 12 and paintPass(0, 19); the paint callback and the
// immediate objects; no material. While the frame is painted the canvas
// hands the draws to the rasteriser every getFlushAfterVertices() vertices
// (see CQelCanvas::setFlushAfterVertices), and never after it.
//
// Engine materials keep what the mode made for them: the lit-model path in
// render slot 1..3 (bones per vertex; slot 0 gets the plain lit texture
// material), the other paths in the second render reference. Index outside
// 0..3 is refused. Pairs live in the pair cache until one of their
// materials is destroyed.
#pragma once

#include <map>

#include "engine/RenderMode.h"

namespace scenemanager {
class Shader;
}

class MultiTextureRenderMode : public RenderMode {
public:
    // Material flags the binding reads.
    static constexpr int32_t kMaterialLit = 0x1;
    static constexpr int32_t kMaterialTextured = 0x4;
    // Binding flags.
    static constexpr int32_t kBindLitModel = 0x1;
    static constexpr int32_t kBindSprite = 0x2;
    static constexpr int32_t kBindDecal = 0x4;

    explicit MultiTextureRenderMode(const IRenderSettings* settings);
    ~MultiTextureRenderMode() override;

    void createShaders() override;
    scenemanager::PixelMaterial* createVoxelMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial2(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial3(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createWaterMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createVoxelMaterial4(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createModelMaterial(const SVoxelMaterialDesc& desc) override;
    scenemanager::PixelMaterial* createSpriteMaterial(const SSpriteMaterialDesc& desc) override;
    bool bindMaterialIndexed(CMaterial* material, int32_t flags, int32_t index) override;
    void bindMaterial(CMaterial* first, CMaterial* second, int32_t flags) override;
    void paintFrame(RenderMode_AdvancedPaintControl* paintControl) override;
    void materialDestroyed(CMaterial* material) override;

    // The two-texture material of the pair, or null.
    scenemanager::PixelMaterial* findPair(CMaterial* first, CMaterial* second) const;
    int getPairCount() const;

    qel_refptr<scenemanager::Shader> m_ozeTextureShader;
    qel_refptr<scenemanager::Shader> m_ozePlantTextureShader;
    qel_refptr<scenemanager::Shader> m_ozeWaterTextureShader;

private:
    scenemanager::PixelMaterial* makeSurface(scenemanager::Shader* shader, const SVoxelMaterialDesc& desc);
    scenemanager::PixelMaterial* makeLitModel(CMaterial* material, int32_t index);
    scenemanager::PixelMaterial* makeSingle(CMaterial* material, int32_t flags);

    std::map<CMaterial*, std::map<CMaterial*, qel_refptr<scenemanager::PixelMaterial>>> m_pairCache;
    int32_t m_lastFlags = 0;
    // The render slot of the last lit-model binding: part of the skip test.
    int32_t m_lastIndex = 0;
    bool m_pairBound = true;
};
