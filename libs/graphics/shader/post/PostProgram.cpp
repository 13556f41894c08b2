/*
 * Carries values from a material to a GLSL program, using one property table as the common key. A
 * CPostMaterial holds what the caller set; CPostShader::copyMaterial pulls those values into its
 * own copies and records which indices changed; CPostProgram::setUniforms then reads the copies
 * and sends them. All three address a property by its position in the table, so the value arrays,
 * the uniform names and the locations must keep the same order. The text helpers build GLSL
 * declarations from that table too. createProgram has to leave a usable program before setUniforms
 * has any effect.
 */
#include "shader/post/PostProgram.h"

#include <cstring>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "core/Log.h"
#include "gl/GLApi.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"

namespace {

// Needs a current OpenGL context. The zero start value matters: glGetIntegerv leaves its output
// alone when it fails, so an unsupported query reads as no units and createProgram refuses the
// program.
int driverVertexTextureUnits()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB, &units);
    return units;
}

// Returns a reference, so the setter and the reader share one pointer. As a function-local static
// it is set up on first use, even when that use comes from another file's static initialisation.
PostVertexTextureUnitQuery& vertexUnitQuery()
{
    static PostVertexTextureUnitQuery query = &driverVertexTextureUnits;
    return query;
}

// The components a property of the type uses.
int componentCount(EPostType type)
{
    // The counts drive trimmed and the component-wise compare in CPostShader::setValue. A sampler
    // counts 0 because its content lives in the texture array.
    switch (type) {
    case EPostType::Float: return 1;
    case EPostType::Vec2: return 2;
    case EPostType::Vec3: return 3;
    case EPostType::Vec4: return 4;
    case EPostType::Sampler2D: break;
    }
    return 0;
}

// Keeps x and clears the components the type does not use. For a Vec2, n is 2, so (1, 2, 3, 4)
// becomes (1, 2, 0, 0). Leftovers in unused components thus never reach the stored values.
CVector4 trimmed(const CVector4& v, EPostType type)
{
    const int n = componentCount(type);
    return CVector4(v.x, n > 1 ? v.y : 0.0f, n > 2 ? v.z : 0.0f, n > 3 ? v.w : 0.0f);
}

CVector4 defaultOf(const SPostProperty& p) { return trimmed(CVector4(p.x, p.y, p.z, p.w), p.type); }

// The one range check behind the accessors by index. The value and texture arrays are created with
// the table's size, so an index that passes here is valid for them too.
const SPostProperty* propertyAt(const SPostMaterialDesc& desc, int index)
{
    if (index < 0 || index >= static_cast<int>(desc.properties.size()))
        return nullptr;
    return &desc.properties[static_cast<size_t>(index)];
}

} // namespace

void setPostVertexTextureUnitQuery(PostVertexTextureUnitQuery query)
{
    // The query is kept as a pointer and runs again at each postVertexTextureUnits call, so a
    // replacement affects only programs whose creation has not been tried yet.
    vertexUnitQuery() = query ? query : &driverVertexTextureUnits;
}

int postVertexTextureUnits() { return vertexUnitQuery()(); }

std::string postUniformLine(const SPostProperty& property)
{
    const char* type = "float";
    switch (property.type) {
    case EPostType::Sampler2D: type = "sampler2D"; break;
    case EPostType::Float: type = "float"; break;
    case EPostType::Vec2: type = "vec2"; break;
    case EPostType::Vec3: type = "vec3"; break;
    case EPostType::Vec4: type = "vec4"; break;
    }
    return std::string("uniform ") + type + " " + property.name + ";";
}

// Properties marked vertexStage are left out, so the vertex text has to declare them itself. For a
// table with BaseTexture, FragmentToTexture, a vertex-stage sampler and White, the result is the
// version line and three uniforms, before annotations.
std::vector<std::string> postFragmentHead(const SPostMaterialDesc& desc, EPostAnnotations annotations)
{
    std::vector<std::string> lines{"#version 110"};
    for (const SPostProperty& p : desc.properties)
        if (!p.vertexStage)
            lines.push_back(postUniformLine(p));
    // The annotations are GLSL comments with fixed wording; they do not follow the table, so
    // changing a default there leaves these strings as they are.
    const char* const baseTexture = "//property BaseTexture(type=\"Sampler2D\" usepixel init=\"NULL\")";
    const char* const onePixel = "//property OnePixelInTexture(type=\"CVector2\" usepixel init=\"CVector2(0.01,0.01)\")";
    const char* const fragmentToTexture =
        "//property FragmentToTexture(type=\"CVector2\" usepixel init=\"CVector2(0.01,0.01)\")";
    const char* const sourceRect =
        "//property SourceRect(type=\"CVector4\" usepixel init=\"CVector4(0.00,0.00, 0.5, 0.5)\")";
    const char* const position = "//varying Position(type=\"CVector3\" channel=\"vcPosition\")";
    switch (annotations) {
    case EPostAnnotations::None: break;
    case EPostAnnotations::EmptyLine: lines.emplace_back(); break;
    case EPostAnnotations::FirstAndThird: lines.insert(lines.end(), {baseTexture, fragmentToTexture}); break;
    case EPostAnnotations::FourProperties:
        lines.insert(lines.end(), {baseTexture, onePixel, fragmentToTexture, sourceRect});
        break;
    case EPostAnnotations::AllFive:
        lines.insert(lines.end(), {baseTexture, onePixel, fragmentToTexture, sourceRect, position});
        break;
    }
    return lines;
}

// The empty last line is added here, so body should end with its closing brace. head is taken by
// value and extended, which leaves the caller's own vector untouched.
std::vector<std::string> postText(std::vector<std::string> head, std::initializer_list<const char*> body)
{
    for (const char* line : body)
        head.emplace_back(line);
    head.emplace_back();
    return head;
}

std::vector<std::string> postCommonVertexLines(int indent)
{
    // indent must not be negative, since the cast to size_t would turn -1 into an enormous length.
    const std::string pad(static_cast<size_t>(indent), ' ');
    return {"#version 110",
            "void main()",
            "{",
            pad + "//Vertex",
            pad + "gl_Position = gl_ModelViewProjectionMatrix* gl_Vertex;",
            "}",
            ""};
}

// ---------------------------------------------------------------------------
// CPostMaterial

CPostMaterial::CPostMaterial(const SPostMaterialDesc& desc)
    : m_desc(&desc), m_textures(desc.properties.size()), m_values(desc.properties.size())
{
    // Both arrays have a slot for every property, whatever its kind, so one index serves both
    // without translation. Only a pointer to the table is kept, so the table must outlive the
    // material.
    for (size_t i = 0; i < desc.properties.size(); ++i)
        m_values[i] = defaultOf(desc.properties[i]);
}

CPostMaterial::~CPostMaterial() = default;

int CPostMaterial::indexOf(const char* name) const
{
    // An exact, case-sensitive search in which the first match wins. name must not be null,
    // because strcmp reads it.
    for (size_t i = 0; i < m_desc->properties.size(); ++i)
        if (std::strcmp(m_desc->properties[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

// False for a bad index as well as for a sampler, which lets setValue and getValue index the
// arrays without a check of their own.
bool CPostMaterial::isValue(int index) const
{
    const SPostProperty* p = propertyAt(*m_desc, index);
    return p && p->type != EPostType::Sampler2D;
}

bool CPostMaterial::setTexture(int index, CQelBitmap* bitmap)
{
    const SPostProperty* p = propertyAt(*m_desc, index);
    if (!p || p->type != EPostType::Sampler2D)
        return false;
    m_textures[static_cast<size_t>(index)] = bitmap;
    return true;
}

bool CPostMaterial::setValue(int index, const CVector4& v)
{
    if (!isValue(index))
        return false;
    m_values[static_cast<size_t>(index)] = trimmed(v, m_desc->properties[static_cast<size_t>(index)].type);
    return true;
}

CQelBitmap* CPostMaterial::getTexture(int index) const
{
    const SPostProperty* p = propertyAt(*m_desc, index);
    // Null can mean an empty slot, a bad index or a property that is not a sampler. The pointer is
    // raw; the material keeps its own reference.
    return p && p->type == EPostType::Sampler2D ? m_textures[static_cast<size_t>(index)].get() : nullptr;
}

CVector4 CPostMaterial::getValue(int index) const
{
    return isValue(index) ? m_values[static_cast<size_t>(index)] : CVector4();
}

// ---------------------------------------------------------------------------
// CPostShader

CPostShader::CPostShader(const SPostProgramDesc& desc)
    : m_desc(&desc), m_textures(desc.material->properties.size()), m_values(desc.material->properties.size())
{
    // The copies start from the same defaults as a new material, so copying an untouched material
    // records no value change. Nothing is lost by that, as setUniforms walks every property and
    // not just the recorded ones.
    for (size_t i = 0; i < desc.material->properties.size(); ++i)
        m_values[i] = defaultOf(desc.material->properties[i]);
}

CPostShader::~CPostShader() = default;

void CPostShader::copyMaterial(ReferenceQelOB* material)
{
    // The table is compared by address, not by name or content: programs that share one table
    // accept each other's materials, while an equal table elsewhere does not match. A null
    // material fails the cast and leaves the copies as they were.
    const CPostMaterial* m = dynamic_cast<const CPostMaterial*>(material);
    if (!m || &m->desc() != m_desc->material)
        return;
    // Going through the setters, rather than copying the arrays, is what gets the changes
    // recorded.
    for (int i = 0; i < propertyCount(); ++i) {
        if (m_desc->material->properties[static_cast<size_t>(i)].type == EPostType::Sampler2D)
            setTexture(i, m->getTexture(i));
        else
            setValue(i, m->getValue(i));
    }
}

bool CPostShader::setTexture(int index, CQelBitmap* bitmap)
{
    const SPostProperty* p = propertyAt(*m_desc->material, index);
    if (!p || p->type != EPostType::Sampler2D)
        return false;
    // The result of assign only decides whether the index is recorded. The function still answers
    // true for an unchanged texture, because false is kept for a bad index or kind.
    if (m_textures[static_cast<size_t>(index)].assign(bitmap))
        m_updates.push(index);
    return true;
}

bool CPostShader::setValue(int index, const CVector4& v)
{
    const SPostProperty* p = propertyAt(*m_desc->material, index);
    if (!p || p->type == EPostType::Sampler2D)
        return false;
    CVector4& copy = m_values[static_cast<size_t>(index)];
    const CVector4 value = trimmed(v, p->type);
    // Each component is compared and stored; any difference records the
    // index once.
    bool changed = shadercopy::assign(copy.x, value.x);
    const int n = componentCount(p->type);
    // assign stands to the left of || so that it always runs. With changed first, going from
    // (0.01, 0.01) to (0.02, 0.03) would stop after x and leave y at 0.01.
    if (n > 1)
        changed = shadercopy::assign(copy.y, value.y) || changed;
    if (n > 2)
        changed = shadercopy::assign(copy.z, value.z) || changed;
    if (n > 3)
        changed = shadercopy::assign(copy.w, value.w) || changed;
    if (changed)
        m_updates.push(index);
    return true;
}

CQelBitmap* CPostShader::getTexture(int index) const
{
    const SPostProperty* p = propertyAt(*m_desc->material, index);
    return p && p->type == EPostType::Sampler2D ? m_textures[static_cast<size_t>(index)].get() : nullptr;
}

CVector4 CPostShader::getValue(int index) const
{
    const SPostProperty* p = propertyAt(*m_desc->material, index);
    return p && p->type != EPostType::Sampler2D ? m_values[static_cast<size_t>(index)] : CVector4();
}

// ---------------------------------------------------------------------------
// CPostProgram

CPostProgram::CPostProgram(CPostShader* shader, const SPostProgramDesc& desc)
    : CGeneratedShaderProgram(shader), m_desc(&desc)
{
}

CPostProgram::~CPostProgram() = default;

// The constructor takes only a CPostShader, so the downcast fits. A null pointer stays null, which
// setUniforms tests for.
CPostShader* CPostProgram::postShader() const { return static_cast<CPostShader*>(m_shader); }

std::vector<std::string> CPostProgram::uniformNames() const
{
    // The order ties names to locations: setUniforms asks for location(i) with the index of the
    // property in the table.
    std::vector<std::string> names;
    for (const SPostProperty& p : m_desc->material->properties)
        names.emplace_back(p.name);
    return names;
}

int CPostProgram::textureUnitCount() const
{
    // Gives the highest unit plus one, not the number of samplers: units 0 and 3 alone give 4.
    // Values have unit -1, and a table without samplers gives 0.
    int count = 0;
    for (const SPostProperty& p : m_desc->material->properties)
        if (p.type == EPostType::Sampler2D && p.unit + 1 > count)
            count = p.unit + 1;
    return count;
}

int CPostProgram::vertexTextureUnitsNeeded() const
{
    int count = 0;
    for (const SPostProperty& p : m_desc->material->properties)
        if (p.type == EPostType::Sampler2D && p.vertexStage)
            ++count;
    return count;
}

void CPostProgram::createProgram(frShaderInterface* shader, CQelCanvas* canvas)
{
    // Creation is attempted once. After a refusal, later calls return here, so the log line is not
    // repeated.
    if (m_tried)
        return;
    const int needed = vertexTextureUnitsNeeded();
    // Programs without vertex-stage samplers skip the driver query altogether.
    if (needed > 0) {
        const int offered = postVertexTextureUnits();
        if (offered < needed) {
            m_tried = true;
            m_usable = false;
            // Gives every property index an entry of -1 although no program was linked, so the
            // location table still has the size of the property table.
            m_locations.assign(m_desc->material->properties.size(), -1);
            qelLogLine(std::string(m_desc->name) + ": the driver offers " + std::to_string(offered) +
                       " vertex texture units, the program needs " + std::to_string(needed) +
                       "; program refused, pass skipped");
            return;
        }
    }
    CGeneratedShaderProgram::createProgram(shader, canvas);
}

void CPostProgram::setUniforms(frShaderInterface* /*shader*/, CQelCanvas* /*canvas*/)
{
    // Both parameters are ignored; the interface comes from the program itself and the canvas from
    // that interface.
    CPostShader* shader = postShader();
    GLSLProgram* program = m_program.get();
    if (!shader || !program || !m_usable)
        return;
    CQelCanvas* canvas = shader->getCanvas();
    const auto& properties = m_desc->material->properties;
    for (size_t i = 0; i < properties.size(); ++i) {
        const SPostProperty& p = properties[i];
        const int index = static_cast<int>(i);
        const int loc = location(index);
        const CVector4 v = shader->getValue(index);
        switch (p.type) {
        case EPostType::Sampler2D:
            program->setUniform1i(loc, p.unit);
            // Without a canvas the unit number is still sent and only the binding is skipped. The
            // bitmap passed on may be null when the property has no texture.
            if (canvas)
                canvas->bindTexture(p.unit, shader->getTexture(index));
            break;
        case EPostType::Float: program->setUniform1f(loc, v.x); break;
        case EPostType::Vec2: program->setUniformVec2(loc, CVector2(v.x, v.y)); break;
        case EPostType::Vec3: program->setUniformVec3(loc, CVector3(v.x, v.y, v.z)); break;
        case EPostType::Vec4: program->setUniformVec4(loc, v); break;
        }
    }
}

// ---------------------------------------------------------------------------

scenemanager::Shader* createPostShader(scenemanager::SceneManager* manager, CPostShader* shaderInterface)
{
    return installProgramShader(manager, shaderInterface);
}
