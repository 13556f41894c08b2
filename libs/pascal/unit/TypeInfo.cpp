/*
 * Writes and reads the debug type descriptions and the garbage collector's records that belong to
 * them. Both are lists addressed by index, and CTypeInfo keeps them parallel, so one type index
 * selects an entry in each. Reading goes through a CBoundedReader that remembers the first
 * failure; lists are built in local objects and replace the current ones only after the whole read
 * succeeded. The order of fields in each write method is the format, so the matching read method
 * must change with it.
 */
#include "unit/TypeInfo.h"

#include "core/Endian.h"
#include "core/Report.h"
#include "io/Stream.h"
#include "text/Translation.h"
#include "unit/BoundedReader.h"

namespace {

// These caps bound what a claimed count can make the reader allocate. They matter most when the
// stream does not know its size, because then checkCount has no remaining bytes to compare with.
constexpr int32_t MaxDebugElements = 1 << 20;
constexpr int32_t MaxRecordMembers = 1 << 16;
constexpr int32_t MaxNameUnits = 1 << 16;

void putInt(CStream* stream, int32_t value)
{
    uint8_t b[4];
    qel_le::put(b, value);
    stream->write(b, 4);
}

void putByte(CStream* stream, bool value)
{
    uint8_t b = value ? 1 : 0;
    stream->write(&b, 1);
}

} // namespace

// --- elements

void CDebugType::writeForm(CStream* stream) const
{
    putInt(stream, m_kind);
    putInt(stream, m_size);
    putByte(stream, m_flag);
}

void CDebugType::readForm(CBoundedReader& reader)
{
    // Nothing is tested here: after a failure the remaining fields become 0 or false, and
    // CDebugTable::readFrom discards the element.
    m_kind = reader.readInt32();
    m_size = reader.readInt32();
    m_flag = reader.readUInt8() != 0;
}

void CDebugArray::writeForm(CStream* stream) const
{
    // The fields take 4 + 4 + 1 + 4 = 13 bytes, and readForm must take them in this same order.
    putInt(stream, m_elementType);
    putInt(stream, m_elementSize);
    putByte(stream, m_dynamic);
    putInt(stream, m_elementCount);
}

void CDebugArray::readForm(CBoundedReader& reader)
{
    m_elementType = reader.readInt32();
    m_elementSize = reader.readInt32();
    m_dynamic = reader.readUInt8() != 0;
    m_elementCount = reader.readInt32();
}

void CDebugRecord::addMember(const CQelString& name, int32_t offset, int32_t type)
{
    m_members.push_back({name, offset, type});
}

void CDebugRecord::writeForm(CStream* stream) const
{
    putInt(stream, m_size);
    putInt(stream, static_cast<int32_t>(m_members.size()));
    for (const Member& m : m_members) {
        writeText(stream, m.name);
        putInt(stream, m.offset);
        putInt(stream, m.type);
    }
}

void CDebugRecord::readForm(CBoundedReader& reader)
{
    m_members.clear();
    m_size = reader.readInt32();
    int32_t count = reader.readInt32();
    // 12 is the smallest member: an empty name is just its 4-byte count, followed by 4 bytes each
    // for offset and type.
    if (!reader.checkCount(count, 12, MaxRecordMembers))
        return;
    m_members.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !reader.failed(); ++i) {
        Member m;
        m.name = reader.readText(MaxNameUnits);
        m.offset = reader.readInt32();
        m.type = reader.readInt32();
        // A member cut short by a failure is still appended; the loop then ends and the table
        // being read is dropped with it.
        m_members.push_back(m);
    }
}

// --- debug table

CDebugTable::~CDebugTable() = default;

int32_t CDebugTable::add(CDebugBase* element)
{
    // The table takes ownership of the element, so the caller must not delete it. The returned
    // index is its position, which stays valid until the list is cleared or replaced.
    m_elements.emplace_back(element);
    return static_cast<int32_t>(m_elements.size() - 1);
}

void CDebugTable::clear() { m_elements.clear(); }

int CDebugTable::write(CStream* stream, int /*flags*/, int /*version*/)
{
    putInt(stream, static_cast<int32_t>(m_elements.size()));
    for (const auto& element : m_elements) {
        int32_t kind = element->elementKind();
        if (kind < CDebugBase::KindType || kind > CDebugBase::KindArray) {
            QEL_ASSERT(false, translated(u"Unbekanntes Debugelement"));
            kind = -1;
        }
        // The kind goes ahead of the form because readFrom needs it to choose the class that can
        // read what follows.
        putInt(stream, kind);
        element->writeForm(stream);
    }
    return 0;
}

int CDebugTable::readFrom(CBoundedReader& reader)
{
    int32_t count = reader.readInt32();
    if (!reader.checkCount(count, 13, MaxDebugElements))
        return reader.result();
    // Elements collect in a local list, so every failing return leaves m_elements as it was and
    // frees what was read so far.
    std::vector<std::unique_ptr<CDebugBase>> elements;
    elements.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !reader.failed(); ++i) {
        int32_t kind = reader.readInt32();
        // A failed read returns 0, which must not reach the switch as if the stream had named that
        // kind.
        if (reader.failed())
            break;
        std::unique_ptr<CDebugBase> element;
        switch (kind) {
        case CDebugBase::KindType:
            element = std::make_unique<CDebugType>();
            break;
        case CDebugBase::KindRecord:
            element = std::make_unique<CDebugRecord>();
            break;
        case CDebugBase::KindArray:
            element = std::make_unique<CDebugArray>();
            break;
        default:
            // The layout of an unknown element cannot be skipped: the whole
            // read fails.
            QEL_ASSERT(false, translated(u"Unbekanntes Debugelement"));
            reader.fail(PascalReadUnknownElement);
            return reader.result();
        }
        element->readForm(reader);
        elements.push_back(std::move(element));
    }
    if (reader.failed())
        return reader.result();
    m_elements = std::move(elements);
    return PascalReadOk;
}

int CDebugTable::read(CStream* stream, int /*flags*/, int /*version*/)
{
    CBoundedReader reader(stream);
    return readFrom(reader);
}

// --- GC information

int32_t CGCInfo::add(const SGCRecord& record)
{
    m_records.push_back(record);
    return static_cast<int32_t>(m_records.size() - 1);
}

int CGCInfo::write(CStream* stream, int /*flags*/, int /*version*/)
{
    putInt(stream, static_cast<int32_t>(m_records.size()));
    for (const SGCRecord& r : m_records) {
        putInt(stream, r.count);
        putInt(stream, r.stride);
        putInt(stream, r.first);
        putInt(stream, static_cast<int32_t>(r.references.size()));
        for (const SGCRecord::Reference& ref : r.references) {
            putInt(stream, ref.offset);
            putInt(stream, ref.type);
        }
    }
    return 0;
}

int CGCInfo::readFrom(CBoundedReader& reader)
{
    int32_t count = reader.readInt32();
    // 16 is a record without references: count, stride, first and the number of references, 4
    // bytes each.
    if (!reader.checkCount(count, 16, MaxRecords))
        return reader.result();
    std::vector<SGCRecord> records;
    records.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !reader.failed(); ++i) {
        SGCRecord r;
        r.count = reader.readInt32();
        r.stride = reader.readInt32();
        r.first = reader.readInt32();
        int32_t refs = reader.readInt32();
        // Each reference is an offset and a type, 8 bytes together. The check must come before the
        // resize below, which allocates by this number. On failure the reader keeps the code, so
        // leaving the loop is enough.
        if (!reader.checkCount(refs, 8, MaxReferences))
            break;
        // A record the machine could not walk: a negative count other than
        // "by block size", a negative stride, or a dynamic record without
        // a stride.
        if (r.count < -1 || r.stride < 0 || (r.count == -1 && r.stride == 0) || r.first < 0) {
            // For example, count -1 with stride 4 is accepted, while -1 with stride 0 and count -2
            // with any stride end the read.
            reader.fail(PascalReadBadCount);
            break;
        }
        r.references.resize(static_cast<size_t>(refs));
        // If the stream ends in here, the remaining references are filled with zeros, and the
        // failed() test after the outer loop rejects the whole list.
        for (SGCRecord::Reference& ref : r.references) {
            ref.offset = reader.readInt32();
            ref.type = reader.readInt32();
        }
        records.push_back(std::move(r));
    }
    if (reader.failed())
        return reader.result();
    m_records = std::move(records);
    return PascalReadOk;
}

int CGCInfo::read(CStream* stream, int /*flags*/, int /*version*/)
{
    CBoundedReader reader(stream);
    return readFrom(reader);
}

// --- type information

int32_t CTypeInfo::addDebugType(CDebugBase* element)
{
    int32_t index = m_table->add(element);
    // An empty record is added for each element to keep both lists equally long. The returned
    // index therefore also finds the GC record, which the caller can fill in afterwards through
    // getGCRecord.
    m_gc->add(SGCRecord());
    return index;
}

int CTypeInfo::write(CStream* stream, int flags, int version)
{
    // GC records come first and the debug table second; read relies on this order, as nothing in
    // the stream marks where one ends.
    m_gc->write(stream, flags, version);
    m_table->write(stream, flags, version);
    return 0;
}

int CTypeInfo::read(CStream* stream, int /*flags*/, int /*version*/)
{
    // Both parts share one reader, so the count of bytes left carries on from the records into the
    // table.
    CBoundedReader reader(stream);
    CGCInfo gc;
    CDebugTable table;
    if (int r = gc.readFrom(reader))
        return r;
    if (int r = table.readFrom(reader))
        return r;
    // Different lengths would leave some type index with an entry in one list and none in the
    // other.
    if (gc.getCount() != table.getCount())
        return PascalReadInconsistent;
    // Commit only a complete, consistent read.
    m_gc->swapRecords(gc);
    m_table->swapElements(table);
    return PascalReadOk;
}
