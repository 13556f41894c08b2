// Vertex layouts: a DataDescription places attributes (kind, element count,
// element type, name) one after the other in an attribute block; a
// DataAccess is a view of one block through its description that converts
// between the caller's values and the stored element types.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

template <class T>
class Array;

// Element type codes.
enum EDataElementType : int32_t {
    detFloat = 0,       // 32-bit float
    detUByte = 1,       // unsigned 8-bit integer
    detUShort = 2,      // 16-bit integer
    detInt = 3,         // 32-bit signed integer
    detNormByte = 4,    // normalised unsigned byte
    detOpaque = 5,      // 4 bytes no access reads or writes
    detDouble = 6,      // 64-bit double
    detNormShort = 7,   // normalised unsigned short
    detMatrix = 8,      // 4 x 4 float matrix
    detBool = 9,        // one byte
    detObject = 10,     // pointer to a counted object the block holds a reference of
};

// Size in bytes of one element of the type; an object reference takes a
// pointer's size. 0 for an unknown type.
int dataElementSize(int type);

class DataAttribute : public ReferenceQelOB {
public:
    DataAttribute() = default;
    DataAttribute(int kind, int count, int type) : m_kind(kind), m_count(count), m_type(type) {}
    DataAttribute(int kind, int count, int type, const CQelString& name)
        : m_kind(kind), m_count(count), m_type(type), m_name(name)
    {
    }

    void setKind(int k) { m_kind = k; }
    void setCount(int c) { m_count = c; }
    void setType(int t) { m_type = t; }
    void setName(const CQelString& n) { m_name = n; }
    int getKind() const { return m_kind; }
    int getCount() const { return m_count; }
    int getType() const { return m_type; }
    const CQelString& getName() const { return m_name; }

    // The standard attributes: made on the first call, the same object after.
    static DataAttribute* position();
    static DataAttribute* normal();
    static DataAttribute* biNormal();
    static DataAttribute* color();
    static DataAttribute* flags();
    static DataAttribute* boneIndex();
    static DataAttribute* boneWeight();
    static DataAttribute* material();
    static DataAttribute* lightmap();
    static DataAttribute* lightmapIndex();
    static DataAttribute* uv();
    static DataAttribute* uv2();

private:
    int32_t m_kind = 0;
    int32_t m_count = 3;
    int32_t m_type = 0;
    CQelString m_name = CQelString(u"ERROR");
};

class DataDescription : public ReferenceQelOB {
public:
    DataDescription();

    // Sets the size and with it the offset the next attribute gets.
    void setSize(int size) { m_size = size; }
    // Places the attribute at the current size; a kind added twice is listed
    // twice and later accesses reach the new place.
    void addAttribute(DataAttribute* attribute);
    // Notes whether an attribute holds object references.
    void finish();
    int getSize() const { return m_size; }
    int getAttributeCount() const { return static_cast<int>(m_addedKinds.size()); }
    DataAttribute* getAttribute(int i) const { return m_attributes[m_addedKinds[static_cast<size_t>(i)]]; }
    DataAttribute* getAttributeOfKind(int kind) const { return m_attributes[kind & 255]; }
    int getOffset(int kind) const { return m_offsets[kind & 255]; }
    int getAddedKind(int i) const { return m_addedKinds[static_cast<size_t>(i)]; }
    bool holdsObjects() const { return m_holdsObjects; }

private:
    DataAttribute* m_attributes[256];
    int32_t m_offsets[256];
    std::vector<int> m_addedKinds;
    int32_t m_size = 0;
    bool m_holdsObjects = false;
};

class DataAccessObserver {
public:
    virtual ~DataAccessObserver() = default;
    virtual void attributeChanged(int kind) = 0;
};

// A view of one attribute block. Every operation takes the attribute's kind
// (0..255) first; callers test hasAttribute before using a kind.
class DataAccess {
public:
    DataAccess() = default;
    DataAccess(uint8_t* block, DataDescription* description) : m_block(block), m_description(description) {}

    // Frees the view's block if any, takes the description and allocates a
    // new block of its size.
    void allocate(DataDescription* description);
    void freeBlock();
    uint8_t* getBlock() const { return m_block; }
    DataDescription* getDescription() const { return m_description; }
    void setObserver(DataAccessObserver* o) { m_observer = o; }
    bool hasAttribute(int kind) const;

    void setInt(int kind, int value);
    int getInt(int kind) const;
    void setIntVector2(int kind, const CIVector2& v);
    void setIntVector3(int kind, const CIVector3& v);
    void setIntVector4(int kind, const CIVector4& v);
    CIVector4 getIntVector4(int kind) const;
    void setInts(int kind, const Array<int>& values);
    int getInts(int kind, Array<int>& values) const;

    void setFloat(int kind, float value);
    float getFloat(int kind) const;
    void setVector2(int kind, const CVector2& v);
    CVector2 getVector2(int kind) const;
    void setVector(int kind, const CVector3& v);
    CVector3 getVector(int kind) const;
    void setVector4(int kind, const CVector4& v);
    CVector4 getVector4(int kind) const;
    void setFloats(int kind, const Array<float>& values);
    int getFloats(int kind, Array<float>& values) const;

    void setBool(int kind, bool value);
    bool getBool(int kind) const;
    void setBool2(int kind, const bool* values);
    void setBool3(int kind, const bool* values);
    void setBool4(int kind, const bool* values);
    void setBools(int kind, const Array<bool>& values);
    int getBools(int kind, Array<bool>& values) const;

    void setMatrix(int kind, int i, const CMatrix& m);
    CMatrix getMatrix(int kind, int i) const;
    void setMatrices(int kind, const Array<CMatrix>& matrices);
    void getMatrices(int kind, CMatrix* out, int n) const;
    float* getMatrixPointer(int kind, int i) const;

    void setObject(int kind, ReferenceQelOB* object);
    ReferenceQelOB* getObject(int kind) const;
    void setRawInt(int kind, int32_t value);
    int32_t getRawInt(int kind) const;
    // Sets the pointer of every added kind of type 10 to null; returns the
    // number of added kinds.
    int clearObjects();
    // Drops the reference of every non-null object pointer (the pointers stay).
    void releaseObjects();

private:
    uint8_t* at(int kind) const { return m_block + m_description->getOffset(kind); }
    const DataAttribute* attr(int kind) const { return m_description->getAttributeOfKind(kind); }
    void notify(int kind) const
    {
        if (m_observer)
            m_observer->attributeChanged(kind);
    }
    void writeInts(int kind, const int* v, int n);
    void readInts(int kind, int* v, int n) const;
    void writeFloats(int kind, const float* v, int n);
    void readFloats(int kind, float* v, int n) const;
    void writeBools(int kind, const bool* v, int n);

    uint8_t* m_block = nullptr;
    DataDescription* m_description = nullptr;
    DataAccessObserver* m_observer = nullptr;
};

// Element writers for filling blocks without a view; other types store nothing.
void writeIntElement(void* address, int type, int value);
void writeFloatElement(void* address, int type, float value);
