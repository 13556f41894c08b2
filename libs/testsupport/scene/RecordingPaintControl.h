// A paint control for render-mode tests: each call is written into a
// journal, so that a frame's canvas, scene-manager and paint-control calls
// stand in one sequence.
//
//   testsupport::RecordingCanvas canvas;
//   testsupport::RecordingSceneManager scene(&canvas);
//   qel_refptr<testsupport::RecordingPaintControl> control =
//       new testsupport::RecordingPaintControl(&canvas.journal());
//   mode->paintFrame(control);
//
// Recorded: "control.paintBackground()", "control.paintSkyView(rx,ry,rz,fov,aspect,near,far)",
// "control.paintWorldObjects()", "control.paintWorldCallback()".
#pragma once

#include "canvas/Journal.h"
#include "engine/RenderMode.h"

namespace testsupport {

class RecordingPaintControl : public RenderMode_AdvancedPaintControl {
public:
    explicit RecordingPaintControl(Journal* journal) : m_journal(journal) {}

    void paintBackground() override { m_journal->call("control.paintBackground"); }
    void paintSkyView(const CVector3& rotation, float fieldOfView, float aspect, float nearPlane,
                      float farPlane) override
    {
        m_journal->call("control.paintSkyView",
                        {rotation.x, rotation.y, rotation.z, fieldOfView, aspect, nearPlane, farPlane});
    }
    void paintWorldObjects() override { m_journal->call("control.paintWorldObjects"); }
    void paintWorldCallback() override { m_journal->call("control.paintWorldCallback"); }

private:
    Journal* m_journal;
};

} // namespace testsupport
