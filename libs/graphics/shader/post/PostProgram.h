// The frame of the post-processing programs of the deferred HDR chain: each
// program is a table (CPostProgramDesc: its properties with GLSL types,
// defaults and texture units, its uniform declarations, its vertex and
// fragment texts) and three classes of the generated-triple pattern:
//
//   CPostMaterial  the values of a pixel material, one per property in
//                  property order (textures as counted references);
//   CPostShader    the shader interface: copies of the values with change
//                  recording, the change tracker, the program manager and the
//                  program; applyMaterial uploads every property (the
//                  program sends only values that changed);
//   CPostProgram   the program: writes the texts, compiles, links, looks up
//                  one location per property in property order, binds the
//                  textures to their fixed units and sends the values.
//
// The named classes of each program (RGBtoLogLuminance_Material,
// RGBtoLogLuminance_Shader, RGBtoLogLuminance_BaseShader_Program and so on)
// and their factories are declared with ORB_POST_TRIPLE in the program
// headers; several programs may share one material table (the final glare
// variants).
//
// Values are addressed by property index; the render mode sets them by the
// index constants of the program headers. A value is kept as four floats
// whatever its GLSL type; a float uses x, a vec2 x and y, a vec3 x, y, z.
//
// Failures: a stage that does not compile or a program that does not link
// leaves the program unusable (logs and listing on standard error, see
// CGeneratedShaderProgram); a program that reads textures in its vertex
// stage is refused with a log line when the driver offers fewer vertex
// texture units than it needs. An unusable program draws nothing: the scene
// manager's setMaterialState answers false for its materials, which is how
// the render mode learns that the pass was skipped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/PropertyCopy.h"
#include "shader/forward/ShaderProgram.h"

class CQelBitmap;

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

enum class EPostType : uint8_t { Sampler2D, Float, Vec2, Vec3, Vec4 };

struct SPostProperty {
    const char* name;
    EPostType type;
    // The default (textures: none); unused components are 0.
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    // The fixed texture unit of a sampler; -1 for values.
    int unit = -1;
    // A sampler read in the vertex stage.
    bool vertexStage = false;
};

// The property list of a material class.
struct SPostMaterialDesc {
    const char* name;
    std::span<const SPostProperty> properties;
};

struct SPostProgramDesc {
    const char* name;
    const SPostMaterialDesc* material;
    std::vector<std::string> (*vertexLines)();
    std::vector<std::string> (*fragmentLines)();
};

// The number of texture units the driver offers to the vertex stage. The
// default asks OpenGL; tests install a query of their own to stand for
// drivers without vertex texture units. Null restores the default.
using PostVertexTextureUnitQuery = int (*)();
void setPostVertexTextureUnitQuery(PostVertexTextureUnitQuery query);
int postVertexTextureUnits();

// The GLSL declaration of a property ("uniform vec2 FragmentToTexture;").
std::string postUniformLine(const SPostProperty& property);

// The annotation blocks that fragment texts carry after their declarations.
enum class EPostAnnotations : uint8_t {
    None,
    EmptyLine,
    // BaseTexture and FragmentToTexture.
    FirstAndThird,
    FourProperties,
    AllFive,
};

// "#version 110", the declarations of the properties read in the fragment
// stage in property order, then the annotation block.
std::vector<std::string> postFragmentHead(const SPostMaterialDesc& desc, EPostAnnotations annotations);

// The head followed by the lines of main (from "void main()" to the closing
// "}"), then the empty last line.
std::vector<std::string> postText(std::vector<std::string> head, std::initializer_list<const char*> body);

// The common vertex text of the image-space programs: the comment and the
// position lines indented by indent blanks.
std::vector<std::string> postCommonVertexLines(int indent = 4);

class CPostMaterial : public ReferenceQelOB {
public:
    explicit CPostMaterial(const SPostMaterialDesc& desc);
    ~CPostMaterial() override;

    const SPostMaterialDesc& desc() const { return *m_desc; }
    int propertyCount() const { return static_cast<int>(m_desc->properties.size()); }
    // -1 when the material has no property of that name.
    int indexOf(const char* name) const;

    // Each setter answers false (and changes nothing) for an index out of
    // range or a property of another kind (a texture for a value and back).
    bool setTexture(int index, CQelBitmap* bitmap);
    bool setFloat(int index, float v) { return setValue(index, CVector4(v, 0.0f, 0.0f, 0.0f)); }
    bool setVec2(int index, float x, float y) { return setValue(index, CVector4(x, y, 0.0f, 0.0f)); }
    bool setVec3(int index, float x, float y, float z) { return setValue(index, CVector4(x, y, z, 0.0f)); }
    bool setVec4(int index, float x, float y, float z, float w) { return setValue(index, CVector4(x, y, z, w)); }
    // Components beyond the property's size are stored as 0.
    bool setValue(int index, const CVector4& v);

    CQelBitmap* getTexture(int index) const;
    CVector4 getValue(int index) const;

private:
    bool isValue(int index) const;

    const SPostMaterialDesc* m_desc;
    std::vector<qel_refptr<CQelBitmap>> m_textures;
    std::vector<CVector4> m_values;
};

class CPostShader : public CProgramShaderInterface {
public:
    explicit CPostShader(const SPostProgramDesc& desc);
    ~CPostShader() override;

    const SPostProgramDesc& desc() const { return *m_desc; }
    int propertyCount() const { return static_cast<int>(m_desc->material->properties.size()); }

    // Takes the values of a material of this program's material table;
    // parameters of any other kind are ignored.
    void copyMaterial(ReferenceQelOB* material) override;

    // The setters record the index in the change tracker when the value
    // differs from the copy (floats by equality, so NaN always differs;
    // textures by bitmap and texture serial). False for a bad index or kind.
    bool setTexture(int index, CQelBitmap* bitmap);
    bool setValue(int index, const CVector4& v);
    CQelBitmap* getTexture(int index) const;
    CVector4 getValue(int index) const;

protected:
    using CProgramShaderInterface::setProgramObject;

private:
    const SPostProgramDesc* m_desc;
    std::vector<CTextureCopy> m_textures;
    std::vector<CVector4> m_values;
};

class CPostProgram : public CGeneratedShaderProgram {
public:
    CPostProgram(CPostShader* shader, const SPostProgramDesc& desc);
    ~CPostProgram() override;

    // Refuses a program that reads textures in the vertex stage when the
    // driver offers too few vertex texture units (one log line; no GPU
    // program is made); otherwise the common creation.
    void createProgram(frShaderInterface* shader, CQelCanvas* canvas) override;
    // Every property in property order: a sampler sets its uniform to its
    // unit and binds the shader's bitmap there (also when the location is
    // -1), a value calls the setter of its size (nothing is sent for -1).
    void setUniforms(frShaderInterface* shader, CQelCanvas* canvas) override;

    std::vector<std::string> vertexLines() const override { return m_desc->vertexLines(); }
    std::vector<std::string> fragmentLines() const override { return m_desc->fragmentLines(); }
    // The property names, in property order.
    std::vector<std::string> uniformNames() const override;
    int textureUnitCount() const override;
    // The vertex texture units the program needs (0 for most).
    int vertexTextureUnitsNeeded() const;

private:
    CPostShader* postShader() const;

    const SPostProgramDesc* m_desc;
};

// The factory of every post-processing program: a scene-manager shader of
// the manager with a new shader interface of the program installed for pass
// 0 (installProgramShader). Not yet referenced; null without a manager.
scenemanager::Shader* createPostShader(scenemanager::SceneManager* manager, CPostShader* shaderInterface);

// The named material class M_Material of the material table M##MaterialDesc.
#define ORB_POST_MATERIAL(M)                                                                                           \
    class M##_Material : public CPostMaterial {                                                                        \
    public:                                                                                                            \
        M##_Material() : CPostMaterial(M##MaterialDesc) {}                                                             \
    };

// The named shader interface and program classes of program X with the table
// X##Desc, and its factory createXShader.
#define ORB_POST_PROGRAM(X)                                                                                            \
    class X##_BaseShader_Program : public CPostProgram {                                                               \
    public:                                                                                                            \
        explicit X##_BaseShader_Program(CPostShader* shader) : CPostProgram(shader, X##Desc) {}                        \
    };                                                                                                                 \
    class X##_Shader : public CPostShader {                                                                            \
    public:                                                                                                            \
        X##_Shader() : CPostShader(X##Desc) { setProgramObject(new X##_BaseShader_Program(this)); }                   \
    };                                                                                                                 \
    scenemanager::Shader* create##X##Shader(scenemanager::SceneManager* manager);

// A program with a material class of its own name.
#define ORB_POST_TRIPLE(X)                                                                                             \
    ORB_POST_MATERIAL(X)                                                                                               \
    ORB_POST_PROGRAM(X)

// The factory definition in the program's source.
#define ORB_POST_FACTORY(X)                                                                                            \
    scenemanager::Shader* create##X##Shader(scenemanager::SceneManager* manager)                                       \
    {                                                                                                                  \
        return createPostShader(manager, new X##_Shader());                                                            \
    }
