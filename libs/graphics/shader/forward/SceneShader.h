// scenemanager::Shader and scenemanager::PixelMaterial: a scene-manager
// shader holds one shader interface per pass number of its scene manager (32
// slots) and the vertex layout its meshes must have; a pixel material pairs
// such a shader with a parameter object (the material of the interface).
//
// A new shader has the pass mask 1 and the default vertex description of its
// scene manager's canvas: stride 24, position (3 floats at 0) and normal
// (3 floats at 12), left unfinished; whoever keeps it finishes it, most
// creators replace it. The dispatchers (begin, end, leaveMaterial,
// applyMaterial, setupInstance) call the interface of the scene manager's
// current pass and do nothing when there is none; a pass outside 0..31 has
// none.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "shader/forward/ShaderInterface.h"

class CQelVertexDescription;

namespace scenemanager {

class BaseInstance;
class SceneManager;
struct PaintState;
class PixelMaterial;

class Shader : public ReferenceQelOB {
public:
    static constexpr int kPassSlots = 32;

    explicit Shader(SceneManager* manager);
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Gives the interface the scene manager's canvas, then keeps a reference
    // in the slot of the pass. The interface already there: nothing. A pass
    // outside 0..31 is refused (false).
    bool setShaderInterface(int pass, frShaderInterface* shaderInterface);
    // The interface of a pass, null when none or out of range.
    frShaderInterface* getShaderInterface(int pass) const;
    // The interface of the scene manager's current pass, or null.
    frShaderInterface* getShaderInterface() const;
    bool hasShaderInterface() const { return getShaderInterface() != nullptr; }

    void setVertexDescription(CQelVertexDescription* description);
    CQelVertexDescription* getVertexDescription() const { return m_vertexDescription.get(); }
    void setOutputVertexDescription(CQelVertexDescription* description);
    CQelVertexDescription* getOutputVertexDescription() const { return m_outputDescription.get(); }

    void setPassMask(int32_t mask) { m_passMask = mask; }
    int32_t getPassMask() const { return m_passMask; }
    void setCategory(int32_t category) { m_category = category; }
    int32_t getCategory() const { return m_category; }
    void setFlag(bool on) { m_flag = on; }
    bool getFlag() const { return m_flag; }
    SceneManager* getSceneManager() const { return m_manager; }
    std::map<std::string, int32_t>& names() { return m_names; }

    // The dispatchers; the pixel material's parameter object is passed on.
    void begin(PaintState* state);
    void end(PaintState* state);
    void leaveMaterial(PaintState* state, PixelMaterial* material);
    void applyMaterial(PaintState* state, PixelMaterial* material);
    // The instance's matrix and inverse; parameters null when material is.
    void setupInstance(BaseInstance* instance, PaintState* state, PixelMaterial* material);

    // The three leading integers, the last one: kept for the scene manager.
    int32_t header[3] = {0, 0, 0};
    int32_t extra = 0;

private:
    int32_t m_passMask = 1;
    int32_t m_category = 0;
    bool m_flag = false;
    SceneManager* m_manager;
    qel_refptr<frShaderInterface> m_interfaces[kPassSlots];
    std::map<std::string, int32_t> m_names;
    qel_refptr<CQelVertexDescription> m_vertexDescription;
    qel_refptr<CQelVertexDescription> m_outputDescription;
};

class PixelMaterial : public ReferenceQelOB {
public:
    PixelMaterial(Shader* shader, ReferenceQelOB* parameters, int32_t value);
    ~PixelMaterial() override;

    Shader* getShader() const { return m_shader.get(); }
    ReferenceQelOB* getParameters() const { return m_parameters.get(); }
    int32_t getValue() const { return m_value; }

private:
    qel_refptr<Shader> m_shader;
    qel_refptr<ReferenceQelOB> m_parameters;
    int32_t m_value;
};

} // namespace scenemanager
