// Frame buffer objects and render buffers: every off-screen drawing of the
// renderer (shadow maps, environment faces, the G-buffer, post-processing)
// goes into a CFrameBufferObject. The object remembers what each attachment
// point holds and skips calls that would change nothing; a texture is known
// by its bitmap, face and texture serial, so a bitmap whose texture the
// canvas recreated is attached again. Two process-wide caches share frame
// buffers and plain textures of equal size between users; the OpenGL canvas
// empties them when the last canvas goes (clearCaches, installed as the
// canvas's last-canvas hook by the first cache use).
//
// Main thread only (the thread that owns the OpenGL context).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CQelBitmap;
class CQelCanvas;

// One render buffer of a pixel-format descriptor's internal format.
class CRenderBufferObject : public ReferenceQelOB {
public:
    // Generates and sizes the render buffer: the plain storage call for 1
    // sample (or fewer), the multisample one otherwise. Render buffer 0 is
    // bound afterwards.
    CRenderBufferObject(int width, int height, int32_t format, int samples);
    ~CRenderBufferObject() override;

    uint32_t getName() const { return m_renderbuffer; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int32_t getFormat() const { return m_format; }
    int getSamples() const { return m_samples; }

private:
    uint32_t m_renderbuffer = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = 0;
    int32_t m_samples = 1;
};

class CFrameBufferObject : public ReferenceQelOB {
public:
    // Attachment indices besides the colour attachments 0..15.
    static constexpr int kColorAttachments = 16;
    static constexpr int kDepth = 64;
    static constexpr int kStencil = 65;
    // Depth and stencil together; render buffers only.
    static constexpr int kDepthStencil = 66;
    // The draw-buffer entry that stands for no colour output.
    static constexpr int kNoDrawBuffer = 68;

    // Generates the frame buffer name; nothing is attached.
    CFrameBufferObject(int width, int height);
    // Deletes the frame buffer name (OpenGL falls back to the default frame
    // buffer when it was bound) and releases every attachment.
    ~CFrameBufferObject() override;

    // The cached object for (width, height, kind), created on a miss. kind
    // keeps users of equal sizes apart; it is not stored in the object.
    static CFrameBufferObject* get(int width, int height, int kind);

    void bind();
    // Binds the default frame buffer.
    static void unbind();
    bool isBound() const { return s_current() == this; }
    // The bound frame buffer object; null for the default frame buffer.
    static CFrameBufferObject* current() { return s_current(); }

    // Attaches mip level 0 of the bitmap's texture (face selects the cube
    // face of a cube bitmap) at a colour index, kDepth or kStencil; null
    // detaches. Nothing is sent when the point holds the same bitmap with
    // the same face and the same texture serial. A bitmap whose texture does
    // not exist yet gets it first (the binding of its target is restored).
    void attachTexture(int index, int face, CQelBitmap* bitmap);
    // Attaches a render buffer (null detaches) at a colour index, kDepth,
    // kStencil or kDepthStencil (which sets both points); nothing is sent
    // when the point(s) hold it already.
    void attachRenderBuffer(int index, CRenderBufferObject* renderBuffer);
    // 0..3 are colour attachments 0..3, 68 is GL_NONE, anything else
    // GL_BACK_LEFT; the first entry also becomes the read buffer.
    void setDrawBuffers(std::span<const int> buffers);
    void setDrawBuffers(std::initializer_list<int> buffers)
    {
        setDrawBuffers(std::span<const int>(buffers.begin(), buffers.size()));
    }
    // glDrawBuffer(GL_BACK).
    static void restoreDrawBuffer();
    // True when the bound frame buffer is complete; otherwise one log line
    // that names the reason, and false.
    static bool checkStatus();
    // The log line of a frame-buffer status; empty for completeness.
    static std::string_view statusMessage(uint32_t status);

    // The shared texture of (width, height, format): a GPU-only bitmap made
    // by the canvas with clamp-to-edge wrapping and linear filtering, made
    // on a miss. Stencil descriptors exist only as render buffers: such a
    // request is refused with a log line (null), and so is one without a
    // canvas.
    static CQelBitmap* getSharedTexture(CQelCanvas* canvas, int width, int height, int32_t format);
    // Empties both caches and forgets the bound frame buffer.
    static void clearCaches();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    uint32_t getName() const { return m_framebuffer; }

    // What an attachment point holds: a texture (bitmap, face and the
    // texture serial it had when attached) or a render buffer, or nothing.
    struct SAttachment {
        qel_refptr<CQelBitmap> texture;
        int32_t face = 0;
        uint64_t serial = 0;
        qel_refptr<CRenderBufferObject> renderBuffer;
    };
    // Colour index, kDepth or kStencil; null for other indices.
    const SAttachment* getAttachment(int index) const;
    CQelBitmap* getDepthTexture() const { return m_depth.texture.get(); }
    CRenderBufferObject* getDepthRenderBuffer() const { return m_depth.renderBuffer.get(); }
    CRenderBufferObject* getStencilRenderBuffer() const { return m_stencil.renderBuffer.get(); }
    CQelBitmap* getColorTexture(int index) const;

private:
    static CFrameBufferObject*& s_current();
    SAttachment* point(int index);

    std::array<SAttachment, kColorAttachments> m_colors;
    SAttachment m_depth;
    SAttachment m_stencil;
    uint32_t m_framebuffer = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
