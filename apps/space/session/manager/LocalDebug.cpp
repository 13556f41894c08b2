/*
 * Turns one timed figure into a batch of debug lines, and passes the calls of the process-wide
 * debug output on to the entity manager. A forwarded call ends in the manager, which makes a
 * figure object of it. The manager later calls paint on that object, and the draw count raised
 * there is what its expiry reads.
 */
#include "manager/LocalDebug.h"

#include "canvas/PhysicsDebugCanvas.h"
#include "manager/LocalEntityManager.h"
#include "text/NumberFormat.h"

namespace QelGame {

LocalDebugObject::LocalDebugObject(int32_t kind, const CVector3& first, const CVector3& second,
                                   const CVector3& colour, double seconds, const CQelString& label)
    : kind(kind), first(first), second(second), colour(colour), label(label), remaining(seconds)
{
}

void LocalDebugObject::paint(CQelCanvas* canvas, bool current)
{
    // Counted before the early return, so a label that is not the current one also counts as
    // painted and leaves on time.
    ++drawCount;
    if (!canvas || (kind == kLabel && !current))
        return;
    CPhysicsDebugCanvas figures(canvas);
    switch (kind) {
    case kLine:
        figures.beginLines(colour);
        figures.line(first, second);
        figures.endLines();
        break;
    case kRay:
        figures.beginLines(colour);
        // For a ray, second is a direction and not an end: from (1, 2, 3) along (0, 0, 1) the line
        // ends at (1, 2, 67).
        figures.line(first, first + second * kRayLength);
        // Inside the same bracket: a GL canvas draws lines only between
        // begin and end.
        figures.box(CBox(first - CVector3(kRayBox, kRayBox, kRayBox), first + CVector3(kRayBox, kRayBox, kRayBox)));
        figures.endLines();
        break;
    case kBox:
        figures.beginLines(colour);
        figures.box(CBox(first, second));
        figures.endLines();
        break;
    case kPoint:
    case kLabel:
        figures.beginLines(colour);
        figures.point(first, 0.1f);
        figures.endLines();
        break;
    default:
        break;
    }
}

void CLocalDebugOutputInterface::debug_Line(const CVector3& a, const CVector3& b, const CVector3& c, float f)
{
    m_manager->debug_Line(a, b, c, f);
}

void CLocalDebugOutputInterface::debug_Ray(const CVector3& a, const CVector3& b, const CVector3& c, float f)
{
    m_manager->debug_Ray(a, b, c, f);
}

void CLocalDebugOutputInterface::debug_Box(const CBox& box, const CVector3& c, float f)
{
    m_manager->debug_Box(box, c, f);
}

void CLocalDebugOutputInterface::debug_Point(const CVector3& p, const CVector3& c, float f)
{
    m_manager->debug_Point(p, c, f);
}

void CLocalDebugOutputInterface::debug_Output5(const CVector3& a, const CVector3& b, float f, int i)
{
    // The first vector is the place and the second the colour.
    m_manager->debug_Text(a, b, f, fromInt(i));
}

} // namespace QelGame
