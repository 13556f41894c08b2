// One composed program: the vertex and fragment module lists, the gathered
// properties, the compiled shaders and the linked program, and the state
// that drives its uniforms while meshes are drawn.
//
// Use, in order: a generator fills the stages (addModule) and sets the
// material; the material that prepares it sets material and light, then
// collectProperties, configureProperties, the texture-coordinate counts
// (prepareTexCoords), build, markBuilt. A configuration whose build failed has
// no program; it stays built and is not built again, and the draw protocol
// below skips it (its meshes draw nothing in that pass, with one log line).
//
// Draw protocol (CComposeDrawProtocol): applying a configuration leaves the
// previous one with the applied one as next, makes its program current and
// sets the uniforms; every drawn instance sets the instance uniforms; ending
// leaves the current configuration with no next and sets no program.
// Leaving skips the reset of property types that the next configuration
// shares and leaves the texture units it also uses bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/compose/ComposeModul.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/compose/VertexDescDestination.h"

class CAdvancedLight;
class CAdvancedMaterial;
class CQelCanvas;
class GLSLProgram;
class GLSLShader;

class CComposeShaderConfiguration : public ReferenceQelOB {
public:
    CComposeShaderConfiguration();
    ~CComposeShaderConfiguration() override;
    CComposeShaderConfiguration(const CComposeShaderConfiguration&) = delete;
    CComposeShaderConfiguration& operator=(const CComposeShaderConfiguration&) = delete;

    // Rebuilds both stage lists and the configuration's list with fresh clones:
    // one per type over both stages, first met first (vertex modules first).
    void collectProperties();
    // configure(vertexDestination, this) on every property, in order.
    void configureProperties();
    // reserveTexCoords(this) on every property, in order.
    void prepareTexCoords();
    // Returns texCoordBase + extraTexCoords, then counts the new set.
    int32_t allocateTexCoord();
    // Returns textureUnitCount and increments it.
    int32_t allocateTextureUnit() { return textureUnitCount++; }
    // Writes both texts, compiles and links. False (shaders and program
    // released, no fragment shader made after a failed vertex compile) when a
    // stage does not compile or the program does not link. After a link the
    // properties bind their uniforms with the program current; the canvas is
    // left with no program.
    bool build(CQelCanvas* canvas);
    // The text of a stage as build writes it (0 vertex, 1 fragment).
    std::string writeStageText(int32_t stage);
    // Undoes this configuration's state before next (or none) is used.
    void leave(CPropertyLoadInfo& loadInfo, CComposeShaderConfiguration* next);
    void setUniforms(CPropertyLoadInfo& loadInfo);
    void setInstanceUniforms(CPropertyLoadInfo& loadInfo, int32_t a, int32_t b);
    // The larger of the stages' kinds, not below 0.
    int32_t getTransparencyKind() const;

    void markBuilt() { built = 1; }
    bool isBuilt() const { return built != 0; }
    // Built with a linked program: only then may its meshes be drawn.
    bool hasProgram() const { return program.get() != nullptr; }

    GLSLProgram* getProgram() const { return program.get(); }
    CComposePropertyList* getPropertyList() const { return propertyList.get(); }
    CAdvancedMaterial* getMaterial() const { return m_material; }
    CAdvancedLight* getLight() const { return m_light; }

    // The records are counted objects declared by the advanced-material code;
    // the configuration holds one reference to each through the counted base.
    template <class M>
    void setMaterial(M* material)
    {
        static_assert(std::is_same_v<M, CAdvancedMaterial>, "a CAdvancedMaterial");
        m_materialHold = static_cast<ReferenceQelOB*>(material);
        m_material = material;
    }
    void setMaterial(std::nullptr_t)
    {
        m_materialHold = nullptr;
        m_material = nullptr;
    }
    template <class L>
    void setLight(L* light)
    {
        static_assert(std::is_same_v<L, CAdvancedLight>, "a CAdvancedLight");
        m_lightHold = static_cast<ReferenceQelOB*>(light);
        m_light = light;
    }
    void setLight(std::nullptr_t)
    {
        m_lightHold = nullptr;
        m_light = nullptr;
    }

    // Logs one line the first time a draw meets this configuration without a
    // program, ending with what that means for its meshes (the caller knows
    // the pass; null: nothing is drawn with it); true when it logged.
    bool reportMissingProgram(const char* consequence = nullptr);

    // --- fields
    qel_refptr<CComposePropertyList> propertyList;
    qel_refptr<GLSLShader> vertexShader;
    qel_refptr<GLSLShader> fragmentShader;
    qel_refptr<GLSLProgram> program;
    int32_t textureUnitCount = 0;
    int32_t texCoordCount = 0;
    int32_t texCoordBase = 0;
    int32_t extraTexCoords = 0;
    SPipelineInfo vertexStage;
    SPipelineInfo fragmentStage;
    qel_refptr<CVertexDescDestination> vertexDestination;
    // The byte key the generator cached the configuration under.
    Array<unsigned char> key;
    uint8_t built = 0;

private:
    qel_refptr<ReferenceQelOB> m_materialHold;
    qel_refptr<ReferenceQelOB> m_lightHold;
    CAdvancedMaterial* m_material = nullptr;
    CAdvancedLight* m_light = nullptr;
    bool m_missingProgramReported = false;
};

// The per-draw protocol of a shader object over composed configurations: it
// keeps the configuration in use and the canvas.
class CComposeDrawProtocol {
public:
    explicit CComposeDrawProtocol(CQelCanvas* canvas = nullptr) : m_canvas(canvas) {}

    void setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }
    CQelCanvas* getCanvas() const { return m_canvas; }

    // loadInfo carries material, light and the configuration to apply (canvas
    // and program are filled here). Leaves the current configuration with the
    // applied one as next, makes the program current and sets the uniforms.
    // A configuration without a program (null, or its build failed) is not
    // applied: the current one is left with no next, the canvas gets no
    // program, and false says that nothing may be drawn.
    bool apply(CPropertyLoadInfo& loadInfo);
    // setInstanceUniforms on the applied configuration; false (nothing set)
    // when nothing may be drawn.
    bool drawInstance(CPropertyLoadInfo& loadInfo, int32_t a, int32_t b);
    // Leaves the current configuration with no next (its load info holds the
    // canvas and the configuration); the canvas gets no program.
    void end();

    // The configuration whose state is on the canvas; null when none.
    CComposeShaderConfiguration* current() const { return m_current.get(); }
    bool canDraw() const { return m_current.get() != nullptr; }

private:
    CQelCanvas* m_canvas = nullptr;
    qel_refptr<CComposeShaderConfiguration> m_current;
};
