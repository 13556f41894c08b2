#include "math/VertexLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "containers/Array.h"

int dataElementSize(int type)
{
    switch (type) {
    case detFloat:
    case detInt:
    case detOpaque:
        return 4;
    case detUByte:
    case detNormByte:
    case detBool:
        return 1;
    case detUShort:
    case detNormShort:
        return 2;
    case detDouble:
        return 8;
    case detMatrix:
        return 64;
    case detObject:
        return static_cast<int>(sizeof(ReferenceQelOB*));
    default:
        return 0;
    }
}

namespace {

DataAttribute* standard(int kind, int count, int type, const char16_t* name)
{
    DataAttribute* a = new DataAttribute();
    a->setKind(kind);
    a->setCount(count);
    a->setType(type);
    a->setName(CQelString(name));
    a->incRef(); // kept for the life of the program
    return a;
}

// The low bits of a float truncated toward zero, without undefined
// conversions for values beyond the int range.
uint32_t truncatedBits(float v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(static_cast<double>(v));
    const double m = std::fmod(t, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(m));
}

} // namespace

#define QEL_STANDARD_ATTRIBUTE(fn, kind, count, type, name) \
    DataAttribute* DataAttribute::fn()                      \
    {                                                       \
        static DataAttribute* a = standard(kind, count, type, name); \
        return a;                                           \
    }
QEL_STANDARD_ATTRIBUTE(position, 0, 3, detFloat, u"Position")
QEL_STANDARD_ATTRIBUTE(normal, 1, 3, detFloat, u"Normal")
QEL_STANDARD_ATTRIBUTE(biNormal, 2, 3, detFloat, u"BiNormal")
QEL_STANDARD_ATTRIBUTE(color, 3, 3, detFloat, u"Color")
QEL_STANDARD_ATTRIBUTE(flags, 4, 1, detInt, u"Flags")
QEL_STANDARD_ATTRIBUTE(boneIndex, 5, 4, detInt, u"BoneIndex")
QEL_STANDARD_ATTRIBUTE(boneWeight, 6, 4, detFloat, u"BoneWeight")
QEL_STANDARD_ATTRIBUTE(material, 7, 1, detObject, u"Material")
QEL_STANDARD_ATTRIBUTE(lightmap, 8, 1, detObject, u"Lightmap")
QEL_STANDARD_ATTRIBUTE(lightmapIndex, 9, 1, detInt, u"LightmapIndex")
QEL_STANDARD_ATTRIBUTE(uv, 16, 3, detFloat, u"UV")
QEL_STANDARD_ATTRIBUTE(uv2, 17, 3, detFloat, u"UV2")
#undef QEL_STANDARD_ATTRIBUTE

DataDescription::DataDescription()
{
    std::fill(std::begin(m_attributes), std::end(m_attributes), nullptr);
    std::fill(std::begin(m_offsets), std::end(m_offsets), 0);
}

void DataDescription::addAttribute(DataAttribute* a)
{
    const int kind = a->getKind() & 255;
    m_attributes[kind] = a;
    m_offsets[kind] = m_size;
    m_size += a->getCount() * dataElementSize(a->getType());
    m_addedKinds.push_back(kind);
}

void DataDescription::finish()
{
    m_holdsObjects = false;
    for (const DataAttribute* a : m_attributes)
        if (a && a->getType() == detObject)
            m_holdsObjects = true;
}

void DataAccess::allocate(DataDescription* description)
{
    freeBlock();
    m_description = description;
    m_block = new uint8_t[static_cast<size_t>(std::max(description->getSize(), 1))];
}

void DataAccess::freeBlock()
{
    delete[] m_block;
    m_block = nullptr;
}

bool DataAccess::hasAttribute(int kind) const
{
    return m_description && m_description->getAttributeOfKind(kind) != nullptr;
}

void writeIntElement(void* address, int type, int value)
{
    switch (type) {
    case detUByte: {
        const uint8_t b = static_cast<uint8_t>(value);
        std::memcpy(address, &b, 1);
        break;
    }
    case detUShort: {
        const uint16_t s = static_cast<uint16_t>(value);
        std::memcpy(address, &s, 2);
        break;
    }
    case detInt:
        std::memcpy(address, &value, 4);
        break;
    default:
        break;
    }
}

void writeFloatElement(void* address, int type, float value)
{
    switch (type) {
    case detFloat:
        std::memcpy(address, &value, 4);
        break;
    case detNormByte: {
        const uint8_t b = static_cast<uint8_t>(truncatedBits(value * 255.0f));
        std::memcpy(address, &b, 1);
        break;
    }
    case detDouble: {
        const double d = value;
        std::memcpy(address, &d, 8);
        break;
    }
    case detNormShort: {
        const uint16_t s = static_cast<uint16_t>(truncatedBits(value * 65535.0f));
        std::memcpy(address, &s, 2);
        break;
    }
    default:
        break;
    }
}

namespace {

bool isIntType(int t) { return t == detUByte || t == detUShort || t == detInt; }
bool isFloatType(int t) { return t == detFloat || t == detNormByte || t == detDouble || t == detNormShort; }

int readIntElement(const uint8_t* p, int type)
{
    switch (type) {
    case detUByte:
        return p[0];
    case detUShort: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        return s;
    }
    case detInt: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

float readFloatElement(const uint8_t* p, int type)
{
    switch (type) {
    case detFloat: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case detNormByte:
        return static_cast<float>(p[0]) / 255.0f;
    case detDouble: {
        double d;
        std::memcpy(&d, p, 8);
        return static_cast<float>(d);
    }
    case detNormShort: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        return static_cast<float>(s) / 65535.0f;
    }
    default:
        return 0.0f;
    }
}

} // namespace

void DataAccess::writeInts(int kind, const int* v, int n)
{
    const DataAttribute* a = attr(kind);
    if (!a || !isIntType(a->getType()))
        return;
    const int type = a->getType(), size = dataElementSize(type);
    uint8_t* p = at(kind);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        uint8_t before[4];
        std::memcpy(before, p + i * size, static_cast<size_t>(size));
        writeIntElement(p + i * size, type, v[i]);
        changed = changed || std::memcmp(before, p + i * size, static_cast<size_t>(size)) != 0;
    }
    if (changed)
        notify(kind);
}

void DataAccess::readInts(int kind, int* v, int n) const
{
    const DataAttribute* a = attr(kind);
    const bool ok = a && isIntType(a->getType());
    const int size = ok ? dataElementSize(a->getType()) : 0;
    for (int i = 0; i < n; ++i)
        v[i] = ok ? readIntElement(at(kind) + i * size, a->getType()) : 0;
}

void DataAccess::writeFloats(int kind, const float* v, int n)
{
    const DataAttribute* a = attr(kind);
    if (!a || !isFloatType(a->getType()))
        return;
    const int type = a->getType(), size = dataElementSize(type);
    uint8_t* p = at(kind);
    bool changed = type != detFloat;
    for (int i = 0; i < n; ++i) {
        if (type == detFloat && readFloatElement(p + i * size, type) != v[i])
            changed = true;
        writeFloatElement(p + i * size, type, v[i]);
    }
    if (changed)
        notify(kind);
}

void DataAccess::readFloats(int kind, float* v, int n) const
{
    const DataAttribute* a = attr(kind);
    const bool ok = a && isFloatType(a->getType());
    const int size = ok ? dataElementSize(a->getType()) : 0;
    for (int i = 0; i < n; ++i)
        v[i] = ok ? readFloatElement(at(kind) + i * size, a->getType()) : 0.0f;
}

void DataAccess::writeBools(int kind, const bool* v, int n)
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detBool)
        return;
    uint8_t* p = at(kind);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = v[i] ? 1 : 0;
        changed = changed || p[i] != b;
        p[i] = b;
    }
    if (changed)
        notify(kind);
}

void DataAccess::setInt(int kind, int value) { writeInts(kind, &value, 1); }
int DataAccess::getInt(int kind) const
{
    int v;
    readInts(kind, &v, 1);
    return v;
}
void DataAccess::setIntVector2(int kind, const CIVector2& v)
{
    const int a[2] = {v.x, v.y};
    writeInts(kind, a, 2);
}
void DataAccess::setIntVector3(int kind, const CIVector3& v)
{
    const int a[3] = {v.x, v.y, v.z};
    writeInts(kind, a, 3);
}
void DataAccess::setIntVector4(int kind, const CIVector4& v)
{
    const int a[4] = {v.x, v.y, v.z, v.w};
    writeInts(kind, a, 4);
}
CIVector4 DataAccess::getIntVector4(int kind) const
{
    int a[4];
    readInts(kind, a, 4);
    return CIVector4(a[0], a[1], a[2], a[3]);
}
void DataAccess::setInts(int kind, const Array<int>& values)
{
    const DataAttribute* a = attr(kind);
    if (a)
        writeInts(kind, values.getData(), std::min(values.size(), a->getCount()));
}
int DataAccess::getInts(int kind, Array<int>& values) const
{
    const DataAttribute* a = attr(kind);
    if (!a || !isIntType(a->getType()))
        return 0;
    const int n = std::min(values.size(), a->getCount());
    readInts(kind, values.getData(), n);
    return n;
}

void DataAccess::setFloat(int kind, float value) { writeFloats(kind, &value, 1); }
float DataAccess::getFloat(int kind) const
{
    float v;
    readFloats(kind, &v, 1);
    return v;
}
void DataAccess::setVector2(int kind, const CVector2& v) { writeFloats(kind, &v.x, 2); }
CVector2 DataAccess::getVector2(int kind) const
{
    CVector2 v;
    readFloats(kind, &v.x, 2);
    return v;
}
void DataAccess::setVector(int kind, const CVector3& v) { writeFloats(kind, &v.x, 3); }
CVector3 DataAccess::getVector(int kind) const
{
    CVector3 v;
    readFloats(kind, &v.x, 3);
    return v;
}
void DataAccess::setVector4(int kind, const CVector4& v) { writeFloats(kind, &v.x, 4); }
CVector4 DataAccess::getVector4(int kind) const
{
    CVector4 v;
    readFloats(kind, &v.x, 4);
    return v;
}
void DataAccess::setFloats(int kind, const Array<float>& values)
{
    const DataAttribute* a = attr(kind);
    if (a)
        writeFloats(kind, values.getData(), std::min(values.size(), a->getCount()));
}
int DataAccess::getFloats(int kind, Array<float>& values) const
{
    const DataAttribute* a = attr(kind);
    if (!a || !isFloatType(a->getType()))
        return 0;
    const int n = std::min(values.size(), a->getCount());
    readFloats(kind, values.getData(), n);
    return n;
}

void DataAccess::setBool(int kind, bool value) { writeBools(kind, &value, 1); }
bool DataAccess::getBool(int kind) const
{
    const DataAttribute* a = attr(kind);
    return a && a->getType() == detBool && at(kind)[0] != 0;
}
void DataAccess::setBool2(int kind, const bool* values) { writeBools(kind, values, 2); }
void DataAccess::setBool3(int kind, const bool* values) { writeBools(kind, values, 3); }
void DataAccess::setBool4(int kind, const bool* values) { writeBools(kind, values, 4); }
void DataAccess::setBools(int kind, const Array<bool>& values)
{
    const DataAttribute* a = attr(kind);
    if (a)
        writeBools(kind, values.getData(), std::min(values.size(), a->getCount()));
}
int DataAccess::getBools(int kind, Array<bool>& values) const
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detBool)
        return 0;
    const int n = std::min(values.size(), a->getCount());
    for (int i = 0; i < n; ++i)
        values[i] = at(kind)[i] != 0;
    return n;
}

void DataAccess::setMatrix(int kind, int i, const CMatrix& m)
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detMatrix)
        return;
    std::memcpy(at(kind) + 64 * i, m.m, 64);
    notify(kind);
}
CMatrix DataAccess::getMatrix(int kind, int i) const
{
    CMatrix m;
    const DataAttribute* a = attr(kind);
    if (a && a->getType() == detMatrix)
        std::memcpy(m.m, at(kind) + 64 * i, 64);
    return m;
}
void DataAccess::setMatrices(int kind, const Array<CMatrix>& matrices)
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detMatrix)
        return;
    const int n = std::min(matrices.size(), a->getCount());
    for (int i = 0; i < n; ++i)
        std::memcpy(at(kind) + 64 * i, matrices[i].m, 64);
    notify(kind);
}
void DataAccess::getMatrices(int kind, CMatrix* out, int n) const
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detMatrix)
        return;
    for (int i = 0; i < n; ++i)
        std::memcpy(out[i].m, at(kind) + 64 * i, 64);
}
float* DataAccess::getMatrixPointer(int kind, int i) const
{
    const DataAttribute* a = attr(kind);
    if (!a || a->getType() != detMatrix)
        return nullptr;
    return reinterpret_cast<float*>(at(kind) + 64 * i);
}

void DataAccess::setObject(int kind, ReferenceQelOB* object)
{
    ReferenceQelOB* old = getObject(kind);
    if (old == object)
        return;
    if (object)
        object->incRef();
    std::memcpy(at(kind), &object, sizeof object);
    if (old)
        old->decRef();
    notify(kind);
}
ReferenceQelOB* DataAccess::getObject(int kind) const
{
    ReferenceQelOB* p;
    std::memcpy(&p, at(kind), sizeof p);
    return p;
}
void DataAccess::setRawInt(int kind, int32_t value)
{
    if (getRawInt(kind) == value)
        return;
    std::memcpy(at(kind), &value, 4);
    notify(kind);
}
int32_t DataAccess::getRawInt(int kind) const
{
    int32_t v;
    std::memcpy(&v, at(kind), 4);
    return v;
}

int DataAccess::clearObjects()
{
    const int n = m_description->getAttributeCount();
    for (int i = 0; i < n; ++i) {
        const int kind = m_description->getAddedKind(i);
        const DataAttribute* a = attr(kind);
        if (a && a->getType() == detObject) {
            ReferenceQelOB* none = nullptr;
            std::memcpy(at(kind), &none, sizeof none);
        }
    }
    return n;
}

void DataAccess::releaseObjects()
{
    // A kind added twice is listed twice but has one slot: release it once.
    bool seen[256] = {};
    for (int i = 0; i < m_description->getAttributeCount(); ++i) {
        const int kind = m_description->getAddedKind(i);
        if (seen[kind])
            continue;
        seen[kind] = true;
        const DataAttribute* a = attr(kind);
        if (a && a->getType() == detObject)
            if (ReferenceQelOB* o = getObject(kind))
                o->decRef();
    }
}
