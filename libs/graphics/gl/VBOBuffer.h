// The OpenGL vertex and index buffers: the data either in an OpenGL buffer
// object (CVBOVertexBuffer, CVBOIndexBuffer) or in a byte array in client
// memory (CNormalVertexBuffer, CNormalIndexBuffer). All bindings go through
// GLArrayStateCache, so repeated operations on one buffer bind it once.
//
// Usage hint of buffer objects: dynamic when bit 0 of the creation flags is
// set, else stream when the stream flag is set, else static.
// Lock flags: bit 0 discards the old contents (a buffer object gets fresh
// storage before it is mapped, when the lock covers the whole buffer; a
// partial lock keeps the rest), bit 2 maps for reading only.
// Ranges: lock and update address [offset, offset + length) of the buffer; a
// range that does not lie inside the buffer is refused (lock hands out null,
// update copies nothing). A lock length of 0 means "to the end".
#pragma once

#include <cstdint>
#include <vector>

#include "vertex/VertexDescription.h"

class CGLVertexBuffer : public CQelVertexBuffer {
public:
    using CQelVertexBuffer::CQelVertexBuffer;
    // Makes this buffer the source of the vertex arrays the description
    // defines.
    virtual void setupVertexArrays(const CQelVertexDescription& description) = 0;
};

class CGLIndexBuffer : public CQelIndexBuffer {
public:
    using CQelIndexBuffer::CQelIndexBuffer;
    // The pointer argument of glDrawElements for the index at this byte
    // offset (binding what it needs).
    virtual const void* getIndexPointer(int byteOffset) = 0;
};

// The OpenGL usage hint of the creation flags (GL_DYNAMIC_DRAW_ARB,
// GL_STREAM_DRAW_ARB or GL_STATIC_DRAW_ARB).
uint32_t bufferUsageHint(int usageFlags, int streamFlag);

// One buffer object; shared by the vertex and the index kind.
class GLBufferObject {
public:
    // Generates the name and uploads size bytes (data may be null).
    GLBufferObject(bool elements, int size, const void* data, uint32_t usageHint);
    // Unmaps if needed, tells the cache and deletes the name.
    ~GLBufferObject();
    GLBufferObject(const GLBufferObject&) = delete;
    GLBufferObject& operator=(const GLBufferObject&) = delete;

    void bind();
    // Maps the buffer and hands out the address of offset. Lock flag bit 0
    // gives fresh storage first, but only when [offset, offset + length)
    // covers the whole buffer (length 0 reaches to the end).
    void* map(int size, int offset, int length, int flags);
    void unmap();
    bool subData(int size, int offset, int length, const void* data);

    uint32_t name() const { return m_name; }
    uint32_t usageHint() const { return m_usage; }
    bool isMapped() const { return m_mapped != nullptr; }

    // Bytes of every buffer object that exists (what the driver keeps for
    // them; with the software rasteriser that is the process's own memory).
    static int64_t liveBytes();

private:
    bool m_elements;
    int64_t m_size = 0;
    uint32_t m_name = 0;
    uint32_t m_usage;
    uint8_t* m_mapped = nullptr;
};

class CVBOVertexBuffer : public CGLVertexBuffer {
public:
    CVBOVertexBuffer(int size, const void* data, int usageFlags, int streamFlag);

    // Maps the buffer (fresh storage first with lock flag bit 0) and hands
    // out the address of offset; null when the range is outside the buffer
    // or the mapping fails (the buffer then is not locked).
    void lock(int offset, int length, void** pointer, int flags) override;
    void unlock() override;
    // glBufferSubDataARB; refused while the buffer is mapped.
    void update(int offset, int length, const void* data, int flags) override;
    // Binds this buffer; the elements' offsets become offsets into it.
    void setupVertexArrays(const CQelVertexDescription& description) override;

    uint32_t getName() const { return m_buffer.name(); }
    uint32_t getUsageHint() const { return m_buffer.usageHint(); }
    bool isMapped() const { return m_buffer.isMapped(); }

private:
    GLBufferObject m_buffer;
};

class CVBOIndexBuffer : public CGLIndexBuffer {
public:
    CVBOIndexBuffer(int size, const void* data, int usageFlags, int streamFlag);

    void lock(int offset, int length, void** pointer, int flags) override;
    void unlock() override;
    void update(int offset, int length, const void* data, int flags) override;
    // Binds this buffer; the answer is the offset itself.
    const void* getIndexPointer(int byteOffset) override;

    uint32_t getName() const { return m_buffer.name(); }
    uint32_t getUsageHint() const { return m_buffer.usageHint(); }
    bool isMapped() const { return m_buffer.isMapped(); }

private:
    GLBufferObject m_buffer;
};

class CNormalVertexBuffer : public CGLVertexBuffer {
public:
    // A copy of the data, or zero bytes without data.
    CNormalVertexBuffer(int size, const void* data, int usageFlags, int streamFlag);
    ~CNormalVertexBuffer() override;

    // The array's address plus the offset.
    void lock(int offset, int length, void** pointer, int flags) override;
    // Unbinds the array buffer so the pointers are client addresses.
    void setupVertexArrays(const CQelVertexDescription& description) override;

    const uint8_t* getData() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Bytes of the vertex and index arrays kept in client memory.
int64_t clientBufferBytes();

class CNormalIndexBuffer : public CGLIndexBuffer {
public:
    CNormalIndexBuffer(int size, const void* data, int usageFlags, int streamFlag);
    ~CNormalIndexBuffer() override;

    void lock(int offset, int length, void** pointer, int flags) override;
    // Unbinds the element buffer (an address is no offset into a bound
    // buffer) and answers the array's address plus the offset.
    const void* getIndexPointer(int byteOffset) override;

    const uint8_t* getData() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};
