/*
 * Implements shaders that scale a vertex colour or a texture by an HDRColor uniform, with their
 * GLSL text, canvas state and vertex layouts. Setters keep copies and push an index when a value
 * changes. begin marks everything as changed and binds the program; flushChanges then applies
 * blend state and texture to the canvas, while setUniforms sends the colour to the program. end
 * puts the canvas back to fixed values, so each begin has to be matched by an end.
 */
#include "shader/hdr/HDRPrograms.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "shader/GLSLProgram.h"
#include "vertex/VertexDescription.h"

namespace {

using Lines = std::vector<std::string>;

// The fragment text: version, uniforms, the two annotation lines, main.
Lines fragmentText(const Lines& uniforms, const Lines& body)
{
    // The version directive has to come first, since GLSL allows only comments and white space
    // before it. The uniform declarations follow at global scope, ahead of main.
    Lines text = {"#version 110"};
    text.insert(text.end(), uniforms.begin(), uniforms.end());
    text.push_back(shaderannotation::kBaseTexture);
    text.push_back(shaderannotation::kFragmentToTexture);
    text.push_back("void main()");
    text.push_back("{");
    text.insert(text.end(), body.begin(), body.end());
    text.push_back("}");
    text.push_back("");
    return text;
}

// Answers null without a canvas; the callers then return early and leave m_vertexDescription
// untouched.
qel_refptr<CQelVertexDescription> makeLayout(CQelCanvas* canvas, int stride, int elements)
{
    return canvas ? canvas->createVertexDescription(stride, elements) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// ColorShaderAlphaHDR

ColorShaderAlphaHDR_Shader::ColorShaderAlphaHDR_Shader()
{
    // The program receives this shader and later casts it back to the concrete type in
    // setUniforms, so the two classes must stay paired.
    setProgramObject(new ColorShaderAlphaHDR_BaseShader_Program(this));
}

void ColorShaderAlphaHDR_Shader::begin(scenemanager::PaintState* state)
{
    m_active = 1;
    if (m_canvas)
        m_canvas->setLighting(false);
    // end switches blending and alpha test off on the canvas but leaves m_AlphaBlend as it was.
    // Without the mark, setting the same blend state again would push nothing and the next draw
    // would run unblended.
    m_updates.markAll();
    if (m_program)
        m_program->bind(this, m_canvas);
}

void ColorShaderAlphaHDR_Shader::end(scenemanager::PaintState* state)
{
    // Texture units are reset while the shader is still active, before the canvas state is put
    // back.
    if (m_program)
        m_program->resetTextureUnits(this, m_canvas);
    if (m_canvas) {
        m_canvas->setAlphaTestMode(0);
        m_canvas->setBlendMode(0);
        m_canvas->setLighting(false);
    }
    m_active = 0;
}

void ColorShaderAlphaHDR_Shader::setHDRColor(const CVector4& colour)
{
    // An equal colour is not pushed, so materials that repeat a value add no work to the change
    // list.
    if (shadercopy::assign(m_HDRColor, colour))
        m_updates.push(kHDRColor);
}

void ColorShaderAlphaHDR_Shader::setAlphaBlend(const AlphaBlendState& state)
{
    if (m_AlphaBlend.assign(state))
        m_updates.push(kAlphaBlend);
}

void ColorShaderAlphaHDR_Shader::copyMaterial(ReferenceQelOB* parameters)
{
    // A null or foreign parameter object leaves the previous colour and blend state in force.
    auto* material = dynamic_cast<ColorShaderAlphaHDR_Material*>(parameters);
    if (!material)
        return;
    setHDRColor(material->HDRColor);
    setAlphaBlend(material->AlphaBlend);
}

void ColorShaderAlphaHDR_Shader::flushChanges()
{
    // After markAll the count is 1 and the only entry is -1, so one pass applies everything.
    // Otherwise the entries are the pushed indices. A kHDRColor entry needs no action here because
    // setUniforms reads the colour from the shader.
    const int count = m_updates.getCount();
    for (int i = 0; i < count; ++i) {
        const int entry = m_updates.get(i);
        if (entry == kAlphaBlend || entry == -1)
            applyAlphaBlendState(m_canvas, m_AlphaBlend);
    }
    // Ends the cycle only after the list has been read; update empties it and lets the same
    // indices be pushed again.
    m_updates.update();
}

void ColorShaderAlphaHDR_Shader::buildVertexDescription()
{
    // The stride is 16 bytes: three 4-byte components fill bytes 0 to 11 and four 1-byte
    // components fill bytes 12 to 15. A change to either element must keep offsets and stride in
    // step with the vertex data.
    qel_refptr<CQelVertexDescription> layout = makeLayout(m_canvas, 16, 2);
    if (!layout)
        return;
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 2, 12, 4, 1);
    layout->finish();
    m_vertexDescription = layout;
}

ColorShaderAlphaHDR_BaseShader_Program::ColorShaderAlphaHDR_BaseShader_Program(ColorShaderAlphaHDR_Shader* shader)
    : CGeneratedShaderProgram(shader)
{
}

Lines ColorShaderAlphaHDR_BaseShader_Program::vertexLines() const
{
    return {"#version 110",
            "void main()",
            "{",
            "    //Vertex",
            "    gl_Position = ftransform();",
            "    gl_FrontColor = gl_Color;",
            "    gl_BackColor = gl_Color;",
            "}",
            ""};
}

Lines ColorShaderAlphaHDR_BaseShader_Program::fragmentLines() const
{
    // Only rgb is scaled and alpha comes from the vertex, so HDRColor.a has no effect. HDRColor
    // (2, 2, 2, 0.5) with vertex colour (0.5, 0.25, 1, 0.8) gives (1, 0.5, 2, 0.8).
    return fragmentText({"uniform vec4 HDRColor;"},
                        {"    gl_FragColor = vec4(HDRColor.rgb*gl_Color.rgb, gl_Color.a);"});
}

void ColorShaderAlphaHDR_BaseShader_Program::setUniforms(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/)
{
    // Uses the shader stored at construction; both arguments are ignored. Location 0 corresponds
    // to the single uniform declared in fragmentLines.
    auto* shader = static_cast<ColorShaderAlphaHDR_Shader*>(m_shader);
    if (m_program)
        m_program->setUniformVec4(location(0), shader->getHDRColor());
}

// ---------------------------------------------------------------------------
// The sprites

void CSpriteHDRShaderBase::setBaseTexture(CQelBitmap* bitmap)
{
    if (m_BaseTexture.assign(bitmap))
        m_updates.push(kBaseTexture);
}

void CSpriteHDRShaderBase::setHDRColor(const CVector4& colour)
{
    if (shadercopy::assign(m_HDRColor, colour))
        m_updates.push(kHDRColor);
}

void CSpriteHDRShaderBase::setAlphaBlend(const AlphaBlendState& state)
{
    if (m_AlphaBlend.assign(state))
        m_updates.push(kAlphaBlend);
}

// Works through the material base shared by the sprite shaders, so one cast covers any material
// derived from it.
void CSpriteHDRShaderBase::copyMaterial(ReferenceQelOB* parameters)
{
    auto* material = dynamic_cast<CSpriteHDRMaterialValues*>(parameters);
    if (!material)
        return;
    setBaseTexture(material->BaseTexture);
    setHDRColor(material->HDRColor);
    setAlphaBlend(material->AlphaBlend);
}

void CSpriteHDRShaderBase::flushChanges()
{
    const int count = m_updates.getCount();
    for (int i = 0; i < count; ++i) {
        const int entry = m_updates.get(i);
        // The bind needs a canvas, and a null texture copy unbinds unit 0. After markAll both this
        // branch and the blend branch run for the single -1 entry.
        if ((entry == kBaseTexture || entry == -1) && m_canvas)
            m_canvas->bindTexture(0, m_BaseTexture.get());
        if (entry == kAlphaBlend || entry == -1)
            applyAlphaBlendState(m_canvas, m_AlphaBlend);
    }
    m_updates.update();
}

void CSpriteHDRShaderBase::buildVertexDescription()
{
    // Without vertex colour the stride is 12 + 8 = 20 bytes in two elements; with it, four more
    // bytes at offset 20 make 24 bytes in three elements. Stride, element count and the
    // conditional element below must agree.
    qel_refptr<CQelVertexDescription> layout = makeLayout(m_canvas, m_vertexColour ? 24 : 20, m_vertexColour ? 3 : 2);
    if (!layout)
        return;
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 5, 12, 2, 0);
    if (m_vertexColour)
        layout->setElement(2, 2, 20, 4, 1);
    layout->finish();
    m_vertexDescription = layout;
}

// Passing false selects the 20-byte layout, which fits a vertex program that never reads gl_Color.
SpriteHDR_Shader::SpriteHDR_Shader() : CSpriteHDRShaderBase(false)
{
    setProgramObject(new SpriteHDR_BaseShader_Program(this));
}

void SpriteHDR_Shader::begin(scenemanager::PaintState* /*state*/)
{
    m_active = 1;
    if (m_canvas) {
        m_canvas->setLighting(false);
        m_canvas->setDepthMode(5);
        // In OpenGL terms a negative offset pulls the sprite's depth towards the viewer, which
        // helps it win against a surface it lies on. Offset and depth mode are both undone in end.
        m_canvas->setPolygonOffset(true, -1.0f, -2.0f);
    }
    m_updates.markAll();
    if (m_program)
        m_program->bind(this, m_canvas);
}

void SpriteHDR_Shader::end(scenemanager::PaintState* /*state*/)
{
    if (m_program)
        m_program->resetTextureUnits(this, m_canvas);
    if (m_canvas) {
        m_canvas->setAlphaTestMode(0);
        m_canvas->setBlendMode(0);
        m_canvas->setPolygonOffset(false, 0.0f, 0.0f);
        m_canvas->bindTexture(0, nullptr);
        m_canvas->setLighting(false);
        // Depth mode returns to the fixed value 12, not to the mode that was active before begin.
        m_canvas->setDepthMode(12);
    }
    m_active = 0;
}

SpriteNoZBufferChangeHDR_Shader::SpriteNoZBufferChangeHDR_Shader() : CSpriteHDRShaderBase(false)
{
    setProgramObject(new SpriteNoZBufferChangeHDR_BaseShader_Program(this));
}

// Unlike SpriteHDR_Shader, this leaves depth mode and polygon offset alone, so the sprite is drawn
// with whatever the canvas has at that moment.
void SpriteNoZBufferChangeHDR_Shader::begin(scenemanager::PaintState* /*state*/)
{
    m_active = 1;
    if (m_canvas)
        m_canvas->setLighting(false);
    m_updates.markAll();
    if (m_program)
        m_program->bind(this, m_canvas);
}

void SpriteNoZBufferChangeHDR_Shader::end(scenemanager::PaintState* /*state*/)
{
    if (m_program)
        m_program->resetTextureUnits(this, m_canvas);
    if (m_canvas) {
        m_canvas->setAlphaTestMode(0);
        m_canvas->setBlendMode(0);
        m_canvas->bindTexture(0, nullptr);
    }
    m_active = 0;
}

// Passing true adds the colour element to the layout; this shader's programs read gl_Color and
// need it.
SpriteNoZBufferChange_ColorHDR_Shader::SpriteNoZBufferChange_ColorHDR_Shader() : CSpriteHDRShaderBase(true)
{
    setProgramObject(new SpriteNoZBufferChange_ColorHDR_BaseShader_Program(this));
}

void SpriteNoZBufferChange_ColorHDR_Shader::begin(scenemanager::PaintState* /*state*/)
{
    m_active = 1;
    if (m_canvas)
        m_canvas->setLighting(false);
    m_updates.markAll();
    if (m_program)
        m_program->bind(this, m_canvas);
}

void SpriteNoZBufferChange_ColorHDR_Shader::end(scenemanager::PaintState* /*state*/)
{
    if (m_program)
        m_program->resetTextureUnits(this, m_canvas);
    if (m_canvas) {
        m_canvas->setAlphaTestMode(0);
        m_canvas->setBlendMode(0);
        m_canvas->bindTexture(0, nullptr);
        m_canvas->setLighting(false);
    }
    m_active = 0;
}

void CSpriteHDRProgramBase::setUniforms(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/)
{
    // The cast goes to the common sprite base, so any shader paired with a program of this kind
    // must derive from it.
    auto* shader = static_cast<CSpriteHDRShaderBase*>(m_shader);
    // The sampler is given texture unit 0, the unit the texture is bound to just below; changing
    // one without the other would sample the wrong unit. Locations 0 and 1 follow the order of the
    // uniform lines, BaseTexture and then HDRColor.
    if (m_program)
        m_program->setUniform1i(location(0), 0);
    if (CQelCanvas* canvas = shader->getCanvas())
        canvas->bindTexture(0, shader->getBaseTexture());
    if (m_program)
        m_program->setUniformVec4(location(1), shader->getHDRColor());
}

Lines SpriteHDR_BaseShader_Program::vertexLines() const
{
    return {"#version 110",
            "void main()",
            "{",
            "    //Vertex",
            "    gl_Position = ftransform();",
            "    gl_TexCoord[0] = gl_MultiTexCoord0;",
            "}",
            ""};
}

Lines SpriteHDR_BaseShader_Program::fragmentLines() const
{
    // Alpha is the texel's own and HDRColor.w is ignored. A texel (0.5, 0.5, 0.5, 0.4) with
    // HDRColor (4, 2, 1, 0.1) gives (2, 1, 0.5, 0.4).
    return fragmentText({"uniform sampler2D BaseTexture;", "uniform vec4 HDRColor;"},
                        {"    vec4 texcolor =texture2D(BaseTexture, gl_TexCoord[0].st);",
                         "    gl_FragColor = vec4(texcolor.xyz*HDRColor.xyz, texcolor.w);"});
}

Lines SpriteNoZBufferChange_ColorHDR_BaseShader_Program::vertexLines() const
{
    return {"#version 110",
            "void main()",
            "{",
            "    //Vertex",
            "    gl_Position = ftransform();",
            "    gl_FrontColor = gl_Color;",
            "    gl_BackColor = gl_Color;",
            "    gl_TexCoord[0] = gl_MultiTexCoord0;",
            "}",
            ""};
}

Lines SpriteNoZBufferChange_ColorHDR_BaseShader_Program::fragmentLines() const
{
    // All four components are multiplied here, so HDRColor and the vertex colour also fade the
    // sprite: alphas 0.5, 0.5 and 0.8 give 0.2.
    return fragmentText({"uniform sampler2D BaseTexture;", "uniform vec4 HDRColor;"},
                        {"    gl_FragColor = texture2D(BaseTexture, gl_TexCoord[0].st)*HDRColor*gl_Color;"});
}

// ---------------------------------------------------------------------------
// Factories

scenemanager::Shader* createColorShaderAlphaHDRShader(scenemanager::SceneManager* manager)
{
    // The factories differ only in the interface they install; each interface creates its own
    // program in its constructor, so none is passed here.
    return installProgramShader(manager, new ColorShaderAlphaHDR_Shader);
}

scenemanager::Shader* createSpriteHDRShader(scenemanager::SceneManager* manager)
{
    return installProgramShader(manager, new SpriteHDR_Shader);
}

scenemanager::Shader* createSpriteNoZBufferChangeHDRShader(scenemanager::SceneManager* manager)
{
    return installProgramShader(manager, new SpriteNoZBufferChangeHDR_Shader);
}

scenemanager::Shader* createSpriteNoZBufferChange_ColorHDRShader(scenemanager::SceneManager* manager)
{
    return installProgramShader(manager, new SpriteNoZBufferChange_ColorHDR_Shader);
}
