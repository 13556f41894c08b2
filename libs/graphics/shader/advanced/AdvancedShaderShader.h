// AdvancedShader_Shader: the shader interface of one pass of the deferred
// materials. It draws an AdvancedShader_Material through the composed
// configuration at its pass index, with the draw protocol of the
// composition (shader/compose/ComposeShaderConfiguration.h):
//
//   begin           forgets the material last left (the active flag stays)
//   applyMaterial   leaves the configuration in use towards the new one,
//                   makes the new program current and sets its uniforms;
//                   a two-sided material switches face culling off
//   leaveMaterial   remembers the material; a two-sided one restores
//                   back-face culling
//   setupInstance   sets the instance uniforms, with the bone pose of the
//                   paint state when there is one
//   end             leaves the configuration in use towards none; no
//                   program is current afterwards
//
// A pass may have a fog-free twin (setFogFreeTwin): the material's
// configuration at the twin's index, the same text without the fog. When the
// material has one with a program and the canvas's fog factor is 0 at every
// fragment the current projection can give (a perspective or orthographic
// projection, see farthestFogDepth), applyMaterial applies the twin instead:
// the same pixels for less work per fragment.
//
// A pass may also have a composed index (setComposedIndex): a material with a
// program at that index is composed, its shading done by one screen-wide
// draw. The G-buffer pass (2) then applies that configuration (it writes the
// material colour as well), and the shading pass (3) leaves the material out.
// In the light pass (4) a light with a program at that index applies it: the
// light then writes the composed shading as well.
//
// supportsPass: a material that casts no shadow takes no part in passes 1
// and 5 (the depth passes); a material without a usable configuration at
// the pass index (missing, or its program failed to build) supports no pass,
// so nothing is drawn with no program current.
#pragma once

#include "core/RefPtr.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/forward/ShaderInterface.h"

class AdvancedShader_Material;

class AdvancedShader_Shader : public frShaderInterface {
public:
    AdvancedShader_Shader(scenemanager::SceneManager* manager, CQelCanvas* canvas, int passIndex);
    ~AdvancedShader_Shader() override;

    bool supportsPass(ReferenceQelOB* parameters, int pass) override;
    // An advanced material whose description casts shadows.
    bool castsShadow(ReferenceQelOB* parameters) const override;
    void begin(scenemanager::PaintState* state) override;
    void end(scenemanager::PaintState* state) override;
    void leaveMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    void applyMaterial(scenemanager::PaintState* state, ReferenceQelOB* parameters) override;
    void setupInstance(const CMatrix& matrix, const CMatrix& inverse, scenemanager::PaintState* state,
                       ReferenceQelOB* parameters) override;
    // A configuration with a program is in use.
    bool canDraw() const override { return m_protocol.canDraw(); }

    int getPassIndex() const { return m_passIndex; }
    // The index of the composed materials' configuration; -1 (the default):
    // none is composed.
    void setComposedIndex(int index) { m_composedIndex = index; }
    int getComposedIndex() const { return m_composedIndex; }
    // The index of the pass's fog-free twin; -1 (the default): none.
    void setFogFreeTwin(int index) { m_fogFreeTwin = index; }
    // How many times applyMaterial ran, and of those how many applied the
    // fog-free twin.
    int getApplications() const { return m_applications; }
    int getTwinApplications() const { return m_twinApplications; }
    // The configuration index the last applyMaterial applied.
    int getAppliedIndex() const { return m_appliedIndex; }
    // The largest fog depth (gl_FragCoord.z / gl_FragCoord.w) a fragment
    // inside the clip volume of the projection can have: its far plane for
    // a perspective projection, 1 for an orthographic one; infinity for any
    // other.
    static float farthestFogDepth(const CMatrix& projection);
    AdvancedShader_Material* getLastLeft() const { return m_lastLeft.get(); }

private:
    // The draw-time context for the material's configuration at the pass index.
    CPropertyLoadInfo loadInfoFor(AdvancedShader_Material* material, int index) const;
    // The pass's own index, or its fog-free twin's where that gives the same pixels.
    int indexFor(const AdvancedShader_Material* material) const;

    qel_refptr<AdvancedShader_Material> m_lastLeft;
    int m_passIndex;
    int m_fogFreeTwin = -1;
    int m_composedIndex = -1;
    int m_appliedIndex;
    int m_applications = 0;
    int m_twinApplications = 0;
    CComposeDrawProtocol m_protocol;
};
