/*
 * Sets up image-space passes on float textures and gives their results back as texels. Texel data
 * goes through setFloatTexels into a texture, FloatTarget attaches that texture to a frame buffer,
 * a draw between bind and unbind writes to it, and read returns the pixels. bind pushes matrices
 * and attributes that unbind pops, so the two must pair up; m_bound records which side the target
 * is on and lets clear and read work in either state.
 */
#include "gl/ScreenRectangle.h"

#include <gtest/gtest.h>

#include "bitmap/PixelFormat.h"
#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace testsupport {

namespace {

int32_t floatFormat() { return TBitmapFormat{2, 32, 32, true}.pack(); }

} // namespace

qel_refptr<GLSLProgram> buildScreenProgram(const std::string& fragment)
{
    qel_refptr<GLSLShader> vs(new GLSLShader(0)), fs(new GLSLShader(1));
    vs->setSource("#version 110\nvoid main()\n{\n    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n}\n");
    fs->setSource(fragment);
    // EXPECT records a failure and carries on, so the caller gets a non-null program even when
    // compiling or linking failed.
    EXPECT_TRUE(vs->compile());
    EXPECT_TRUE(fs->compile());
    qel_refptr<GLSLProgram> p(new GLSLProgram());
    p->setVertexShader(vs);
    p->setFragmentShader(fs);
    EXPECT_TRUE(p->link());
    return p;
}

qel_refptr<CGLBitmap> makeFloatTexture(int width, int height, const std::vector<CVector4>& texels, bool linear)
{
    qel_refptr<CGLBitmap> texture(new CGLBitmap(true));
    texture->setCompression(false);
    texture->setWrapS(3);
    texture->setWrapT(3);
    texture->setMagFilter(linear ? 1 : 0);
    texture->setMinFilter(linear ? 1 : 0);
    // Size and format come before the upload: setFloatTexels takes the dimensions back from the
    // texture, and glTexSubImage2D can only write into storage that already exists.
    texture->setSize(width, height, floatFormat());
    setFloatTexels(texture, texels);
    return texture;
}

void setFloatTexels(CGLBitmap* texture, const std::vector<CVector4>& texels)
{
    const int width = texture->getWidth();
    const int height = texture->getHeight();
    std::vector<float> data(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f);
    // Stops at the shorter of the two. For a 2 x 1 texture data holds 8 floats: one given texel
    // leaves floats 4 to 7 at zero, and a third texel (2 * 4 = 8) is ignored.
    for (size_t i = 0; i < texels.size() && i * 4 < data.size(); ++i) {
        data[i * 4 + 0] = texels[i].x;
        data[i * 4 + 1] = texels[i].y;
        data[i * 4 + 2] = texels[i].z;
        data[i * 4 + 3] = texels[i].w;
    }
    // The 2D binding of the active unit is put back after the upload, so filling a texture in the
    // middle of other GL work does not change what that work samples.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    texture->bind();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, data.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// ---------------------------------------------------------------------------
// FloatTarget

FloatTarget::FloatTarget(int width, int height)
    : m_texture(makeFloatTexture(width, height)), m_width(width), m_height(height)
{
    attach();
}

// Holds a reference to the given texture, so one pass can write what a later one reads. The
// texture must not be null, as its size is read here.
FloatTarget::FloatTarget(CGLBitmap* texture)
    : m_texture(texture), m_width(texture->getWidth()), m_height(texture->getHeight())
{
    attach();
}

// A target destroyed while bound still pops its matrices and attributes, so the GL context must be
// alive at this point.
FloatTarget::~FloatTarget()
{
    if (m_bound)
        unbind();
}

// Rebinds whichever frame buffer was current before, so a target can be created while another one
// is being drawn to. Completeness is not checked until bind.
void FloatTarget::attach()
{
    m_fbo = new CFrameBufferObject(m_width, m_height);
    CFrameBufferObject* previous = CFrameBufferObject::current();
    m_fbo->bind();
    m_fbo->attachTexture(0, 0, m_texture.get());
    if (previous)
        previous->bind();
    else
        CFrameBufferObject::unbind();
}

bool FloatTarget::bind()
{
    // Nested binds are not counted: a second bind pushes nothing, and a single unbind ends them
    // all.
    if (m_bound)
        return true;
    m_fbo->bind();
    m_fbo->setDrawBuffers({0});
    // This check comes before the first push, so the failure path has only the frame buffer and
    // the draw and read buffers to put back, and m_bound stays false.
    if (!CFrameBufferObject::checkStatus()) {
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
        glReadBuffer(GL_BACK);
        return false;
    }
    // Not the texture state: the canvas keeps its own record of the units.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_SCISSOR_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_VIEWPORT_BIT | GL_LIGHTING_BIT | GL_FOG_BIT);
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
                       GL_LIGHTING, GL_FOG, GL_POLYGON_OFFSET_FILL})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one pixel. With a width of 4, x = 1 becomes 2 * 1 / 4 - 1 = -0.5 in device
    // coordinates, which the viewport maps back to pixel edge 1.
    glOrtho(0.0, m_width, 0.0, m_height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    m_bound = true;
    return true;
}

void FloatTarget::unbind()
{
    if (!m_bound)
        return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Popped while the frame buffer is still bound: the colour buffer group includes the draw
    // buffer setting, which was saved for this frame buffer and not for the default one.
    glPopAttrib();
    CFrameBufferObject::unbind();
    CFrameBufferObject::restoreDrawBuffer();
    glReadBuffer(GL_BACK);
    m_bound = false;
}

void FloatTarget::clear(const CVector4& colour)
{
    // Leaves the target bound or unbound as it was found. On a bound target the clear colour stays
    // set until unbind pops it.
    const bool wasBound = m_bound;
    if (!wasBound && !bind())
        return;
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!wasBound)
        unbind();
}

std::vector<CVector4> FloatTarget::read()
{
    std::vector<CVector4> texels;
    const bool wasBound = m_bound;
    // An empty result means that the target could not be bound.
    if (!wasBound && !bind())
        return texels;
    std::vector<float> data(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4, 0.0f);
    // A row is 16 bytes per texel, 48 for a width of 3, so an alignment of 4 adds no padding and
    // data can be indexed without gaps.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_FLOAT, data.data());
    if (!wasBound)
        unbind();
    texels.reserve(data.size() / 4);
    for (size_t i = 0; i < data.size(); i += 4)
        texels.emplace_back(data[i], data[i + 1], data[i + 2], data[i + 3]);
    return texels;
}

CVector4 FloatTarget::texel(int x, int y)
{
    const std::vector<CVector4> all = read();
    // With a width of 4, texel (1, 2) is at 2 * 4 + 1 = 9. x must stay below the width, since (4,
    // 0) also gives index 4, the first texel of row 1. Each call reads back the whole target, so
    // many checks are cheaper on one read().
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    return i < all.size() ? all[i] : CVector4();
}

// ---------------------------------------------------------------------------
// Drawing

void drawScreenRectangle(const PixelRect& rect)
{
    const float x0 = static_cast<float>(rect.x0), y0 = static_cast<float>(rect.y0);
    const float x1 = static_cast<float>(rect.x1), y1 = static_cast<float>(rect.y1);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0.0f);
    glVertex3f(x1, y0, 0.0f);
    glVertex3f(x1, y1, 0.0f);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
}

void drawDeviceRectangle() { drawScreenRectangle({-1, -1, 1, 1}); }

bool drawPass(scenemanager::SceneManager& manager, scenemanager::PixelMaterial* material, FloatTarget& target,
              PixelRect rect)
{
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
        rect = target.whole();
    if (!target.bind())
        return false;
    const bool drawable = manager.setMaterialState(material);
    if (drawable)
        drawScreenRectangle(rect);
    // Done even when the material could not draw, and before unbind, so the shader is left while
    // the target's state is still in place.
    manager.setMaterialState(nullptr, true);
    target.unbind();
    return drawable;
}

} // namespace testsupport
