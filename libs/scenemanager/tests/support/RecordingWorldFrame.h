// A scene frame for world tests: writes each frame call of the world into a
// journal (the canvas's, so one journal shows the canvas and the scene
// frame in order) as "frame.selectMatrix(2)", "frame.loadIdentity()",
// "frame.setPerspective(fov,aspect,near,far)", "frame.rotate(x,y,z)",
// "frame.translate(x,y,z)", "frame.setCameraPosition(x,y,z)",
// "frame.paintFrame(time)", "frame.paintInstances(count)",
// "frame.paintParticles(count)". paintFrame keeps the paint control it got.
#pragma once

#include <functional>
#include <vector>

#include "canvas/Journal.h"
#include "core/RefPtr.h"
#include "engine/RenderMode.h"
#include "scenegraph/World.h"

namespace scenetest {

class RecordingWorldFrame : public CWorldSceneFrame {
public:
    explicit RecordingWorldFrame(testsupport::Journal* journal) : m_journal(journal) {}

    void selectMatrix(int matrix) override { m_journal->call("frame.selectMatrix", {float(matrix)}); }
    void loadIdentity() override { m_journal->call("frame.loadIdentity"); }
    void setPerspective(float fov, float aspect, float nearPlane, float farPlane) override
    {
        m_journal->call("frame.setPerspective", {fov, aspect, nearPlane, farPlane});
    }
    void rotate(const CVector3& a) override { m_journal->call("frame.rotate", {a.x, a.y, a.z}); }
    void translate(const CVector3& v) override { m_journal->call("frame.translate", {v.x, v.y, v.z}); }
    void setCameraPosition(const CVector3& p) override { m_journal->call("frame.setCameraPosition", {p.x, p.y, p.z}); }
    void paintFrame(double time, RenderMode_AdvancedPaintControl* control) override
    {
        m_journal->call("frame.paintFrame", {float(time)});
        lastControl = control;
        if (onPaintFrame)
            onPaintFrame(control);
    }
    void paintInstances(const std::vector<CRetainedInstance*>& instances, const CMatrix&) override
    {
        m_journal->call("frame.paintInstances", {float(instances.size())});
    }
    void paintParticles(const std::vector<CWorldParticleContainer*>& containers, const CMatrix&) override
    {
        m_journal->call("frame.paintParticles", {float(containers.size())});
    }

    qel_refptr<RenderMode_AdvancedPaintControl> lastControl;
    // Runs inside paintFrame, while the world's paint control is alive.
    std::function<void(RenderMode_AdvancedPaintControl*)> onPaintFrame;

private:
    testsupport::Journal* m_journal;
};

} // namespace scenetest
