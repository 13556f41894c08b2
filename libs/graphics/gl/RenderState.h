// SCanvasRenderState: the fixed-function state the OpenGL canvas caches in
// front of OpenGL. It is the canvas render record that the software canvas
// keeps too (software/CanvasState.h); the program in use is recorded by
// shader/GLSLProgram.h alone. Field
// names say what the value is: a light's `ambient` is sent as GL_AMBIENT,
// its `diffuse` as GL_DIFFUSE.
#pragma once

#include "software/CanvasState.h"

struct SCanvasRenderState : SCanvasState {
    SCanvasRenderState() { reset(); }

    // Defaults of the OpenGL canvas: material (1,1,1,1) ambient and diffuse,
    // (0,0,0,1) specular and emission; eight lights off with ambient
    // (0,0,0,1), diffuse (1,1,1,1), specular (0,0,0,1), range 1024 and
    // attenuation (1,0,0); lighting switches off; ambient light
    // (0.2,0.2,0.2,1); fog mode 16 with colour (1,1,1,1), start 1, end 1024,
    // density 1; depth mode 8; blend and alpha-test modes 0, reference 0.5;
    // six clip planes (0,0,1,0) off; cull mode 2; light-view matrix identity;
    // eight texture stages at their defaults; clear colour
    // (0,0,0,1); stencil write mask all ones; viewport and scissor
    // (0,0,320,240) with the scissor test off; polygon offset 1, 0, off;
    // colour mask all true. The stencil state, the model-view and projection
    // matrices and the texture stages' matrices keep their values.
    void reset();
};
