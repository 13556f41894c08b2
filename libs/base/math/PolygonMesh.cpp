/*
 * Stores a polygon mesh as five tables of byte records (faces, loops, edges, half-edges, vertices)
 * that link to each other by index, with -1 for no link. A description fixes the user data that
 * follows the links in a record. Removing a record moves the table's last one into the gap and
 * renumbers the links to it, so an index is valid only until the next removal, while a record's id
 * stays with it. Handles keep both and find their record again through the id. Face edits go
 * through the mesh's link and unlink functions, which keep corner chains, loops and shared edges
 * in step.
 */
#include "math/PolygonMesh.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#include "core/Log.h"

using namespace PolyField;

namespace {

// Position of the highest set bit: 5 gives 3, so 1 << significantBits(5) is 8, a power of two
// above the argument. The table capacities are chosen this way.
int significantBits(int n) { return n <= 0 ? 0 : std::bit_width(static_cast<unsigned>(n)); }

void appendNumber(std::string& out, int v) { out += std::to_string(v); }

// A float as a stream writes it by default (six significant digits).
void appendNumber(std::string& out, float v)
{
    char buffer[48];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    out.append(buffer, r.ptr);
}

// Sends one log line per line of text. Empty lines in the middle are kept, but a final newline
// adds no empty line, and empty text logs nothing.
void logText(const std::string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            if (start < text.size())
                qelLogLine(std::string_view(text).substr(start));
            break;
        }
        qelLogLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Descriptions

CPolyMeshDescription::CPolyMeshDescription()
    : m_vertex(new DataDescription), m_edge(new DataDescription), m_edgeSide(new DataDescription),
      m_face(new DataDescription), m_halfEdge(new DataDescription), m_halfEdge2(new DataDescription)
{
    // A vertex always begins with a 12-byte position; initVertexRecord relies on this when it
    // writes three floats at the start of the vertex data.
    m_vertex->setSize(12);
    m_vertex->addAttribute(DataAttribute::position());
}

CPolyMeshDescription::~CPolyMeshDescription()
{
    m_halfEdge2.release();
    m_halfEdge.release();
    m_face.release();
    m_edgeSide.release();
    m_edge.release();
    m_vertex.release();
}

// To be called once all attributes are added and before a mesh takes its record sizes from the
// layouts.
void CPolyMeshDescription::finish()
{
    m_vertex->finish();
    m_edge->finish();
    m_edgeSide->finish();
    m_face->finish();
    m_halfEdge->finish();
    m_halfEdge2->finish();
}

namespace {

CPolyMeshDescription* makeStandard(bool vertexUV, bool bones)
{
    CPolyMeshDescription* d = new CPolyMeshDescription;
    d->incRef(); // held for the rest of the process
    DataDescription* v = d->getVertexLayout();
    v->addAttribute(DataAttribute::position());
    v->addAttribute(DataAttribute::normal());
    v->addAttribute(DataAttribute::flags());
    // Texture coordinates go either on the vertex, shared by all its corners, or on the half-edge,
    // where two faces meeting at a vertex can have different ones.
    if (vertexUV)
        v->addAttribute(DataAttribute::uv());
    if (bones) {
        v->addAttribute(DataAttribute::boneIndex());
        v->addAttribute(DataAttribute::boneWeight());
    }
    if (!vertexUV)
        d->getHalfEdgeLayout()->addAttribute(DataAttribute::uv());
    d->getFaceLayout()->addAttribute(DataAttribute::material());
    d->finish();
    return d;
}

} // namespace

CPolyMeshDescription* CPolyMeshDescription::getUVDescription()
{
    // Built on the first call and shared by later callers, so a change to this description would
    // reach all meshes that use it.
    static CPolyMeshDescription* d = makeStandard(true, false);
    return d;
}

CPolyMeshDescription* CPolyMeshDescription::getCornerUVDescription()
{
    static CPolyMeshDescription* d = makeStandard(false, false);
    return d;
}

CPolyMeshDescription* CPolyMeshDescription::getSkinnedDescription()
{
    static CPolyMeshDescription* d = makeStandard(false, true);
    return d;
}

// ---------------------------------------------------------------------------
// Handles

void BaseAccessor::bind(CPolyMesh* mesh, int table, int index)
{
    // Reads the id from the record, so index must name a live one. From here on the id identifies
    // the record and the index is just a remembered position.
    m_mesh = mesh;
    m_index = index;
    m_id = mesh->getRecordId(table, index);
}

int BaseAccessor::resolve(int table) const
{
    // The remembered index is tried first and trusted only if the record there still carries the
    // id. Otherwise the record has moved, and the index is looked up by id and remembered again. A
    // removed record gives -1.
    if (m_id == -1 || !m_mesh)
        return -1;
    if (m_index >= 0 && m_index < m_mesh->getCount(table) && m_mesh->getRecordId(table, m_index) == m_id)
        return m_index;
    const int found = m_mesh->findId(table, m_id);
    if (found >= 0)
        m_index = found;
    return found;
}

bool BaseAccessor::isValid() const
{
    if (m_id == -1 || !m_mesh || m_index < 0)
        return false;
    return resolve(getType()) >= 0;
}

// Creates a new vertex record, whereas the constructor with an index makes a handle to an existing
// one.
CPolyVertex::CPolyVertex(CPolyMesh* mesh) { bind(mesh, ptVertex, mesh->newVertexRecord()); }

CPolyVertex::CPolyVertex(CPolyMesh* mesh, int index) { bind(mesh, ptVertex, index); }

DataAccess CPolyVertex::getData() const { return m_mesh->vertexData(getIndex()); }

bool CPolyVertex::isIsolated() const { return m_mesh->get(ptVertex, getIndex(), vertexFirstHalfEdge) == -1; }

int CPolyVertex::getCornerCount() const
{
    int n = 0;
    // The chain of corners around a vertex ends with -1; it is not a ring like the half-edges of a
    // loop. A face that uses the vertex twice is counted twice.
    for (int h = m_mesh->get(ptVertex, getIndex(), vertexFirstHalfEdge); h != -1;
         h = m_mesh->get(ptHalfEdge, h, heNextAround))
        ++n;
    return n;
}

// Takes away the record alone and does not unlink half-edges that still name this vertex, so the
// vertex has to be isolated first. The last vertex moves into its index.
void CPolyVertex::remove()
{
    const int v = getIndex();
    if (v < 0)
        return;
    m_mesh->removeVertexRecord(v);
}

CPolyEdge::CPolyEdge(CPolyMesh* mesh, int index) { bind(mesh, ptEdge, index); }

bool CPolyEdge::hasFirstSide() const { return m_mesh->get(ptEdge, getIndex(), edgeFirst) != -1; }

bool CPolyEdge::hasSecondSide() const { return m_mesh->get(ptEdge, getIndex(), edgeSecond) != -1; }

CPolyVertex CPolyEdge::getVertex(bool second) const
{
    // A side's vertex is the start of its half-edge. The two sides run in opposite directions, so
    // the two calls give the two ends; for a side without a face the handle is empty.
    const int h = m_mesh->get(ptEdge, getIndex(), second ? edgeSecond : edgeFirst);
    if (h == -1)
        return CPolyVertex();
    const int v = m_mesh->get(ptHalfEdge, h, heVertex);
    return v == -1 ? CPolyVertex() : CPolyVertex(m_mesh, v);
}

DataAccess CPolyEdge::getData() const { return m_mesh->edgeData(getIndex()); }

DataAccess CPolyEdge::getSideData(bool second) const { return m_mesh->edgeSideData(getIndex(), second); }

CPolyFace::CPolyFace(CPolyMesh* mesh)
{
    // A face gets its loop at once, linked both ways, because addVertex appends to that loop
    // without creating one. The loop starts with no corners.
    const int f = mesh->newFaceRecord();
    const int l = mesh->newLoopRecord();
    mesh->set(ptFace, f, faceFirstLoop, l);
    mesh->set(ptLoop, l, loopFace, f);
    bind(mesh, ptFace, f);
}

CPolyFace::CPolyFace(CPolyMesh* mesh, int index) { bind(mesh, ptFace, index); }

int CPolyFace::getVertexCount() const
{
    const int loop = m_mesh->get(ptFace, getIndex(), faceFirstLoop);
    if (loop == -1)
        return 0;
    const int first = m_mesh->get(ptLoop, loop, loopFirstHalfEdge);
    if (first == -1)
        return 0;
    // The half-edges of a loop form a ring, so the walk stops on reaching the first again. Corners
    // of a second loop are not counted.
    int n = 1;
    for (int h = m_mesh->get(ptHalfEdge, first, heNext); h != first && h != -1; h = m_mesh->get(ptHalfEdge, h, heNext))
        ++n;
    return n;
}

int CPolyFace::getCorner(int i) const
{
    // Returns a half-edge index, or -1 for a negative i, an empty face or an i past the end: in a
    // triangle, i = 3 steps back onto the first half-edge and fails. The walk starts over on each
    // call, so visiting all corners this way takes quadratic time.
    if (i < 0)
        return -1;
    const int loop = m_mesh->get(ptFace, getIndex(), faceFirstLoop);
    if (loop == -1)
        return -1;
    const int first = m_mesh->get(ptLoop, loop, loopFirstHalfEdge);
    int h = first;
    for (int k = 0; k < i && h != -1; ++k) {
        h = m_mesh->get(ptHalfEdge, h, heNext);
        if (h == first)
            return -1;
    }
    return h;
}

CPolyVertex CPolyFace::getVertex(int i) const
{
    const int h = getCorner(i);
    const int v = h == -1 ? -1 : m_mesh->get(ptHalfEdge, h, heVertex);
    return v == -1 ? CPolyVertex() : CPolyVertex(m_mesh, v);
}

CPolyEdge CPolyFace::getEdge(int i) const
{
    // Edge i runs from corner i to the next one. The handle is empty where linkEdge made no link,
    // for example between two corners on the same vertex.
    const int h = getCorner(i);
    const int e = h == -1 ? -1 : m_mesh->get(ptHalfEdge, h, heEdge);
    return e == -1 ? CPolyEdge() : CPolyEdge(m_mesh, e);
}

// Returns the stored normal, which is (0, 1, 0) in a new face; adding or moving corners does not
// update it.
CVector3 CPolyFace::getNormal() const
{
    const int f = getIndex();
    return CVector3(m_mesh->getFloat(ptFace, f, faceNormal), m_mesh->getFloat(ptFace, f, faceNormal + 4),
                    m_mesh->getFloat(ptFace, f, faceNormal + 8));
}

float CPolyFace::getPlaneDistance() const { return m_mesh->getFloat(ptFace, getIndex(), faceDistance); }

DataAccess CPolyFace::getData() const { return m_mesh->faceData(getIndex()); }

// The corner must exist: the -1 that getCorner gives for a bad i is not checked here or in the two
// functions below.
DataAccess CPolyFace::getCornerData(int i) const { return m_mesh->halfEdgeData(getCorner(i)); }

DataAccess CPolyFace::getCornerData2(int i) const { return m_mesh->halfEdge2Data(getCorner(i)); }

DataAccess CPolyFace::getCornerVertexData(int i) const
{
    return m_mesh->vertexData(m_mesh->get(ptHalfEdge, getCorner(i), heVertex));
}

int CPolyFace::vertexIndexOf(const BaseAccessor& vertex) const
{
    // Whatever the handle's static type, it names a vertex here.
    return CPolyVertex(vertex).getIndex();
}

void CPolyFace::addVertex(const BaseAccessor& vertex)
{
    const int f = getIndex();
    const int v = vertexIndexOf(vertex);
    CPolyMesh* m = m_mesh;
    const int h = m->newHalfEdgeRecord();
    // Vertex and loop links come before the edges, because linkEdge finds both ends of an edge
    // through them.
    m->linkToVertex(v, h);
    m->appendToLoop(m->get(ptFace, f, faceFirstLoop), h);
    const int p = m->get(ptHalfEdge, h, hePrevious);
    // The previous last corner had an edge back to the first one; it now leads to the new corner
    // and must be linked again. Adding A and B gives one edge with both sides used; adding C frees
    // the second side, then makes B-C and C-A.
    if (p != h) {
        m->unlinkEdge(p);
        m->linkEdge(p);
    }
    m->linkEdge(h);
}

void CPolyFace::setVertex(int i, const BaseAccessor& vertex)
{
    CPolyMesh* m = m_mesh;
    const int h = getCorner(i);
    const int v = vertexIndexOf(vertex);
    if (m->get(ptHalfEdge, h, heVertex) == v)
        return;
    // The vertex is an end of two edges, the one arriving from p and the one leaving at h. Both
    // are released while the old vertex is still in place and linked again after the change, so
    // each can pair up with a different neighbour.
    const int p = m->get(ptHalfEdge, h, hePrevious);
    // Unlinking an edge may remove an edge record, which moves another edge
    // but never a half-edge: h and p stay where they are.
    if (p != h) {
        m->unlinkEdge(p);
        m->unlinkEdge(h);
    }
    m->unlinkFromVertex(m->get(ptHalfEdge, h, heVertex), h);
    m->linkToVertex(v, h);
    if (p != h) {
        m->linkEdge(p);
        m->linkEdge(h);
    }
}

void CPolyFace::swapVertices(int i, int j)
{
    if (i == j)
        return;
    // Both handles are taken before the first change, since after it corner i no longer tells
    // which vertex it had.
    const CPolyVertex vi = getVertex(i);
    const CPolyVertex vj = getVertex(j);
    setVertex(i, vj);
    setVertex(j, vi);
}

void CPolyFace::removeCorner(int i) { removeCornerHalfEdge(getCorner(i)); }

void CPolyFace::removeCornerHalfEdge(int h)
{
    CPolyMesh* m = m_mesh;
    if (h < 0)
        return;
    const int f = getIndex();
    // Read now, because unlinkFromLoop clears the links of h.
    const int p = m->get(ptHalfEdge, h, hePrevious);
    m->unlinkEdge(h);
    const int loop = f >= 0 ? m->get(ptFace, f, faceFirstLoop) : -1;
    m->unlinkFromLoop(loop, h);
    m->unlinkFromVertex(-1, h);
    if (p != h && p != -1) {
        // The edge from p used to end at h. With h out of the loop, p leads to the corner after
        // it, so its edge is looked up anew.
        m->unlinkEdge(p);
        m->linkEdge(p);
    }
    // Comes last, since it moves the last half-edge into index h and may thereby renumber p.
    // Removing the final corner leaves the face with an empty loop.
    m->removeHalfEdgeRecord(h);
}

void CPolyFace::removeVertex(const BaseAccessor& vertex)
{
    CPolyMesh* m = m_mesh;
    const int v = vertexIndexOf(vertex);
    const int loop = m->get(ptFace, getIndex(), faceFirstLoop);
    if (v < 0 || loop == -1)
        return;
    // Collect the ids first: removals move records around.
    std::vector<int> ids;
    // The vertex's chain also holds corners of other faces, so they are filtered by loop. The same
    // face can appear more than once.
    for (int h = m->get(ptVertex, v, vertexFirstHalfEdge); h != -1; h = m->get(ptHalfEdge, h, heNextAround))
        if (m->get(ptHalfEdge, h, heLoop) == loop)
            ids.push_back(m->getRecordId(ptHalfEdge, h));
    for (int id : ids) {
        const int h = m->findId(ptHalfEdge, id);
        if (h >= 0)
            removeCornerHalfEdge(h);
    }
}

void CPolyFace::remove()
{
    CPolyMesh* m = m_mesh;
    const int f = getIndex();
    if (f < 0)
        return;
    const int loop = m->get(ptFace, f, faceFirstLoop);
    if (loop != -1) {
        // The loop's first half-edge is read afresh each time round: unlinkFromLoop moves it on to
        // the next corner, or to -1 after the last.
        for (int h = m->get(ptLoop, loop, loopFirstHalfEdge); h != -1; h = m->get(ptLoop, loop, loopFirstHalfEdge)) {
            m->unlinkEdge(h);
            m->unlinkFromLoop(loop, h);
            m->unlinkFromVertex(-1, h);
            // Moves the last half-edge into h's place; the loop's links are
            // renumbered with it.
            m->removeHalfEdgeRecord(h);
        }
        // Face and loop let go of each other before either record is removed, so no stale index is
        // left to name the record that moves into the gap.
        m->set(ptLoop, loop, loopFace, -1);
        m->set(ptFace, f, faceFirstLoop, -1);
        m->removeLoopRecord(loop);
    }
    m->removeFaceRecord(m->findId(ptFace, m_id));
    // The handle is emptied. Other handles to this face still hold the id and find nothing. The
    // vertices stay in the mesh, even those left without a corner.
    m_id = -1;
    m_index = -1;
    m_mesh = nullptr;
}

// ---------------------------------------------------------------------------
// The mesh

CPolyMesh::CPolyMesh(CPolyMeshDescription* description) : m_description(description)
{
    computeRecordSizes(m_recordSize);
}

CPolyMesh::~CPolyMesh()
{
    // Objects held in the records are released in a first pass, while the arrays that describe
    // them still exist; freeing a byte array releases none of them.
    for (int t = 0; t < kPolyTableCount; ++t)
        for (int i = 0; i < m_count[t]; ++i)
            releaseRecordObjects(t, i);
    for (int t = 0; t < kPolyTableCount; ++t) {
        delete[] m_records[t];
        m_records[t] = nullptr;
        m_ids[t].clear();
    }
}

// User data follows the fixed links. An edge record holds one block for the edge and then one for
// each of its two sides. Loops have no user data.
void CPolyMesh::computeRecordSizes(int32_t sizes[kPolyTableCount]) const
{
    const CPolyMeshDescription* d = m_description;
    sizes[ptFace] = faceBlock + d->getFaceSize();
    sizes[ptLoop] = loopSize;
    sizes[ptEdge] = edgeBlock + d->getEdgeSize() + 2 * d->getEdgeSideSize();
    sizes[ptHalfEdge] = heBlock + d->getHalfEdgeSize() + d->getHalfEdge2Size();
    sizes[ptVertex] = vertexExtra + d->getVertexSize();
}

// Takes over a changed description. A table that has records keeps its old size, as their bytes
// are laid out for it, and the result is then false.
bool CPolyMesh::updateRecordSizes()
{
    int32_t sizes[kPolyTableCount];
    computeRecordSizes(sizes);
    bool all = true;
    for (int t = 0; t < kPolyTableCount; ++t) {
        if (sizes[t] == m_recordSize[t])
            continue;
        if (m_count[t] > 0) {
            all = false;
            continue;
        }
        // An empty table drops its array, laid out for the old size.
        delete[] m_records[t];
        m_records[t] = nullptr;
        m_capacity[t] = 0;
        m_recordSize[t] = sizes[t];
    }
    return all;
}

// Fields are byte offsets into a record. Copying with memcpy lets a byte array hold integers and
// floats without alignment or aliasing trouble. Neither index nor field is checked here.
int32_t CPolyMesh::get(int table, int index, int field) const
{
    int32_t v;
    std::memcpy(&v, record(table, index) + field, sizeof v);
    return v;
}

void CPolyMesh::set(int table, int index, int field, int32_t value)
{
    std::memcpy(record(table, index) + field, &value, sizeof value);
}

float CPolyMesh::getFloat(int table, int index, int field) const
{
    float v;
    std::memcpy(&v, record(table, index) + field, sizeof v);
    return v;
}

void CPolyMesh::setFloat(int table, int index, int field, float value)
{
    std::memcpy(record(table, index) + field, &value, sizeof value);
}

int CPolyMesh::findId(int table, int id) const
{
    if (id < 0)
        return -1;
    // The map holds just the records whose id differs from their index. An id that is not in it
    // can still be at the index of the same number, which the record itself confirms.
    const auto it = m_ids[table].find(id);
    if (it != m_ids[table].end())
        return it->second;
    if (id < m_count[table] && getRecordId(table, id) == id)
        return id;
    return -1;
}

// This view and the ones below address the table's own storage. Creating or removing a record in
// the same table can replace or shift that storage, so fetch the view again afterwards.
DataAccess CPolyMesh::vertexData(int v) const
{
    return DataAccess(record(ptVertex, v) + vertexBlock, m_description->getVertexLayout());
}

DataAccess CPolyMesh::faceData(int f) const
{
    return DataAccess(record(ptFace, f) + faceBlock, m_description->getFaceLayout());
}

DataAccess CPolyMesh::edgeData(int e) const
{
    return DataAccess(record(ptEdge, e) + edgeBlock, m_description->getEdgeLayout());
}

DataAccess CPolyMesh::edgeSideData(int e, bool second) const
{
    // The second side's block follows the first: with 8 bytes of edge data and 4 per side, the
    // sides start at edgeBlock + 8 and edgeBlock + 12.
    const int offset = edgeBlock + m_description->getEdgeSize() + (second ? m_description->getEdgeSideSize() : 0);
    return DataAccess(record(ptEdge, e) + offset, m_description->getEdgeSideLayout());
}

DataAccess CPolyMesh::halfEdgeData(int h) const
{
    return DataAccess(record(ptHalfEdge, h) + heBlock, m_description->getHalfEdgeLayout());
}

DataAccess CPolyMesh::halfEdge2Data(int h) const
{
    return DataAccess(record(ptHalfEdge, h) + heBlock + m_description->getHalfEdgeSize(),
                      m_description->getHalfEdge2Layout());
}

// Must run while the record's bytes are still in place, so the remove functions call it before the
// last record is copied over them. Loops fall to the default case, having no user data.
void CPolyMesh::releaseRecordObjects(int table, int index)
{
    const CPolyMeshDescription* d = m_description;
    auto release = [](DataAccess a) {
        if (a.getDescription()->holdsObjects())
            a.releaseObjects();
    };
    switch (table) {
    case ptFace:
        release(faceData(index));
        break;
    case ptEdge:
        release(edgeData(index));
        if (d->getEdgeSideLayout()->holdsObjects()) {
            edgeSideData(index, false).releaseObjects();
            edgeSideData(index, true).releaseObjects();
        }
        break;
    case ptHalfEdge:
        release(halfEdgeData(index));
        release(halfEdge2Data(index));
        break;
    case ptVertex:
        release(vertexData(index));
        break;
    default:
        break;
    }
}

// Counterpart of releaseRecordObjects for new records, whose bytes do not hold any object yet.
void CPolyMesh::clearRecordObjects(int table, int index)
{
    const CPolyMeshDescription* d = m_description;
    auto clear = [](DataAccess a) {
        if (a.getDescription()->holdsObjects())
            a.clearObjects();
    };
    switch (table) {
    case ptFace:
        clear(faceData(index));
        break;
    case ptEdge:
        clear(edgeData(index));
        if (d->getEdgeSideLayout()->holdsObjects()) {
            edgeSideData(index, false).clearObjects();
            edgeSideData(index, true).clearObjects();
        }
        break;
    case ptHalfEdge:
        clear(halfEdgeData(index));
        clear(halfEdge2Data(index));
        break;
    case ptVertex:
        clear(vertexData(index));
        break;
    default:
        break;
    }
}

void CPolyMesh::reallocate(int table, int capacity, int keep)
{
    uint8_t* block = nullptr;
    if (capacity > 0) {
        const size_t size = static_cast<size_t>(m_recordSize[table]);
        block = new uint8_t[static_cast<size_t>(capacity) * size];
        // Records move as plain bytes, and the objects they refer to move with them, so nothing is
        // released for the old block. Capacity 0 leaves the table without an array.
        const int n = std::min(keep, capacity);
        if (n > 0)
            std::memcpy(block, m_records[table], static_cast<size_t>(n) * size);
    }
    delete[] m_records[table];
    m_records[table] = block;
    m_capacity[table] = capacity;
}

int CPolyMesh::newRecord(int table)
{
    const int count = m_count[table];
    if (count >= m_capacity[table])
        reallocate(table, 1 << significantBits(count + 1), count);
    const int index = count;
    m_count[table] = count + 1;
    const int id = nextId(table);
    // Zero is a valid index, so zeroed links would point at record 0; the init functions set them
    // to -1 before the record is used.
    std::memset(record(table, index), 0, static_cast<size_t>(m_recordSize[table]));
    set(table, index, 0, id);
    // Keeps the rule findId depends on: a map entry exists only where id and index differ.
    if (index != id)
        m_ids[table][id] = index;
    return index;
}

void CPolyMesh::initFaceRecord(int f)
{
    set(ptFace, f, faceFirstLoop, -1);
    set(ptFace, f, faceSecondLoop, -1);
    // The starting plane is y = 0, with its normal pointing up the y axis.
    setFloat(ptFace, f, faceNormal, 0.0f);
    setFloat(ptFace, f, faceNormal + 4, 1.0f);
    setFloat(ptFace, f, faceNormal + 8, 0.0f);
    setFloat(ptFace, f, faceDistance, 0.0f);
    clearRecordObjects(ptFace, f);
}

void CPolyMesh::initLoopRecord(int l)
{
    set(ptLoop, l, loopFirstHalfEdge, -1);
    set(ptLoop, l, loopFace, -1);
    set(ptLoop, l, loopNext, -1);
    set(ptLoop, l, loopPrevious, -1);
}

void CPolyMesh::initHalfEdgeRecord(int h)
{
    // Counts on the link fields from heEdge to hePreviousAround being consecutive 4-byte integers.
    // A link placed outside that range would start as 0 rather than -1.
    for (int field = heEdge; field <= hePreviousAround; field += 4)
        set(ptHalfEdge, h, field, -1);
    clearRecordObjects(ptHalfEdge, h);
}

void CPolyMesh::initVertexRecord(int v)
{
    set(ptVertex, v, vertexFirstHalfEdge, -1);
    for (int k = 0; k < 3; ++k)
        setFloat(ptVertex, v, vertexBlock + 4 * k, 0.0f);
    clearRecordObjects(ptVertex, v);
}

int CPolyMesh::newFaceRecord()
{
    const int f = newRecord(ptFace);
    initFaceRecord(f);
    return f;
}

int CPolyMesh::newLoopRecord()
{
    const int l = newRecord(ptLoop);
    initLoopRecord(l);
    return l;
}

int CPolyMesh::newEdgeRecord()
{
    const int e = newRecord(ptEdge);
    set(ptEdge, e, edgeFirst, -1);
    set(ptEdge, e, edgeSecond, -1);
    clearRecordObjects(ptEdge, e);
    return e;
}

int CPolyMesh::newHalfEdgeRecord()
{
    const int h = newRecord(ptHalfEdge);
    initHalfEdgeRecord(h);
    return h;
}

int CPolyMesh::newVertexRecord()
{
    const int v = newRecord(ptVertex);
    initVertexRecord(v);
    return v;
}

void CPolyMesh::shrinkAfterRemoval(int table, int oldCount)
{
    // Shrinks when less than a quarter is used: with capacity 16, going from 4 records to 3 gives
    // 1 << 3 = 8. The slack left over keeps alternate adding and removing from reallocating each
    // time.
    if (m_count[table] < m_capacity[table] / 4)
        reallocate(table, 1 << significantBits(oldCount), m_count[table]);
}

// Fills the gap with the last record, so a table has no holes. The record at a must already be
// unlinked, since links that still name it would afterwards mean the moved one.
void CPolyMesh::removeRecord(int table, int a)
{
    const int count = m_count[table];
    if (count <= 0 || a < 0 || a >= count)
        return;
    const int id = getRecordId(table, a);
    if (id != a)
        m_ids[table].erase(id);
    const int last = count - 1;
    // Removing index 1 from five records with ids 0 to 4 copies record 4 to index 1, enters id 4
    // -> 1 in the map and points the neighbours of 4 at 1. A record that lands on the index equal
    // to its id needs no entry.
    if (a != last) {
        const int lastId = getRecordId(table, last);
        if (lastId != last)
            m_ids[table].erase(lastId);
        if (lastId != a)
            m_ids[table][lastId] = a;
        std::memcpy(record(table, a), record(table, last), static_cast<size_t>(m_recordSize[table]));
        renumber(table, a, last, a);
    }
    m_count[table] = last;
    shrinkAfterRemoval(table, count);
}

void CPolyMesh::removeFaceRecord(int f)
{
    // The range is checked here as well as in removeRecord, because the objects are released
    // first. The edge, half-edge and vertex versions do the same.
    if (f < 0 || f >= m_count[ptFace])
        return;
    releaseRecordObjects(ptFace, f);
    removeRecord(ptFace, f);
}

void CPolyMesh::removeLoopRecord(int l) { removeRecord(ptLoop, l); }

void CPolyMesh::removeEdgeRecord(int e)
{
    if (e < 0 || e >= m_count[ptEdge])
        return;
    releaseRecordObjects(ptEdge, e);
    removeRecord(ptEdge, e);
}

void CPolyMesh::removeHalfEdgeRecord(int h)
{
    if (h < 0 || h >= m_count[ptHalfEdge])
        return;
    releaseRecordObjects(ptHalfEdge, h);
    removeRecord(ptHalfEdge, h);
}

void CPolyMesh::removeVertexRecord(int v)
{
    if (v < 0 || v >= m_count[ptVertex])
        return;
    releaseRecordObjects(ptVertex, v);
    removeRecord(ptVertex, v);
}

// Redirects the links of neighbouring records from index o to n. The moved record's own links are
// read from its copy at a, so the copy has to be made before this call.
int CPolyMesh::renumber(int table, int a, int o, int n)
{
    switch (table) {
    case ptFace:
        // A face's loops form a list that ends with -1; both of its lists are walked, and each
        // loop is told the new face index.
        for (int field : {faceFirstLoop, faceSecondLoop})
            for (int l = get(ptFace, a, field); l != -1; l = get(ptLoop, l, loopNext))
                set(ptLoop, l, loopFace, n);
        break;
    case ptLoop: {
        const int f = get(ptLoop, a, loopFace);
        if (f != -1) {
            if (get(ptFace, f, faceFirstLoop) == o)
                set(ptFace, f, faceFirstLoop, n);
            if (get(ptFace, f, faceSecondLoop) == o)
                set(ptFace, f, faceSecondLoop, n);
        }
        // A link that names the moved record itself has to be followed to the copy at a, as the
        // old place is about to be dropped.
        const int next = self(get(ptLoop, a, loopNext), o, a);
        const int previous = self(get(ptLoop, a, loopPrevious), o, a);
        if (next != -1)
            set(ptLoop, next, loopPrevious, n);
        if (previous != -1)
            set(ptLoop, previous, loopNext, n);
        const int first = get(ptLoop, a, loopFirstHalfEdge);
        if (first != -1) {
            int h = first;
            do {
                set(ptHalfEdge, h, heLoop, n);
                h = get(ptHalfEdge, h, heNext);
            } while (h != first && h != -1);
        }
        break;
    }
    case ptEdge:
        for (int field : {edgeFirst, edgeSecond}) {
            const int h = get(ptEdge, a, field);
            if (h != -1)
                set(ptHalfEdge, h, heEdge, n);
        }
        break;
    case ptHalfEdge: {
        // A one-corner loop links the half-edge to itself.
        const int previous = self(get(ptHalfEdge, a, hePrevious), o, a);
        const int next = self(get(ptHalfEdge, a, heNext), o, a);
        if (previous != -1)
            set(ptHalfEdge, previous, heNext, n);
        if (next != -1)
            set(ptHalfEdge, next, hePrevious, n);
        // The chain around a vertex is not a ring, so these two cannot name the moved half-edge
        // itself.
        const int previousAround = get(ptHalfEdge, a, hePreviousAround);
        const int nextAround = get(ptHalfEdge, a, heNextAround);
        if (previousAround != -1)
            set(ptHalfEdge, previousAround, heNextAround, n);
        if (nextAround != -1)
            set(ptHalfEdge, nextAround, hePreviousAround, n);
        const int e = get(ptHalfEdge, a, heEdge);
        if (e != -1) {
            // Edge, loop and vertex each name particular half-edges, so they are changed only if
            // the one they name is the moved one.
            if (get(ptEdge, e, edgeFirst) == o)
                set(ptEdge, e, edgeFirst, n);
            if (get(ptEdge, e, edgeSecond) == o)
                set(ptEdge, e, edgeSecond, n);
        }
        const int l = get(ptHalfEdge, a, heLoop);
        if (l != -1 && get(ptLoop, l, loopFirstHalfEdge) == o)
            set(ptLoop, l, loopFirstHalfEdge, n);
        const int v = get(ptHalfEdge, a, heVertex);
        if (v != -1 && get(ptVertex, v, vertexFirstHalfEdge) == o)
            set(ptVertex, v, vertexFirstHalfEdge, n);
        break;
    }
    case ptVertex:
        for (int h = get(ptVertex, a, vertexFirstHalfEdge); h != -1; h = get(ptHalfEdge, h, heNextAround))
            set(ptHalfEdge, h, heVertex, n);
        break;
    default:
        break;
    }
    return n;
}

// Puts h at the front of the vertex's chain, so the corners are met in the reverse order of
// linking. h must not be in another chain, because its chain links are overwritten.
void CPolyMesh::linkToVertex(int v, int h)
{
    set(ptHalfEdge, h, heVertex, v);
    const int first = get(ptVertex, v, vertexFirstHalfEdge);
    set(ptHalfEdge, h, heNextAround, first);
    set(ptHalfEdge, h, hePreviousAround, -1);
    if (first != -1)
        set(ptHalfEdge, first, hePreviousAround, h);
    set(ptVertex, v, vertexFirstHalfEdge, h);
}

void CPolyMesh::unlinkFromVertex(int v, int h)
{
    // Passing -1 for v takes the vertex from the half-edge. Without a previous corner h was the
    // head of the chain, so the vertex itself must be moved on to the next one.
    if (v == -1)
        v = get(ptHalfEdge, h, heVertex);
    set(ptHalfEdge, h, heVertex, -1);
    if (v == -1)
        return;
    const int previous = get(ptHalfEdge, h, hePreviousAround);
    const int next = get(ptHalfEdge, h, heNextAround);
    if (previous == -1)
        set(ptVertex, v, vertexFirstHalfEdge, next);
    else
        set(ptHalfEdge, previous, heNextAround, next);
    if (next != -1)
        set(ptHalfEdge, next, hePreviousAround, previous);
    set(ptHalfEdge, h, heNextAround, -1);
    set(ptHalfEdge, h, hePreviousAround, -1);
}

void CPolyMesh::appendToLoop(int l, int h)
{
    const int first = get(ptLoop, l, loopFirstHalfEdge);
    // A first half-edge is linked to itself, so the ring holds from one corner on and the last
    // corner can be found as the one before the first.
    if (first == -1) {
        set(ptLoop, l, loopFirstHalfEdge, h);
        set(ptHalfEdge, h, heNext, h);
        set(ptHalfEdge, h, hePrevious, h);
        set(ptHalfEdge, h, heLoop, l);
        return;
    }
    const int last = get(ptHalfEdge, first, hePrevious);
    set(ptHalfEdge, h, heLoop, get(ptHalfEdge, last, heLoop));
    set(ptHalfEdge, last, heNext, h);
    set(ptHalfEdge, h, hePrevious, last);
    set(ptHalfEdge, h, heNext, first);
    set(ptHalfEdge, first, hePrevious, h);
}

// Inserts b into the ring that a belongs to. Vertex and edge links are not touched: the edge from
// a now ends at b, so the caller has to link it again. After the last corner this appends, since
// the loop's first half-edge stays.
void CPolyMesh::insertAfter(int a, int b)
{
    const int next = get(ptHalfEdge, a, heNext);
    set(ptHalfEdge, b, heLoop, get(ptHalfEdge, a, heLoop));
    set(ptHalfEdge, b, heNext, next);
    set(ptHalfEdge, b, hePrevious, a);
    set(ptHalfEdge, a, heNext, b);
    set(ptHalfEdge, next, hePrevious, b);
}

void CPolyMesh::unlinkFromLoop(int l, int h)
{
    if (l == -1)
        l = get(ptHalfEdge, h, heLoop);
    set(ptHalfEdge, h, heLoop, -1);
    const int next = get(ptHalfEdge, h, heNext);
    const int previous = get(ptHalfEdge, h, hePrevious);
    // If h was the loop's first half-edge, the next one takes over; if it was also the last one
    // left, the loop becomes empty.
    if (l != -1 && get(ptLoop, l, loopFirstHalfEdge) == h) {
        if (next == h) {
            set(ptLoop, l, loopFirstHalfEdge, -1);
            set(ptHalfEdge, h, heNext, -1);
            set(ptHalfEdge, h, hePrevious, -1);
            return;
        }
        set(ptLoop, l, loopFirstHalfEdge, next);
    } else if (next == h) {
        set(ptHalfEdge, h, heNext, -1);
        set(ptHalfEdge, h, hePrevious, -1);
        return;
    }
    if (previous != -1)
        set(ptHalfEdge, previous, heNext, next);
    if (next != -1)
        set(ptHalfEdge, next, hePrevious, previous);
    set(ptHalfEdge, h, heNext, -1);
    set(ptHalfEdge, h, hePrevious, -1);
}

// Finds or creates the edge from h's vertex to the next one. h must not have an edge yet, so
// callers unlink it first; otherwise the old edge would keep naming it. Two corners on the same
// vertex get no edge.
void CPolyMesh::linkEdge(int h)
{
    const int next = get(ptHalfEdge, h, heNext);
    if (next == -1)
        return;
    const int a = get(ptHalfEdge, h, heVertex);
    const int b = get(ptHalfEdge, next, heVertex);
    if (a == b || a == -1 || b == -1)
        return;
    int e = -1;
    // Looks among the corners at the far end b for a half-edge running back to a, and shares its
    // edge. With A -> B in one face and B -> A in another, both end up on one edge; two faces that
    // both run A -> B get separate edges.
    for (int g = get(ptVertex, b, vertexFirstHalfEdge); g != -1; g = get(ptHalfEdge, g, heNextAround)) {
        const int gn = get(ptHalfEdge, g, heNext);
        if (gn != -1 && get(ptHalfEdge, gn, heVertex) == a && get(ptHalfEdge, g, heEdge) != -1) {
            e = get(ptHalfEdge, g, heEdge);
            break;
        }
    }
    if (e == -1)
        e = newEdgeRecord();
    // An edge has room for two half-edges. If both sides are taken, h is left without an edge.
    if (get(ptEdge, e, edgeFirst) == -1)
        set(ptEdge, e, edgeFirst, h);
    else if (get(ptEdge, e, edgeSecond) == -1)
        set(ptEdge, e, edgeSecond, h);
    else
        return;
    set(ptHalfEdge, h, heEdge, e);
}

void CPolyMesh::unlinkEdge(int h)
{
    const int e = get(ptHalfEdge, h, heEdge);
    if (e == -1)
        return;
    if (get(ptEdge, e, edgeFirst) == h)
        set(ptEdge, e, edgeFirst, -1);
    else
        set(ptEdge, e, edgeSecond, -1);
    set(ptHalfEdge, h, heEdge, -1);
    // An edge without sides is removed, along with its user data. The last edge then moves into
    // its index, so edge indices held by the caller must be read again.
    if (get(ptEdge, e, edgeFirst) == -1 && get(ptEdge, e, edgeSecond) == -1)
        removeEdgeRecord(e);
}

// Directed search: finds the edge through a half-edge that runs from a to b. A border edge whose
// one half-edge runs b to a is missed, unless the overload below is asked to try both directions.
int CPolyMesh::findEdge(int a, int b) const
{
    for (int g = get(ptVertex, a, vertexFirstHalfEdge); g != -1; g = get(ptHalfEdge, g, heNextAround)) {
        const int gn = get(ptHalfEdge, g, heNext);
        if (gn != -1 && get(ptHalfEdge, gn, heVertex) == b && get(ptHalfEdge, g, heEdge) != -1)
            return get(ptHalfEdge, g, heEdge);
    }
    return -1;
}

int CPolyMesh::findEdge(int a, int b, bool eitherDirection) const
{
    const int e = findEdge(a, b);
    if (e != -1 || !eitherDirection)
        return e;
    return findEdge(b, a);
}

// Scans whole tables for a link that names record i, so its cost grows with the mesh. Being
// independent of the back links, it can confirm that a record is fully unlinked.
bool CPolyMesh::isUnreferenced(int table, int i) const
{
    auto anyOf = [&](int t, std::initializer_list<int> fields) {
        for (int r = 0; r < m_count[t]; ++r)
            for (int field : fields)
                if (get(t, r, field) == i)
                    return true;
        return false;
    };
    switch (table) {
    case ptFace:
        return !anyOf(ptLoop, {loopFace});
    case ptLoop:
        return !anyOf(ptFace, {faceFirstLoop, faceSecondLoop}) && !anyOf(ptLoop, {loopNext, loopPrevious}) &&
               !anyOf(ptHalfEdge, {heLoop});
    case ptEdge:
        return !anyOf(ptHalfEdge, {heEdge});
    case ptHalfEdge:
        return !anyOf(ptLoop, {loopFirstHalfEdge}) && !anyOf(ptVertex, {vertexFirstHalfEdge}) &&
               !anyOf(ptHalfEdge, {heNext, hePrevious, heNextAround, hePreviousAround}) &&
               !anyOf(ptEdge, {edgeFirst, edgeSecond});
    case ptVertex:
        return !anyOf(ptHalfEdge, {heVertex});
    default:
        return false;
    }
}

void CPolyMesh::setCapacity(int table, int capacity)
{
    // Records beyond the count are not kept; a capacity below the count
    // would cut live records off and is refused.
    if (capacity < m_count[table])
        return;
    reallocate(table, capacity, m_count[table]);
}

// Copies bytes alone, id and object references included. The id map, the neighbours' links and the
// objects of the overwritten record are left to the caller.
void CPolyMesh::copyRecord(int table, int from, int to)
{
    if (from == to)
        return;
    std::memcpy(record(table, to), record(table, from), static_cast<size_t>(m_recordSize[table]));
}

// Lowers the count without releasing objects, erasing the id from the map or changing links, so
// the caller must have dealt with these. The table may shrink, as after a removal.
void CPolyMesh::dropLastRecord(int table)
{
    const int count = m_count[table];
    if (count <= 0)
        return;
    m_count[table] = count - 1;
    shrinkAfterRemoval(table, count);
}

std::string CPolyMesh::faceText(int f) const
{
    std::string s = "Face ";
    appendNumber(s, f);
    s += ": (";
    const int l = get(ptFace, f, faceFirstLoop);
    const int first = l == -1 ? -1 : get(ptLoop, l, loopFirstHalfEdge);
    if (first != -1) {
        int h = first;
        do {
            if (h != first)
                s += ", ";
            appendNumber(s, get(ptHalfEdge, h, heVertex));
            // The line break after each index spreads the dump over several log lines: a triangle
            // gives "Face 5: (0", ", 1", ", 2" and ") - (0, 1, 0)".
            s += "\n";
            h = get(ptHalfEdge, h, heNext);
        } while (h != first && h != -1);
    }
    s += ") - (";
    appendNumber(s, getFloat(ptFace, f, faceNormal));
    s += ", ";
    appendNumber(s, getFloat(ptFace, f, faceNormal + 4));
    s += ", ";
    appendNumber(s, getFloat(ptFace, f, faceNormal + 8));
    s += ")";
    return s;
}

std::string CPolyMesh::vertexText(int v) const
{
    std::string s = "Vertex ";
    appendNumber(s, v);
    s += " (";
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            s += ", ";
        appendNumber(s, getFloat(ptVertex, v, vertexBlock + 4 * k));
    }
    s += ") - Faces:";
    // Prints one face index per corner, the most recently linked first, so a face that uses the
    // vertex twice appears twice. A half-edge outside any loop prints -1.
    for (int h = get(ptVertex, v, vertexFirstHalfEdge); h != -1; h = get(ptHalfEdge, h, heNextAround)) {
        s += " ";
        const int l = get(ptHalfEdge, h, heLoop);
        appendNumber(s, l == -1 ? -1 : get(ptLoop, l, loopFace));
    }
    return s;
}

void CPolyMesh::dumpFace(int f) const { logText(faceText(f)); }

void CPolyMesh::dumpVertex(int v) const { logText(vertexText(v)); }
