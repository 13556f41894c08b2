#include "voxel/RunLengthCode.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Endian.h"
#include "core/Report.h"
#include "io/Stream.h"
#include "math/Box.h"
#include "voxel/NodeMemory.h"

namespace {

// (inner, middle, outer) loop axis of each order row; axis 0 x, 1 y, 2 z.
constexpr int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

bool validOrder(int order)
{
    return order >= 0 && order <= 15 && order % 3 == 0;
}

// Calls f(cellIndex) for every cell of an n-cube in the given order, outer
// axis slowest, inner fastest.
template <class F>
void walkOrder(int order, int n, F&& f)
{
    const int* axes = kOrderAxes[order / 3];
    int c[3];
    for (c[axes[2]] = 0; c[axes[2]] < n; ++c[axes[2]])
        for (c[axes[1]] = 0; c[axes[1]] < n; ++c[axes[1]])
            for (c[axes[0]] = 0; c[axes[0]] < n; ++c[axes[0]])
                f(c[1] + c[0] * n + c[2] * n * n);
}

// The cell index of every walk place, per order row, for edges 8 and 4.
// Each table is followed by kPlacePad places that name the cell count, so
// that a writer may store a few places past a short run into spare cells.
constexpr int kPlacePad = 8;
struct OrderTables {
    uint16_t edge8[6][512 + kPlacePad];
    uint16_t edge4[6][64 + kPlacePad];
    OrderTables()
    {
        for (int r = 0; r < 6; ++r) {
            int p = 0;
            walkOrder(3 * r, 8, [&](int index) { edge8[r][p++] = static_cast<uint16_t>(index); });
            p = 0;
            walkOrder(3 * r, 4, [&](int index) { edge4[r][p++] = static_cast<uint16_t>(index); });
            for (int k = 0; k < kPlacePad; ++k) {
                edge8[r][512 + k] = 512;
                edge4[r][64 + k] = 64;
            }
        }
    }
    // Null for an edge without a table.
    const uint16_t* places(int order, int n) const
    {
        return n == 8 ? edge8[order / 3] : n == 4 ? edge4[order / 3] : nullptr;
    }
};

const OrderTables& orderTables()
{
    static const OrderTables tables;
    return tables;
}

} // namespace

// The cells of one code as small numbers, equal where the cells are equal,
// so that counting and coding compare bytes instead of three words.
struct SRunLengthCellIds {
    static constexpr int kMaxValues = 255;
    static constexpr int kSlots = 512;
    static constexpr uint8_t kEmpty = 0xFF;
    // The cells' numbers (index y + x * n + z * n * n), then spare places
    // for the writers that store past a short run (see OrderTables) and for
    // the counting that reads 16 numbers at a time.
    static constexpr int kSpare = 16;
    uint8_t id[512 + kSpare];
    // The value of each number, left unset beyond valueCount.
    uint32_t values[kMaxValues][3];
    int valueCount = 0;
    // Open addressing over the values' hashes; kEmpty marks a free slot.
    uint8_t slots[kSlots];

    static bool same(const uint32_t* v, const TOstrelData& cell)
    {
        return ((v[0] ^ cell.m_data[0]) | (v[1] ^ cell.m_data[1]) | (v[2] ^ cell.m_data[2])) == 0;
    }
    TOstrelData value(int number) const
    {
        return TOstrelData(values[number][0], values[number][1], values[number][2]);
    }
    uint32_t typeOf(int number) const { return values[number][0] & 0xFFFFu; }

    void reset()
    {
        std::memset(slots, kEmpty, sizeof slots);
        std::memset(id + 512, 0, kSpare);
        valueCount = 0;
    }
    // The number of a value, given a new one when it is not numbered yet;
    // -1 when the numbers are used up.
    int intern(const TOstrelData& cell)
    {
        uint32_t slot = ((cell.m_data[0] * 0x9E3779B1u) ^ (cell.m_data[1] * 0x85EBCA77u) ^
                         (cell.m_data[2] * 0xC2B2AE3Du)) >>
                        23;
        while (slots[slot] != kEmpty && !same(values[slots[slot]], cell))
            slot = (slot + 1) & (kSlots - 1);
        int found = slots[slot];
        if (found == kEmpty) {
            if (valueCount == kMaxValues)
                return -1;
            found = valueCount++;
            slots[slot] = static_cast<uint8_t>(found);
            for (int w = 0; w < 3; ++w)
                values[found][w] = cell.m_data[w];
        }
        return found;
    }

    // False when the cells hold more values than there are numbers.
    bool build(const TOstrelData* cells, int count)
    {
        reset();
        int last = -1;
        for (int i = 0; i < count; ++i) {
            const TOstrelData& cell = cells[i];
            if (last >= 0 && same(values[last], cell)) {
                id[i] = static_cast<uint8_t>(last);
                continue;
            }
            const int found = intern(cell);
            if (found < 0)
                return false;
            id[i] = static_cast<uint8_t>(found);
            last = found;
        }
        return true;
    }
};

namespace {

using CellIds = SRunLengthCellIds;

// Places i where a[i] != b[i], eight bytes at a time.
int differingBytes(const uint8_t* a, const uint8_t* b, int count)
{
    int d = 0;
    int i = 0;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    for (; i + 8 <= count; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const uint64_t v = x ^ y;
        // The high bit of each byte that is not zero.
        const uint64_t t = (((v & low7) + low7) | v) & ~low7;
        d += int(((t >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < count; ++i)
        d += a[i] != b[i];
    return d;
}

#if defined(__SSE2__)
// The differing neighbours along x, y and z of 8 x 8 x 8 numbers, sixteen
// at a time (the numbers are followed by 16 readable spare bytes).
void differingNeighbours8(const uint8_t* id, int differ[3])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(1);
    // Along y the last cell of a column has no neighbour in it.
    const __m128i yLanes = _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0);
    // Along x the last column of a slice has none (cells 56 to 63 of it).
    const __m128i xLastLanes = _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    __m128i ay = zero, ax = zero, az = zero;
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (int i = 0; i < 512; i += 16) {
        const __m128i a = load(id + i);
        ay = _mm_add_epi8(ay, _mm_andnot_si128(_mm_cmpeq_epi8(a, load(id + i + 1)), yLanes));
        ax = _mm_add_epi8(ax, _mm_andnot_si128(_mm_cmpeq_epi8(a, load(id + i + 8)), (i & 63) == 48 ? xLastLanes : ones));
        if (i < 448)
            az = _mm_add_epi8(az, _mm_andnot_si128(_mm_cmpeq_epi8(a, load(id + i + 64)), ones));
    }
    auto total = [&](__m128i v) {
        const __m128i s = _mm_sad_epu8(v, zero);
        return _mm_cvtsi128_si32(s) + _mm_cvtsi128_si32(_mm_srli_si128(s, 8));
    };
    differ[0] = total(ax);
    differ[1] = total(ay);
    differ[2] = total(az);
}
#endif

// The differing neighbours along x, y and z of n x n x n numbers.
void differingNeighbours(const uint8_t* id, int n, int differ[3])
{
#if defined(__SSE2__)
    if (n == 8) {
        differingNeighbours8(id, differ);
        return;
    }
#endif
    differ[0] = differ[1] = differ[2] = 0;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint8_t* column = id + (x * n + z * n * n);
            differ[1] += differingBytes(column, column + 1, n - 1);
        }
    for (int z = 0; z < n; ++z)
        differ[0] += differingBytes(id + z * n * n, id + z * n * n + n, n * (n - 1));
    differ[2] = differingBytes(id, id + n * n, n * n * (n - 1));
}

// The line changes of each order (the last cell of each line of its walk
// against the first of the next) for n x n x n numbers, n at most 8. They
// lie on the two faces across the order's inner axis: with a face laid out
// as u + n * v (x inner: u = y, v = z; y inner: u = x, v = z; z inner:
// u = y, v = x), the order whose middle axis is u compares last face place
// i with first face place i + 1, the one whose middle axis is v place i
// with i + n and, at the end of each outer step, n * (n - 1) + o with o + 1.
void lineChanges(const uint8_t* id, int n, int changes[6])
{
    const int area = n * n;
    uint8_t first[3][64], last[3][64];
    for (int v = 0; v < n; ++v) {
        std::memcpy(first[0] + n * v, id + area * v, size_t(n));
        std::memcpy(last[0] + n * v, id + area * v + n * (n - 1), size_t(n));
    }
    for (int i = 0; i < area; ++i) {
        first[1][i] = id[n * i];
        last[1][i] = id[n * i + n - 1];
    }
    std::memcpy(first[2], id, size_t(area));
    std::memcpy(last[2], id + area * (n - 1), size_t(area));
    int byU[3], byV[3];
    for (int a = 0; a < 3; ++a) {
        byU[a] = differingBytes(last[a], first[a] + 1, area - 1);
        byV[a] = differingBytes(last[a], first[a] + n, area - n) +
                 differingBytes(last[a] + area - n, first[a] + 1, n - 1);
    }
    // Orders 0 (x, y, z), 3 (x, z, y), 6 (y, x, z), 9 (y, z, x),
    // 12 (z, x, y), 15 (z, y, x).
    changes[0] = byU[0];
    changes[1] = byV[0];
    changes[2] = byU[1];
    changes[3] = byV[1];
    changes[4] = byV[2];
    changes[5] = byU[2];
}

// countAllRuns over cells given as numbers (index y + x * n + z * n * n,
// edge 8 or 4, followed by 16 readable spare bytes).
void countRunsOfIds(const uint8_t* id, int n, int runs[6])
{
    int differ[3];
    differingNeighbours(id, n, differ);
    int changes[6];
    lineChanges(id, n, changes);
    for (int r = 0; r < 6; ++r)
        runs[r] = 1 + differ[kOrderAxes[r][0]] + changes[r];
}

struct ListShape {
    int x, y, z, elements;
};
constexpr ListShape kListShapes[2] = {{4, 4, 4, 100}, {8, 8, 8, 1000}};

void checkThread()
{
    QEL_ASSERT(isMainThread(), u"the voxel array cache is used outside the main thread");
}

} // namespace

// ---------------------------------------------------------------------------
// CCacheElement

CCacheElement::CCacheElement(CRunLengthCacheList* list, int listIndex, int x, int y, int z)
    : m_listIndex(listIndex), m_list(list), m_array(x, y, z)
{
}

void CCacheElement::touch()
{
    if (m_list->m_used.last == this)
        return;
    qel_refptr<CCacheElement> hold(this);
    CRunLengthCacheList::unlink(m_list->m_used, this);
    CRunLengthCacheList::append(m_list->m_used, this);
}

// ---------------------------------------------------------------------------
// CRunLengthCacheList

CRunLengthCacheList::CRunLengthCacheList(int listIndex, int x, int y, int z, int elements) : m_x(x), m_y(y), m_z(z)
{
    for (int i = 0; i < elements; ++i)
        append(m_free, new CCacheElement(this, listIndex, x, y, z));
}

CRunLengthCacheList::~CRunLengthCacheList()
{
    while (m_used.first)
        unlink(m_used, m_used.first);
    while (m_free.first)
        unlink(m_free, m_free.first);
}

void CRunLengthCacheList::append(Chain& chain, CCacheElement* element)
{
    element->incRef();
    element->m_previous = chain.last;
    element->m_next = nullptr;
    if (chain.last)
        chain.last->m_next = element;
    else
        chain.first = element;
    chain.last = element;
    element->m_inList = true;
    ++chain.count;
}

void CRunLengthCacheList::unlink(Chain& chain, CCacheElement* element)
{
    if (element->m_previous)
        element->m_previous->m_next = element->m_next;
    else
        chain.first = element->m_next;
    if (element->m_next)
        element->m_next->m_previous = element->m_previous;
    else
        chain.last = element->m_previous;
    element->m_next = element->m_previous = nullptr;
    element->m_inList = false;
    --chain.count;
    element->decRef();
}

// ---------------------------------------------------------------------------
// CRunLengthCacheController

CRunLengthCacheController::CRunLengthCacheController()
{
    m_lists.setSizeCopy(2);
    for (int i = 0; i < 2; ++i) {
        const ListShape& s = kListShapes[i];
        m_lists[i] = new CRunLengthCacheList(i, s.x, s.y, s.z, s.elements);
    }
}

CRunLengthCacheController* CRunLengthCacheController::instance()
{
    // Made on first use and never destroyed: codes may flush at exit.
    static CRunLengthCacheController* controller = [] {
        auto* c = new CRunLengthCacheController();
        c->incRef();
        return c;
    }();
    return controller;
}

CCacheElement* CRunLengthCacheController::acquire(int listIndex, CRunLengthCode* code)
{
    checkThread();
    CRunLengthCacheList* list = m_lists[listIndex].get();
    if (!list->m_free.first) {
        // Evict the least recently used array: its owner re-encodes it when
        // changed and gives it back to the end of the free list.
        CCacheElement* oldest = list->m_used.first;
        oldest->m_owner->flush();
    }
    CCacheElement* element = list->m_free.first;
    qel_refptr<CCacheElement> hold(element);
    CRunLengthCacheList::unlink(list->m_free, element);
    CRunLengthCacheList::append(list->m_used, element);
    element->m_owner = code;
    return element;
}

void CRunLengthCacheController::release(int listIndex, CRunLengthCode* /*code*/, CCacheElement* element)
{
    checkThread();
    CRunLengthCacheList* list = m_lists[listIndex].get();
    qel_refptr<CCacheElement> hold(element);
    element->m_owner = nullptr;
    CRunLengthCacheList::unlink(list->m_used, element);
    CRunLengthCacheList::append(list->m_free, element);
}

// ---------------------------------------------------------------------------
// CRunLengthCode

namespace {

// The runs of a code, the stream and its bytes in the node pool beside the
// leaves that hold them (the mesher reads the runs of every leaf it walks).
// The stream wraps its bytes: size and capacity are the runs' length.
class CPooledRuns final : public CMemoryStream {
public:
    ORB_VOXEL_NODE_MEMORY

    static qel_refptr<CMemoryStream> make(const uint8_t* bytes, int length, bool userFlag)
    {
        void* block = nullptr;
        if (length > 0) {
            block = voxelnodes::nodeNew(size_t(length));
            std::memcpy(block, bytes, size_t(length));
        }
        return qel_refptr<CMemoryStream>(new CPooledRuns(block, length, userFlag));
    }
    ~CPooledRuns() override
    {
        if (m_block)
            voxelnodes::nodeDelete(m_block, m_blockSize);
    }

private:
    CPooledRuns(void* block, int length, bool userFlag)
        : CMemoryStream(block, length, userFlag), m_block(block), m_blockSize(size_t(length))
    {
    }
    void* m_block;
    size_t m_blockSize;
};

qel_refptr<CMemoryStream> singleRun(int cells, const TOstrelData& value)
{
    uint8_t run[kRunRecordBytes];
    qel_le::put(run, static_cast<uint16_t>(cells));
    qel_le::put(run + 2, value.m_data[0]);
    qel_le::put(run + 6, value.m_data[1]);
    qel_le::put(run + 10, value.m_data[2]);
    return CPooledRuns::make(run, kRunRecordBytes, true);
}

} // namespace

CRunLengthCode::CRunLengthCode(int requestedEdge)
{
    m_listIndex = requestedEdge == 8 ? 1 : 0;
    m_edge = kListShapes[m_listIndex].y;
    m_axisOrder = 6;
    m_coded = singleRun(m_edge * m_edge * m_edge, TOstrelData());
    indexRuns();
}

void CRunLengthCode::indexRuns()
{
    const int eighth = m_edge * m_edge * m_edge / 8;
    ++s_changes;
    m_bytes = m_coded ? m_coded->getData() : nullptr;
    m_length = m_coded ? m_coded->getLength() : 0;
    const uint8_t* bytes = m_bytes;
    const int length = m_length;
    int slab = 0, covered = 0;
    for (int at = 0; at + kRunRecordBytes <= length && slab < 8; at += kRunRecordBytes) {
        const int run = std::max<int>(1, qel_le::get<uint16_t>(bytes + at));
        while (slab < 8 && slab * eighth < covered + run) {
            m_slabAt[slab] = static_cast<uint16_t>(at);
            m_slabCovered[slab] = static_cast<uint16_t>(covered);
            ++slab;
        }
        covered += run;
    }
    // Eighths past the runs' end start at the end (the cells read as zero).
    for (; slab < 8; ++slab) {
        m_slabAt[slab] = static_cast<uint16_t>(length - length % kRunRecordBytes);
        m_slabCovered[slab] = static_cast<uint16_t>(covered);
    }
}

CRunLengthCode::~CRunLengthCode()
{
    if (m_element)
        discard();
    m_coded = nullptr;
    m_bytes = nullptr;
    m_length = 0;
}

CIVector3 CRunLengthCode::getDims() const
{
    const ListShape& s = kListShapes[m_listIndex];
    return CIVector3(s.x, s.y, s.z);
}

void CRunLengthCode::decode()
{
    if (m_element)
        return;
    ++s_changes;
    m_element = CRunLengthCacheController::instance()->acquire(m_listIndex, this);
    m_element->m_changed = false;
    m_coded->setUserFlag(false);
    m_coded->seek(0, 0);
    decodeInto(m_element->m_array.getData());
}

void CRunLengthCode::decodeInto(TOstrelData* cells) const
{
    const uint8_t* bytes = m_bytes;
    const int length = m_length;
    const int count = m_edge * m_edge * m_edge;
    if (const uint16_t* places = validOrder(m_axisOrder) ? orderTables().places(m_axisOrder, m_edge) : nullptr) {
        // Run by run through the walk's cell indices; a run of length 0
        // covers one cell, the cells past the runs read as zero.
        int place = 0;
        for (int at = 0; place < count && at + kRunRecordBytes <= length; at += kRunRecordBytes) {
            const int run = std::min(count - place, std::max<int>(1, qel_le::get<uint16_t>(bytes + at)));
            const TOstrelData value(qel_le::get<uint32_t>(bytes + at + 2), qel_le::get<uint32_t>(bytes + at + 6),
                                    qel_le::get<uint32_t>(bytes + at + 10));
            for (const int end = place + run; place < end; ++place)
                cells[places[place]] = value;
        }
        for (; place < count; ++place)
            cells[places[place]] = TOstrelData();
        return;
    }
    int at = 0;
    int left = 0;
    TOstrelData value;
    walkOrder(m_axisOrder, m_edge, [&](int index) {
        if (left == 0) {
            if (at + kRunRecordBytes > length) {
                // The coded bytes never end early (checked on reading); should
                // they, the remaining cells read as zero.
                value = TOstrelData();
                left = -1;
            } else {
                left = qel_le::get<uint16_t>(bytes + at);
                value.m_data[0] = qel_le::get<uint32_t>(bytes + at + 2);
                value.m_data[1] = qel_le::get<uint32_t>(bytes + at + 6);
                value.m_data[2] = qel_le::get<uint32_t>(bytes + at + 10);
                at += kRunRecordBytes;
            }
        }
        cells[index] = value;
        if (left > 0)
            --left;
    });
}

int CRunLengthCode::countRuns(int order) const
{
    if (m_edge <= 0 || !m_element || !validOrder(order))
        return 0;
    const TOstrelData* cells = m_element->m_array.getData();
    int runs = 1;
    const TOstrelData* previous = nullptr;
    walkOrder(order, m_edge, [&](int index) {
        if (previous && *previous != cells[index])
            ++runs;
        previous = &cells[index];
    });
    return runs;
}

void CRunLengthCode::countAllRuns(int runs[6]) const
{
    for (int r = 0; r < 6; ++r)
        runs[r] = 0;
    if (m_edge <= 0 || !m_element)
        return;
    countCellRuns(m_element->m_array.getData(), runs);
}

void CRunLengthCode::countCellRuns(const TOstrelData* cells, int runs[6]) const
{
    const int n = m_edge;
    if (n <= 8) {
        CellIds ids;
        if (ids.build(cells, n * n * n)) {
            countRunsOfIds(ids.id, n, runs);
            return;
        }
    }
    // Neighbours along y are next to each other in a column, along x whole
    // columns apart, along z whole slices apart.
    auto differing = [](const TOstrelData* a, const TOstrelData* b, int count) {
        int d = 0;
        for (int i = 0; i < count; ++i)
            d += ((a[i].m_data[0] ^ b[i].m_data[0]) | (a[i].m_data[1] ^ b[i].m_data[1]) |
                  (a[i].m_data[2] ^ b[i].m_data[2])) != 0;
        return d;
    };
    int differ[3] = {0, 0, 0};
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const TOstrelData* column = cells + (x * n + z * n * n);
            differ[1] += differing(column, column + 1, n - 1);
        }
    for (int z = 0; z < n; ++z)
        differ[0] += differing(cells + z * n * n, cells + z * n * n + n, n * (n - 1));
    differ[2] = differing(cells, cells + n * n, n * n * (n - 1));
    for (int r = 0; r < 6; ++r) {
        const int* axes = kOrderAxes[r];
        int changes = 0;
        // The last cell of each line against the first of the next.
        for (int outer = 0; outer < n; ++outer)
            for (int middle = 0; middle < n; ++middle) {
                if (outer == n - 1 && middle == n - 1)
                    break;
                int from[3], to[3];
                from[axes[0]] = n - 1;
                from[axes[1]] = middle;
                from[axes[2]] = outer;
                to[axes[0]] = 0;
                to[axes[1]] = middle + 1 < n ? middle + 1 : 0;
                to[axes[2]] = middle + 1 < n ? outer : outer + 1;
                changes += cells[from[1] + from[0] * n + from[2] * n * n] != cells[to[1] + to[0] * n + to[2] * n * n];
            }
        runs[r] = 1 + differ[axes[0]] + changes;
    }
}

void CRunLengthCode::encode()
{
    encodeCells(m_element->m_array.getData());
}

void CRunLengthCode::setCells(const TOstrelData* cells)
{
    if (m_element) {
        std::copy_n(cells, m_edge * m_edge * m_edge, m_element->m_array.getData());
        m_element->m_changed = true;
        return;
    }
    encodeCells(cells);
}

namespace {

// The first order of fewest runs (stored value 0, 3, ... 15).
int bestOrder(const int counts[6])
{
    int best = 0;
    for (int r = 1; r < 6; ++r)
        if (counts[r] < counts[best])
            best = r;
    return 3 * best;
}

void putRun(uint8_t* at, int length, const uint32_t* value)
{
    qel_le::put<uint16_t>(at, static_cast<uint16_t>(length));
    qel_le::put<uint32_t>(at + 2, value[0]);
    qel_le::put<uint32_t>(at + 6, value[1]);
    qel_le::put<uint32_t>(at + 10, value[2]);
}

// The runs of numbered cells walked in an order (edge 8 or 4), as run
// records; answers their byte count. The numbers are first put into walk
// order (order 6 is the memory order, order 9 moves whole columns), then
// the places where they change are found sixteen at a time, or without a
// branch per cell, and each run is written. slabRun: the run that covers the
// first place of each eighth of the walk; starts: the first place of each
// run (cell count + 1 entries).
int runsOfIds(const CellIds& ids, int order, int n, uint8_t* bytes, uint16_t slabRun[8], uint16_t* starts)
{
    const int count = n * n * n;
    const uint16_t* walk = orderTables().places(order, n);
    uint8_t inOrder[512];
    const uint8_t* seq = inOrder;
    if (order == 6) {
        seq = ids.id;
    } else if (order == 9 && n == 8) {
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z)
                std::memcpy(inOrder + 8 * z + 64 * x, ids.id + 8 * x + 64 * z, 8);
    } else {
        for (int p = 0; p < count; ++p)
            inOrder[p] = ids.id[walk[p]];
    }
    int k = 0;
#if defined(__SSE2__)
    if (n == 8) {
        for (int c = 0; c < 32; ++c) {
            const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(seq + 16 * c));
            const __m128i previous = c == 0 ? _mm_slli_si128(current, 1)
                                            : _mm_loadu_si128(reinterpret_cast<const __m128i*>(seq + 16 * c - 1));
            unsigned changes = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(current, previous))) & 0xFFFFu;
            if (c == 0)
                changes |= 1u;
            if ((c & 3) == 0)
                slabRun[c >> 2] = static_cast<uint16_t>(k + int(changes & 1u) - 1);
            for (; changes; changes &= changes - 1)
                starts[k++] = static_cast<uint16_t>(16 * c + __builtin_ctz(changes));
        }
    } else
#endif
    {
        const int eighth = count / 8;
        uint8_t previous = static_cast<uint8_t>(seq[0] + 1);
        for (int slab = 0; slab < 8; ++slab) {
            const int begin = slab * eighth;
            for (int p = begin; p < begin + eighth; ++p) {
                const uint8_t id = seq[p];
                starts[k] = static_cast<uint16_t>(p);
                k += id != previous;
                previous = id;
                if (p == begin)
                    slabRun[slab] = static_cast<uint16_t>(k - 1);
            }
        }
    }
    starts[k] = static_cast<uint16_t>(count);
    for (int r = 0; r < k; ++r)
        putRun(bytes + r * kRunRecordBytes, starts[r + 1] - starts[r], ids.values[seq[starts[r]]]);
    return k * kRunRecordBytes;
}

} // namespace

void CRunLengthCode::encodeCells(const TOstrelData* cells)
{
    // The fewest runs win; of equal counts the first order. Cells numbered
    // by their value are counted and coded by comparing the numbers.
    const int n = m_edge;
    const int count = n * n * n;
    // The runs are put together here and written in one piece.
    uint8_t bytes[512 * kRunRecordBytes];
    CellIds ids;
    if (n <= 8 && orderTables().places(0, n) && ids.build(cells, count)) {
        storeNumbered(ids, bytes);
        return;
    }
    // More values than a byte numbers: the cells themselves are compared
    // (those given, which need not be a decoded array's).
    int counts[6];
    countCellRuns(cells, counts);
    const int best = bestOrder(counts);
    int used = 0;
    TOstrelData current = cells[0];
    int length = 0;
    walkOrder(best, m_edge, [&](int index) {
        if (cells[index] == current) {
            ++length;
        } else {
            putRun(bytes + used, length, current.m_data);
            used += kRunRecordBytes;
            current = cells[index];
            length = 1;
        }
    });
    if (length != 0) {
        putRun(bytes + used, length, current.m_data);
        used += kRunRecordBytes;
    }
    storeRuns(bytes, used, best);
}

void CRunLengthCode::storeNumbered(const CellIds& ids, uint8_t* bytes)
{
    const int n = m_edge;
    int counts[6];
    countRunsOfIds(ids.id, n, counts);
    const int best = bestOrder(counts);
    uint16_t slabRun[8];
    uint16_t starts[513];
    const int used = runsOfIds(ids, best, n, bytes, slabRun, starts);
    storeRuns(bytes, used, best, slabRun, starts);
}

void CRunLengthCode::storeRuns(const uint8_t* bytes, int used, int order, const uint16_t* slabRun,
                               const uint16_t* starts)
{
    // The old runs go first, so that the new ones may take their memory.
    m_coded = nullptr;
    m_coded = CPooledRuns::make(bytes, used, true);
    m_axisOrder = order;
    ++m_codeStamp;
    if (!slabRun) {
        indexRuns();
        return;
    }
    ++s_changes;
    m_bytes = m_coded->getData();
    m_length = m_coded->getLength();
    for (int slab = 0; slab < 8; ++slab) {
        m_slabAt[slab] = static_cast<uint16_t>(slabRun[slab] * kRunRecordBytes);
        m_slabCovered[slab] = starts[slabRun[slab]];
    }
}

bool CRunLengthCode::numberRuns(CellIds& ids) const
{
    const int n = m_edge;
    const int count = n * n * n;
    const uint16_t* places = validOrder(m_axisOrder) ? orderTables().places(m_axisOrder, n) : nullptr;
    if (!places)
        return false;
    const uint8_t* bytes = m_bytes;
    const int length = m_length;
    // Orders 6 and 9 walk whole columns: their numbers are stored in walk
    // order eight at a time (order 9 then moves the columns to their
    // places); the other orders store each place through the walk table.
    const bool inColumns = n == 8 && (m_axisOrder == 6 || m_axisOrder == 9);
    uint8_t walked[512 + 8];
    uint8_t* target = m_axisOrder == 6 ? ids.id : walked;
    // As decodeInto: a run of length 0 covers one cell, the cells past the
    // runs read as zero. The first places of a run are stored whatever its
    // length (the next runs store over those past its end).
    int place = 0;
    auto store = [&](int id, int run) {
        if (inColumns) {
            const uint64_t eight = 0x0101010101010101ull * uint8_t(id);
            for (int k = 0; k < run; k += 8)
                std::memcpy(target + place + k, &eight, 8);
        } else {
            const uint8_t v = static_cast<uint8_t>(id);
            const uint16_t* to = places + place;
            for (int k = 0; k < kPlacePad; ++k)
                ids.id[to[k]] = v;
            for (int k = kPlacePad; k < run; ++k)
                ids.id[to[k]] = v;
        }
        place += run;
    };
    for (int at = 0; place < count && at + kRunRecordBytes <= length; at += kRunRecordBytes) {
        const int run = std::min(count - place, std::max<int>(1, qel_le::get<uint16_t>(bytes + at)));
        const int id = ids.intern(TOstrelData(qel_le::get<uint32_t>(bytes + at + 2),
                                              qel_le::get<uint32_t>(bytes + at + 6),
                                              qel_le::get<uint32_t>(bytes + at + 10)));
        if (id < 0)
            return false;
        store(id, run);
    }
    if (place < count) {
        const int id = ids.intern(TOstrelData());
        if (id < 0)
            return false;
        store(id, count - place);
    }
    if (inColumns && m_axisOrder == 9)
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z)
                std::memcpy(ids.id + 8 * x + 64 * z, walked + 8 * z + 64 * x, 8);
    return true;
}

bool CRunLengthCode::writeBoxCoded(const CIntBox& box, const TOstrelData* source, int line, int slice,
                                   bool replaceOnlyType7)
{
    const int n = m_edge;
    if (m_element || n > 8 || !orderTables().places(0, n))
        return false;
    CellIds ids;
    ids.reset();
    const int height = box.m_max.y - box.m_min.y;
    // A box over the whole code that takes every cell needs no old cells.
    bool whole = !replaceOnlyType7 && box.m_min == CIVector3(0, 0, 0) && box.m_max == CIVector3(n, n, n);
    for (int z = 0; z < n && whole; ++z)
        for (int x = 0; x < n && whole; ++x) {
            const TOstrelData* s = source + (z * slice + x * line);
            for (int y = 0; y < n; ++y)
                whole = whole && s[y].getType() != 36;
        }
    if (!whole && !numberRuns(ids))
        return false;
    for (int z = box.m_min.z; z < box.m_max.z; ++z)
        for (int x = box.m_min.x; x < box.m_max.x; ++x) {
            const TOstrelData* s = source + ((z - box.m_min.z) * slice + (x - box.m_min.x) * line);
            uint8_t* d = ids.id + (box.m_min.y + x * n + z * n * n);
            int last = -1;
            for (int y = 0; y < height; ++y) {
                if (replaceOnlyType7 ? ids.typeOf(d[y]) != 7 : s[y].getType() == 36)
                    continue;
                if (last < 0 || !CellIds::same(ids.values[last], s[y])) {
                    last = ids.intern(s[y]);
                    if (last < 0)
                        return false;
                }
                d[y] = static_cast<uint8_t>(last);
            }
        }
    uint8_t bytes[512 * kRunRecordBytes];
    storeNumbered(ids, bytes);
    return true;
}

void CRunLengthCode::flush()
{
    if (!m_element)
        return;
    if (m_element->m_changed)
        encode();
    m_element->m_changed = false;
    ++s_changes;
    CCacheElement* element = m_element;
    m_element = nullptr;
    CRunLengthCacheController::instance()->release(m_listIndex, this, element);
}

void CRunLengthCode::discard()
{
    if (!m_element)
        return;
    m_element->m_changed = false;
    flush();
}

void CRunLengthCode::touch()
{
    if (!m_element)
        decode();
    m_element->touch();
}

bool CRunLengthCode::decodeRunNumbers(const uint16_t* numbers, uint16_t past, uint16_t* cells) const
{
    const uint16_t* places = validOrder(m_axisOrder) ? orderTables().places(m_axisOrder, m_edge) : nullptr;
    if (!places)
        return false;
    // As decodeInto: a run of length 0 covers one cell.
    const int count = m_edge * m_edge * m_edge;
    if (m_edge == 8)
        return decodeRunNumbersOfEight(numbers, past, cells);
    int place = 0;
    for (int at = 0, r = 0; place < count && at + kRunRecordBytes <= m_length; at += kRunRecordBytes, ++r) {
        const int run = std::min(count - place, std::max<int>(1, qel_le::get<uint16_t>(m_bytes + at)));
        for (const int end = place + run; place < end; ++place)
            cells[places[place]] = numbers[r];
    }
    for (; place < count; ++place)
        cells[places[place]] = past;
    return true;
}

bool CRunLengthCode::decodeRunNumbersOfEight(const uint16_t* numbers, uint16_t past, uint16_t* cells) const
{
    // The numbers are stored in walk order eight at a time into a scratch
    // with room for eight past the cube, then moved to their cells: whole
    // for order 6 (its walk is the cell order), column by column along the
    // walk's steps for the others. A run's stores may reach past its end;
    // the runs after it store over those places.
    constexpr int count = 512;
    uint16_t walked[count + 8];
    int place = 0;
    const auto store = [&](uint16_t number, int run) {
#if defined(__SSE2__)
        const __m128i eight = _mm_set1_epi16(int16_t(number));
        for (int k = 0; k < run; k += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(walked + place + k), eight);
#else
        const uint64_t four = 0x0001000100010001ull * number;
        for (int k = 0; k < run; k += 8) {
            std::memcpy(walked + place + k, &four, 8);
            std::memcpy(walked + place + k + 4, &four, 8);
        }
#endif
        place += run;
    };
    for (int at = 0, r = 0; place < count && at + kRunRecordBytes <= m_length; at += kRunRecordBytes, ++r)
        store(numbers[r], std::min(count - place, std::max<int>(1, qel_le::get<uint16_t>(m_bytes + at))));
    if (place < count)
        store(past, count - place);
    if (m_axisOrder == 6) {
        std::memcpy(cells, walked, count * sizeof(uint16_t));
        return true;
    }
#if defined(__SSE2__)
    // The orders whose walk does not go along y first: eight 8 x 8 blocks
    // turned over (row k of a block out is column k of a block in; rows of
    // eight numbers at the given steps).
    const auto turn = [&](int inStep, int outStep, int inNext, int outNext) {
        for (int b = 0; b < 8; ++b) {
            const uint16_t* from = walked + b * inNext;
            uint16_t* to = cells + b * outNext;
            __m128i a[8];
            for (int k = 0; k < 8; ++k)
                a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * inStep));
            __m128i t[8], u[8];
            for (int k = 0; k < 4; ++k) {
                t[2 * k] = _mm_unpacklo_epi16(a[2 * k], a[2 * k + 1]);
                t[2 * k + 1] = _mm_unpackhi_epi16(a[2 * k], a[2 * k + 1]);
            }
            for (int k = 0; k < 2; ++k) {
                u[4 * k] = _mm_unpacklo_epi32(t[4 * k], t[4 * k + 2]);
                u[4 * k + 1] = _mm_unpackhi_epi32(t[4 * k], t[4 * k + 2]);
                u[4 * k + 2] = _mm_unpacklo_epi32(t[4 * k + 1], t[4 * k + 3]);
                u[4 * k + 3] = _mm_unpackhi_epi32(t[4 * k + 1], t[4 * k + 3]);
            }
            for (int k = 0; k < 4; ++k) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * k * outStep), _mm_unpacklo_epi64(u[k], u[k + 4]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (2 * k + 1) * outStep),
                                 _mm_unpackhi_epi64(u[k], u[k + 4]));
            }
        }
    };
    switch (m_axisOrder) {
    case 0: // walked x + 8 y + 64 z: per z
        turn(8, 8, 64, 64);
        return true;
    case 3: // walked x + 64 y + 8 z: per z
        turn(64, 8, 8, 64);
        return true;
    case 12: // walked 8 x + 64 y + z: per x
        turn(64, 64, 8, 8);
        return true;
    case 15: // walked 64 x + 8 y + z: per x
        turn(8, 64, 64, 8);
        return true;
    default:
        break;
    }
#endif
    // Column by column, the walk's steps along x, y and z fixed per order.
    const auto move = [&]<int sx, int sy, int sz>() {
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x) {
                const uint16_t* from = walked + x * sx + z * sz;
                uint16_t* to = cells + 8 * x + 64 * z;
                for (int y = 0; y < 8; ++y)
                    to[y] = from[y * sy];
            }
    };
    switch (m_axisOrder) {
    case 0:
        move.template operator()<1, 8, 64>();
        break;
    case 3:
        move.template operator()<1, 64, 8>();
        break;
    case 9:
        move.template operator()<64, 1, 8>();
        break;
    case 12:
        move.template operator()<8, 64, 1>();
        break;
    default: // 15
        move.template operator()<64, 8, 1>();
        break;
    }
    return true;
}

TOstrelData CRunLengthCode::readCell(int x, int y, int z) const
{
    const int n = m_edge;
    if (m_element)
        return m_element->m_array.getData()[y + x * n + z * n * n];
    if (!validOrder(m_axisOrder) || !m_bytes)
        return TOstrelData();
    // The cell's place in the walk of the axis order, then the run that
    // covers it.
    const int* axes = kOrderAxes[m_axisOrder / 3];
    const int c[3] = {x, y, z};
    const int place = c[axes[0]] + c[axes[1]] * n + c[axes[2]] * n * n;
    SRunCursor cursor = cursorFor(place);
    return readCellFrom(place, cursor);
}

bool CRunLengthCode::placeSteps(int steps[3]) const
{
    if (!validOrder(m_axisOrder))
        return false;
    const int* axes = kOrderAxes[m_axisOrder / 3];
    steps[axes[0]] = 1;
    steps[axes[1]] = m_edge;
    steps[axes[2]] = m_edge * m_edge;
    return true;
}

TOstrelData* CRunLengthCode::getVoxelPtrForWrite(int x, int y, int z)
{
    touch();
    m_element->m_changed = true;
    return m_element->m_array.getData() + (y + x * m_edge + z * m_edge * m_edge);
}

bool CRunLengthCode::isUniform()
{
    if (!m_element) {
        // Straight from the runs: every run holds the first one's value.
        const uint8_t* bytes = codedBytes();
        const int length = codedLength();
        for (int at = kRunRecordBytes; at + kRunRecordBytes <= length; at += kRunRecordBytes)
            if (std::memcmp(bytes + at + 2, bytes + 2, 12) != 0)
                return false;
        // Runs that end early leave zero cells after them.
        int covered = 0;
        for (int at = 0; at + kRunRecordBytes <= length; at += kRunRecordBytes)
            covered += std::max<int>(1, qel_le::get<uint16_t>(bytes + at));
        if (covered >= m_edge * m_edge * m_edge || length < kRunRecordBytes)
            return true;
        return readCell(0, 0, 0) == TOstrelData();
    }
    const TOstrelData* cells = m_element->m_array.getData();
    const int count = m_edge * m_edge * m_edge;
    for (int i = 1; i < count; ++i)
        if (cells[i] != cells[0])
            return false;
    return true;
}

void CRunLengthCode::fill(const TOstrelData& value)
{
    touch();
    m_element->m_changed = true;
    TOstrelData* cells = m_element->m_array.getData();
    const int count = m_edge * m_edge * m_edge;
    for (int i = 0; i < count; ++i)
        cells[i] = value;
}

int CRunLengthCode::read(CStream* stream, int /*mode*/, int /*version*/)
{
    if (m_element)
        flush();
    uint8_t header[2];
    if (stream->read(header, 2) != 2)
        return kRunLengthMalformed;
    const int listIndex = header[0];
    const int order = header[1];
    if (listIndex > 1 || !validOrder(order))
        return kRunLengthMalformed;
    // The count is checked before anything is read into memory: a damaged
    // count claiming up to 2 GB would otherwise be read in (a megabyte at a
    // time) only to be refused afterwards.
    uint8_t countBytes[4];
    if (stream->read(countBytes, 4) != 4)
        return kRunLengthMalformed;
    const uint32_t count = qel_le::get<uint32_t>(countBytes);
    if (count == 0 || count % kRunRecordBytes != 0 || count > 512u * kRunRecordBytes)
        return kRunLengthMalformed;
    const int length = static_cast<int>(count);
    uint8_t runs[512 * kRunRecordBytes];
    if (stream->read(runs, length) != length)
        return kRunLengthMalformed;
    const int edge = kListShapes[listIndex].y;
    const int cells = edge * edge * edge;
    const uint8_t* bytes = runs;
    int total = 0;
    for (int at = 0; at < length; at += kRunRecordBytes) {
        const int run = qel_le::get<uint16_t>(bytes + at);
        if (run == 0)
            return kRunLengthMalformed;
        total += run;
        if (total > cells)
            return kRunLengthMalformed;
    }
    if (total != cells)
        return kRunLengthMalformed;
    qel_refptr<CMemoryStream> coded = CPooledRuns::make(runs, length, true);
    m_listIndex = listIndex;
    m_axisOrder = order;
    m_edge = edge;
    m_coded = coded;
    ++m_codeStamp;
    indexRuns();
    return 0;
}

int CRunLengthCode::write(CStream* stream, int /*mode*/, int /*version*/)
{
    if (m_element)
        flush();
    stream->writeUChar(static_cast<uint8_t>(m_listIndex));
    stream->writeUChar(static_cast<uint8_t>(m_axisOrder));
    m_coded->writeToStream(stream);
    return 0;
}
