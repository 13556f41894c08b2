// Shared parts of the post-processing program suites: every program's
// factory and table, and the fixture that runs one pass of a program's
// scene-manager shader into a float target on the test window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gl/FrameBuffer.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/post/BlurPrograms.h"
#include "shader/post/DepthOfFieldPrograms.h"
#include "shader/post/FinalGlarePrograms.h"
#include "shader/post/LuminancePrograms.h"
#include "shader/post/ToneMappingProgram.h"

namespace posttest {

using Factory = scenemanager::Shader* (*)(scenemanager::SceneManager*);

struct ProgramEntry {
    const SPostProgramDesc* desc;
    Factory factory;
};

// The twenty programs.
inline const std::vector<ProgramEntry>& allPrograms()
{
    static const std::vector<ProgramEntry> programs = {
        {&RGBtoLogLuminanceDesc, &createRGBtoLogLuminanceShader},
        {&SumLuminanceDesc, &createSumLuminanceShader},
        {&SumLuminanceFinalDesc, &createSumLuminanceFinalShader},
        {&CalculateAdaptedLuminanceDesc, &createCalculateAdaptedLuminanceShader},
        {&CopyBackAdaptedDesc, &createCopyBackAdaptedShader},
        {&HDRReduceDesc, &createHDRReduceShader},
        {&AdaptiveLuminanceDesc, &createAdaptiveLuminanceShader},
        {&ScalDownDesc, &createScalDownShader},
        {&Weight5Desc, &createWeight5Shader},
        {&Weight9Desc, &createWeight9Shader},
        {&Weight5MaxDesc, &createWeight5MaxShader},
        {&Weight9MaxDesc, &createWeight9MaxShader},
        {&GenerateDoFImageDesc, &createGenerateDoFImageShader},
        {&MinDoFImageDesc, &createMinDoFImageShader},
        {&CalculateAdaptedDoFDesc, &createCalculateAdaptedDoFShader},
        {&CopyBackAdaptedDoFDesc, &createCopyBackAdaptedDoFShader},
        {&FinalBasicGlare4PassDesc, &createFinalBasicGlare4PassShader},
        {&FinalBasicGlare4PassNoMotionBlurDesc, &createFinalBasicGlare4PassNoMotionBlurShader},
        {&FinalBasicGlare4PassNoMotionBlurNoDoFDesc, &createFinalBasicGlare4PassNoMotionBlurNoDoFShader},
        {&BasicToneMappingDesc, &createBasicToneMappingShader},
    };
    return programs;
}

// The post shader interface of a scene-manager shader (pass 0).
inline CPostShader* postInterface(scenemanager::Shader* shader)
{
    return shader ? dynamic_cast<CPostShader*>(shader->getShaderInterface(0)) : nullptr;
}

inline CPostProgram* postProgram(scenemanager::Shader* shader)
{
    CPostShader* s = postInterface(shader);
    return s ? dynamic_cast<CPostProgram*>(s->getShaderProgram()) : nullptr;
}

class GLPostFixture : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GLSLProgram::useNone();
        canvas = testsupport::makeGLTestCanvas();
        manager = std::make_unique<scenemanager::SceneManager>(canvas.get());
    }
    void TearDown() override
    {
        manager->setMaterialState(nullptr, true);
        shaders.clear();
        manager.reset();
        GLSLProgram::useNone();
        CFrameBufferObject::clearCaches();
        canvas = nullptr;
        GLTest::TearDown();
    }

    // A shader made by the factory, kept until the test ends.
    scenemanager::Shader* make(Factory factory)
    {
        shaders.emplace_back(factory(manager.get()));
        return shaders.back().get();
    }

    // One pass of the shader with the material into the target (the whole
    // target when rect is empty); false when the pass was skipped.
    bool pass(scenemanager::Shader* shader, CPostMaterial* material, testsupport::FloatTarget& target,
              testsupport::PixelRect rect = {})
    {
        qel_refptr<scenemanager::PixelMaterial> pm = manager->createMaterial(shader, material, 0);
        return testsupport::drawPass(*manager, pm.get(), target, rect);
    }

    // A texture of one colour.
    static qel_refptr<CGLBitmap> flat(int width, int height, const CVector4& colour, bool linear = false)
    {
        return testsupport::makeFloatTexture(
            width, height, std::vector<CVector4>(static_cast<size_t>(width * height), colour), linear);
    }

    qel_refptr<CGLCanvas> canvas;
    std::unique_ptr<scenemanager::SceneManager> manager;
    std::vector<qel_refptr<scenemanager::Shader>> shaders;
};

} // namespace posttest
