// The timed debug figures of the 3D view (lines, rays, points, boxes and
// labelled points) and the process-wide debug output that feeds them from
// code that knows nothing of the session. The entity manager keeps the
// figures in its debug array, paints them in its 3D drawing and lets them
// expire in its think: a figure leaves once its time ran out after it was
// painted at least once, or one second after that when it was never
// painted. Of the labelled points only the one nearest to the camera is
// painted, and the manager shows its HTML label.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/DebugDraw.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CQelCanvas;

namespace QelGame {

class LocalEntityManager;

class LocalDebugObject : public ReferenceQelOB {
public:
    enum Kind : int32_t { kLine = 0, kRay = 1, kPoint = 2, kBox = 3, kLabel = 4 };
    // A ray is drawn this long, with a box of this half size at its origin.
    static constexpr float kRayLength = 64.0f;
    static constexpr float kRayBox = 0.05f;

    LocalDebugObject(int32_t kind, const CVector3& first, const CVector3& second, const CVector3& colour,
                     double seconds, const CQelString& label = CQelString());
    CQelString getClassName() override { return CQelString(u"LocalDebugObject"); }

    // One batch of debug lines in the figure's colour; a labelled point is
    // drawn only when it is the current one.
    void paint(CQelCanvas* canvas, bool current);

    int32_t kind;
    CVector3 first;
    CVector3 second;
    CVector3 colour{1, 0, 0};
    CQelString label;
    double remaining;
    int32_t drawCount = 0;
    // Position in the manager's debug array (-1 when in none).
    int32_t m_listPosition = -1;
};

// The process-wide debug output of the manager: the five figures go to the
// manager's debug operations unchanged.
class CLocalDebugOutputInterface : public CLineDrawingDebugOutputInterface {
public:
    explicit CLocalDebugOutputInterface(LocalEntityManager* manager) : m_manager(manager) {}
    CQelString getClassName() override { return CQelString(u"CLocalDebugOutputInterface"); }
    void debug_Line(const CVector3& a, const CVector3& b, const CVector3& c, float f) override;
    void debug_Ray(const CVector3& a, const CVector3& b, const CVector3& c, float f) override;
    void debug_Box(const CBox& box, const CVector3& c, float f) override;
    void debug_Point(const CVector3& p, const CVector3& c, float f) override;
    // A labelled point whose label is the decimal value.
    void debug_Output5(const CVector3& a, const CVector3& b, float f, int i) override;

private:
    LocalEntityManager* m_manager;
};

} // namespace QelGame
