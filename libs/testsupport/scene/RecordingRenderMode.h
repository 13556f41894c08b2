// A render mode and a frame log for scene-manager tests: each call they get
// is written into a journal, so that passes, lights, bindings and the frame
// log's lines stand in one sequence with the canvas's calls.
//
//   testsupport::RecordingCanvas canvas;
//   qel_refptr<testsupport::RecordingRenderMode> mode =
//       new testsupport::RecordingRenderMode(&canvas.journal());
//   mode->onPaintFrame = [&] { port.paintPass(2, 1, nullptr); };
//   port.paintFrame(0.5, nullptr);
//
// RecordingRenderMode records "mode.paintFrame()", "mode.paintLight(<kind>)"
// (the light views it was handed are kept in lights),
// "mode.bindMaterial()" and "mode.bindMaterialIndexed(flags,index)"; its
// material factories make nothing. RecordingFrameLog keeps the messages it
// gets, in order, as UTF-8 lines, and the captions of the images.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "core/BaseLogging.h"
#include "engine/RenderMode.h"
#include "shader/forward/SceneManager.h"
#include "text/TextConvert.h"

namespace testsupport {

class RecordingRenderMode : public RenderMode {
public:
    explicit RecordingRenderMode(Journal* journal) : RenderMode(nullptr), m_journal(journal) {}

    // What voxelMaterial makes (nothing without it); the caller of the
    // render mode takes the first reference.
    scenemanager::PixelMaterial* createVoxelMaterial(const SVoxelMaterialDesc& desc) override
    {
        return voxelMaterial ? voxelMaterial(desc) : nullptr;
    }
    scenemanager::PixelMaterial* createVoxelMaterial2(const SVoxelMaterialDesc&) override { return nullptr; }
    scenemanager::PixelMaterial* createVoxelMaterial3(const SVoxelMaterialDesc&) override { return nullptr; }
    scenemanager::PixelMaterial* createWaterMaterial(const SVoxelMaterialDesc&) override { return nullptr; }
    scenemanager::PixelMaterial* createVoxelMaterial4(const SVoxelMaterialDesc&) override { return nullptr; }
    scenemanager::PixelMaterial* createModelMaterial(const SVoxelMaterialDesc&) override { return nullptr; }
    scenemanager::PixelMaterial* createSpriteMaterial(const SSpriteMaterialDesc&) override { return nullptr; }

    bool bindMaterialIndexed(CMaterial*, int32_t flags, int32_t index) override
    {
        m_journal->call("mode.bindMaterialIndexed", {float(flags), float(index)});
        return true;
    }
    void bindMaterial(CMaterial*, CMaterial*, int32_t) override { m_journal->call("mode.bindMaterial"); }
    void paintFrame(RenderMode_AdvancedPaintControl*) override
    {
        m_journal->call("mode.paintFrame");
        if (onPaintFrame)
            onPaintFrame();
    }
    void paintLight(scenemanager::SceneView* view, void*) override
    {
        m_journal->call("mode.paintLight", {view ? float(view->kind) : -1.0f});
        lights.push_back(view);
    }

    std::function<void()> onPaintFrame;
    std::function<scenemanager::PixelMaterial*(const SVoxelMaterialDesc&)> voxelMaterial;
    std::vector<scenemanager::SceneView*> lights;

private:
    Journal* m_journal;
};

class RecordingFrameLog : public CBaseLogging {
public:
    void addMessage(const CQelString& text, int, int) override { lines.push_back(toUtf8(text)); }
    CVector4 addImage(const CQelString& caption, const CVector3&, int, int width, int height, int kind) override
    {
        images.push_back(toUtf8(caption) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                         std::to_string(kind));
        return CVector4(0, 0, 0, 0);
    }
    std::vector<std::string> lines;
    std::vector<std::string> images;
};

} // namespace testsupport
