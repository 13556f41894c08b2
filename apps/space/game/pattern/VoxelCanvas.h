// The canvas the patterns draw into: a transform stack that positions the
// drawing, the current block type name ("material") and a second name, and
// drawing operations in world units. CVoxelCanvas_Ostrel draws into one
// block of voxel cells that covers part of a world box and drops everything
// outside that block. One unit is 4 voxels, whatever the world's settings.
//
// The canvas makes no call to the server, so it can also draw into a
// generation job's buffer on a worker.
#pragma once

#include <cstdint>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/MatrixStack.h"
#include "math/Vector.h"
#include "text/QelString.h"

class COstrelController;

namespace QelGame {

class CVoxelCanvas : public ReferenceADR {
public:
    static constexpr int kVoxelsPerUnit = 4;

    CQelString getClassName() override { return CQelString(u"CVoxelCanvas"); }

    // False when the stack is full: nothing was pushed, and the caller must
    // not pop for it.
    virtual bool pushMatrix();
    // The new depth; an empty stack keeps the current matrix.
    virtual int popMatrix();
    virtual void translate(const CVector3& v);
    // Angles in degrees.
    virtual void rotate(const CVector3& angles);
    // Nothing for (1, 1, 1).
    virtual void scale(const CVector3& factors);
    virtual void loadIdentity();
    virtual void setMaterial(const CQelString& name) { m_material = name; }
    virtual CQelString getMaterial() { return m_material; }
    virtual void setSubMaterial(const CQelString& name) { m_subMaterial = name; }
    virtual CQelString getSubMaterial() { return m_subMaterial; }
    virtual void setMode(int mode) { m_mode = mode; }
    virtual int getMode() { return m_mode; }
    virtual void fillBox(const CBox& box) = 0;
    // The shape operations of the box pattern's element types 1 to 5 draw
    // nothing in this system.
    virtual void paintShapeAxis(const CBox& /*box*/, int /*axis*/, bool /*flag*/) {}
    virtual void paintShapeAxisRotated(const CBox& /*box*/, int /*axis*/, int /*rotation*/, bool /*flag*/) {}
    virtual void paintShapeRotated(const CBox& /*box*/, int /*axis*/, int /*rotation*/) {}
    // Without the matrix.
    virtual void setVoxel(const CVector3& point) = 0;
    virtual void reservedPaint(int /*a*/, int /*b*/, int /*c*/) {}

    int getMatrixDepth() const { return m_stack.getDepth(); }
    const CMatrix& getMatrix() const { return m_stack.top().matrix; }

protected:
    CQelString m_material;
    CQelString m_subMaterial;
    int m_mode = 1;
    MatrixStack m_stack;
};

class CVoxelCanvas_Ostrel : public CVoxelCanvas {
public:
    using Voxels = Array3DYContainer<TOstrelData>;
    // The block type of names the controller does not know.
    static constexpr int kUnknownBlockType = 45;

    // Takes one reference to the container; origin is the voxel that the
    // canvas point (0, 0, 0) falls on.
    CVoxelCanvas_Ostrel(COstrelController* controller, Voxels* container, const CIVector3& origin);

    CQelString getClassName() override { return CQelString(u"CVoxelCanvas_Ostrel"); }

    // Also looks the block type up by name.
    void setMaterial(const CQelString& name) override;
    void fillBox(const CBox& box) override;
    void paintShapeAxis(const CBox& box, int axis, bool flag) override;
    void paintShapeAxisRotated(const CBox& box, int axis, int rotation, bool flag) override;
    void paintShapeRotated(const CBox& box, int axis, int rotation) override;
    void setVoxel(const CVector3& point) override;

    int getBlockType() const { return m_blockType; }
    Voxels* getContainer() const { return m_container.get(); }
    const CIVector3& getOrigin() const { return m_origin; }

    // A canvas coordinate on one axis to its voxel: 4 voxels a unit,
    // rounded half away from zero, plus the origin; saturated to the int
    // range, NaN gives the origin.
    static int32_t toVoxel(float p, int32_t origin);

private:
    void writeCell(const CIVector3& voxel);

    COstrelController* m_controller; // not held
    qel_refptr<Voxels> m_container;
    CIVector3 m_origin;
    int m_blockType = -1;
};

} // namespace QelGame
