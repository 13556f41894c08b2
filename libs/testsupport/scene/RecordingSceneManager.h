// A scene manager for shader tests: the real calling order of
// scenemanager::SceneManager (setMaterialState, setInstance) over a canvas,
// with its own calls written into the canvas's journal, so that one journal
// shows the scene manager, the shader interfaces and the canvas in order.
//
//   testsupport::RecordingCanvas canvas;
//   testsupport::RecordingSceneManager scene(&canvas);     // canvas's journal
//   qel_refptr<scenemanager::Shader> shader = createSpriteShader(&scene);
//   qel_refptr<scenemanager::PixelMaterial> m = scene.createMaterial(shader, material, 0);
//   scene.setMaterialState(m);
//   EXPECT_EQ(canvas.journal().calls("set"), ...);
//
// Recorded: "scene.createShader()", "scene.createMaterial(value)",
// "scene.setMaterialState(leave)", "scene.setInstance()",
// "scene.collectInstances(x,y,z)", "scene.paintPass(stage,flags)",
// "scene.setCurrentMaterial(value)" (-1 for none). The lights answered by collectInstances
// are the test's (lights), at most the capacity.
//
// RecordingShaderInterface: an interface that writes each call it gets as
// "<name>.begin()", "<name>.applyMaterial(<parameters>)",
// "<name>.leaveMaterial(<parameters>)", "<name>.setupInstance(<parameters>)",
// "<name>.end()", "<name>.supportsPass(<pass>)", where <parameters> is the
// name of a NamedParameters object ("none" for null, "?" for another class).
#pragma once

#include <string>
#include <vector>

#include "canvas/Journal.h"
#include "canvas/RecordingCanvas.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/ShaderInterface.h"

namespace testsupport {

class RecordingSceneManager : public scenemanager::SceneManager {
public:
    // The calls go into the canvas's journal, or into journal when given.
    explicit RecordingSceneManager(RecordingCanvas* canvas, Journal* journal = nullptr);

    Journal& journal() { return *m_journal; }

    scenemanager::Shader* createShader() override;
    scenemanager::PixelMaterial* createMaterial(scenemanager::Shader* shader, ReferenceQelOB* parameters,
                                                int32_t value) override;
    bool setMaterialState(scenemanager::PixelMaterial* material, bool leave = false) override;
    void setInstance(scenemanager::BaseInstance* instance) override;
    void collectInstances(const CVector3& point, scenemanager::IntLight** out, int* count) override;
    void paintPass(int32_t stage, int32_t flags, ReferenceQelOB* object) override;
    void setCurrentMaterial(scenemanager::PixelMaterial* material) override;

    std::vector<scenemanager::IntLight*> lights;

private:
    Journal* m_journal;
};

// A parameter object with a name, for the journal.
class NamedParameters : public ReferenceQelOB {
public:
    explicit NamedParameters(std::string name) : name(std::move(name)) {}
    std::string name;
};

class RecordingShaderInterface : public frShaderInterface {
public:
    RecordingShaderInterface(Journal* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

    bool supportsPass(ReferenceQelOB* parameters, int pass) override;
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
    void leaveMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    void applyMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    bool canDraw() const override { return drawable; }
    bool castsShadow(ReferenceQelOB* /*parameters*/) const override { return casts; }

    // What supportsPass, canDraw and castsShadow answer.
    bool supported = true;
    bool drawable = true;
    bool casts = true;

private:
    void note(const std::string& call, ReferenceQelOB* parameters);

    Journal* m_journal;
    std::string m_name;
};

} // namespace testsupport
