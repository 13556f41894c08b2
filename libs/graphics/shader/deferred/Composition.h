// CDeferredComposition: the shading of the composed materials as one
// screen-wide draw instead of a second pass over their geometry.
//
// A composed material (deferredComposable) has no specular colour, no
// emission, no parallax, no refraction and no blending: its shading is
//     (diffuse light + ambient) * texel * vertex colour, then the fog.
// Its G-buffer program writes texel * vertex colour into the G-buffer's
// material colour target, with the fog factor of the fragment's fog depth in
// its alpha (the texel's alpha has done its work by then: the alpha test), so
// the light pass's diffuse target and that one give the shading of every
// pixel such a material won. The composition draws
// a quad at the far plane with the depth test "greater" (over every pixel the
// G-buffer covered, not the sky), reads the two targets and writes what the
// material's shading program would (its colour; the alpha is
// diffuse light + ambient alone, which nothing after the opaque scene reads). The shading pass then draws every other
// material over it with the depth test "equal", so a pixel that another
// material won gets that material's shading as before.
//
// Main thread only (the thread that owns the OpenGL context).
#pragma once

#include "core/RefPtr.h"

class CAdvancedMaterial;
class CQelCanvas;
class GLSLProgram;

// Whether the material's shading is what the composition computes.
bool deferredComposable(const CAdvancedMaterial* material);

class CDeferredComposition {
public:
    CDeferredComposition();
    ~CDeferredComposition();
    CDeferredComposition(const CDeferredComposition&) = delete;
    CDeferredComposition& operator=(const CDeferredComposition&) = delete;

    // Draws the composition into the bound colour target, which holds the
    // G-buffer's depth; fog: mix in the canvas's fog (the factor the
    // G-buffer kept). The GL state, except the canvas's texture units, is
    // left as it was. False when it cannot draw (no program, no targets).
    bool draw(CQelCanvas* canvas, bool fog);
    // Whether both programs could be built (built on the first call).
    bool ensurePrograms();
    // Deletes the programs (needs the context).
    void release();

private:
    struct SProgram {
        qel_refptr<GLSLProgram> program;
        int colour = -1;
        int light = -1;
        int scale = -1;
    };
    bool build(SProgram& p, bool fog);

    SProgram m_programs[2]; // without, with the fog
    bool m_built = false;
    bool m_failed = false;
};
