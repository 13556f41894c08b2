/*
 * Keeps the engine's list of referenced materials with an id map beside it, supplies default
 * transforms for points, vectors, normals and vertices, and fills texture coordinates for atlas
 * tiles and a full quad. The transforms hold no state: each asks the back end for a matrix through
 * getMatrix or getInverseMatrix and applies it. New materials get their id before registerMaterial
 * enters them, because the id map is keyed by it. The free functions at the end search the list or
 * the maps, or read a fixed colour table.
 */
#include "engine/Engine3D.h"

#include <algorithm>

#include "engine/Material.h"

C3DEngine::C3DEngine(CQelCanvas* canvas) : m_canvas(canvas)
{
    // The same values as setTileTextureMetrics(32, 256) gives: 0.5 / 256 = 1/512, and 1/32.
    fillTiles(1.0f / 512.0f, 1.0f / 32.0f);
    resetQuadTextureCoordinates();
}

C3DEngine::~C3DEngine()
{
    // Releasing may dispose materials, which leave the maps themselves.
    std::vector<CMaterial*> held;
    // The list is emptied before the first decRef, so a destructor that looks at it finds no
    // half-released entries.
    held.swap(m_materials);
    for (CMaterial* material : held)
        material->decRef();
    // Walks a copy, so a detachMaterial call during the loop cannot invalidate the iterator.
    for (CMaterial* survivor : std::vector<CMaterial*>(m_attached.begin(), m_attached.end()))
        survivor->detachEngine();
    m_attached.clear();
    m_idMap.clear();
    m_nameMap.clear();
}

CMaterial* C3DEngine::getMaterial(int index)
{
    if (index < 0 || index >= getMaterialCount())
        return nullptr;
    return m_materials[static_cast<size_t>(index)];
}

// Goes through the inverse matrix, while transformPointInverse uses the forward one; the vector
// and vertex pairs follow the same scheme.
void C3DEngine::transformPoint(CVector3& point)
{
    CMatrix m;
    getInverseMatrix(&m);
    point = m.TransformP(point);
}

void C3DEngine::transformPointInverse(CVector3& point)
{
    CMatrix m;
    getMatrix(&m);
    point = m.TransformP(point);
}

void C3DEngine::transformVector(CVector3& direction)
{
    CMatrix m;
    getInverseMatrix(&m);
    m.Transform(direction);
}

void C3DEngine::transformVectorInverse(CVector3& direction)
{
    CMatrix m;
    getMatrix(&m);
    m.Transform(direction);
}

namespace {
void normalBy(const CMatrix& m, S3DPoint* vertex)
{
    const CVector3 n = m.TransformNormal(vertex->normal());
    vertex->nx = n.x;
    vertex->ny = n.y;
    vertex->nz = n.z;
}
void positionBy(const CMatrix& m, S3DPoint* vertex)
{
    const CVector3 p = m.TransformP(vertex->position());
    vertex->x = p.x;
    vertex->y = p.y;
    vertex->z = p.z;
}
} // namespace

// For the normal pair the matrices are the other way round: this one reads getInverseMatrix and
// transformNormal reads getMatrix.
void C3DEngine::transformNormalInverse(S3DPoint* vertex)
{
    if (!vertex)
        return;
    CMatrix m;
    getInverseMatrix(&m);
    normalBy(m, vertex);
}

void C3DEngine::transformNormal(S3DPoint* vertex)
{
    if (!vertex)
        return;
    CMatrix m;
    getMatrix(&m);
    normalBy(m, vertex);
}

void C3DEngine::transformVertex(S3DPoint* vertex)
{
    if (!vertex)
        return;
    CMatrix m;
    getInverseMatrix(&m);
    positionBy(m, vertex);
    normalBy(m, vertex);
}

void C3DEngine::transformVertexInverse(S3DPoint* vertex)
{
    if (!vertex)
        return;
    CMatrix m;
    getMatrix(&m);
    positionBy(m, vertex);
    normalBy(m, vertex);
}

CMaterial* C3DEngine::newMaterial() { return new CMaterial(this); }

// The id must already be set, since it is read here as the map key. The name map is left alone.
// The reference taken is the one the destructor gives back.
void C3DEngine::registerMaterial(CMaterial* material)
{
    material->incRef();
    m_materials.push_back(material);
    m_idMap.emplace(material->getId(), material);
}

CMaterial* C3DEngine::createMaterial()
{
    CMaterial* material = newMaterial();
    material->setId(createCode()); // unregistered yet: only takes the id
    registerMaterial(material);
    return material;
}

CMaterial* C3DEngine::createUnregisteredMaterial()
{
    CMaterial* material = newMaterial();
    material->setId(createCode());
    return material;
}

CMaterial* C3DEngine::findMaterialById(const SCode& id)
{
    auto it = m_idMap.find(id);
    return it == m_idMap.end() ? nullptr : it->second;
}

// Corners run from (u0, v0) to +u, then both, then +v, each pulled inward by inset so that
// filtering at an edge does not reach the next cell. Origins stay on a 32 by 32 grid whatever
// extent is. With the constructor's values tile 33 is column 1, row 1, and its u and v run from
// 17/512 to 31/512.
void C3DEngine::fillTiles(float inset, float extent)
{
    for (int i = 0; i < kTileCount; ++i) {
        const float u0 = static_cast<float>(i % kTilesPerRow) / 32.0f;
        const float v0 = static_cast<float>(i / kTilesPerRow) / 32.0f;
        STileCoordinates& t = m_tiles[i];
        t.u[0] = u0 + inset;
        t.v[0] = v0 + inset;
        t.u[1] = u0 + extent - inset;
        t.v[1] = v0 + inset;
        t.u[2] = u0 + extent - inset;
        t.v[2] = v0 + extent - inset;
        t.u[3] = u0 + inset;
        t.v[3] = v0 + extent - inset;
    }
}

void C3DEngine::setTileTextureMetrics(float cellsPerRow, float atlasSize)
{
    // The negated test refuses NaN as well as zero and below; the tiles then keep their values.
    if (!(cellsPerRow > 0.0f) || !(atlasSize > 0.0f))
        return;
    fillTiles(0.5f / atlasSize, 1.0f / cellsPerRow);
}

void C3DEngine::resetQuadTextureCoordinates()
{
    m_quad.u[0] = 0.0f;
    m_quad.v[0] = 0.0f;
    m_quad.u[1] = 1.0f;
    m_quad.v[1] = 0.0f;
    m_quad.u[2] = 1.0f;
    m_quad.v[2] = 1.0f;
    m_quad.u[3] = 0.0f;
    m_quad.v[3] = 1.0f;
}

// An index out of range takes the nearest end: -5 gives tile 0 and 5000 gives tile 1023.
const STileCoordinates& C3DEngine::getTile(int index) const
{
    return m_tiles[std::clamp(index, 0, kTileCount - 1)];
}

// ---------------------------------------------------------------------------

CMaterial* findMaterialByIdLinear(const SCode& id, C3DEngine* engine)
{
    if (!engine)
        return nullptr;
    // With duplicate ids the first in list order wins; unregistered materials are not found.
    for (CMaterial* m : engine->materials())
        if (compareCode(m->getId(), id))
            return m;
    return nullptr;
}

CMaterial* findMaterialByNameLinear(const CQelString& name, C3DEngine* engine)
{
    if (!engine)
        return nullptr;
    for (CMaterial* m : engine->materials())
        if (m->getName().equals(name))
            return m;
    return nullptr;
}

CMaterial* findMaterialByName(const CQelString& name, C3DEngine* engine)
{
    if (!engine)
        return nullptr;
    // Equal keys keep their insertion order: the lower bound is the earliest.
    auto it = engine->nameMap().lower_bound(name);
    // lower_bound stops at the first key not less than name, which may be a different name, hence
    // the second test.
    if (it == engine->nameMap().end() || !it->first.equals(name))
        return nullptr;
    return it->second;
}

SCode materialIdForName(const CQelString& name, C3DEngine* engine)
{
    CMaterial* m = findMaterialByName(name, engine);
    return m ? m->getId() : SCode();
}

CMaterial* findMaterialByIdVirtual(const SCode& id, C3DEngine* engine)
{
    return engine ? engine->findMaterialById(id) : nullptr;
}

namespace {
struct SStandardColour {
    const char16_t* name;
    float r, g, b;
};
constexpr float k128 = 128.0f / 255.0f;
constexpr float k192 = 192.0f / 255.0f;
const SStandardColour kStandardColours[16] = {
    {u"White", 1, 1, 1},       {u"Black", 0, 0, 0},          {u"Aqua", 0, 1, 1},        {u"Blue", 0, 0, 1},
    {u"Fuchsia", 1, 0, 1},     {u"Gray", 0.5f, 0.5f, 0.5f},  {u"Green", 0, 1, 0},       {u"Lime", 0, 1, 0},
    {u"Maroon", k128, 0, 0},   {u"Navy", 0, 0, k128},        {u"Olive", k128, k128, 0}, {u"Purple", k128, 0, k128},
    {u"Red", 1, 0, 0},         {u"Silver", k192, k192, k192}, {u"Teal", 0, k128, k128}, {u"Yellow", 1, 1, 0},
};
const SStandardColour& standardColour(int index)
{
    return kStandardColours[(index >= 0 && index < 15) ? index : 15];
}
} // namespace

CQelString standardColorName(int index) { return CQelString(standardColour(index).name, false); }

CVector3 standardColorValue(int index)
{
    const SStandardColour& c = standardColour(index);
    return CVector3(c.r, c.g, c.b);
}
