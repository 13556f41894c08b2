// The physics layer's debug figures drawn on a canvas: each figure is the
// canvas's debug_ call of the same kind (sphere, cylinder and capsule are the
// canvas's three circle figures), in the canvas's model-view matrix.
#pragma once

#include "objects/PhysicObject.h"

class CQelCanvas;

class CPhysicsDebugCanvas : public IQelPHDebugCanvas {
public:
    explicit CPhysicsDebugCanvas(CQelCanvas* canvas) : m_canvas(canvas) {}

    void beginLines(const CVector3& colour) override;
    void endLines() override;
    void newColour(const CVector3& colour) override;
    void line(const CVector3& from, const CVector3& to) override;
    void point(const CVector3& p, float size) override;
    void box(const CBox& box) override;
    void sphere(const CVector3& centre, float radius) override;
    void cylinder(float radius, float height) override;
    void capsule(float radius, float height) override;
    void pushMatrix() override;
    void popMatrix() override;
    void multMatrix(const CMatrix& m) override;

private:
    CQelCanvas* m_canvas;
};
