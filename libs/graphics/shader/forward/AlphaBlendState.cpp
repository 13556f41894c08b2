/*
 * Change detection for the blending record, and the canvas calls that put it into effect.
 */
#include "shader/forward/AlphaBlendState.h"

#include "canvas/Canvas.h"

bool AlphaBlendState::assign(const AlphaBlendState& other)
{
    // Compared before the copy below, which would otherwise make both sides equal.
    const bool changed = !(alphaReference == other.alphaReference) || alphaTestMode != other.alphaTestMode ||
                         blendMode != other.blendMode;
    *this = other;
    return changed;
}

void applyAlphaBlendState(CQelCanvas* canvas, const AlphaBlendState& state)
{
    if (!canvas)
        return;
    canvas->setAlphaTestMode(state.alphaTestMode);
    canvas->setBlendMode(state.blendMode);
    canvas->setAlphaReference(state.alphaReference);
}
