/*
 * Keeps an array of matrix entries and a pointer to the current one. The transform calls go
 * through multMatrix, which multiplies the current matrix and marks its cached inverse stale, and
 * the inverse is recomputed when getInverse or updateInverse next needs it. Pushing copies the
 * entry one level up, so popping only has to move the pointer back.
 */
#include "math/MatrixStack.h"

#include "math/Math3D.h"

void MatrixStack::setCapacity(int capacity)
{
    const int c = capacity < 2 ? 1 : capacity;
    // Allocating before the delete keeps the old stack intact if new throws. References obtained
    // from top or getInverse dangle afterwards.
    MatrixStackEntry* entries = new MatrixStackEntry[static_cast<size_t>(c)];
    delete[] m_entries;
    m_entries = entries;
    m_capacity = c;
    m_depth = 0;
    m_current = m_entries;
    m_current->inverseValid = 1;
}

void MatrixStack::push()
{
    if (m_depth + 1 < m_capacity) {
        m_entries[m_depth + 1] = *m_current;
        ++m_depth;
        m_current = m_entries + m_depth;
    }
}

int MatrixStack::pop()
{
    if (m_depth > 0) {
        --m_depth;
        m_current = m_entries + m_depth;
    }
    return m_depth;
}

void MatrixStack::loadIdentity()
{
    m_current->matrix.LoadIdentity();
    m_current->inverse.LoadIdentity();
    m_current->inverseValid = 1;
}

void MatrixStack::loadMatrix(const CMatrix& m)
{
    m_current->matrix = m;
    m_current->inverseValid = 0;
}

void MatrixStack::multMatrix(const CMatrix& m)
{
    // The product is written over the left operand, so that operand is read from a copy.
    const CMatrix copy = m_current->matrix;
    matrixMultiply4(copy.m, m.m, m_current->matrix.m);
    m_current->inverseValid = 0;
}

void MatrixStack::translate(float x, float y, float z)
{
    CMatrix f;
    f.SetTranslate(x, y, z);
    multMatrix(f);
}

void MatrixStack::rotate(float x, float y, float z)
{
    CMatrix f;
    f.Rotate(x, y, z);
    multMatrix(f);
}

void MatrixStack::rotateInv(float x, float y, float z)
{
    CMatrix f;
    f.RotateInv(x, y, z);
    multMatrix(f);
}

void MatrixStack::scale(float x, float y, float z)
{
    // Returning early for a unit scale also keeps a valid cached inverse.
    if (x == 1.0f && y == 1.0f && z == 1.0f)
        return;
    CMatrix f;
    setScalingMatrix(f.m, x, y, z);
    multMatrix(f);
}

void MatrixStack::frustum(float l, float r, float b, float t, float n, float f)
{
    CMatrix m;
    m.Frustum(l, r, b, t, n, f);
    multMatrix(m);
}

void MatrixStack::ortho(float l, float r, float b, float t, float n, float f)
{
    CMatrix m;
    m.Ortho(l, r, b, t, n, f);
    multMatrix(m);
}

void MatrixStack::perspective(float fovy, float aspect, float n, float f)
{
    CMatrix m;
    m.Perspective(fovy, aspect, n, f);
    multMatrix(m);
}

const CMatrix& MatrixStack::getInverse()
{
    updateInverse();
    return m_current->inverse;
}

void MatrixStack::updateInverse()
{
    // Code that edits the matrix through top() must clear inverseValid itself, or the old inverse
    // is returned.
    if (!m_current->inverseValid) {
        invertMatrix4(m_current->matrix.m, m_current->inverse.m);
        m_current->inverseValid = 1;
    }
}
