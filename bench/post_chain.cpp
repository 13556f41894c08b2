// Time of the passes of the HDR post-processing chain for a 1280 x 720
// frame, each pass drawn through its scene-manager shader into a float
// target of the size the chain gives it. Each pass is timed on the wall
// clock from a finished pipeline to glFinish after it: Mesa's software
// rasteriser (llvmpipe under Xvfb) answers timer queries with numbers that
// do not measure its drawing. The reference of every pass is a plain copy
// pass into a target of the same size in the same run: a hand-written
// program that reads one texel of the same source per fragment.
//
// Reported per pass: ours_ns and ref_ns (nanoseconds per finished pass) and
// ratio = ref / ours (how many copy passes of that size one pass costs is
// 1 / ratio).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestWindow.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "shader/post/BlurPrograms.h"
#include "shader/post/DepthOfFieldPrograms.h"
#include "shader/post/FinalGlarePrograms.h"
#include "shader/post/LuminancePrograms.h"
#include "shader/post/ToneMappingProgram.h"

namespace {

using testsupport::FloatTarget;
using Factory = scenemanager::Shader* (*)(scenemanager::SceneManager*);

constexpr int kWidth = 1280, kHeight = 720;

struct PassRow {
    const char* name;
    Factory factory;
    const SPostMaterialDesc* material;
    int width, height;
    // The source: 0 the frame, 1 a quarter-size image, 2 a small image.
    int source;
};

const PassRow kPasses[] = {
    {"ScalDown_64", &createScalDownShader, &ScalDownMaterialDesc, 64, 64, 0},
    {"RGBtoLogLuminance_64", &createRGBtoLogLuminanceShader, &RGBtoLogLuminanceMaterialDesc, 64, 64, 2},
    {"SumLuminance_16", &createSumLuminanceShader, &SumLuminanceMaterialDesc, 16, 16, 2},
    {"SumLuminanceFinal_1", &createSumLuminanceFinalShader, &SumLuminanceFinalMaterialDesc, 1, 1, 2},
    {"CalculateAdaptedLuminance_1", &createCalculateAdaptedLuminanceShader, &CalculateAdaptedLuminanceMaterialDesc, 1,
     1, 2},
    {"ScalDown_quarter", &createScalDownShader, &ScalDownMaterialDesc, kWidth / 4, kHeight / 4, 0},
    {"Weight5_quarter", &createWeight5Shader, &Weight5MaterialDesc, kWidth / 4, kHeight / 4, 1},
    {"Weight5Max_quarter", &createWeight5MaxShader, &Weight5MaxMaterialDesc, kWidth / 4, kHeight / 4, 1},
    {"Weight9Max_quarter", &createWeight9MaxShader, &Weight9MaxMaterialDesc, kWidth / 4, kHeight / 4, 1},
    {"GenerateDoFImage_4", &createGenerateDoFImageShader, &GenerateDoFImageMaterialDesc, 4, 4, 0},
    {"MinDoFImage_1", &createMinDoFImageShader, &MinDoFImageMaterialDesc, 1, 1, 2},
    {"FinalBasicGlare4Pass", &createFinalBasicGlare4PassShader, &FinalBasicGlare4PassMaterialDesc, kWidth, kHeight,
     0},
    {"FinalBasicGlare4PassNoMotionBlur", &createFinalBasicGlare4PassNoMotionBlurShader,
     &FinalBasicGlare4PassMaterialDesc, kWidth, kHeight, 0},
    {"FinalBasicGlare4PassNoMotionBlurNoDoF", &createFinalBasicGlare4PassNoMotionBlurNoDoFShader,
     &FinalBasicGlare4PassMaterialDesc, kWidth, kHeight, 0},
    {"BasicToneMapping", &createBasicToneMappingShader, &BasicToneMappingMaterialDesc, kWidth, kHeight, 0},
};

qel_refptr<GLSLProgram> makeCopyProgram()
{
    qel_refptr<GLSLShader> vs(new GLSLShader(0)), fs(new GLSLShader(1));
    vs->setSource("#version 110\nvoid main()\n{\n    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n}\n");
    fs->setSource("#version 110\nuniform sampler2D Source;\nuniform vec2 Scale;\nvoid main()\n{\n"
                  "    gl_FragColor = texture2D(Source, gl_FragCoord.xy * Scale);\n}\n");
    qel_refptr<GLSLProgram> p(new GLSLProgram());
    if (!vs->compile() || !fs->compile())
        return nullptr;
    p->setVertexShader(vs);
    p->setFragmentShader(fs);
    return p->link() ? p : nullptr;
}

// The wall-clock time of what f draws, from a finished pipeline until it is
// finished again.
template <class F>
double finishedTime(F&& f)
{
    glFinish();
    return PairTimer::time([&] {
        f();
        glFinish();
    });
}

void BM_PostPass(benchmark::State& state, const PassRow& row)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    qel_refptr<CGLCanvas> canvas(new CGLCanvas(nullptr));
    canvas->setCanvasSize(testsupport::kGLTestWidth, testsupport::kGLTestHeight, testsupport::kGLTestWidth,
                          testsupport::kGLTestHeight);
    {
        scenemanager::SceneManager manager(canvas.get());
        const int sizes[3][2] = {{kWidth, kHeight}, {kWidth / 4, kHeight / 4}, {64, 64}};
        const int sw = sizes[row.source][0], sh = sizes[row.source][1];
        qel_refptr<CGLBitmap> source = testsupport::makeFloatTexture(
            sw, sh, std::vector<CVector4>(static_cast<size_t>(sw) * static_cast<size_t>(sh), {0.5f, 0.4f, 0.3f, 1}),
            true);
        qel_refptr<CGLBitmap> small = testsupport::makeFloatTexture(1, 1, {{0.6f, 0.6f, 0.6f, 1}});

        qel_refptr<scenemanager::Shader> shader = row.factory(&manager);
        qel_refptr<CPostMaterial> material = new CPostMaterial(*row.material);
        for (int i = 0; i < material->propertyCount(); ++i)
            material->setTexture(i, i == 0 ? source.get() : small.get());
        material->setVec2(1, 1.0f / static_cast<float>(row.width), 1.0f / static_cast<float>(row.height));
        if (row.material == &FinalBasicGlare4PassMaterialDesc) {
            material->setVec2(postfinal::kFragmentToTexture, 1.0f / kWidth, 1.0f / kHeight);
            material->setVec4(postfinal::kAccessRect, 0, 0, 1, 1);
            material->setVec4(postfinal::kNormalImage, 0.2f, 1.0f, 0.5f, 0.5f);
            material->setVec4(postfinal::kNormalBase, 1.0f, 0.2f, 0, 0);
            material->setVec2(postfinal::kBlurImageSpeedVector, 0.002f, 0.001f);
        }
        qel_refptr<scenemanager::PixelMaterial> pixel = manager.createMaterial(shader, material, 0);
        qel_refptr<GLSLProgram> copy = makeCopyProgram();
        if (!copy) {
            state.SkipWithError("the copy program does not build");
            return;
        }
        FloatTarget target(row.width, row.height);

        auto copyPass = [&] {
            target.bind();
            GLSLProgram::useProgram(copy);
            canvas->bindTexture(0, source);
            copy->setUniform1i(copy->getUniformLocation("Source"), 0);
            copy->setUniform2f(copy->getUniformLocation("Scale"), 1.0f / static_cast<float>(row.width),
                               1.0f / static_cast<float>(row.height));
            testsupport::drawScreenRectangle(target.whole());
            canvas->bindTexture(0, nullptr);
            GLSLProgram::useNone();
            target.unbind();
        };
        // Building the program and the first uploads stay out of the measurement.
        bool drawn = testsupport::drawPass(manager, pixel, target);
        copyPass();
        glFinish();

        PairTimer timer;
        for (auto _ : state) {
            timer.ours += finishedTime([&] { drawn = testsupport::drawPass(manager, pixel, target) && drawn; });
            timer.ref += finishedTime(copyPass);
        }
        if (!drawn)
            state.SkipWithError("the pass was skipped: its program is unusable");
        timer.report(state, static_cast<double>(row.width) * row.height);
    }
    canvas = nullptr;
    CFrameBufferObject::clearCaches();
}

const bool registered = [] {
    for (const PassRow& row : kPasses)
        benchmark::RegisterBenchmark((std::string("BM_PostPass/") + row.name).c_str(), BM_PostPass, row)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
