/*
 * Applies matrix calls to the selected one of three stacks and transforms points, directions and
 * normals with that stack's top entry or its inverse. Selecting a mode redirects the calls that
 * follow, while the other stacks keep their contents. Materials are kept apart from this in a list
 * of raw pointers, where the engine counts its one reference on each entry by hand.
 */
#include "engine/SoftEngine.h"

namespace {

// v M (row vector) by the upper 3 x 3 part.
void normalRow(const CMatrix& m, S3DPoint* p)
{
    const float* e = m.m;
    // The old components are copied first because each result needs all three of them. Elements 3,
    // 7 and 11 to 15 are not read, so a translation leaves normals alone. The length is not
    // restored: under a scale by 2 the inverse holds 0.5, and the normal (0, 1, 0) becomes (0,
    // 0.5, 0).
    const float x = p->nx, y = p->ny, z = p->nz;
    p->nx = e[0] * x + e[4] * y + e[8] * z;
    p->ny = e[1] * x + e[5] * y + e[9] * z;
    p->nz = e[2] * x + e[6] * y + e[10] * z;
}

void positionBy(const CMatrix& m, S3DPoint* p) { p->setPosition(m.TransformP(p->position())); }

} // namespace

CSoftEngine::CSoftEngine(CQelCanvas* canvas) : C3DEngine(canvas)
{
    for (MatrixStack& s : m_stacks)
        if (s.getCapacity() != kStackDepth)
            s.setCapacity(kStackDepth);
}

CSoftEngine::~CSoftEngine() { clearMaterials(); }

bool CSoftEngine::pushMatrix()
{
    MatrixStack& s = current();
    // With a capacity of 32, a push at depth 30 still goes through and one at depth 31 is refused
    // before the stack is touched. A caller that gets false must leave out the matching pop.
    if (s.getDepth() + 1 >= s.getCapacity())
        return false;
    // The entry is copied with its inverse or with the mark that the inverse
    // is outdated; either level makes it when it is read. (Making it here
    // cost a 4 x 4 inversion per push that most pushes never read, as a
    // skeleton's joint walk shows.)
    s.push();
    return true;
}

void CSoftEngine::popMatrix() { current().pop(); }

void CSoftEngine::translate(float x, float y, float z)
{
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return;
    current().translate(x, y, z);
}

void CSoftEngine::rotate(float x, float y, float z) { current().rotate(x, y, z); }

void CSoftEngine::rotateBy(const NetRotationInfo& rotation)
{
    CMatrix f;
    f.Rotate(rotation);
    current().multMatrix(f);
}

void CSoftEngine::rotateInverse(float x, float y, float z) { current().rotateInv(x, y, z); }

void CSoftEngine::scale(float x, float y, float z) { current().scale(x, y, z); }

void CSoftEngine::setMatrixMode(int mode)
{
    // Modes count down while stack indices count up: 102 selects index 0, 101 index 1 and 100
    // index 2.
    if (mode == kModeThird)
        m_current = 2;
    else if (mode == kModeSecond)
        m_current = 1;
    else if (mode == kModeFirst)
        m_current = 0;
}

void CSoftEngine::multMatrix(const CMatrix* matrix)
{
    if (matrix)
        current().multMatrix(*matrix);
}

void CSoftEngine::loadIdentity() { current().loadIdentity(); }

void CSoftEngine::getInverseMatrix(CMatrix* out)
{
    if (out)
        *out = current().getInverse();
}

void CSoftEngine::getMatrix(CMatrix* out)
{
    if (out)
        *out = current().top().matrix;
}

void CSoftEngine::transformPoint(CVector3& point) { point = current().top().matrix.TransformP(point); }

void CSoftEngine::transformPointInverse(CVector3& point) { point = current().getInverse().TransformP(point); }

void CSoftEngine::transformVector(CVector3& direction) { current().top().matrix.Transform(direction); }

void CSoftEngine::transformVectorInverse(CVector3& direction) { current().getInverse().Transform(direction); }

void CSoftEngine::transformNormalInverse(S3DPoint* vertex)
{
    if (vertex)
        normalRow(current().getInverse(), vertex);
}

void CSoftEngine::transformNormal(S3DPoint* vertex)
{
    if (vertex)
        normalRow(current().top().matrix, vertex);
}

void CSoftEngine::transformVertex(S3DPoint* vertex)
{
    if (!vertex)
        return;
    positionBy(current().top().matrix, vertex);
    normalRow(current().getInverse(), vertex);
}

void CSoftEngine::transformVertexInverse(S3DPoint* vertex)
{
    if (!vertex)
        return;
    // The roles are swapped against transformVertex: undoing M on the position takes the inverse,
    // so the normal takes M itself.
    positionBy(current().getInverse(), vertex);
    normalRow(current().top().matrix, vertex);
}

void CSoftEngine::transformPoint(S3DPoint* vertex)
{
    if (vertex)
        positionBy(current().top().matrix, vertex);
}

CMaterial* CSoftEngine::createMaterial()
{
    CMaterial* material = createUnregisteredMaterial();
    material->incRef();
    m_softMaterials.push_back(material);
    return material;
}

CMaterial* CSoftEngine::createUnregisteredMaterial()
{
    CMaterial* material = newMaterial();
    material->setId(createCode());
    return material;
}

void CSoftEngine::removeMaterialAt(int index)
{
    if (index < 0 || index >= getSoftMaterialCount())
        return;
    CMaterial* material = m_softMaterials[static_cast<size_t>(index)];
    // The entry leaves the list before its reference is dropped, since decRef may destroy the
    // material.
    m_softMaterials.erase(m_softMaterials.begin() + index);
    material->decRef();
}

void CSoftEngine::clearMaterials()
{
    std::vector<CMaterial*> list;
    // The list is emptied first, so code that runs during a release sees no entry that is already
    // gone.
    list.swap(m_softMaterials);
    for (CMaterial* m : list)
        m->decRef();
}

CMaterial* CSoftEngine::getSoftMaterial(int index) const
{
    if (index < 0 || index >= getSoftMaterialCount())
        return nullptr;
    return m_softMaterials[static_cast<size_t>(index)];
}
