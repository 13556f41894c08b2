// Image-space passes in tests: float colour targets, input textures with
// given texels, and the one screen-aligned rectangle that every image-space
// pass draws. Used by the pixel tests of the post-processing programs and of
// the deferred shading modules (composed programs draw with
// drawScreenRectangle into a FloatTarget; scene-manager shaders go through
// drawPass).
//
// The rectangle is given in pixels of the bound target: while a target is
// bound the projection maps (0, 0) .. (width, height) onto it, so a fragment
// of pixel (i, j) has gl_FragCoord.xy = (i + 0.5, j + 0.5) and a program that
// multiplies that by 1 / size reads the texel centres of an equal-sized
// source. Texels are read back as RGBA floats, row 0 at the bottom, with no
// clamping (float targets clamp neither colour writes nor reads).
//
// Needs the test window's context (gl/GLTestContext.h).
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "gl/FrameBuffer.h"
#include "math/Vector.h"

#include <string>

class CGLBitmap;
class CQelBitmap;
class GLSLProgram;

namespace scenemanager {
class SceneManager;
class PixelMaterial;
} // namespace scenemanager

namespace testsupport {

// A pixel rectangle of a target: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// An RGBA float texture (32 bits per channel) of the OpenGL back end with
// the given texels (width * height, row 0 first; empty: all zero), clamped to
// the edge; nearest filtering unless linear is asked for. Usable as a program
// input and, through FloatTarget, as a target.
qel_refptr<CGLBitmap> makeFloatTexture(int width, int height, const std::vector<CVector4>& texels = {},
                                       bool linear = false);
// Replaces every texel of such a texture.
void setFloatTexels(CGLBitmap* texture, const std::vector<CVector4>& texels);

// A frame buffer object of its own with one RGBA float texture (made here, or
// an existing one of the same size) as colour attachment 0.
class FloatTarget {
public:
    FloatTarget(int width, int height);
    explicit FloatTarget(CGLBitmap* texture);
    ~FloatTarget();
    FloatTarget(const FloatTarget&) = delete;
    FloatTarget& operator=(const FloatTarget&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelRect whole() const { return {0, 0, m_width, m_height}; }
    // The colour texture: the next pass's input.
    CGLBitmap* texture() const { return m_texture.get(); }

    // Binds the frame buffer and makes it the draw and read buffer; saves
    // the viewport, the matrices and the fixed-function state and sets the
    // pass state: viewport and projection over the target, model view
    // identity, no depth test, blending, alpha test, scissor, stencil or
    // culling, all colour channels written. False (and nothing to undo)
    // when the frame buffer is incomplete.
    bool bind();
    // Restores what bind saved and binds the default frame buffer.
    void unbind();

    void clear(const CVector4& colour);
    // Every texel, row 0 first; binds and unbinds the target itself when it
    // is not bound.
    std::vector<CVector4> read();
    CVector4 texel(int x, int y);

private:
    void attach();

    qel_refptr<CGLBitmap> m_texture;
    qel_refptr<CFrameBufferObject> m_fbo;
    int m_width = 0;
    int m_height = 0;
    bool m_bound = false;
};

// A linked program of the given fragment shader and a vertex shader that
// transforms gl_Vertex by the fixed-function matrices (what drawScreenRectangle
// sets up); a compile or link failure fails the test that asked.
qel_refptr<GLSLProgram> buildScreenProgram(const std::string& fragment);

// One screen-aligned rectangle over the pixel rectangle of the bound target,
// at depth 0, with the current program.
void drawScreenRectangle(const PixelRect& rect);
// The same in normalised device coordinates (-1..1 on both axes), for
// programs that pass gl_Vertex through untransformed.
void drawDeviceRectangle();

// One pass of a scene-manager shader: binds the target, makes the material
// current through the scene manager (begin, applyMaterial), draws one
// rectangle over rect (the whole target when empty) when the material can
// draw, leaves the material and its shader (leaveMaterial, end) and unbinds
// the target. Answers whether the rectangle was drawn.
bool drawPass(scenemanager::SceneManager& manager, scenemanager::PixelMaterial* material, FloatTarget& target,
              PixelRect rect = {});

} // namespace testsupport
