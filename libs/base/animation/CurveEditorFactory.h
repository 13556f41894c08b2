// The seam through which animated values describe their curve editors. The
// editors (graphic models, views and tools) live in the GUI library above
// this one; it installs its factory at start-up, and the animation sources'
// createGUI reach it here. Without an installed factory nothing is described.
#pragma once

class CAnimationClass;
class CGUICreator;

// The curve modes: a float value, a bool or int kept as float, the first and
// the second component of a two-component value.
enum ECurveEditorMode { CurveModeFloat = 0, CurveModeStep = 1, CurveModeFirst = 3, CurveModeSecond = 4 };

struct SCurveEditorFactory {
    // Describes a curve editor of the value's zero-code animation.
    void (*curveEditor)(CGUICreator* creator, CAnimationClass* value, int mode) = nullptr;
    // Describes the colour editor of a four-component value.
    void (*colourEditor)(CGUICreator* creator, CAnimationClass* value) = nullptr;
};

// Installs the factory (a default-made one removes it); answers the previous.
SCurveEditorFactory setCurveEditorFactory(const SCurveEditorFactory& factory);
const SCurveEditorFactory& getCurveEditorFactory();

// Through the installed factory; nothing without one, a creator or a value.
void describeCurveEditor(CGUICreator* creator, CAnimationClass* value, int mode);
void describeColourCurveEditor(CGUICreator* creator, CAnimationClass* value);
