// The scene manager as the shader family, the render modes and the lights
// call it. The retained scene manager itself lives in a higher library
// (libs/scenemanager: SceneCore and SystemPort implement this interface);
// what the lower libraries need of it is declared here:
//
//   - its canvas, the current material stage (the index of a scene-manager
//     shader's interfaces) and the paint-state record handed to every
//     interface call;
//   - the shader and material factories (createShader, createMaterial);
//   - the current shader, material and instance, and the calling order of
//     the interfaces (setMaterialState, setInstance), which is carried out
//     here once for every implementation;
//   - the light query of the lit forward shaders (collectInstances);
//   - the views of the lights, the global view and the scene time;
//   - the render mode's entries: paintFrame and paintPass.
// Meshes, instances, the matrix stacks, the camera and the immediate builder
// are operations of SystemPort (libs/scenemanager/port/SystemPort.h).
//
// Calling order when a pixel material is made current (setMaterialState):
//   same shader, other material:  leaveMaterial(old), applyMaterial(new)
//   other shader:                 leaveMaterial(old), end(old shader),
//                                 begin(new), applyMaterial(new),
//                                 setupInstance(current instance)
//   none (or leaving):            leaveMaterial(old), end(old shader)
// and when the instance changes (setInstance) with a shader current:
//   setupInstance(new instance, current material).
// Everything runs on the thread that owns the GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CQelCanvas;
class CQelBitmap;
class RenderMode;
class RenderMode_AdvancedPaintControl;

namespace scenemanager {

class Shader;
class PixelMaterial;
class IntLight;

// The record handed to every interface call (the paint context of frame
// painting). stage is the stage of the current paint pass, pass the material
// stage (the interface slot in use), frame is kept for the painters.
// instanceObject is the paint data: the per-instance object of the instance
// being drawn (for a skinned model its bone pose), refreshed before every
// interface call; not owned. cycle is the paint cycle of the current
// collection; drawEnabled tells a mesh whether the material it bound can
// draw; an instance sets repeatRequested while it paints to be painted again
// in the next cycle.
struct PaintState {
    int32_t stage = 0;
    int32_t pass = 0;
    int32_t frame = 0;
    ReferenceQelOB* instanceObject = nullptr;
    uint32_t cycle = 0;
    bool drawEnabled = false;
    bool repeatRequested = false;
};

// The three instance settings of a retained instance.
struct InstanceSettings {
    int32_t meshMode = 0;
    int32_t meshFlags = 0;
    float maxDistance = 0.0f;
};

// One drawn placement of a mesh: its 4 x 4 world matrix and the inverse, the
// settings and the per-instance object. The retained scene manager derives
// its instances from this.
class BaseInstance : public ReferenceQelOB {
public:
    ~BaseInstance() override = default;

    // The centre of the mesh's bounding box in world coordinates; the base
    // answers the translation of the matrix.
    virtual CVector3 getWorldCenter() const;

    CMatrix matrix;
    CMatrix inverse;
    InstanceSettings settings;
    float value = 0.0f;
    qel_refptr<ReferenceQelOB> userObject;
};

// A view: a box registered with the scene manager on behalf of an object of
// its owner (a light). The scene manager hands the views that touch a region
// back to the renderer and reports changes of geometry inside a view's box
// through its change callback (box and transform of what changed; the
// transform may be null). A view without the spatial flag is kept out of
// the spatial structure. The scene manager owns its views.
class SceneView {
public:
    using ChangeCallback = void (*)(SceneView* view, void* user, const CBox& box, const CMatrix* transform);

    int32_t kind = 0;
    void* user = nullptr;
    ChangeCallback onChanged = nullptr;
    bool spatial = true;
    // The highest instance level (mesh mode) the view hears of: an instance
    // of a higher level moves inside it unannounced.
    int32_t level = 0;
    CVector3 boxMinimum{0.0f, 0.0f, 0.0f};
    CVector3 boxMaximum{0.0f, 0.0f, 0.0f};

    // Calls the change callback when one is set.
    void notifyChanged(const CBox& box, const CMatrix* transform)
    {
        if (onChanged)
            onChanged(this, user, box, transform);
    }
};

class SceneManager {
public:
    // Out of line: the members are counted references to shaders and
    // materials that this header only declares.
    explicit SceneManager(CQelCanvas* canvas = nullptr);
    virtual ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // --- what the shaders read
    CQelCanvas* getCanvas() const { return m_canvas; }
    void setCanvas(CQelCanvas* canvas) { m_canvas = canvas; }
    // The current pass number: the slot of a scene-manager shader's
    // interfaces that is used (0 ordinary drawing, 1 shadow depth maps).
    int getPass() const { return m_pass; }
    void setPass(int pass) { m_pass = pass; }
    PaintState* getPaintState() { return &m_paintState; }

    // --- shaders and materials
    // A new scene-manager shader made for this scene manager, not yet
    // referenced: the caller keeps the reference.
    virtual Shader* createShader();
    // A new pixel material holding references to the shader and the
    // parameters and the integer; not yet referenced.
    virtual PixelMaterial* createMaterial(Shader* shader, ReferenceQelOB* parameters, int32_t value);

    // Makes the material current and calls the interfaces in the order above.
    // With leave set the target shader is none: the current shader is left.
    // Answers whether the material is current and its interface can draw
    // (false: skip the draws of this material).
    virtual bool setMaterialState(PixelMaterial* material, bool leave = false);
    // Makes the instance current; a current shader's interface gets
    // setupInstance with it and the current material. Nothing when the
    // instance is already current. Null forgets the instance.
    virtual void setInstance(BaseInstance* instance);
    Shader* getCurrentShader() const { return m_currentShader.get(); }
    PixelMaterial* getCurrentMaterial() const { return m_currentMaterial.get(); }
    BaseInstance* getCurrentInstance() const { return m_currentInstance.get(); }
    // Whether a material of the shader is drawn in the current pass: its pass
    // mask meets the stage bits, it has an interface for the current pass and
    // that interface supports the material's parameters in this pass.
    bool drawsMaterial(PixelMaterial* material, int32_t stageBits);

    // --- lights: the light instances that reach the point (the global light
    // first); count is the capacity on entry and the number found on return.
    virtual void collectInstances(const CVector3& /*point*/, IntLight** /*out*/, int* count)
    {
        if (count)
            *count = 0;
    }

    // --- the frame (the render mode's entries; SystemPort paints)
    // Sets the time and lets the render mode paint the frame.
    virtual void paintFrame(double /*time*/, RenderMode_AdvancedPaintControl* /*control*/) {}

    // --- views (lights). The base keeps its views in a list and answers
    // them nowhere; the retained scene manager overrides these.
    // A new view of the kind, owned by the scene manager.
    virtual SceneView* createView(int32_t kind);
    // Destroys the view (clearing the global view when it was that one).
    virtual void removeView(SceneView* view);
    virtual void updateViewBox(SceneView* view, const CVector3& minimum, const CVector3& maximum);
    // The view that light collection returns first, whatever the region; null clears it.
    virtual void setGlobalView(SceneView* view) { m_globalView = view; }
    SceneView* getGlobalView() const { return m_globalView; }
    int getViewCount() const { return static_cast<int>(m_views.size()); }
    // Scene time in seconds.
    virtual double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }

    // --- the render mode's frame
    // The render mode the scene is painted with (not owned).
    void setRenderMode(::RenderMode* mode) { m_renderMode = mode; }
    ::RenderMode* getRenderMode() const { return m_renderMode; }
    // One paint pass of the stage with the flags: 1 opaque, 2 deferred
    // (sprites, particles, near geometry), 4 clear first, 8 hand the lights
    // to the render mode, 16 transparent (farthest first). The object may be
    // none, a painter that replaces the pass (CSpecialPainter) or a
    // CPaintCustomFinalizer, called after the opaque and transparent part
    // and after the deferred part; any other object is ignored. The base
    // paints nothing.
    virtual void paintPass(int32_t /*stage*/, int32_t /*flags*/, ReferenceQelOB* /*object*/) {}
    // The material that the following immediate and mesh drawing uses; the
    // base makes it current (none: leaves the current one).
    virtual void setCurrentMaterial(PixelMaterial* material) { setMaterialState(material, material == nullptr); }

protected:
    // The paint data handed to the interfaces (PaintState::instanceObject):
    // the current instance's user object in the base.
    virtual ReferenceQelOB* currentPaintData() const
    {
        return m_currentInstance ? m_currentInstance->userObject.get() : nullptr;
    }

    CQelCanvas* m_canvas = nullptr;
    int m_pass = 0;
    PaintState m_paintState;
    qel_refptr<Shader> m_currentShader;
    qel_refptr<PixelMaterial> m_currentMaterial;
    qel_refptr<BaseInstance> m_currentInstance;
    std::vector<std::unique_ptr<SceneView>> m_views;
    SceneView* m_globalView = nullptr;
    double m_time = 0.0;
    ::RenderMode* m_renderMode = nullptr;
};

// The object a paint pass may be given to run after its parts: finishFrame
// after the opaque and transparent painting, finishDeferred after the
// deferred painting.
class CPaintCustomFinalizer : public ReferenceQelOB {
public:
    virtual void finishFrame(SceneManager* sceneManager, int32_t stage, int32_t flags) = 0;
    virtual void finishDeferred(SceneManager* sceneManager, int32_t stage, int32_t flags) = 0;
};

} // namespace scenemanager
