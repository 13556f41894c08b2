/*
 * Keeps one process-wide set of editor callbacks and forwards describe requests to it, dropping
 * those it cannot serve.
 */
#include "animation/CurveEditorFactory.h"

namespace {

SCurveEditorFactory& installed()
{
    // Built at first use, so it is ready even for calls during static initialization.
    static SCurveEditorFactory factory;
    return factory;
}

} // namespace

SCurveEditorFactory setCurveEditorFactory(const SCurveEditorFactory& factory)
{
    // A copy, because installed() is a reference that the next line overwrites.
    const SCurveEditorFactory previous = installed();
    installed() = factory;
    return previous;
}

const SCurveEditorFactory& getCurveEditorFactory()
{
    return installed();
}

void describeCurveEditor(CGUICreator* creator, CAnimationClass* value, int mode)
{
    if (creator && value && installed().curveEditor)
        installed().curveEditor(creator, value, mode);
}

void describeColourCurveEditor(CGUICreator* creator, CAnimationClass* value)
{
    if (creator && value && installed().colourEditor)
        installed().colourEditor(creator, value);
}
