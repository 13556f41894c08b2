// CQelVertexDescription: the layout of one interleaved vertex format (which
// attributes a vertex carries, at which byte offset, with how many components
// of which type, and the stride), and the strided iterator that walks one
// attribute through a vertex array. CQelVertexBuffer and CQelIndexBuffer are
// the back-end buffer objects; the base keeps size and flags only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/QelOB.h"

class CQelCanvas;

// Component types: 1 = unsigned byte (1 byte), 7 = signed 16-bit integer
// (2 bytes), any other value 4 bytes; 0 (float), 1 and 7 are bound for
// drawing. Unsigned bytes reach a program normalised to 0..1 (colours), 16-bit
// integers as their integer values (positions and texture coordinates a
// program scales itself).
// Usages: 0 position, 1 normal, 2 colour, 3 secondary colour, 4 fog
// coordinate, 5..8 texture coordinates of units 0..3.
inline constexpr int32_t kVertexComponentFloat = 0;
inline constexpr int32_t kVertexComponentUnsignedByte = 1;
inline constexpr int32_t kVertexComponentShort = 7;

// The texture unit whose constant coordinates carry a collection's position
// decode (origin x, y, z and scale) to the programs that read 16-bit
// positions: no layout has an array on it.
inline constexpr int kPositionDecodeUnit = 7;

struct CQelVertexProperty {
    int32_t type = 0;
    int32_t usage = 0;
    int32_t offset = 0;
    int32_t count = 0;

    int32_t byteSize() const
    {
        return count * (type == kVertexComponentUnsignedByte ? 1 : type == kVertexComponentShort ? 2 : 4);
    }
    // Whether a draw binds the element.
    bool isBound() const
    {
        return type == kVertexComponentFloat || type == kVertexComponentUnsignedByte || type == kVertexComponentShort;
    }
};

// Walks one attribute through an interleaved array.
template <typename T>
struct CStridedIterator {
    uint8_t* base = nullptr;
    int32_t start = 0;
    int32_t offset = 0;
    int32_t stride = 0;
    int32_t index = 0;

    bool isEmpty() const { return base == nullptr; }
    T& operator*() const { return *reinterpret_cast<T*>(base + offset); }
    T* get() const { return reinterpret_cast<T*>(base + offset); }
    T& operator[](int i) const { return *reinterpret_cast<T*>(base + start + i * stride); }
    CStridedIterator& operator++()
    {
        offset += stride;
        ++index;
        return *this;
    }
    void reset()
    {
        offset = start;
        index = 0;
    }
};

class CQelVertexDescription : public ReferenceQelOB {
public:
    CQelVertexDescription(int stride, int elementCount);

    // Overwrites element index; usage 0 records it as the position element.
    // An index outside the element count is ignored (false).
    bool setElement(int index, int usage, int offset, int count, int type);
    // Fills the next element at the next free offset. False (nothing changes)
    // when every element is already filled.
    bool push(int usage, int count, int type);
    // Marks the description finished; false (and a log line) when an element
    // does not lie inside the stride.
    bool finish();
    bool isFinished() const { return m_finished; }
    bool hasUsage(int usage) const { return find(usage) >= 0; }
    // Index of the first element with the usage, -1 when none.
    int find(int usage) const;

    // Fills the iterator for the first element with the usage; without one,
    // only the stride is set and the iterator stays empty.
    template <typename T>
    void getIterator(int usage, void* base, CStridedIterator<T>& it) const
    {
        it = CStridedIterator<T>();
        it.stride = m_stride;
        const int i = find(usage);
        if (i < 0)
            return;
        it.base = static_cast<uint8_t*>(base);
        it.start = m_elements[i].offset;
        it.offset = m_elements[i].offset;
    }

    int getElementCount() const { return m_elementCount; }
    const CQelVertexProperty& getElement(int index) const { return m_elements[index]; }
    int getPositionElement() const { return m_positionElement; }
    int getStride() const { return m_stride; }
    int getAppendedCount() const { return m_appendedCount; }
    int getAppendedBytes() const { return m_appendedBytes; }

private:
    bool m_finished = false;
    std::vector<CQelVertexProperty> m_elements;
    int32_t m_positionElement = -1;
    int32_t m_elementCount = 0;
    int32_t m_stride = 0;
    int32_t m_appendedCount = 0;
    int32_t m_appendedBytes = 0;
};

// Binds every float, unsigned-byte or 16-bit element of the description on
// the canvas (setShaderParameter with format 0 for float, 4 for unsigned
// byte, 7 for 16-bit integers).
// The canvas format code of a bound component type (0 float, 4 unsigned
// byte, 7 16-bit integer).
int canvasFormatOf(int32_t componentType);
void bindVertexDescription(CQelCanvas& canvas, const CQelVertexDescription& description, const void* base,
                           int vertexCount);

// Shared base of the two buffer kinds.
class CQelBufferObject : public ReferenceQelOB {
public:
    // bit 0 of usageFlags: dynamic. The data is the back end's to copy.
    CQelBufferObject(int size, const void* data, int usageFlags, int streamFlag)
        : m_size(size < 0 ? 0 : size), m_stream(streamFlag), m_usage(usageFlags)
    {
    }

    // Sets locked; the base gives no pointer (back ends map their memory).
    virtual void lock(int offset, int length, void** pointer, int flags)
    {
        m_locked = true;
        if (pointer)
            *pointer = nullptr;
    }
    virtual void unlock() { m_locked = false; }
    // lock, copy, unlock. Copies nothing when lock gives no pointer or the
    // range does not lie inside the buffer.
    virtual void update(int offset, int length, const void* data, int flags);
    virtual int getSize() { return m_size; }

    bool isLocked() const { return m_locked; }
    int getStreamFlag() const { return m_stream; }
    int getUsageFlags() const { return m_usage; }
    bool isDynamic() const { return (m_usage & 1) != 0; }

protected:
    bool m_locked = false;
    int32_t m_size = 0;
    int32_t m_stream = 0;
    int32_t m_usage = 0;
};

class CQelVertexBuffer : public CQelBufferObject {
public:
    using CQelBufferObject::CQelBufferObject;
};

class CQelIndexBuffer : public CQelBufferObject {
public:
    using CQelBufferObject::CQelBufferObject;
};
