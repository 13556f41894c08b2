// The transform stack of the fixed-function style: a current matrix that
// transformations multiply on the right, saved and restored by push and pop,
// with the inverse of the current matrix computed on demand and cached.
#pragma once

#include "math/Matrix.h"

struct MatrixStackEntry {
    CMatrix matrix;
    CMatrix inverse;
    int32_t inverseValid = 0; // a bool kept in a 32-bit slot
};

class MatrixStack {
public:
    MatrixStack() : MatrixStack(32) {}
    explicit MatrixStack(int capacity) { setCapacity(capacity); }
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;
    ~MatrixStack() { delete[] m_entries; }

    // Values below 2 give 1; frees the old entries and starts again at depth 0.
    void setCapacity(int capacity);
    int getCapacity() const { return m_capacity; }
    int getDepth() const { return m_depth; }
    MatrixStackEntry& top() { return *m_current; }
    const MatrixStackEntry& top() const { return *m_current; }

    // Dropped without notice at the top level.
    void push();
    // The new depth (0 when nothing was popped).
    int pop();
    void loadIdentity();
    void loadMatrix(const CMatrix& m);
    void multMatrix(const CMatrix& m);
    void translate(float x, float y, float z);
    void rotate(float x, float y, float z);
    void rotate(const CVector3& angles) { rotate(angles.x, angles.y, angles.z); }
    void rotateInv(float x, float y, float z);
    void scale(float x, float y, float z);
    void frustum(float l, float r, float b, float t, float n, float f);
    void ortho(float l, float r, float b, float t, float n, float f);
    void perspective(float fovy, float aspect, float n, float f);
    const CMatrix& getInverse();
    void updateInverse();

private:
    int m_capacity = 0;
    int m_depth = 0;
    MatrixStackEntry* m_entries = nullptr;
    MatrixStackEntry* m_current = nullptr;
};
