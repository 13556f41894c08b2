/*
 * Holds mesh geometry and draws it by recorded commands. A common base keeps the counts, the index
 * width and a bounding box that grows with uploads. One kind of collection stores vertices and
 * indices in canvas buffers, with an optional CPU copy; the other keeps them in memory and runs
 * each vertex through a chain of filters at draw time. Uploads are checked against the
 * collection's counts as they arrive, commands only when they are drawn. A buffered triangle list
 * can also be split into index ranges, which a cull shared by all collections leaves out when they
 * are hidden or out of view.
 */
#include "engine/VertexCollection.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "gl/VBOBuffer.h"
#include "math/Math3D.h"
#include "shader/forward/VertexFilter.h"
#include "vertex/VertexDescription.h"

// Chooses between 16 and 32 bits only; 8-bit indices are used when a collection is constructed
// with that type.
int indexTypeForVertexCount(int vertexCount)
{
    return vertexCount > kMaxVerticesFor16BitIndices ? kIndexType32 : kIndexType16;
}

// An unknown type counts as 32 bits, as it does in storeIndices, so buffer sizes and stored widths
// agree.
int indexSizeOfType(int indexType)
{
    switch (indexType) {
    case kIndexType8:
        return 1;
    case kIndexType16:
        return 2;
    default:
        return 4;
    }
}

// Integer division drops an incomplete last triangle or group of four: primitive 0 with 7 items
// gives 2 triangles, primitive 4 with 10 items gives 4. In the middle group each item after the
// first two adds a triangle, so 5 items give 3. Unknown primitives count as none.
int triangleCountOf(int primitive, int count)
{
    switch (primitive) {
    case 0:
        return count / 3;
    case 1:
    case 2:
    case 3:
    case 5:
        return count > 2 ? count - 2 : 0;
    case 4:
        return (count / 4) * 2;
    default:
        return 0;
    }
}

namespace {

// One cull for all collections; null means that nothing is left out.
const SIndexRangeCull* g_rangeCull = nullptr;
bool g_rangeCutting = true;
// Running totals over all collections. They only grow, so a figure for one frame is the difference
// of two readings. Hidden indices are counted in both totals.
int64_t g_indicesLeftOut = 0;
int64_t g_indicesHidden = 0;

} // namespace

// Keeps the pointer, not a copy: the cull must stay alive until another one or null is set.
void VertexCollection::setIndexRangeCull(const SIndexRangeCull* cull) { g_rangeCull = cull; }

const SIndexRangeCull* VertexCollection::getIndexRangeCull() { return g_rangeCull; }

// Switching this off makes draw ignore the cull without forgetting it.
void VertexCollection::setIndexRangeCutting(bool on) { g_rangeCutting = on; }

bool VertexCollection::getIndexRangeCutting() { return g_rangeCutting; }

int64_t VertexCollection::getIndicesLeftOut() { return g_indicesLeftOut; }

int64_t VertexCollection::getIndicesHidden() { return g_indicesHidden; }

namespace {

// Stores count values (32 or 16 bits) at index position first of dest, each
// cut or widened to the index type's width; a copy where the widths agree.
template <class Value>
void storeIndices(uint8_t* dest, int indexType, int first, int count, const Value* __restrict values)
{
    // The typed pointer makes first count indices, not bytes: position 5 is byte 10 of a 16-bit
    // buffer. Source and destination must not overlap.
    const auto store = [&](auto* __restrict out) {
        using Out = std::remove_reference_t<decltype(*out)>;
        if constexpr (sizeof(Out) == sizeof(Value)) {
            std::memcpy(out, values, size_t(count) * sizeof(Value));
        } else {
            // Narrowing keeps the low bits only, so 65537 stored in 16 bits becomes 1. The index
            // type has to be wide enough for the vertex count.
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<Out>(values[i]);
        }
    };
    switch (indexType) {
    case kIndexType8:
        store(dest + first);
        break;
    case kIndexType16:
        store(reinterpret_cast<uint16_t*>(dest) + first);
        break;
    default:
        store(reinterpret_cast<uint32_t*>(dest) + first);
        break;
    }
}

// Writes count values of the paged source from index position first, page
// by page: indices of the buffer's width with one copy a page, others
// converted a page at a time (no temporary copy of the whole source).
template <class Paged>
void storePagedIndices(uint8_t* dest, int indexType, int first, int count, const Paged& source)
{
    constexpr int kPage = Paged::kPageSize;
    for (int done = 0; done < count;) {
        // done is a multiple of the page size at each pass, so a copy starts at a page's first
        // value and never runs over its end. With pages of 4096, 10000 values go as 4096, 4096 and
        // 1808.
        const int n = count - done < kPage ? count - done : kPage;
        storeIndices(dest, indexType, first + done, n, &source[done]);
        done += n;
    }
}

} // namespace

// ---------------------------------------------------------------------------

VertexCommands::VertexCommands(int count) : m_commands(static_cast<size_t>(count > 0 ? count : 0)) {}

// Only the slot number is checked here. Whether first and count fit the geometry is tested at draw
// time, when the collection is known.
bool VertexCommands::setCommand(int i, int kind, int primitive, int first, int count)
{
    if (i < 0 || i >= getCount())
        return false;
    m_commands[size_t(i)] = VertexCommand{kind, primitive, first, count};
    return true;
}

// ---------------------------------------------------------------------------

VertexCollection::VertexCollection(int indexCount, int vertexCount, int indexType,
                                   CQelVertexDescription* description, VertexCommands* commands, CQelCanvas* canvas)
    : m_indexCount(indexCount > 0 ? indexCount : 0),
      m_vertexCount(vertexCount > 0 ? vertexCount : 0),
      m_commands(commands),
      m_vertexDescription(description),
      m_canvas(canvas),
      m_indexType(indexType)
{
    // Puts the box in the state from which the first point added defines it.
    resetBoundsForExtend(m_boundingBox);
}

VertexCollection::~VertexCollection() = default;

bool VertexCollection::uploadInside(int first, int count, int size) const
{
    // The sum is made in 64 bits so that a large first plus count cannot wrap to a small number.
    // With a size of 10, first 8 and count 2 pass, count 3 does not; an empty upload at 10 passes.
    return first >= 0 && count >= 0 && int64_t(first) + count <= size;
}

bool VertexCollection::clearIndices(int first, int count)
{
    if (count == 0)
        return true;
    // Must come before the vector is made: a negative count cast to size_t would ask for an
    // enormous allocation.
    if (!uploadInside(first, count, m_indexCount))
        return false;
    // Goes through the collection's own setIndices, so its checks apply too: a filter collection
    // without vertices refuses even index 0.
    const std::vector<uint32_t> zeros(static_cast<size_t>(count), 0u);
    return setIndices(first, count, zeros.data());
}

// Adds up the commands as recorded, whatever their kind; an index range left out by the cull still
// counts.
int VertexCollection::getTriangleCount()
{
    if (!m_commands)
        return 0;
    int total = 0;
    for (int i = 0; i < m_commands->getCount(); ++i) {
        const VertexCommand& c = m_commands->getCommand(i);
        total += triangleCountOf(c.primitive, c.count);
    }
    return total;
}

// Grows the box by count vertices laid out as the description says. It never shrinks: overwriting
// vertices keeps the old extent until resetBoundingBox is called and the vertices are uploaded
// again.
void VertexCollection::extendBoundingBox(const CQelVertexDescription* description, int count, const void* data)
{
    if (!description || !data || count <= 0)
        return;
    const int element = description->getPositionElement();
    if (element < 0 || element >= description->getElementCount())
        return;
    const CQelVertexProperty& position = description->getElement(element);
    // Positions with fewer than three components or made of bytes leave the box as it is. Of the
    // rest, shorts are decoded and other types are read as floats.
    if (position.count < 3 || position.type == kVertexComponentUnsignedByte)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int stride = description->getStride();
    for (int i = 0; i < count; ++i) {
        const uint8_t* at = bytes + size_t(i) * size_t(stride) + size_t(position.offset);
        if (position.type == kVertexComponentShort) {
            // Copied out with memcpy because the address need not be aligned for the component
            // type.
            int16_t q[3];
            std::memcpy(q, at, sizeof q);
            // w is the common scale and x, y, z the offset. With w 0.5 and x 10, a stored 4
            // becomes 4 * 0.5 + 10 = 12, so the box is in decoded units.
            const CVector4& d = m_positionDecode;
            extendBoxByPoint(m_boundingBox,
                             CVector3(float(q[0]) * d.w + d.x, float(q[1]) * d.w + d.y, float(q[2]) * d.w + d.z));
            continue;
        }
        float p[3];
        std::memcpy(p, at, sizeof p);
        extendBoxByPoint(m_boundingBox, CVector3(p[0], p[1], p[2]));
    }
}

// With 4 vertices the indices 0 to 3 pass. The cast is sound because the constructor turns a
// negative vertex count into 0.
bool VertexCollection::checkIndices(const uint32_t* indices, int count)
{
    for (int i = 0; i < count; ++i)
        if (indices[i] >= static_cast<uint32_t>(m_vertexCount))
            return false;
    return true;
}

void VertexCollection::resetBoundingBox()
{
    resetBoundsForExtend(m_boundingBox);
}

bool VertexCollection::commandInside(const VertexCommand& command)
{
    // Kind 0 draws vertices directly, so its range is measured against the vertex count; other
    // kinds are measured against the index count.
    const int size = command.kind == 0 ? m_vertexCount : m_indexCount;
    if (uploadInside(command.first, command.count, size))
        return true;
    // Reported once per collection, since the same command would otherwise fill the log on every
    // draw.
    if (!m_reportedBadCommand) {
        m_reportedBadCommand = true;
        qelLogLine("vertex collection: a draw command outside the collection's data is skipped");
    }
    return false;
}

// ---------------------------------------------------------------------------

VertexBlaster::VertexBlaster(int indexCount, int vertexCount, int indexType, CQelVertexDescription* description,
                             VertexCommands* commands, CQelCanvas* canvas, bool keepCpuCopy)
    : VertexCollection(indexCount, vertexCount, indexType, description, commands, canvas)
{
    // Multiplied in 64 bits, because the int products further down could overflow before any test
    // saw them.
    const int64_t indexBytes64 = int64_t(m_indexCount) * getIndexSize();
    const int64_t vertexBytes64 = int64_t(m_vertexCount) * vertexStride();
    if (indexBytes64 > INT32_MAX || vertexBytes64 > INT32_MAX) {
        // Buffers address at most 2 GiB: such a collection holds nothing.
        qelLogLine("vertex blaster: the geometry is too large for one buffer; it is left empty");
        // With both counts at 0 the buffers are made empty, and every later upload of one or more
        // elements is refused.
        m_indexCount = 0;
        m_vertexCount = 0;
    }
    const int indexBytes = m_indexCount * getIndexSize();
    const int vertexBytes = m_vertexCount * vertexStride();
    // The members release what was made when a later step throws.
    if (m_canvas) {
        // Created without data; setVertices and setIndices fill them. Without a canvas both stay
        // null and uploads reach only the CPU copy, if there is one.
        m_indexBuffer = m_canvas->createIndexBuffer(indexBytes, nullptr, 0, 0);
        m_vertexBuffer = m_canvas->createVertexBuffer(vertexBytes, nullptr, 0, 0);
    }
    if (keepCpuCopy) {
        m_cpuIndexBuffer = new CNormalIndexBuffer(indexBytes, nullptr, 0, 0);
        m_cpuVertexBuffer = new CNormalVertexBuffer(vertexBytes, nullptr, 0, 0);
    }
}

VertexBlaster::~VertexBlaster()
{
    m_cpuVertexBuffer.release();
    m_cpuIndexBuffer.release();
    m_vertexBuffer.release();
    m_indexBuffer.release();
}

int VertexBlaster::vertexStride() const
{
    return m_vertexDescription ? m_vertexDescription->getStride() : 0;
}

// Size of one set of geometry; the CPU copy is not added.
int64_t VertexBlaster::getByteSize() const
{
    return int64_t(getIndexSize()) * m_indexCount + int64_t(vertexStride()) * m_vertexCount;
}

// The cast relies on the constructor putting nothing but a CNormalIndexBuffer in this member. Null
// when no CPU copy was asked for.
const uint8_t* VertexBlaster::getCpuIndexData() const
{
    auto* cpu = static_cast<CNormalIndexBuffer*>(m_cpuIndexBuffer.get());
    return cpu ? cpu->getData() : nullptr;
}

const uint8_t* VertexBlaster::getCpuVertexData() const
{
    auto* cpu = static_cast<CNormalVertexBuffer*>(m_cpuVertexBuffer.get());
    return cpu ? cpu->getData() : nullptr;
}

// data must be laid out as the collection's vertex description says. The same bytes go to the
// canvas buffer and the CPU copy, so the two stay equal.
bool VertexBlaster::setVertices(int first, int count, const void* data)
{
    if (!data || !uploadInside(first, count, m_vertexCount))
        return false;
    if (count == 0)
        return true;
    extendBoundingBox(m_vertexDescription, count, data);
    const int stride = vertexStride();
    for (CQelVertexBuffer* buffer : {m_vertexBuffer.get(), m_cpuVertexBuffer.get()}) {
        if (!buffer)
            continue;
        void* p = nullptr;
        buffer->lock(first * stride, count * stride, &p, 1);
        // A lock that yields no pointer skips the copy for that buffer, and the result is still
        // true.
        if (p)
            std::memcpy(p, data, size_t(count) * size_t(stride));
        buffer->unlock();
    }
    return true;
}

bool VertexBlaster::setIndices(int first, int count, const uint32_t* indices)
{
    if (!indices || !uploadInside(first, count, m_indexCount))
        return false;
    for (CQelIndexBuffer* buffer : {m_indexBuffer.get(), m_cpuIndexBuffer.get()}) {
        if (!buffer || count == 0)
            continue;
        void* p = nullptr;
        // The whole buffer is locked because storeIndices counts first from the buffer's start.
        // Locking only the part to be written would apply the offset twice.
        buffer->lock(0, buffer->getSize(), &p, 0);
        if (p)
            storeIndices(static_cast<uint8_t*>(p), m_indexType, first, count, indices);
        buffer->unlock();
    }
    return true;
}

bool VertexBlaster::setShortIndicesPaged(int first, int count, const PagedShortIndexArray& indices)
{
    return storeIndicesPaged(first, count, indices);
}

bool VertexBlaster::setIndicesPaged(int first, int count, const PagedIndexArray& indices)
{
    return storeIndicesPaged(first, count, indices);
}

template <class Paged>
bool VertexBlaster::storeIndicesPaged(int first, int count, const Paged& indices)
{
    // The source is read from its own start, so it must hold at least count values; first applies
    // to the destination only.
    if (!uploadInside(first, count, m_indexCount) || count > indices.getSize())
        return false;
    for (CQelIndexBuffer* buffer : {m_indexBuffer.get(), m_cpuIndexBuffer.get()}) {
        if (!buffer || count == 0)
            continue;
        void* p = nullptr;
        buffer->lock(0, buffer->getSize(), &p, 0);
        if (p)
            storePagedIndices(static_cast<uint8_t*>(p), m_indexType, first, count, indices);
        buffer->unlock();
    }
    return true;
}

void VertexBlaster::draw(int /*mode*/, double /*time*/)
{
    if (!m_canvas)
        return;
    // Hands the scale and offset of packed positions to the vertex stage as a constant; they are
    // the same numbers extendBoundingBox decodes with.
    if (m_decodesPositions) {
        const CVector4& d = m_positionDecode;
        m_canvas->setConstantTexCoord(kPositionDecodeUnit, d.x, d.y, d.z, d.w);
    }
    m_canvas->setVertexDescription(m_vertexDescription);
    m_canvas->setIndexBuffer(m_indexBuffer.get());
    m_canvas->setVertexBuffer(m_vertexBuffer.get());
    // Without commands the buffers are left bound and nothing is drawn.
    if (!m_commands)
        return;
    const SIndexRangeCull* cull = g_rangeCutting ? g_rangeCull : nullptr;
    if (cull && !m_ranges.empty() && m_commands->getCount() == 1) {
        const VertexCommand& c = m_commands->getCommand(0);
        // The ranges cover the whole index list as separate triangles, so they can replace only a
        // single command that draws exactly that. Anything else takes the plain loop below.
        if (c.kind == 1 && c.primitive == 0 && c.first == 0 && c.count == m_indexCount) {
            // The ranges in the view, those in a row as one draw.
            int32_t runFirst = 0, runEnd = 0;
            size_t group = 0;
            for (size_t i = 0; i < m_ranges.size(); ++i) {
                const SIndexRange& r = m_ranges[i];
                // Groups follow each other in range order, so one forward walk finds the group of
                // range i. With groups of 3 and 2 ranges, i = 3 moves on to the second.
                while (group < m_groups.size() &&
                       i >= size_t(m_groups[group].firstRange) + size_t(m_groups[group].rangeCount))
                    ++group;
                // The group counts as hidden only if its mark is for the very frame the cull
                // names; older marks have no effect. Tested before the planes, which saves the box
                // test for hidden ranges.
                if (cull->hiding && group < m_groups.size() &&
                    m_groups[group].hiddenInFrame == cull->hiddenFrame) {
                    g_indicesLeftOut += r.count;
                    g_indicesHidden += r.count;
                    continue;
                }
                if (classifyBoxAgainstPlanes(r.box, cull->planes, cull->planeCount) == 2) {
                    g_indicesLeftOut += r.count;
                    continue;
                }
                // A gap means that ranges were left out, so the run so far is drawn and a new one
                // begins. With three ranges of 6 indices and the middle one culled, this draws 0
                // to 5 here and 12 to 17 after the loop.
                if (r.first != runEnd) {
                    // The run is still empty when the first ranges were left out.
                    if (runEnd > runFirst)
                        m_canvas->drawElementsFromBuffer(0, runFirst, runEnd - runFirst, m_indexType);
                    runFirst = r.first;
                }
                runEnd = r.first + r.count;
            }
            // The last run has no later gap to trigger its draw.
            if (runEnd > runFirst)
                m_canvas->drawElementsFromBuffer(0, runFirst, runEnd - runFirst, m_indexType);
            return;
        }
    }
    for (int i = 0; i < m_commands->getCount(); ++i) {
        const VertexCommand& c = m_commands->getCommand(i);
        if (c.kind != 0 && c.kind != 1)
            continue;
        if (!commandInside(c))
            continue;
        if (c.kind == 0)
            m_canvas->drawArraysFromBuffer(c.primitive, c.first, c.count);
        else
            m_canvas->drawElementsFromBuffer(c.primitive, c.first, c.count, m_indexType);
    }
}

// Replaces the ranges and rebuilds their groups, dropping any hidden marks the old groups held.
void VertexBlaster::setIndexRanges(std::vector<SIndexRange> ranges)
{
    // Kept only when they run in order over exactly the collection's indices.
    int32_t end = 0;
    for (const SIndexRange& r : ranges) {
        // Each range must start where the last one ended and hold whole triangles. For 15 indices,
        // counts 6 and 9 are kept; 6 and 6 end at 12 and the list is dropped.
        if (r.first != end || r.count <= 0 || r.count % 3 != 0) {
            // No index count is negative, so -1 always fails the comparison after the loop.
            end = -1;
            break;
        }
        end += r.count;
    }
    if (end != m_indexCount)
        ranges.clear();
    m_ranges = std::move(ranges);
    // The groups: a range joins the group before it while the group stays
    // small. A range with a box of no size (nothing in it draws) joins any.
    m_groups.clear();
    for (size_t i = 0; i < m_ranges.size(); ++i) {
        const CBox& b = m_ranges[i].box;
        const bool empty = b.m_min.x == b.m_max.x && b.m_min.y == b.m_max.y && b.m_min.z == b.m_max.z;
        if (!m_groups.empty() && m_groups.back().rangeCount < kRangeGroupRanges) {
            SIndexRangeGroup& g = m_groups.back();
            // Starts as the range's own box, which is right for a group that has no box yet;
            // otherwise it becomes the union with the group's box.
            CBox joined = b;
            if (g.hasBox && !empty) {
                joined = g.box;
                joined.expand(b);
            }
            const CVector3 size = joined.m_max - joined.m_min;
            // The size limit applies only when two real boxes are joined. A range larger than the
            // limit may thus still have a group, but no further range with a real box can join it.
            if (empty || !g.hasBox ||
                (size.x <= kRangeGroupExtent && size.y <= kRangeGroupExtent && size.z <= kRangeGroupExtent)) {
                if (!empty) {
                    g.box = joined;
                    g.hasBox = true;
                }
                ++g.rangeCount;
                continue;
            }
        }
        SIndexRangeGroup g;
        g.firstRange = int32_t(i);
        g.rangeCount = 1;
        g.box = b;
        // A group begun by an empty range has no box yet, so that range's point does not stretch
        // the box of those that follow.
        g.hasBox = !empty;
        m_groups.push_back(g);
    }
}

// ---------------------------------------------------------------------------

VertexFilterBlaster::VertexFilterBlaster(int indexCount, int vertexCount, int indexType, int filterCount,
                                         CQelVertexDescription* inputDescription,
                                         CQelVertexDescription* outputDescription, VertexCommands* commands,
                                         CQelCanvas* canvas)
    : VertexCollection(indexCount, vertexCount, indexType, outputDescription, commands, canvas),
      m_inputDescription(inputDescription),
      m_filters(static_cast<size_t>(filterCount > 0 ? filterCount : 0))
{
    // Vertices are stored in the input layout and drawn in the output layout, hence two strides. A
    // missing description gives stride 0 and an empty array.
    const int inStride = inputDescription ? inputDescription->getStride() : 0;
    const int outStride = outputDescription ? outputDescription->getStride() : 0;
    m_indices.assign(size_t(m_indexCount) * size_t(indexSizeOfType(m_indexType)), 0);
    m_sourceVertices.assign(size_t(m_vertexCount) * size_t(inStride), 0);
    m_outputVertices.assign(size_t(m_vertexCount) * size_t(outStride), 0);
}

VertexFilterBlaster::~VertexFilterBlaster() = default;

// Takes vertices in the input layout, before filtering; the bounding box therefore describes the
// unfiltered positions.
bool VertexFilterBlaster::setVertices(int first, int count, const void* data)
{
    if (!data || !m_inputDescription || !uploadInside(first, count, m_vertexCount))
        return false;
    extendBoundingBox(m_inputDescription.get(), count, data);
    const size_t stride = size_t(m_inputDescription->getStride());
    if (count > 0)
        std::memcpy(m_sourceVertices.data() + size_t(first) * stride, data, size_t(count) * stride);
    return true;
}

bool VertexFilterBlaster::setIndices(int first, int count, const uint32_t* indices)
{
    if (!indices || !uploadInside(first, count, m_indexCount))
        return false;
    // The indices are later used against the output array in memory, where one beyond the vertex
    // count would read past its end. The whole upload is refused before anything is stored.
    if (!checkIndices(indices, count)) {
        qelLogLine("vertex filter blaster: an index list refers to vertices it does not have; refused");
        return false;
    }
    if (count > 0)
        storeIndices(m_indices.data(), m_indexType, first, count, indices);
    return true;
}

// Extends the box it is given, so the caller must have prepared it. It scans the source vertices
// on each call and does not use the box kept by the uploads.
void VertexFilterBlaster::getBoundingBox(CBox& box)
{
    if (!m_inputDescription)
        return;
    const int element = m_inputDescription->getPositionElement();
    if (element < 0)
        return;
    const CQelVertexProperty& position = m_inputDescription->getElement(element);
    if (position.count < 3 || position.type == 1)
        return;
    const size_t stride = size_t(m_inputDescription->getStride());
    for (int i = 0; i < m_vertexCount; ++i) {
        float p[3];
        std::memcpy(p, m_sourceVertices.data() + size_t(i) * stride + size_t(position.offset), sizeof p);
        extendBoxByPoint(box, CVector3(p[0], p[1], p[2]));
    }
}

void VertexFilterBlaster::setFilter(int index, frVertexFilter* filter)
{
    if (index < 0 || index >= getFilterCount())
        return;
    VertexFilterProg& prog = m_filters[size_t(index)];
    // The scratch buffer holds one vertex of this filter's output, which the next filter reads.
    // Setting null empties the slot and stops drawing until it is filled again.
    prog.filter = filter;
    const int size = filter ? filter->getOutputVertexSize() : 0;
    prog.buffer.assign(size_t(size > 0 ? size : 0), 0);
}

bool VertexFilterBlaster::filtersReady() const
{
    // An empty chain is not ready either, which lets filtersReady and draw use the last filter
    // without a further test.
    if (m_filters.empty() || !m_inputDescription || !m_vertexDescription)
        return false;
    for (const VertexFilterProg& prog : m_filters)
        if (!prog.filter)
            return false;
    // Every filter writes its output size: the last into the output vertex.
    return m_filters.back().filter->getOutputVertexSize() <= m_vertexDescription->getStride();
}

void VertexFilterBlaster::draw(int /*mode*/, double /*time*/)
{
    if (!m_canvas || !filtersReady())
        return;
    const size_t inStride = size_t(m_inputDescription->getStride());
    const size_t outStride = size_t(m_vertexDescription->getStride());
    const size_t last = m_filters.size() - 1;
    const uint8_t* source = m_sourceVertices.data();
    uint8_t* output = m_outputVertices.data();
    for (int v = 0; v < m_vertexCount; ++v, source += inStride, output += outStride) {
        const void* in = source;
        for (size_t k = 0; k < m_filters.size(); ++k) {
            // Each filter reads what the one before wrote. With two filters a vertex goes from the
            // source to the first one's buffer, then into its place in the output array.
            void* out = k == last ? static_cast<void*>(output) : static_cast<void*>(m_filters[k].buffer.data());
            m_filters[k].filter->filterVertices(in, out);
            in = out;
        }
    }
    // All vertices are filtered and handed over before the commands run, since the commands refer
    // to the filtered result.
    m_canvas->drawMesh(m_vertexDescription, m_outputVertices.data(), int(m_outputVertices.size()));
    if (!m_commands)
        return;
    for (int i = 0; i < m_commands->getCount(); ++i) {
        const VertexCommand& c = m_commands->getCommand(i);
        if (c.kind != 0 && c.kind != 1)
            continue;
        if (!commandInside(c))
            continue;
        if (c.kind == 0)
            m_canvas->drawArrays(c.primitive, c.first, c.count);
        else
            m_canvas->drawElements(c.primitive, c.first, c.count, m_indexType, m_indices.data());
    }
}
