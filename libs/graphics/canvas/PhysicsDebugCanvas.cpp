/*
 * Passes each debug drawing call of the physics layer straight to the canvas, keeping no state but
 * the canvas pointer, which must be valid for every call.
 */
#include "canvas/PhysicsDebugCanvas.h"

#include "canvas/Canvas.h"

void CPhysicsDebugCanvas::beginLines(const CVector3& colour) { m_canvas->debug_BeginLines(colour); }
void CPhysicsDebugCanvas::endLines() { m_canvas->debug_EndLines(); }
void CPhysicsDebugCanvas::newColour(const CVector3& colour) { m_canvas->debug_NewColor(colour); }
void CPhysicsDebugCanvas::line(const CVector3& from, const CVector3& to) { m_canvas->debug_Line(from, to); }
void CPhysicsDebugCanvas::point(const CVector3& p, float size) { m_canvas->debug_Point(p, size); }
void CPhysicsDebugCanvas::box(const CBox& box) { m_canvas->debug_Box(box); }
void CPhysicsDebugCanvas::sphere(const CVector3& centre, float radius) { m_canvas->debug_Sphere(centre, radius); }
// Takes no position, unlike the sphere: the caller places the figure through the matrix calls
// below.
void CPhysicsDebugCanvas::cylinder(float radius, float height) { m_canvas->debug_Cylinder(radius, height); }
void CPhysicsDebugCanvas::capsule(float radius, float height) { m_canvas->debug_Capsule(radius, height); }
// This acts on the canvas's own matrix stack, so each push needs its pop or later drawing keeps
// the changed matrix.
void CPhysicsDebugCanvas::pushMatrix() { m_canvas->pushMatrix(); }
void CPhysicsDebugCanvas::popMatrix() { m_canvas->popMatrix(); }
void CPhysicsDebugCanvas::multMatrix(const CMatrix& m) { m_canvas->multMatrix(m); }
