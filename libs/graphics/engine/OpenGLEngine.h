// COpenGLEngine: the OpenGL back end of C3DEngine. It lists and removes its
// materials (COpenGLMaterial), leaves points untransformed (the matrices are
// the canvas's and the scene manager's) and holds the seventeen fixed
// scene-manager shaders that sprites, decals, the sky and the multitexture
// mode draw with. They are made once, in member order, between the lines
// "COpenGLEngine: create shaders" and "COpenGLEngine: create shaders
// finished"; the destructor releases them in reverse order (17 first).
//
// Render modes watch the engine's materials: a COpenGLMaterial tells its
// engine when it is destroyed and the engine tells every watcher, so that no
// cache keeps the address of a dead material.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"

class RenderMode;

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

class COpenGLMaterial : public CMaterial {
public:
    explicit COpenGLMaterial(C3DEngine* engine) : CMaterial(engine) {}
    // Tells the engine's watchers, then the CMaterial destructor.
    ~COpenGLMaterial() override;
    CQelString getClassName() override { return CQelString(u"COpenGLMaterial"); }
};

class COpenGLEngine : public C3DEngine {
public:
    static constexpr int kShaderCount = 17;
    static constexpr int kGrowStep = 20;

    // The scene manager is used only here, to make the shaders. A factory
    // that throws releases the shaders made so far and the exception passes.
    COpenGLEngine(CQelCanvas* canvas, scenemanager::SceneManager* sceneManager);
    // Releases the shaders (17 first), tells the watchers, then the base.
    ~COpenGLEngine() override;

    // Index below the count; null outside.
    CMaterial* getMaterial(int index) override;
    void transformPoint(CVector3& point) override {}
    void transformPointInverse(CVector3& point) override {}
    void transformVector(CVector3& direction) override {}
    void transformVectorInverse(CVector3& direction) override {}
    void transformNormalInverse(S3DPoint* vertex) override {}
    void transformNormal(S3DPoint* vertex) override {}
    void transformVertex(S3DPoint* vertex) override {}
    void transformVertexInverse(S3DPoint* vertex) override {}
    CMaterial* createMaterial() override;
    CMaterial* createUnregisteredMaterial() override;
    // Outside 0..count-1: nothing.
    void removeMaterialAt(int index) override;
    // Takes the material out of the id map; removes its first list entry.
    void removeMaterial(CMaterial* material) override;
    void clearMaterials() override;
    int getMaterialCapacity() const { return static_cast<int>(materials().capacity()); }

    // The shader of member 1..17 (table order), null outside.
    scenemanager::Shader* getShader(int member) const;

    void addMaterialWatcher(RenderMode* mode);
    void removeMaterialWatcher(RenderMode* mode);
    void notifyMaterialDestroyed(CMaterial* material);

    // The seventeen shaders, in member order.
    qel_refptr<scenemanager::Shader> m_simpleShader;
    qel_refptr<scenemanager::Shader> m_colorShader;
    qel_refptr<scenemanager::Shader> m_colorShaderAlpha;
    qel_refptr<scenemanager::Shader> m_colorShaderAlphaHDR;
    qel_refptr<scenemanager::Shader> m_multiTextureShader;
    qel_refptr<scenemanager::Shader> m_lightTextureShader;
    qel_refptr<scenemanager::Shader> m_simpleTextureShader;
    qel_refptr<scenemanager::Shader> m_lightModelTextureShader;
    qel_refptr<scenemanager::Shader> m_lightModelTextureShader2;
    qel_refptr<scenemanager::Shader> m_lightModelTextureShader3;
    qel_refptr<scenemanager::Shader> m_spriteShader;
    qel_refptr<scenemanager::Shader> m_spriteHDRShader;
    qel_refptr<scenemanager::Shader> m_spriteNoZBufferChangeShader;
    qel_refptr<scenemanager::Shader> m_spriteNoZBufferChangeColorShader;
    qel_refptr<scenemanager::Shader> m_spriteNoZBufferChangeHDRShader;
    qel_refptr<scenemanager::Shader> m_spriteNoZBufferChangeColorHDRShader;
    qel_refptr<scenemanager::Shader> m_decalShader;

protected:
    CMaterial* newMaterial() override { return new COpenGLMaterial(this); }

private:
    void removeListedAt(size_t index);
    qel_refptr<scenemanager::Shader>* member(int index);

    std::vector<RenderMode*> m_watchers;
};
