// Vertex and index buffers of the OpenGL back end, in buffer objects and in
// client memory: usage hints, initial data, lock with its offset, update
// with its bounds, the index pointer, and bindings through the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/LogCapture.h"
#include "gl/ArrayStateCache.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "gl/VBOBuffer.h"

using testsupport::GLTest;
using orb::gl::GLCallCounter;

namespace {

// The bytes OpenGL holds for the buffer object.
std::vector<uint8_t> bufferBytes(GLenum target, GLuint name, int size)
{
    // Filled with a value other than zero, so that a read that fails can't pass for a zeroed
    // buffer.
    std::vector<uint8_t> bytes(size_t(size), 0xCD);
    GLint previous = 0;
    // The binding is asked of OpenGL and put back afterwards, because these raw binds bypass
    // GLArrayStateCache. Left changed, the cache would name a buffer that is no longer bound, and
    // later binds could be skipped wrongly.
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(target, name);
    glGetBufferSubData(target, 0, size, bytes.data());
    glBindBuffer(target, GLuint(previous));
    return bytes;
}

// Reads the hint back from OpenGL, restoring the binding for the same reason as bufferBytes.
GLint bufferUsage(GLenum target, GLuint name)
{
    GLint previous = 0, usage = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(target, name);
    glGetBufferParameteriv(target, GL_BUFFER_USAGE, &usage);
    glBindBuffer(target, GLuint(previous));
    return usage;
}

// Each byte equals its own offset, so data that lands in the wrong place shows up. Values repeat
// from 256 bytes on; the tests stay at 128 or below.
std::vector<uint8_t> sequence(int n)
{
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = uint8_t(i);
    return v;
}

TEST(BufferUsageHints, DynamicBeatsStreamBeatsStatic)
{
    // The arguments are the flags and the stream setting. Flag 1 asks for dynamic and wins when
    // both are set; flag 8 does not count as dynamic.
    EXPECT_EQ(bufferUsageHint(1, 1), uint32_t(GL_DYNAMIC_DRAW_ARB));
    EXPECT_EQ(bufferUsageHint(1, 0), uint32_t(GL_DYNAMIC_DRAW_ARB));
    EXPECT_EQ(bufferUsageHint(0, 1), uint32_t(GL_STREAM_DRAW_ARB));
    EXPECT_EQ(bufferUsageHint(8, 0), uint32_t(GL_STATIC_DRAW_ARB));
}

TEST(ClientMemoryBuffers, CopyOrZeroTheDataAndLockAtTheOffset)
{
    const std::vector<uint8_t> data = sequence(128);
    qel_refptr<CNormalVertexBuffer> empty = new CNormalVertexBuffer(128, nullptr, 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(empty->getData(), empty->getData() + 128), std::vector<uint8_t>(128, 0));
    qel_refptr<CNormalVertexBuffer> vertices = new CNormalVertexBuffer(128, data.data(), 0, 0);
    EXPECT_EQ(std::memcmp(vertices->getData(), data.data(), 128), 0);

    void* p = nullptr;
    vertices->lock(64, 16, &p, 0);
    EXPECT_EQ(p, vertices->getData() + 64);
    EXPECT_TRUE(vertices->isLocked());
    vertices->unlock();
    EXPECT_FALSE(vertices->isLocked());

    // Ranges outside the buffer hand out nothing and copy nothing.
    for (auto range : {std::pair{-1, 4}, std::pair{120, 16}, std::pair{128, 1}, std::pair{0, 129}}) {
        // Starts out non-null, so the null below must have been written by lock. Of the ranges,
        // 120 + 16 ends at 136, past the 128 bytes, and 128 + 1 starts just behind the last one.
        p = vertices.get();
        vertices->lock(range.first, range.second, &p, 0);
        EXPECT_EQ(p, nullptr) << range.first << "+" << range.second;
        EXPECT_FALSE(vertices->isLocked());
        // A refused update must not be cut to fit either: copying the part that fits at 120 would
        // put 0 to 7 there, and the comparison after the loop would fail.
        vertices->update(range.first, range.second, data.data(), 0);
    }
    EXPECT_EQ(std::memcmp(vertices->getData(), data.data(), 128), 0);
    const uint8_t patch[4] = {9, 9, 9, 9};
    // 124 + 4 is exactly 128, the last range that is still inside.
    vertices->update(124, 4, patch, 0);
    EXPECT_EQ(vertices->getData()[127], 9);
}

// Fixture for the tests that need a context. The buffers are locals of the test bodies, so they
// are released before the canvas member is.
class GLBuffers : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the canvas is made without a working context.
        if (HasFatalFailure())
            return;
        canvas = new CGLCanvas(nullptr); // makes the binding cache
    }
    qel_refptr<CGLCanvas> canvas;
};

TEST_F(GLBuffers, BufferObjectsUploadWithTheirUsageHint)
{
    const std::vector<uint8_t> data = sequence(96);
    struct Case {
        int flags, stream;
        GLint usage;
    };
    for (const Case& c : {Case{1, 1, GL_DYNAMIC_DRAW}, Case{0, 1, GL_STREAM_DRAW}, Case{8, 0, GL_STATIC_DRAW}}) {
        qel_refptr<CVBOVertexBuffer> vertices = new CVBOVertexBuffer(96, data.data(), c.flags, c.stream);
        EXPECT_EQ(bufferUsage(GL_ARRAY_BUFFER, vertices->getName()), c.usage);
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, vertices->getName(), 96), data);
        // Without initial data OpenGL leaves the contents undefined, so only the usage and the
        // size are checked.
        qel_refptr<CVBOIndexBuffer> indices = new CVBOIndexBuffer(96, nullptr, c.flags, c.stream);
        EXPECT_EQ(bufferUsage(GL_ELEMENT_ARRAY_BUFFER, indices->getName()), c.usage);
        EXPECT_EQ(indices->getSize(), 96);
    }
}

TEST_F(GLBuffers, LockHandsOutTheAddressOfItsOffset)
{
    const std::vector<uint8_t> data = sequence(128);
    qel_refptr<CVBOVertexBuffer> vertices = new CVBOVertexBuffer(128, data.data(), 1, 0);
    void* p = nullptr;
    vertices->lock(64, 16, &p, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(vertices->isMapped());
    // The pointer already includes the offset, so this writes bytes 64 to 79 of the buffer.
    std::memset(p, 0xEE, 16);
    // Something else bound meanwhile: unlock must still unmap this buffer.
    GLArrayStateCache::instance().bindArrayBuffer(0);
    vertices->unlock();
    EXPECT_FALSE(vertices->isMapped());
    std::vector<uint8_t> expected = data;
    std::memset(expected.data() + 64, 0xEE, 16);
    EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, vertices->getName(), 128), expected);

    // Discarding gives fresh storage before mapping.
    GLCallCounter counter;
    // Length 0 stands for the whole buffer, and the last argument asks to discard the contents.
    vertices->lock(0, 0, &p, 1);
    EXPECT_EQ(counter.calls("glBufferDataARB"), 1u);
    vertices->unlock();

    // Outside the buffer: nothing mapped, nothing locked.
    vertices->lock(100, 64, &p, 0);
    // 100 + 64 ends at 164, past the 128 bytes.
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(vertices->isMapped());
    EXPECT_FALSE(vertices->isLocked());
    vertices->unlock(); // harmless
}

TEST_F(GLBuffers, UpdatesAreBoundsCheckedAndBindOnce)
{
    const std::vector<uint8_t> data = sequence(64);
    qel_refptr<CVBOIndexBuffer> indices = new CVBOIndexBuffer(64, data.data(), 0, 0);
    qel_refptr<CVBOIndexBuffer> other = new CVBOIndexBuffer(8, nullptr, 0, 0); // now the bound one
    const uint8_t patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    GLCallCounter counter;
    indices->update(0, 8, patch, 0);
    indices->update(56, 8, patch, 0);
    // Creating the other buffer left its name bound, so the first update has to bind this one
    // again. The second finds it in the cache and binds nothing: one bind for two uploads.
    EXPECT_EQ(counter.calls("glBindBufferARB"), 1u);
    EXPECT_EQ(counter.calls("glBufferSubDataARB"), 2u);

    testsupport::LogCapture log;
    // The three calls below are refused for running past the end (60 + 8 = 68 of 64), a negative
    // offset and null data. Each logs one line and makes no OpenGL call, not even a bind.
    counter.restart();
    indices->update(60, 8, patch, 0);
    indices->update(-4, 8, patch, 0);
    indices->update(0, 8, nullptr, 0);
    EXPECT_EQ(counter.calls(), 0u);
    EXPECT_EQ(log.lines.size(), 3u);

    // No update while the buffer is mapped.
    void* p = nullptr;
    indices->lock(0, 0, &p, 0);
    indices->update(0, 8, patch, 0);
    // Has to come before the read at the end, since OpenGL refuses glGetBufferSubData on a mapped
    // buffer.
    indices->unlock();
    std::vector<uint8_t> expected = data;
    std::memcpy(expected.data(), patch, 8);
    std::memcpy(expected.data() + 56, patch, 8);
    EXPECT_EQ(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, indices->getName(), 64), expected);
}

TEST_F(GLBuffers, IndexPointersAreOffsetsOrAddresses)
{
    qel_refptr<CVBOIndexBuffer> object = new CVBOIndexBuffer(64, nullptr, 0, 0);
    qel_refptr<CNormalIndexBuffer> memory = new CNormalIndexBuffer(64, nullptr, 0, 0);
    // With a buffer object, the "pointer" is the byte offset itself cast to an address. It only
    // has a meaning while that buffer is bound, so getIndexPointer binds it as well.
    EXPECT_EQ(object->getIndexPointer(12), reinterpret_cast<const void*>(uintptr_t(12)));
    EXPECT_EQ(GLArrayStateCache::instance().getElementBuffer(), object->getName());
    // A client address is no offset into a bound buffer: the element
    // buffer is unbound first.
    EXPECT_EQ(memory->getIndexPointer(12), memory->getData() + 12);
    EXPECT_EQ(GLArrayStateCache::instance().getElementBuffer(), 0u);
    // Starts at 1 so that the 0 must come from OpenGL; this checks the driver's binding and not
    // just the cache's idea of it.
    GLint bound = 1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GLBuffers, ADeletedBufferNameIsBoundAgainForItsNextOwner)
{
    GLuint firstName = 0;
    {
        qel_refptr<CVBOVertexBuffer> first = new CVBOVertexBuffer(16, nullptr, 0, 0);
        firstName = first->getName();
        EXPECT_EQ(GLArrayStateCache::instance().getArrayBuffer(), firstName);
    }
    // OpenGL drops the binding of a deleted buffer and may give out its name again. If the cache
    // still held the old name, binding a new buffer of that name would be skipped and its upload
    // would miss it.
    EXPECT_EQ(GLArrayStateCache::instance().getArrayBuffer(), 0u);
    const std::vector<uint8_t> data = sequence(16);
    qel_refptr<CVBOVertexBuffer> second = new CVBOVertexBuffer(16, nullptr, 0, 0);
    second->update(0, 16, data.data(), 0);
    EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, second->getName(), 16), data);
}

TEST_F(GLBuffers, TheCanvasMakesBufferObjectsWhenTheDriverHasThem)
{
    qel_refptr<CQelVertexBuffer> vertices = canvas->createVertexBuffer(32, nullptr, 0, 0);
    qel_refptr<CQelIndexBuffer> indices = canvas->createIndexBuffer(32, nullptr, 0, 0);
    // Compared with the extension flag and not with true, so the test also holds on a driver
    // without buffer objects.
    EXPECT_EQ(dynamic_cast<CVBOVertexBuffer*>(vertices.get()) != nullptr, canvas->getExtensions().vertexBufferObject);
    EXPECT_EQ(dynamic_cast<CVBOIndexBuffer*>(indices.get()) != nullptr, canvas->getExtensions().vertexBufferObject);
    qel_refptr<CQelVertexDescription> description = canvas->createVertexDescription(12, 2);
    EXPECT_EQ(description->getStride(), 12);
}

} // namespace

// The discard flag orphans the storage only when the lock covers the whole
// buffer; a partial lock with it keeps what earlier uploads wrote.
TEST_F(GLBuffers, DiscardingLocksOrphanOnlyAWholeBuffer)
{
    struct Case {
        int offset, length;
        bool orphans;
    };
    const std::vector<uint8_t> data = sequence(128);
    // The first two cover the whole buffer, one through length 0 and one by its full length. 64 +
    // 64 reaches the end but starts too late, and 0 + 64 starts right but stops short.
    for (const Case& c : {Case{0, 0, true}, Case{0, 128, true}, Case{64, 64, false}, Case{0, 64, false},
                          Case{32, 16, false}}) {
        // New buffers for each case keep one case's writes out of the next. They are made before
        // the counter, so their own first glBufferDataARB calls are not counted.
        qel_refptr<CVBOVertexBuffer> vertices = new CVBOVertexBuffer(128, data.data(), 1, 0);
        qel_refptr<CVBOIndexBuffer> indices = new CVBOIndexBuffer(128, data.data(), 1, 0);
        GLCallCounter counter;
        void* p = nullptr;
        vertices->lock(c.offset, c.length, &p, 1);
        ASSERT_NE(p, nullptr);
        // Length 0 locks up to the end of the buffer, here 128 - 0 bytes. The whole locked range
        // is written, because after a discard the old contents are undefined.
        const int written = c.length == 0 ? 128 - c.offset : c.length;
        std::memset(p, 0xEE, size_t(written));
        vertices->unlock();
        indices->lock(c.offset, c.length, &p, 1);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xEE, size_t(written));
        indices->unlock();
        // One new storage for each of the two buffers, so 2 or none.
        EXPECT_EQ(counter.calls("glBufferDataARB"), c.orphans ? 2u : 0u) << c.offset << "+" << c.length;
        // For 32 + 16, bytes 32 to 47 become 0xEE and the rest must still be the sequence; a
        // partial lock that replaced the storage would lose them.
        std::vector<uint8_t> expected = data;
        std::memset(expected.data() + c.offset, 0xEE, size_t(written));
        EXPECT_EQ(bufferBytes(GL_ARRAY_BUFFER, vertices->getName(), 128), expected) << c.offset << "+" << c.length;
        EXPECT_EQ(bufferBytes(GL_ELEMENT_ARRAY_BUFFER, indices->getName(), 128), expected)
            << c.offset << "+" << c.length;
    }
}
