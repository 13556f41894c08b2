// The frame of the forward shader interfaces: the interfaces that draw with
// the fixed-function state of the canvas instead of a GPU program.
//
// Each keeps its vertex description, a change tracker (capacity 256), an
// empty program manager and copies of its property values (textures as
// counted copies compared by bitmap and texture serial). The work is done by
// the flush: applyMaterial records which copies the material changes
// (copyMaterial) and sends only those to the canvas (flushChanges). begin
// sets the active flag, puts the canvas into the interface's state and marks
// every property changed, so the first material after begin sends all of
// them; end puts the canvas back into the state the rest of the system
// expects (lighting, blending and alpha test off, depth mode 12, no polygon
// offset, back faces culled) as far as the interface changed it.
//
// Parameter objects of another class than the interface expects change
// nothing (the flush still runs); a missing canvas makes every call a no-op.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "bitmap/QelBitmap.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "shader/forward/AlphaBlendState.h"
#include "shader/forward/ProgramManager.h"
#include "shader/forward/PropertyCopy.h"
#include "shader/forward/ShaderInterface.h"
#include "shader/forward/UpdateSystem.h"
#include "vertex/VertexDescription.h"

class CQelCanvas;

namespace scenemanager {
class SceneManager;
class Shader;
} // namespace scenemanager

// A vertex layout: stride and up to five elements (usage, byte offset,
// component count, component type 0 float / 1 unsigned byte).
struct ForwardVertexLayout {
    struct Element {
        int32_t usage, offset, components, type;
    };
    int32_t stride = 0;
    int32_t count = 0;
    Element elements[5] = {};
};

// A finished description of the layout made by the canvas (the caller takes
// the reference); null without a canvas.
CQelVertexDescription* makeVertexDescription(CQelCanvas* canvas, const ForwardVertexLayout& layout);

namespace forwardlayout {
// position 0 (3 floats), colour 12 (4 bytes)
extern const ForwardVertexLayout kColour16;
// position 0 (3), unit-0 coordinates 12 (2)
extern const ForwardVertexLayout kSprite20;
// position 0 (3), unit-0 coordinates 12 (2), colour 20 (4 bytes)
extern const ForwardVertexLayout kSpriteColour24;
// position 0 (3), normal 12 (3), unit-0 coordinates 24 (2)
extern const ForwardVertexLayout kTextured32;
// position, normal, unit-0 24 (2), unit-1 32 (4), colour 48 (4 bytes)
extern const ForwardVertexLayout kVoxel52;
// position, normal, unit-0 24 (2), unit-1 32 (3), colour 44 (4 bytes)
extern const ForwardVertexLayout kVoxelDepth48;
// position 0 (3), unit-0 12 (2), unit-1 20 (2)
extern const ForwardVertexLayout kMultiTexture28;
// position, normal, unit-0 24 (3: u, v, bone)
extern const ForwardVertexLayout kSkinned36;
// as kSkinned36, then unit-1 36 (4: weight 1, bone 1, weight 2, bone 2)
extern const ForwardVertexLayout kSkinnedWeighted52;
} // namespace forwardlayout

class CForwardShader : public frShaderInterface {
public:
    CForwardShader() = default;
    ~CForwardShader() override;
    CForwardShader(const CForwardShader&) = delete;
    CForwardShader& operator=(const CForwardShader&) = delete;

    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
    void leaveMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    void applyMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;

    // Records the properties the material changes (nothing for a material of
    // another class).
    virtual void copyMaterial(ReferenceQelOB* /*material*/) {}
    // Sends the listed properties (-1: all, in property order) and ends the
    // cycle.
    void flushChanges();

    // Stores the canvas and builds the interface's vertex description.
    void attachCanvas(CQelCanvas* canvas);
    // Stores the canvas and marks every property changed.
    void setCanvas(CQelCanvas* canvas);
    CQelVertexDescription* getVertexDescription() const { return m_description.get(); }
    // The interface's layout (the one its factory gives the scene-manager
    // shader); stride 0 for interfaces that build none.
    virtual const ForwardVertexLayout& getVertexLayout() const;
    CUpdateSystem& getUpdateSystem() { return m_updates; }
    CBaseProgramManager& getProgramManager() { return m_programs; }

protected:
    // The begin and end columns of the interface.
    virtual void beginState(CQelCanvas& /*canvas*/) {}
    virtual void endState(CQelCanvas& /*canvas*/) {}
    // Sends one property to the canvas.
    virtual int propertyCount() const { return 0; }
    virtual void sendProperty(CQelCanvas& /*canvas*/, int /*index*/) {}

    qel_refptr<CQelVertexDescription> m_description;
    CUpdateSystem m_updates{256};
    CBaseProgramManager m_programs;
};

// Installs the interfaces of a forward factory on a new scene-manager shader
// of the manager: pass 0 (its layout becomes the shader's description),
// pass 1 when given, and the pass mask. Null without a manager.
scenemanager::Shader* installForwardShader(scenemanager::SceneManager* manager, CForwardShader* pass0,
                                           CForwardShader* pass1, int32_t passMask = 1);

// --- the lights of the lit interfaces
// For lights 0..7: ambient (0, 0, 0, 1), specular (1, 1, 1, 1), spot
// cut-off 180 and exponent 0.
void resetLightColours(CQelCanvas* canvas);
// Programs the canvas lights for the lights the scene manager finds at the
// point (at most 8; the global light first), read from each engine light:
// type 0 directional, 1 point, 2 spot (other types keep the light's mode),
// position, direction, the spot cut-off as cut-off and exponent, diffuse =
// colour x intensity x appearance factor with alpha 1, attenuation constant
// 1 with the light's linear and quadratic factors (range 16, which the
// canvas only stores); the lights not found are disabled.
void setupLightsAtPoint(CQelCanvas* canvas, const CVector3& point, scenemanager::SceneManager* manager);
