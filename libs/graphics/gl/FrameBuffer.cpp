/*
 * Wraps OpenGL render buffers and frame buffer names and keeps a record of what each attachment
 * point holds, so that a repeated request ends without a call. Attaching, choosing draw buffers
 * and checking the status act on the frame buffer OpenGL has bound, so bind() has to run on the
 * object first; otherwise its record and OpenGL part. textureOf turns a bitmap into a texture
 * name, target and serial, and attachTexture compares those with the record. Two maps share frame
 * buffers and plain textures by size until clearCaches empties them.
 */
#include "gl/FrameBuffer.h"

#include <map>
#include <tuple>

#include "bitmap/PixelFormat.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "core/Report.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"

namespace {

using Key = std::tuple<int32_t, int32_t, int32_t>;

// Nothing removes a single entry: each new combination of width, height and kind keeps its frame
// buffer until clearCaches.
std::map<Key, qel_refptr<CFrameBufferObject>>& frameBufferCache()
{
    static std::map<Key, qel_refptr<CFrameBufferObject>> cache;
    return cache;
}

// The third key part is the pixel format code here, not the kind that the frame buffer cache uses.
std::map<Key, qel_refptr<CQelBitmap>>& textureCache()
{
    static std::map<Key, qel_refptr<CQelBitmap>> cache;
    return cache;
}

// The caches hold OpenGL objects: they are emptied while the last canvas
// (and with it the context) still exists.
void installCacheHook()
{
    static bool installed = false;
    if (!installed) {
        // The flag makes this a one-time call, so a hook that someone sets later is not
        // overwritten by the next cache use.
        CGLCanvas::setLastCanvasHook(&CFrameBufferObject::clearCaches);
        installed = true;
    }
}

// The caches are unguarded: debug builds check that only the OpenGL thread
// reaches them.
void checkThread()
{
#ifndef NDEBUG
    QEL_ASSERT(isMainThread(), u"frame buffer objects are used on the OpenGL thread only");
#endif
}

// The name and attachment target of a bitmap's texture, creating the texture
// when it does not exist yet.
struct STextureRef {
    // The defaults mean "no texture": name 0 on GL_TEXTURE_2D detaches whatever the point held,
    // and serial 0 matches an empty record.
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    uint64_t serial = 0;
};

GLenum bindingQueryOf(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    default: return GL_TEXTURE_BINDING_2D;
    }
}

// A null bitmap, or one that is no CGLBitmap, fails the cast and yields the default reference,
// which attachTexture sends as a detach.
STextureRef textureOf(CQelBitmap* bitmap, int face)
{
    STextureRef ref;
    CGLBitmap* gl = dynamic_cast<CGLBitmap*>(bitmap);
    if (!gl)
        return ref;
    const GLenum target = gl->getTextureTarget();
    CBaseGLObject* object = dynamic_cast<CBaseGLObject*>(gl->getTextureObject());
    if (!object)
        return ref;
    if (!object->isCreated()) {
        // Attaching name 0 would detach: the texture is made now, and the
        // unit's binding of that target is left as it was.
        GLint previous = 0;
        ORB_GL(glGetIntegerv)(bindingQueryOf(target), &previous);
        gl->bind();
        ORB_GL(glBindTexture)(target, static_cast<GLuint>(previous));
        // The object is asked for again because the pointer taken before bind() need not be the
        // one the bitmap holds afterwards.
        object = dynamic_cast<CBaseGLObject*>(gl->getTextureObject());
        if (!object)
            return ref;
    }
    ref.name = object->getTextureName();
    ref.serial = object->getTextureSerial();
    // OpenGL numbers the six cube faces consecutively from positive X, so face 3 becomes negative
    // Y. For other targets the face is ignored here, though attachTexture still records it.
    ref.target = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face) : target;
    return ref;
}

GLenum attachmentPoint(int index)
{
    // The colour attachment constants are consecutive, so index 5 gives GL_COLOR_ATTACHMENT5_EXT.
    if (index >= 0 && index < CFrameBufferObject::kColorAttachments)
        return GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(index);
    switch (index) {
    case CFrameBufferObject::kDepth: return GL_DEPTH_ATTACHMENT_EXT;
    case CFrameBufferObject::kStencil: return GL_STENCIL_ATTACHMENT_EXT;
    case CFrameBufferObject::kDepthStencil: return GL_DEPTH_STENCIL_ATTACHMENT;
    default: return GL_NONE;
    }
}

} // namespace

// ---------------------------------------------------------------------------

CRenderBufferObject::CRenderBufferObject(int width, int height, int32_t format, int samples)
    : m_width(width), m_height(height), m_format(format), m_samples(samples)
{
    checkThread();
    const SGLTextureFormat f = getGLTextureFormat(TBitmapFormat::fromCode(format));
    ORB_GL(glGenRenderbuffersEXT)(1, &m_renderbuffer);
    ORB_GL(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, m_renderbuffer);
    if (samples <= 1)
        ORB_GL(glRenderbufferStorageEXT)(GL_RENDERBUFFER_EXT, f.internalFormat, width, height);
    else
        ORB_GL(glRenderbufferStorageMultisampleEXT)(GL_RENDERBUFFER_EXT, samples, f.internalFormat, width, height);
    ORB_GL(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, 0);
}

// Attachment records hold a counted reference, so the name goes away only after the last frame
// buffer object has let go of it.
CRenderBufferObject::~CRenderBufferObject()
{
    if (m_renderbuffer)
        ORB_GL(glDeleteRenderbuffersEXT)(1, &m_renderbuffer);
}

// ---------------------------------------------------------------------------

CFrameBufferObject*& CFrameBufferObject::s_current()
{
    // This pointer owns nothing, which is why the destructor and clearCaches have to reset it.
    static CFrameBufferObject* current = nullptr;
    return current;
}

CFrameBufferObject::CFrameBufferObject(int width, int height) : m_width(width), m_height(height)
{
    checkThread();
    ORB_GL(glGenFramebuffersEXT)(1, &m_framebuffer);
}

CFrameBufferObject::~CFrameBufferObject()
{
    if (s_current() == this)
        s_current() = nullptr;
    if (m_framebuffer)
        ORB_GL(glDeleteFramebuffersEXT)(1, &m_framebuffer);
}

CFrameBufferObject* CFrameBufferObject::get(int width, int height, int kind)
{
    checkThread();
    installCacheHook();
    // operator[] inserts a null entry on a miss, and the reference lets the new object be stored
    // in it without a second lookup. The returned pointer is borrowed from the cache.
    qel_refptr<CFrameBufferObject>& slot = frameBufferCache()[Key(width, height, kind)];
    if (!slot)
        slot = new CFrameBufferObject(width, height);
    return slot.get();
}

void CFrameBufferObject::bind()
{
    // The call is sent even when this object is recorded as bound, so a binding changed elsewhere
    // is put right.
    ORB_GL(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, m_framebuffer);
    s_current() = this;
}

void CFrameBufferObject::unbind()
{
    ORB_GL(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, 0);
    s_current() = nullptr;
}

// kDepthStencil has no record of its own and gives null: attachRenderBuffer treats it beforehand
// as two points, while attachTexture refuses it with a log line.
CFrameBufferObject::SAttachment* CFrameBufferObject::point(int index)
{
    if (index >= 0 && index < kColorAttachments)
        return &m_colors[static_cast<size_t>(index)];
    if (index == kDepth)
        return &m_depth;
    if (index == kStencil)
        return &m_stencil;
    return nullptr;
}

const CFrameBufferObject::SAttachment* CFrameBufferObject::getAttachment(int index) const
{
    return const_cast<CFrameBufferObject*>(this)->point(index);
}

CQelBitmap* CFrameBufferObject::getColorTexture(int index) const
{
    const SAttachment* a = getAttachment(index);
    // Depth and stencil have records too, so the index test is needed to keep their textures from
    // being returned as colour ones.
    return a && index < kColorAttachments ? a->texture.get() : nullptr;
}

void CFrameBufferObject::attachTexture(int index, int face, CQelBitmap* bitmap)
{
    SAttachment* p = point(index);
    if (!p) {
        qelLogLine("CFrameBufferObject::attachTexture: no such attachment point");
        return;
    }
    // This must come before the comparison, because it may create the texture and with it the
    // serial that is compared.
    const STextureRef ref = textureOf(bitmap, face);
    if (!p->renderBuffer && p->texture.get() == bitmap && p->face == face && p->serial == ref.serial)
        return;
    ORB_GL(glFramebufferTexture2DEXT)(GL_FRAMEBUFFER_EXT, attachmentPoint(index), ref.target, ref.name, 0);
    p->texture = bitmap;
    p->face = face;
    p->serial = ref.serial;
    // A point holds either a texture or a render buffer, and OpenGL has just replaced the latter.
    p->renderBuffer.release();
}

void CFrameBufferObject::attachRenderBuffer(int index, CRenderBufferObject* renderBuffer)
{
    // With a null render buffer this is true for an empty point, so detaching twice sends one call
    // at most.
    auto holds = [renderBuffer](const SAttachment& a) {
        return !a.texture && a.renderBuffer.get() == renderBuffer;
    };
    auto take = [renderBuffer](SAttachment& a) {
        a.texture.release();
        a.face = 0;
        a.serial = 0;
        a.renderBuffer = renderBuffer;
    };
    const GLuint name = renderBuffer ? renderBuffer->getName() : 0;
    if (index == kDepthStencil) {
        // Both halves must match: if the depth point was given something else since, the combined
        // attachment is sent again.
        if (holds(m_depth) && holds(m_stencil))
            return;
        ORB_GL(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER_EXT,
                                             name);
        take(m_depth);
        take(m_stencil);
        return;
    }
    SAttachment* p = point(index);
    if (!p) {
        qelLogLine("CFrameBufferObject::attachRenderBuffer: no such attachment point");
        return;
    }
    if (holds(*p))
        return;
    ORB_GL(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, attachmentPoint(index), GL_RENDERBUFFER_EXT, name);
    take(*p);
}

void CFrameBufferObject::setDrawBuffers(std::span<const int> buffers)
{
    GLenum translated[kColorAttachments];
    const size_t count = std::min<size_t>(buffers.size(), kColorAttachments);
    for (size_t i = 0; i < count; ++i) {
        const int b = buffers[i];
        // For example {0, 68, 2} becomes attachment 0, GL_NONE, attachment 2; output 1 of the
        // shader is then dropped.
        translated[i] = b >= 0 && b <= 3 ? GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(b)
                        : b == kNoDrawBuffer ? GL_NONE
                                             : GL_BACK_LEFT;
    }
    ORB_GL(glDrawBuffersARB)(static_cast<GLsizei>(count), translated);
    // With an empty list translated[0] was never written, so the read buffer stays as it was.
    if (count > 0)
        ORB_GL(glReadBuffer)(translated[0]);
}

void CFrameBufferObject::restoreDrawBuffer() { ORB_GL(glDrawBuffer)(GL_BACK); }

std::string_view CFrameBufferObject::statusMessage(uint32_t status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT: return {};
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT: return "An attachment could not be bound to frame buffer object!";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        return "Attachments are missing! At least one image (texture) must be bound to the frame buffer object!";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "The dimensions of the buffers attached to the currently used frame buffer object do not match!";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "The formats of the currently used frame buffer object are not supported or do not fit together!";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        return "A Draw buffer is incomplete or undefinied. All draw buffers must specify attachment points that "
               "have images attached.";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        return "A Read buffer is incomplete or undefinied. All read buffers must specify attachment points that "
               "have images attached.";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: return "Attempt to use an unsupported format combinaton!";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "All images must have the same number of multisample samples.";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
        return "If a layered image is attached to one attachment, then all attachments must be layered attachments. "
               "The attached layers do not have to have the same number of layers, nor do the layers have to come "
               "from the same kind of texture.";
    default: return "Unknown error while attempting to create frame buffer object!";
    }
}

bool CFrameBufferObject::checkStatus()
{
    const GLenum status = ORB_GL(glCheckFramebufferStatusEXT)(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT)
        return true;
    qelLogLine(statusMessage(status));
    return false;
}

CQelBitmap* CFrameBufferObject::getSharedTexture(CQelCanvas* canvas, int width, int height, int32_t format)
{
    checkThread();
    if (isRenderBufferOnlyFormat(format)) {
        qelLogLine("CFrameBufferObject::getSharedTexture: stencil formats exist only as render buffers");
        return nullptr;
    }
    const Key key(width, height, format);
    auto& cache = textureCache();
    auto found = cache.find(key);
    // A hit is returned before the canvas is looked at, so a null canvas matters only on a miss.
    if (found != cache.end())
        return found->second.get();
    if (!canvas)
        return nullptr;
    installCacheHook();
    qel_refptr<CQelBitmap> bitmap(canvas->createBitmap());
    if (!bitmap)
        return nullptr;
    bitmap->setWrapS(3);
    bitmap->setWrapT(3);
    bitmap->setMagFilter(1);
    bitmap->setMinFilter(1);
    bitmap->setSize(width, height, format);
    // The cache's reference keeps the texture alive. Callers get a plain pointer and need their
    // own reference to hold it beyond clearCaches.
    cache[key] = bitmap;
    return bitmap.get();
}

void CFrameBufferObject::clearCaches()
{
    // Dropping the last references deletes OpenGL names, so the context must still be current. The
    // frame buffers go first and release their attachments; s_current is reset as well because an
    // object held elsewhere may survive the clearing.
    frameBufferCache().clear();
    textureCache().clear();
    s_current() = nullptr;
}
