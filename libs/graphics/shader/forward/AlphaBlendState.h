// AlphaBlendState: the blending record of the colour, sprite and decal
// shaders and of their program variants: blend mode (a code of
// CQelCanvas::setBlendMode, 0 none), alpha-test mode (a code of
// CQelCanvas::setAlphaTestMode, 0 none) and the alpha reference.
#pragma once

#include <cstdint>

class CQelCanvas;

struct AlphaBlendState {
    int32_t blendMode = 0;
    int32_t alphaTestMode = 0;
    float alphaReference = 0.5f;

    // Stores the other state; true when it counts as changed (the reference
    // compared first, by float equality, so a NaN always changes; then the
    // alpha-test mode, then the blend mode).
    bool assign(const AlphaBlendState& other);
};

// setAlphaTestMode, setBlendMode, setAlphaReference, in this order.
void applyAlphaBlendState(CQelCanvas* canvas, const AlphaBlendState& state);
