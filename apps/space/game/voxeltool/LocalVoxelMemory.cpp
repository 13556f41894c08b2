/*
 * Keeps a box of voxels as one column per x and z, each a list of runs of equal cells sorted by
 * start height, beside a list of object records. storeBox cuts a dense array into runs and loadBox
 * spreads them out again; both clip to what the array and the structure share, with m_position as
 * the corner that turns coordinates into column and height indices. write and read carry the same
 * data through a stream. read gathers everything in locals and replaces the members at its end, so
 * a refused file leaves the structure as it was.
 */
#include "voxeltool/LocalVoxelMemory.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/Log.h"
#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/Stream.h"

namespace QelGame {

namespace {

// The index of the run that holds height h (the last run whose start is at
// or below it); runs is not empty and its first start is 0.
size_t runHolding(const std::vector<CLocalVoxelElement>& runs, int h)
{
    // upper_bound finds the first run that starts above h, and the one before it holds h: with
    // starts 0, 3 and 6, height 5 finds the 6 and answers the run at 3.
    auto it = std::upper_bound(runs.begin(), runs.end(), h,
                               [](int value, const CLocalVoxelElement& run) { return value < run.start; });
    return it == runs.begin() ? 0 : size_t(it - runs.begin()) - 1;
}

// Shifts put the low byte first, so the file does not depend on the machine's byte order.
void putU16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putU32(uint8_t* p, uint32_t v)
{
    putU16(p, v);
    putU16(p + 2, v >> 16);
}
uint32_t getU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t getU32(const uint8_t* p) { return getU16(p) | getU16(p + 2) << 16; }

bool readInt32(CStream* stream, int32_t& value)
{
    uint8_t bytes[4];
    if (!readExactly(stream, bytes, 4))
        return false;
    value = int32_t(getU32(bytes));
    return true;
}

bool readVector(CStream* stream, CIVector3& v)
{
    return readInt32(stream, v.x) && readInt32(stream, v.y) && readInt32(stream, v.z);
}

// Returns false in every case, so read can log and fail in one statement.
bool refuse(const std::string& why)
{
    qelLogLine("Voxel structure refused: " + why);
    return false;
}

// A run in the file is two bytes of start height and three 32-bit words of cell data.
constexpr int kRunBytes = 2 + 12;

// The farthest corner a file may give on any axis: the corner plus the size
// (and a cell around it) stays well inside the 32-bit range.
constexpr int kMaxCorner = 1 << 30;

// The bytes from the read position to the end, for streams that know their
// end (files, package windows, memory); -1 for the others.
int64_t knownBytesLeft(CStream* stream)
{
    if (auto* window = dynamic_cast<CMinMaxFileStream*>(stream))
        return window->getWindowLength() - window->tellRead();
    if (auto* file = dynamic_cast<CFileStream*>(stream)) {
        const int64_t size = file->getFileSize();
        return size < 0 ? -1 : size - file->tellRead();
    }
    const int size = stream->getSize();
    // A size of 0 also counts as unknown, so read then relies on its checks of each single read.
    return size > 0 ? size - stream->tellRead() : -1;
}

} // namespace

// Finds the runs a and b that hold the two ends, erases what the range covers and puts back the
// new run and the rest of b. With height 10 and the single run 0:A, setting 3 up to 6 to B leaves
// 0:A, 3:B, 6:A.
void CLocalVoxelSlice::setRun(int from, int to, const TOstrelData& v, int height)
{
    // A range that leaves the column is dropped whole, not clipped; storeBox clips before it
    // calls.
    if (from < 0 || to > height || from >= to)
        return;
    // runHolding needs a list that is not empty and starts at 0, so the first write lays one
    // default run under the whole column.
    if (runs.empty())
        runs.push_back(CLocalVoxelElement{0, TOstrelData()});
    const size_t a = runHolding(runs, from);
    const size_t b = to >= height ? runs.size() - 1 : runHolding(runs, to);
    if (a == b && runs[a].value == v)
        return;
    // Copied before the erase, which removes or moves the runs they come from.
    const TOstrelData aValue = runs[a].value, bValue = runs[b].value;
    // A run that begins below the range stays; it needs no new end, since a run ends where the
    // next one starts.
    const bool keepHead = runs[a].start < from;
    const size_t first = keepHead ? a + 1 : a;
    runs.erase(runs.begin() + std::ptrdiff_t(first), runs.begin() + std::ptrdiff_t(b) + 1);
    size_t at = first;
    // A kept head that already has the value simply extends over the range.
    if (!(keepHead && aValue == v))
        runs.insert(runs.begin() + std::ptrdiff_t(at++), CLocalVoxelElement{int16_t(from), v});
    // The rest of b goes on at the upper end, unless it equals v and the new run can cover it. For
    // a range up to the height this leaves a run that starts at the height and holds no cell:
    // height 10 filled with B over 0:A gives 0:B, 10:A.
    if (!(bValue == v))
        runs.insert(runs.begin() + std::ptrdiff_t(at), CLocalVoxelElement{int16_t(to), bValue});
}

// Searches once, for the first height inside the column, and from there only steps upward through
// the runs. The target needs room for to - from cells; heights outside the column and columns
// without runs give default cells.
void CLocalVoxelSlice::readRange(int from, int to, TOstrelData* target, int height) const
{
    size_t run = 0;
    bool started = false;
    for (int h = from; h < to; ++h) {
        TOstrelData& cell = target[h - from];
        if (h < 0 || h >= height || runs.empty()) {
            cell = TOstrelData();
            continue;
        }
        if (!started) {
            run = runHolding(runs, h);
            started = true;
        }
        while (run + 1 < runs.size() && runs[run + 1].start <= h)
            ++run;
        cell = runs[run].value;
    }
}

CLocalVoxelMemory::CLocalVoxelMemory() = default;

bool CLocalVoxelMemory::setSize(const CIVector3& size)
{
    // The product is formed in 64 bits, as two large sides would overflow an int.
    if (size.x < 0 || size.y < 0 || size.z < 0 || size.y > kMaxHeight ||
        int64_t(size.x) * int64_t(size.z) > kMaxColumns) {
        qelLogLine("Voxel structure: size refused (" + std::to_string(size.x) + ", " + std::to_string(size.y) + ", " +
                   std::to_string(size.z) + ")");
        return false;
    }
    if (size.x != m_columns.width() || size.z != m_columns.height())
        m_columns.setSize(size.x, size.z);
    m_size = size;
    return true;
}

CLocalVoxelSlice* CLocalVoxelMemory::column(int x, int z)
{
    const int cx = x - m_position.x, cz = z - m_position.z;
    if (cx < 0 || cz < 0 || cx >= m_size.x || cz >= m_size.z)
        return nullptr;
    return &m_columns.get(cx, cz);
}

const CLocalVoxelSlice* CLocalVoxelMemory::getColumn(int x, int z) const
{
    // The cast is sound because column only looks up, and the caller gets the result as const.
    return const_cast<CLocalVoxelMemory*>(this)->column(x, z);
}

void CLocalVoxelMemory::storeBox(const CIntBox& box, const Array3DYContainer<TOstrelData>& array)
{
    const CIntBox have = array.getBox();
    // Heights are clipped to the box, the array and the structure; x and z only to the first two,
    // because column answers null beyond the structure.
    const int y0 = std::max({box.m_min.y, have.m_min.y, m_position.y});
    const int y1 = std::min({box.m_max.y, have.m_max.y, m_position.y + m_size.y});
    if (y0 >= y1)
        return;
    for (int x = std::max(box.m_min.x, have.m_min.x); x < std::min(box.m_max.x, have.m_max.x); ++x)
        for (int z = std::max(box.m_min.z, have.m_min.z); z < std::min(box.m_max.z, have.m_max.z); ++z) {
            CLocalVoxelSlice* slice = column(x, z);
            if (!slice)
                continue;
            int start = y0;
            TOstrelData value = array.getData(CIVector3(x, y0, z));
            // Goes one step past the last height so that the final run is closed inside the loop.
            // Cells S, S, A, A from height 0 give setRun(0, 2, S) at y 2 and setRun(2, 4, A) at y
            // 4.
            for (int y = y0 + 1; y <= y1; ++y) {
                const bool end = y == y1;
                TOstrelData next;
                if (!end)
                    next = array.getData(CIVector3(x, y, z));
                if (end || !(next == value)) {
                    slice->setRun(start - m_position.y, y - m_position.y, value, m_size.y);
                    start = y;
                    value = next;
                }
            }
        }
}

// Cells of the array outside the structure keep their values, while a column inside it without
// runs overwrites them with default cells.
void CLocalVoxelMemory::loadBox(const CIntBox& box, Array3DYContainer<TOstrelData>& array) const
{
    const CIntBox have = array.getBox();
    const int y0 = std::max({box.m_min.y, have.m_min.y, m_position.y});
    const int y1 = std::min({box.m_max.y, have.m_max.y, m_position.y + m_size.y});
    if (y0 >= y1)
        return;
    // One buffer serves all columns, since each is read over the same heights.
    std::vector<TOstrelData> cells(size_t(y1 - y0));
    for (int x = std::max(box.m_min.x, have.m_min.x); x < std::min(box.m_max.x, have.m_max.x); ++x)
        for (int z = std::max(box.m_min.z, have.m_min.z); z < std::min(box.m_max.z, have.m_max.z); ++z) {
            const CLocalVoxelSlice* slice = getColumn(x, z);
            if (!slice)
                continue;
            slice->readRange(y0 - m_position.y, y1 - m_position.y, cells.data(), m_size.y);
            for (int y = y0; y < y1; ++y)
                array.setData(CIVector3(x, y, z), cells[size_t(y - y0)]);
        }
}

// The pointer returned is borrowed: the list holds the reference, so the record may end with its
// removal unless the caller takes a reference too.
CLocalVoxelMesh* CLocalVoxelMemory::addMesh(const CQelString& entityClassName, const CIVector3& position,
                                            int32_t orientation)
{
    qel_refptr<CLocalVoxelMesh> mesh(new CLocalVoxelMesh());
    mesh->setEntityClassName(entityClassName);
    mesh->setPosition(position);
    mesh->setOrientation(orientation);
    m_meshes.push_back(mesh);
    return mesh.get();
}

CLocalVoxelMesh* CLocalVoxelMemory::getMesh(int index) const
{
    return index >= 0 && index < getMeshCount() ? m_meshes[size_t(index)].get() : nullptr;
}

void CLocalVoxelMemory::addMeshRecord(CLocalVoxelMesh* mesh)
{
    if (mesh)
        m_meshes.emplace_back(mesh);
}

// An index equal to the count appends; any other index outside the list is ignored.
void CLocalVoxelMemory::insertMesh(int index, CLocalVoxelMesh* mesh)
{
    if (mesh && index >= 0 && index <= getMeshCount())
        m_meshes.insert(m_meshes.begin() + index, qel_refptr<CLocalVoxelMesh>(mesh));
}

void CLocalVoxelMemory::deleteMesh(int index)
{
    if (index >= 0 && index < getMeshCount())
        m_meshes.erase(m_meshes.begin() + index);
}

// A mesh that is not listed gives -1, which deleteMesh ignores. Of a mesh listed twice only the
// first entry goes.
void CLocalVoxelMemory::removeMesh(CLocalVoxelMesh* mesh)
{
    deleteMesh(indexOfMesh(mesh));
}

int CLocalVoxelMemory::indexOfMesh(CLocalVoxelMesh* mesh) const
{
    for (size_t i = 0; i < m_meshes.size(); ++i)
        if (m_meshes[i].get() == mesh)
            return int(i);
    return -1;
}

void CLocalVoxelMemory::write(CStream* stream) const
{
    stream->writeLong(kMagic);
    stream->writeLong(kVersion);
    m_size.writeToStream(stream);
    m_position.writeToStream(stream);
    std::vector<uint8_t> bytes;
    // z is the outer loop and x the inner one; read places the columns by this same order.
    for (int z = 0; z < m_size.z; ++z)
        for (int x = 0; x < m_size.x; ++x) {
            const std::vector<CLocalVoxelElement>& runs = m_columns.get(x, z).runs;
            // Three runs take 2 + 3 * 14 = 44 bytes, and a column never written takes two zero
            // bytes.
            bytes.assign(2 + runs.size() * kRunBytes, 0);
            putU16(bytes.data(), uint32_t(runs.size()));
            uint8_t* p = bytes.data() + 2;
            for (const CLocalVoxelElement& run : runs) {
                putU16(p, uint16_t(run.start));
                putU32(p + 2, run.value.getData1());
                putU32(p + 6, run.value.getData2());
                putU32(p + 10, run.value.getData3());
                p += kRunBytes;
            }
            stream->write(bytes.data(), int(bytes.size()));
        }
    stream->writeLong(int32_t(m_meshes.size()));
    for (const qel_refptr<CLocalVoxelMesh>& mesh : m_meshes) {
        // read takes this word from each record without using its value.
        stream->writeLong(0);
        writeStringVersioned(stream, mesh->getEntityClassName(), kVersion);
        mesh->getPosition().writeToStream(stream);
        stream->writeLong(mesh->getOrientation());
    }
}

bool CLocalVoxelMemory::read(CStream* stream)
{
    int32_t magic = 0, version = 0;
    if (!readInt32(stream, magic) || magic != kMagic)
        return refuse("no structure file");
    CIVector3 size, position;
    if (!readInt32(stream, version) || !readVector(stream, size) || !readVector(stream, position))
        return refuse("truncated header");
    // Each side is bounded by itself too, because beside a side of 0 the product would let any
    // width pass.
    if (size.x < 0 || size.y < 0 || size.z < 0 || size.y > kMaxHeight || size.x > kMaxColumns ||
        size.z > kMaxColumns)
        return refuse("size out of range");
    // Widened first, since the absolute value of the lowest 32-bit number does not fit in 32 bits.
    if (std::abs(int64_t(position.x)) > kMaxCorner || std::abs(int64_t(position.y)) > kMaxCorner ||
        std::abs(int64_t(position.z)) > kMaxCorner)
        return refuse("corner out of range");
    const int64_t columns = int64_t(size.x) * int64_t(size.z);
    if (columns > kMaxColumns)
        return refuse("too many columns");
    // Every column takes at least its run count: a stream that knows its
    // size must hold that much before anything is gathered.
    if (const int64_t left = knownBytesLeft(stream); left >= 0 && columns * 2 > left)
        return refuse("more columns than bytes");
    // The columns are gathered as their bytes arrive, so a size that lies
    // costs no more than the bytes the file really holds.
    std::vector<CLocalVoxelSlice> slices;
    // The column count is still only the file's claim, so the reservation stops at 4096 and the
    // list grows from there.
    slices.reserve(size_t(std::min<int64_t>(columns, 4096)));
    std::vector<uint8_t> bytes;
    for (int64_t c = 0; c < columns; ++c) {
        uint8_t head[2];
        if (!readExactly(stream, head, 2))
            return refuse("truncated columns");
        slices.emplace_back();
        const uint32_t count = getU16(head);
        if (count == 0)
            continue;
        // One run for each height and one more that starts at the height itself, as setRun can
        // leave it: height 10 allows 11.
        if (int64_t(count) > int64_t(size.y) + 1)
            return refuse("run count out of range");
        if (!readBounded(stream, count * kRunBytes, bytes))
            return refuse("truncated runs");
        std::vector<CLocalVoxelElement>& runs = slices.back().runs;
        runs.resize(count);
        const uint8_t* p = bytes.data();
        for (uint32_t i = 0; i < count; ++i, p += kRunBytes) {
            const int start = int16_t(getU16(p));
            // runHolding searches by this order, so the first start must be 0 and the others must
            // rise. Stored starts from 32768 up turn negative here and fail as well.
            if (i == 0 ? start != 0 : (start <= runs[i - 1].start || start > size.y))
                return refuse("run starts unsorted or outside the height");
            runs[i].start = int16_t(start);
            runs[i].value = TOstrelData(getU32(p + 2), getU32(p + 6), getU32(p + 10));
        }
    }
    int32_t meshCount = 0;
    if (!readInt32(stream, meshCount))
        return refuse("truncated object records");
    if (meshCount < 0 || meshCount > kMaxMeshes)
        return refuse("object count out of range");
    std::vector<qel_refptr<CLocalVoxelMesh>> meshes;
    for (int32_t i = 0; i < meshCount; ++i) {
        int32_t zero = 0, orientation = 0;
        CQelString name;
        CIVector3 where;
        if (!readInt32(stream, zero))
            return refuse("truncated object record");
        // The name is read by the version in the file's header, not by the one write uses now.
        readStringVersioned(stream, name, version);
        if (!readVector(stream, where) || !readInt32(stream, orientation))
            return refuse("truncated object record");
        qel_refptr<CLocalVoxelMesh> mesh(new CLocalVoxelMesh());
        mesh->setEntityClassName(name);
        mesh->setPosition(where);
        mesh->setOrientation(orientation);
        meshes.push_back(mesh);
    }
    // Filled column by column: a grid without columns costs nothing,
    // whatever its other side.
    Array2D<CLocalVoxelSlice> grid(size.x, size.z);
    // x counts fastest: at width 4, column 6 lands at x 2, z 1. Without columns the loop never
    // runs, so a width of 0 is never divided by.
    for (int64_t c = 0; c < columns; ++c)
        grid.get(int(c % size.x), int(c / size.x)).runs = std::move(slices[size_t(c)].runs);
    m_size = size;
    m_position = position;
    m_columns.swap(grid);
    m_meshes.swap(meshes);
    return true;
}

bool CLocalVoxelMemory::writeToFile(const CQelString& path) const
{
    // Built in memory first, so the target file is touched only when the bytes are complete.
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    write(out.get());
    if (!writeFileReplacing(path, out->getData(), out->getSize())) {
        qelLogLine(u"Could not write voxel structure: " + path);
        return false;
    }
    return true;
}

bool CLocalVoxelMemory::readFromFile(const CQelString& path)
{
    qel_refptr<CFileStream> in(new CFileStream(path, false, false));
    // A stream in error fails without a log line here, unlike content that read refuses.
    if (in->hasError())
        return false;
    return read(in.get());
}

bool CLocalVoxelMemory::structurePath(const CQelString& folder, const CQelString& name, CQelString& path)
{
    CQelString clean;
    // A refused name also clears path, so the caller cannot go on with an old one.
    if (!normaliseContentName(name, clean)) {
        path = CQelString();
        return false;
    }
    // An empty folder adds no slash, which would otherwise make the path start at the root.
    path = folder.isEmpty() ? clean : folder + u"/" + clean;
    return true;
}

} // namespace QelGame
