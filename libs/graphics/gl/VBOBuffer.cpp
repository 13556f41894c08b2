/*
 * Serves lock, update and draw-pointer requests from two kinds of storage. The buffer-object kinds
 * check the range, then hand the work to a GLBufferObject, which binds itself through the shared
 * array state cache before it maps, fills or unmaps. The client-memory kinds give out addresses in
 * their own byte array and bind buffer 0 so that OpenGL reads pointers as addresses. Each storage
 * kind has its own byte tally, raised on construction and lowered by the same amount on
 * destruction.
 */
#include "gl/VBOBuffer.h"

#include <cstring>

#include "core/Log.h"
#include "system/ByteTally.h"
#include "gl/ArrayStateCache.h"
#include "gl/GLApi.h"

namespace {

CByteTally& bufferObjectTally()
{
    static CByteTally tally;
    return tally;
}

CByteTally& clientArrayTally()
{
    static CByteTally tally;
    return tally;
}

// [offset, offset + length) inside [0, size); length 0 reaches to the end.
bool rangeInside(int size, int offset, int length)
{
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap around. With size
    // 100, offset 60 and length 40 pass and length 41 fails; offset 100 with length 0 fails
    // because nothing is left to reach, while an empty buffer accepts offset 0.
    return offset >= 0 && length >= 0 && int64_t(offset) + length <= size && (offset < size || size == 0);
}

bool updateRangeInside(int size, int offset, int length, const void* data)
{
    // Unlike a lock, length 0 here means an empty update, so offset may equal size. Null data is
    // refused with the same log line.
    if (data && offset >= 0 && length >= 0 && int64_t(offset) + length <= size)
        return true;
    qelLogLine("buffer update refused: the range does not lie inside the buffer");
    return false;
}

} // namespace

uint32_t bufferUsageHint(int usageFlags, int streamFlag)
{
    if (usageFlags & 1)
        return GL_DYNAMIC_DRAW_ARB;
    if (streamFlag != 0)
        return GL_STREAM_DRAW_ARB;
    return GL_STATIC_DRAW_ARB;
}

// ---------------------------------------------------------------------------

GLBufferObject::GLBufferObject(bool elements, int size, const void* data, uint32_t usageHint)
    : m_elements(elements), m_size(size > 0 ? size : 0), m_usage(usageHint)
{
    // Counted before the name is generated, so the destructor takes the bytes back even when the
    // name is 0.
    bufferObjectTally().add(m_size);
    GLuint name = 0;
    ORB_GL(glGenBuffersARB)(1, &name);
    m_name = name;
    bind();
    // Once more directly, in case the buffer binding changed behind the cache.
    ORB_GL(glBindBufferARB)(elements ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB, m_name);
    ORB_GL(glBufferDataARB)(elements ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB, size, data, m_usage);
}

int64_t GLBufferObject::liveBytes() { return bufferObjectTally().bytes(); }

int64_t clientBufferBytes() { return clientArrayTally().bytes(); }

GLBufferObject::~GLBufferObject()
{
    bufferObjectTally().take(m_size);
    if (m_name == 0)
        return;
    // Unmapping binds the buffer through the cache, so it has to come before the cache is told to
    // forget the name.
    unmap();
    // OpenGL binds 0 in place of a deleted buffer, and the name may come
    // back for a new buffer: the cache must not take it for bound.
    GLArrayStateCache::instance().forgetBuffer(m_name);
    const GLuint name = m_name;
    ORB_GL(glDeleteBuffersARB)(1, &name);
}

void GLBufferObject::bind()
{
    if (m_elements)
        GLArrayStateCache::instance().bindElementBuffer(m_name);
    else
        GLArrayStateCache::instance().bindArrayBuffer(m_name);
}

void* GLBufferObject::map(int size, int offset, int length, int flags)
{
    // A buffer that is already mapped keeps its one mapping: size, length and flags have no
    // effect, and the first unmap ends it for every holder of a pointer.
    if (m_mapped)
        return m_mapped + offset;
    const GLenum target = m_elements ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
    bind();
    // Fresh storage drops every byte: only when the lock covers them all.
    const bool wholeBuffer = offset == 0 && (length == 0 || length == size);
    // New storage lets the driver leave the old bytes to draws still reading them instead of
    // waiting. For a buffer of 256 bytes, offset 0 with length 0 or 256 qualifies; length 128 does
    // not.
    if ((flags & 1) && wholeBuffer)
        ORB_GL(glBufferDataARB)(target, size, nullptr, m_usage);
    // The whole buffer is mapped whatever the range, hence the offset added below. On failure
    // m_mapped stays null and a later unmap does nothing.
    m_mapped = static_cast<uint8_t*>(ORB_GL(glMapBufferARB)(target, (flags & 4) ? GL_READ_ONLY_ARB : GL_WRITE_ONLY_ARB));
    return m_mapped ? m_mapped + offset : nullptr;
}

void GLBufferObject::unmap()
{
    if (!m_mapped)
        return;
    // The buffer must be the bound one: another may have been bound since
    // the lock.
    bind();
    m_mapped = nullptr;
    ORB_GL(glUnmapBufferARB)(m_elements ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB);
}

bool GLBufferObject::subData(int size, int offset, int length, const void* data)
{
    if (!updateRangeInside(size, offset, length, data))
        return false;
    // OpenGL rejects glBufferSubDataARB on a mapped buffer.
    if (m_mapped) {
        qelLogLine("buffer update refused: the buffer is locked");
        return false;
    }
    bind();
    ORB_GL(glBufferSubDataARB)(m_elements ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB, offset, length, data);
    return true;
}

// ---------------------------------------------------------------------------

CVBOVertexBuffer::CVBOVertexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    : CGLVertexBuffer(size, data, usageFlags, streamFlag),
      m_buffer(false, m_size, data, bufferUsageHint(usageFlags, streamFlag))
{
}

void CVBOVertexBuffer::lock(int offset, int length, void** pointer, int flags)
{
    // map does not check ranges itself, so the check must come first.
    void* p = rangeInside(m_size, offset, length) ? m_buffer.map(m_size, offset, length, flags) : nullptr;
    m_locked = p != nullptr;
    if (pointer)
        *pointer = p;
}

void CVBOVertexBuffer::unlock()
{
    m_locked = false;
    m_buffer.unmap();
}

void CVBOVertexBuffer::update(int offset, int length, const void* data, int flags)
{
    m_buffer.subData(m_size, offset, length, data);
}

void CVBOVertexBuffer::setupVertexArrays(const CQelVertexDescription& description)
{
    // The binding must come first: OpenGL ties each vertex pointer to the array buffer bound when
    // the pointer is set. The null base turns element offsets into buffer offsets.
    m_buffer.bind();
    setupVertexPointers(description, nullptr);
}

CVBOIndexBuffer::CVBOIndexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    : CGLIndexBuffer(size, data, usageFlags, streamFlag),
      m_buffer(true, m_size, data, bufferUsageHint(usageFlags, streamFlag))
{
}

void CVBOIndexBuffer::lock(int offset, int length, void** pointer, int flags)
{
    void* p = rangeInside(m_size, offset, length) ? m_buffer.map(m_size, offset, length, flags) : nullptr;
    m_locked = p != nullptr;
    if (pointer)
        *pointer = p;
}

void CVBOIndexBuffer::unlock()
{
    m_locked = false;
    m_buffer.unmap();
}

void CVBOIndexBuffer::update(int offset, int length, const void* data, int flags)
{
    m_buffer.subData(m_size, offset, length, data);
}

const void* CVBOIndexBuffer::getIndexPointer(int byteOffset)
{
    m_buffer.bind();
    // A negative offset falls back to the start of the buffer.
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(byteOffset < 0 ? 0 : byteOffset));
}

// ---------------------------------------------------------------------------

namespace {

void fillBytes(std::vector<uint8_t>& bytes, int size, const void* data)
{
    // Zeros are written first, so null data leaves a cleared array. Call this once per buffer: it
    // adds to the tally without taking back an earlier size, and the destructor takes only the
    // final one.
    bytes.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    clientArrayTally().add(int64_t(bytes.size()));
    if (data && size > 0)
        std::memcpy(bytes.data(), data, static_cast<size_t>(size));
}

} // namespace

CNormalVertexBuffer::CNormalVertexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    : CGLVertexBuffer(size, data, usageFlags, streamFlag)
{
    fillBytes(m_bytes, m_size, data);
}

CNormalVertexBuffer::~CNormalVertexBuffer() { clientArrayTally().take(int64_t(m_bytes.size())); }

void CNormalVertexBuffer::lock(int offset, int length, void** pointer, int flags)
{
    // An empty buffer passes the range check at offset 0 but has no bytes to point at, so it is
    // refused separately.
    const bool inside = rangeInside(m_size, offset, length) && !m_bytes.empty();
    m_locked = inside;
    if (pointer)
        *pointer = inside ? m_bytes.data() + offset : nullptr;
}

void CNormalVertexBuffer::setupVertexArrays(const CQelVertexDescription& description)
{
    GLArrayStateCache::instance().bindArrayBuffer(0);
    setupVertexPointers(description, m_bytes.data());
}

CNormalIndexBuffer::CNormalIndexBuffer(int size, const void* data, int usageFlags, int streamFlag)
    : CGLIndexBuffer(size, data, usageFlags, streamFlag)
{
    fillBytes(m_bytes, m_size, data);
}

CNormalIndexBuffer::~CNormalIndexBuffer() { clientArrayTally().take(int64_t(m_bytes.size())); }

void CNormalIndexBuffer::lock(int offset, int length, void** pointer, int flags)
{
    const bool inside = rangeInside(m_size, offset, length) && !m_bytes.empty();
    m_locked = inside;
    if (pointer)
        *pointer = inside ? m_bytes.data() + offset : nullptr;
}

const void* CNormalIndexBuffer::getIndexPointer(int byteOffset)
{
    GLArrayStateCache::instance().bindElementBuffer(0);
    // An offset outside the array yields its start; one equal to the size yields the end address,
    // which is good only for drawing no indices.
    if (byteOffset < 0 || byteOffset > m_size || m_bytes.empty())
        return m_bytes.data();
    return m_bytes.data() + byteOffset;
}
