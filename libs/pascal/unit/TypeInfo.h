// Type information of a compiled unit: the debug table (the shape of every
// described type) and the GC information (where values of each type hold
// references), two parallel lists indexed by the same type index, joined by
// CTypeInfo. The unit owns all three objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

class CStream;
class CBoundedReader;

// Common base of the debug table's elements.
class CDebugBase : public CQelOB {
public:
    enum : int32_t { KindType = 0, KindRecord = 1, KindArray = 2 };
    // The element kind of the stored form.
    virtual int32_t elementKind() const = 0;
    virtual void writeForm(CStream* stream) const = 0;
    virtual void readForm(CBoundedReader& reader) = 0;
};

// A scalar: kind code (0 integer/enumeration, 1 char, 2 string, 3 pointer,
// 4 real, 5 boolean), size or referenced type, and a flag (signed integers).
class CDebugType : public CDebugBase {
public:
    enum : int32_t { Integer = 0, Char = 1, String = 2, Pointer = 3, Real = 4, Boolean = 5 };

    CDebugType() = default;
    CDebugType(int32_t kind, int32_t sizeOrReference, bool flag) : m_kind(kind), m_size(sizeOrReference), m_flag(flag)
    {
    }
    int32_t getKind() const { return m_kind; }
    int32_t getSize() const { return m_size; }
    bool getFlag() const { return m_flag; }

    int32_t elementKind() const override { return KindType; }
    void writeForm(CStream* stream) const override;
    void readForm(CBoundedReader& reader) override;

private:
    int32_t m_kind = 0;
    int32_t m_size = 0;
    bool m_flag = false;
};

class CDebugArray : public CDebugBase {
public:
    CDebugArray() = default;
    CDebugArray(int32_t elementType, int32_t elementSize, bool dynamic, int32_t elementCount)
        : m_elementType(elementType), m_elementSize(elementSize), m_dynamic(dynamic), m_elementCount(elementCount)
    {
    }
    int32_t getElementType() const { return m_elementType; }
    int32_t getElementSize() const { return m_elementSize; }
    bool isDynamic() const { return m_dynamic; }
    int32_t getElementCount() const { return m_elementCount; }

    int32_t elementKind() const override { return KindArray; }
    void writeForm(CStream* stream) const override;
    void readForm(CBoundedReader& reader) override;

private:
    int32_t m_elementType = 0;
    int32_t m_elementSize = 0;
    bool m_dynamic = false;
    int32_t m_elementCount = 0;
};

class CDebugRecord : public CDebugBase {
public:
    struct Member {
        CQelString name;
        int32_t offset = 0;
        int32_t type = 0;
    };

    CDebugRecord() = default;
    explicit CDebugRecord(int32_t size) : m_size(size) {}

    void addMember(const CQelString& name, int32_t offset, int32_t type);
    int getMemberCount() const { return static_cast<int>(m_members.size()); }
    // std::out_of_range for a bad member index.
    const CQelString& getMemberName(int index) const { return m_members.at(static_cast<size_t>(index)).name; }
    int32_t getMemberOffset(int index) const { return m_members.at(static_cast<size_t>(index)).offset; }
    int32_t getMemberType(int index) const { return m_members.at(static_cast<size_t>(index)).type; }
    int32_t getSize() const { return m_size; }
    void setSize(int32_t size) { m_size = size; }

    int32_t elementKind() const override { return KindRecord; }
    void writeForm(CStream* stream) const override;
    void readForm(CBoundedReader& reader) override;

private:
    std::vector<Member> m_members;
    int32_t m_size = 0;
};

// Where the values of one type hold references.
struct SGCRecord {
    struct Reference {
        int32_t offset = 0;
        int32_t type = 0; // -1 for a string
    };
    // Elements in a block or frame; -1: as many as the block size / stride.
    int32_t count = 0;
    int32_t stride = 1;
    // The first entry that frame set-up and block clearing clear.
    int32_t first = 0;
    std::vector<Reference> references;

    void add(int32_t offset, int32_t type) { references.push_back({offset, type}); }
};

class CDebugTable : public CQelOB {
public:
    CDebugTable() = default;
    ~CDebugTable() override;

    int getCount() const { return static_cast<int>(m_elements.size()); }
    // std::out_of_range for a bad index.
    CDebugBase* getElement(int index) const { return m_elements.at(static_cast<size_t>(index)).get(); }
    // Takes ownership; returns the element's index.
    int32_t add(CDebugBase* element);
    void clear();
    void swapElements(CDebugTable& other) { m_elements.swap(other.m_elements); }

    // A failed read keeps the present entries; the result is 0 or a
    // PascalRead... code.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    int readFrom(CBoundedReader& reader);

private:
    std::vector<std::unique_ptr<CDebugBase>> m_elements;
};

class CGCInfo : public CQelOB {
public:
    int getCount() const { return static_cast<int>(m_records.size()); }
    // std::out_of_range for a bad index.
    SGCRecord& getRecord(int index) { return m_records.at(static_cast<size_t>(index)); }
    const SGCRecord& getRecord(int index) const { return m_records.at(static_cast<size_t>(index)); }
    // A record, or null for an index outside the list.
    const SGCRecord* findRecord(int index) const
    {
        return index >= 0 && index < getCount() ? &m_records[static_cast<size_t>(index)] : nullptr;
    }
    int32_t add(const SGCRecord& record);
    void clear() { m_records.clear(); }
    void swapRecords(CGCInfo& other) { m_records.swap(other.m_records); }

    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    int readFrom(CBoundedReader& reader);

    // Caps of the stored form.
    static constexpr int32_t MaxRecords = 1 << 20;
    static constexpr int32_t MaxReferences = 1 << 20;

private:
    std::vector<SGCRecord> m_records;
};

class CTypeInfo : public CQelOB {
public:
    // Neither object is owned.
    CTypeInfo(CDebugTable* table, CGCInfo* gc) : m_table(table), m_gc(gc) {}

    // Appends the element (taking ownership) and a fresh GC record; returns
    // their common index.
    int32_t addDebugType(CDebugBase* element);
    CDebugBase* getDebugElement(int index) const { return m_table->getElement(index); }
    SGCRecord& getGCRecord(int index) { return m_gc->getRecord(index); }
    int getCount() const { return m_table->getCount(); }

    CDebugTable* getDebugTable() const { return m_table; }
    CGCInfo* getGCInfo() const { return m_gc; }

    // The GC information's form, then the debug table's. A failed read (bad
    // counts, unknown element kinds, lists of different lengths) keeps both
    // lists as they were and returns a PascalRead... code.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;

private:
    CDebugTable* m_table;
    CGCInfo* m_gc;
};
