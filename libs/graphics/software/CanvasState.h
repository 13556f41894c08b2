// The render state of a canvas: materials, lights, fog, depth, blending,
// alpha test, clip planes, matrices, texture stages, viewport and scissor.
// The software canvas keeps it as its state record; resetCanvasState gives
// every field its default.
#pragma once

#include <cstdint>

#include "canvas/Canvas.h"

// A forward declaration is enough, since a stage holds the bitmap by pointer and nothing here
// looks inside it.
class CQelBitmap;

// The defaults describe a light that is switched off; its three colours start with a fourth
// component of 1.
struct SCanvasLight {
    int32_t enabled = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, 1.0f};
    float spot[2] = {45.0f, 0.0f};
    float attenuation[4] = {1024.0f, 1.0f, 0.0f, 0.0f};
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct STexGen {
    int32_t mode = 0;
    float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
};

struct STextureStage {
    // A reset overwrites this pointer with null and releases nothing, so keeping the bitmap alive
    // while it is bound stays the job of whoever bound it.
    CQelBitmap* boundBitmap = nullptr; // not owned
    int32_t envMode = 2;
    float envColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t combineFunctionRgb = 0;
    int32_t combineFunctionAlpha = 0;
    int32_t combineColorArgs[3] = {6, 6, 6};
    int32_t combineAlphaArgs[3] = {22, 22, 22};
    float colorScale = 1.0f;
    float alphaScale = 1.0f;
    STexGen texGen[4]; // s, t, r, q
    // The identity reads the same by rows and by columns, so this default does not settle the
    // storage order.
    float textureMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The defaults live in the member initialisers, so a newly built state equals a reset one. A plain
// field added without an initialiser would be zero after a reset but indeterminate in a state
// declared as a local variable.
struct SCanvasState {
    static constexpr int kLights = 8;
    static constexpr int kStages = 8;
    static constexpr int kClipPlanes = 6;

    float materialDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float materialAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float materialSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float materialEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SCanvasLight lights[kLights];
    bool lightingEnabled = false;
    bool colorMaterialEnabled = false;
    bool twoSidedLighting = false;
    float ambientLight[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    int32_t fogMode = 16;
    float fogColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float fogStart = 1.0f;
    float fogEnd = 1024.0f;
    float fogDensity = 1.0f;
    int32_t depthMode = 8;
    int32_t blendMode = 0;
    int32_t alphaTestMode = 0;
    float alphaReference = 0.5f;
    // Both initialiser lists name six entries. With a larger kClipPlanes the added planes would
    // start as 0, 0, 0, 0 instead of 0, 0, 1, 0.
    float clipPlanes[kClipPlanes][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0},
                                        {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    bool clipPlaneEnabled[kClipPlanes] = {false, false, false, false, false, false};
    int32_t cullMode = 2;
    float modelViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float auxiliaryMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t drawMode = 0;
    int32_t unused = 0;
    STextureStage textureStages[kStages];
    float clearRgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Its defaults come from SStencilMode itself.
    SStencilMode stencilMode;
    uint32_t stencilWriteMask = 0xFFFFFFFFu;
    // The viewport and the scissor rectangle start equal; changing one default means changing the
    // other to keep them so.
    int32_t viewport[4] = {0, 0, 320, 240};
    int32_t scissorRect[4] = {0, 0, 320, 240};
    bool scissorEnabled = false;
    float polygonOffsetFactor = 1.0f;
    float polygonOffsetUnits = 0.0f;
    bool polygonOffsetEnabled = false;
    bool colorWriteMask[4] = {true, true, true, true};
};

// Every field back to its default.
inline void resetCanvasState(SCanvasState& state) { state = SCanvasState(); }
