// Describes the curve editor of an animated value into a property panel: a
// "ToolBar" group with the tool chooser of the view registered under
// "animation" (or "animationColor"), then an "Editor" row, a
// CGraphicEditorDesc with the curve model, its selection, the view control
// and a default paint interface. Values without a current animation or
// without an animation of code zero get nothing.
//
// This file also installs the factory the animation sources reach through
// libs/base (animation/CurveEditorFactory.h) and the builders of the two
// views: the selection handles, the default tools ("Select") and the zoom
// tool ("Zoom").
#pragma once

class CAnimationClass;
class CGUICreator;

// mode: 0 float, 1 bool or int as float, 3 first, 4 second component.
void createCurveEditor(CGUICreator* creator, CAnimationClass* value, int mode);
// The colour editor of a CVector4 animated value.
void createColorCurveEditor(CGUICreator* creator, CAnimationClass* value);
// Installs the factory and the view builders; done at start-up, callable
// again (tests that replaced them).
void installCurveEditors();
