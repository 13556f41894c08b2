// CSoftEngine: the engine back end that does its matrix work on the CPU. It
// keeps three matrix stacks (32 entries each, every entry with a cached
// inverse) and answers the transforms from the current entry of the selected
// stack. It is also the matrix-call sink of the lathe and turtle meshes. Its
// materials (CSoftMaterial) live in a list of its own, outside the engine's
// registry: no lookup by id or index finds them.
//
// Points and directions are column vectors (M p); normals are row vectors
// (n M^-1 for the forward transforms, n M for the inverse ones), the inverse
// transpose, so normals stay perpendicular to their surfaces under scaling
// and turn with the positions under rotation.
//
// A push onto a full stack and a pop at its first entry change nothing;
// pushMatrix answers false then.
#pragma once

#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "math/Lathe.h"
#include "math/MatrixStack.h"

class CSoftMaterial : public CMaterial {
public:
    explicit CSoftMaterial(C3DEngine* engine) : CMaterial(engine) {}
    ~CSoftMaterial() override = default;
    CQelString getClassName() override { return CQelString(u"CSoftMaterial"); }
};

class CSoftEngine : public C3DEngine, public CMatrixCallSink {
public:
    static constexpr int kStackDepth = 32;
    // Matrix modes: the third, second and first stack.
    static constexpr int kModeThird = 100;
    static constexpr int kModeSecond = 101;
    static constexpr int kModeFirst = 102;

    explicit CSoftEngine(CQelCanvas* canvas);
    // Releases the engine's reference on its own materials first.
    ~CSoftEngine() override;

    bool pushMatrix() override;
    void popMatrix() override;
    void translate(float x, float y, float z) override;
    void rotate(float x, float y, float z) override;
    void rotateBy(const NetRotationInfo& rotation) override;
    // Rotations by -z, -x, -y about z, x and y (each only when not 0): the
    // inverse of a camera rotation (x, y, z).
    void rotateInverse(float x, float y, float z) override;
    void scale(float x, float y, float z) override;
    // kModeThird, kModeSecond, kModeFirst select a stack; other values keep it.
    void setMatrixMode(int mode) override;
    void multMatrix(const CMatrix* matrix) override;
    void loadIdentity() override;
    void getInverseMatrix(CMatrix* out) override;
    void getMatrix(CMatrix* out) override;

    void transformPoint(CVector3& point) override;
    void transformPointInverse(CVector3& point) override;
    void transformVector(CVector3& direction) override;
    void transformVectorInverse(CVector3& direction) override;
    void transformNormalInverse(S3DPoint* vertex) override;
    void transformNormal(S3DPoint* vertex) override;
    void transformVertex(S3DPoint* vertex) override;
    void transformVertexInverse(S3DPoint* vertex) override;
    // The matrix-call sink's point transform: the position by the matrix.
    void transformPoint(S3DPoint* vertex) override;

    // A new CSoftMaterial with a fresh id in the engine's own list (which
    // holds one reference on it).
    CMaterial* createMaterial() override;
    CMaterial* createUnregisteredMaterial() override;
    // Releases the engine's reference on entry index; out of range: nothing.
    void removeMaterialAt(int index) override;
    void clearMaterials() override;

    int getSoftMaterialCount() const { return static_cast<int>(m_softMaterials.size()); }
    // Null outside 0..count-1.
    CMaterial* getSoftMaterial(int index) const;

    // 0, 1 or 2: the first, second or third stack is selected.
    int getStackIndex() const { return m_current; }
    MatrixStack& getStack(int index) { return m_stacks[index]; }

protected:
    CMaterial* newMaterial() override { return new CSoftMaterial(this); }

private:
    MatrixStack& current() { return m_stacks[m_current]; }

    MatrixStack m_stacks[3];
    int m_current = 0;
    std::vector<CMaterial*> m_softMaterials;
};
