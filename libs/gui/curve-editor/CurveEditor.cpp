/*
 * Builds the property panel rows for editing an animation curve and registers the functions that
 * do so. Each create function picks the animation, adds the tool bar, makes a matching model and
 * view control, and hands both to fileEditor, which wires them into one description. The view name
 * ties the parts together: the tool bar, the description and the registered view builder must use
 * the same string. Registration happens during static initialisation and can be repeated later.
 */
#include "curve-editor/CurveEditor.h"

#include "animation/Animation.h"
#include "animation/CurveEditorFactory.h"
#include "curve-editor/AnimationGraphicModel.h"
#include "curve-editor/AnimationViewControl.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicEditorHost.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Selection.h"
#include "gui-description/GUICreator.h"

namespace {

// The animation the editor shows: the one of code zero, when the value also
// has a current animation.
CAnimation* editedAnimation(CAnimationClass* value)
{
    // Covers a null value as well, so the create functions need only test the result.
    if (!value || !value->getCurrentAnimation())
        return nullptr;
    const SCode zero;
    return value->findAnimation(&zero);
}

void toolBar(CGUICreator* creator, const CQelString& viewName)
{
    creator->beginGroup(CQelString(u"ToolBar"), 1, 1, 8, nullptr);
    if (QelGraphicView* view = findOrCreateGraphicView(viewName))
        view->createGUI(creator, 0, 0);
    creator->endGroup();
}

// Shared by both editors. Model and control get the same value and animation, so that what is
// painted is what is edited.
void fileEditor(CGUICreator* creator, const CQelString& viewName, QelAnimationKeysModel* model,
                QelAnimationViewBase* control, CAnimationClass* value, CAnimation* animation)
{
    qel_refptr<CGraphicEditorDesc> desc = new CGraphicEditorDesc(creator->getCurrentGroup());
    // Time and value have unrelated units, so the two axes may be scaled independently.
    desc->setKeepAspect(false);
    desc->setName(viewName);
    model->setSelection(new QelDefaultSelectionInterface());
    model->setUndoDocument(creator->getUndoDocument());
    model->setAnimatedValue(value);
    model->setAnimation(animation);
    desc->setMaxZoom(128.0f);
    desc->setZoom(32.0f, 32.0f);
    desc->setModel(model);
    // Must come after the model has received its selection; the control then shows as selected the
    // same keys that the model's tools select.
    control->setSelection(model->getSelection());
    control->setAnimatedValue(value);
    control->setAnimation(animation);
    desc->setViewControl(control);
    desc->setPaintInterface(new QelDefaultPaintInterface());
    creator->addDescription(CQelString(u"Editor"), desc.get());
}

void buildCurveView(QelGraphicView* view)
{
    view->addSelectionRectOverlay();
    view->addDefaultTools(CQelString(u"Select"), 0);
    view->addZoomTool(CQelString(u"Zoom"));
}

// Exists for the side effect of its initialiser. The registries it writes to must therefore be
// usable during static initialisation, before main has set anything up.
const bool kInstalled = [] {
    installCurveEditors();
    return true;
}();

} // namespace

void createCurveEditor(CGUICreator* creator, CAnimationClass* value, int mode)
{
    CAnimation* animation = editedAnimation(value);
    // Returning before toolBar is called keeps a tool bar from appearing without its editor.
    if (!creator || !animation)
        return;
    const CQelString name(u"animation");
    toolBar(creator, name);
    qel_refptr<QelAnimationGraphicModel> model = new QelAnimationGraphicModel();
    model->setMode(mode);
    qel_refptr<QelAnimationViewControl> control = new QelAnimationViewControl();
    // Both sides need the same mode; otherwise the control would draw one component while the
    // model moves another.
    control->setMode(mode);
    fileEditor(creator, name, model.get(), control.get(), value, animation);
}

void createColorCurveEditor(CGUICreator* creator, CAnimationClass* value)
{
    CAnimation* animation = editedAnimation(value);
    if (!creator || !animation)
        return;
    const CQelString name(u"animationColor");
    toolBar(creator, name);
    qel_refptr<QelAnimationGraphicModelColor> model = new QelAnimationGraphicModelColor();
    qel_refptr<QelAnimationViewColor> control = new QelAnimationViewColor();
    fileEditor(creator, name, model.get(), control.get(), value, animation);
}

// The first call runs inside the initialiser of kInstalled, so the value of that constant must not
// decide anything here.
void installCurveEditors()
{
    (void)kInstalled;
    SCurveEditorFactory factory;
    factory.curveEditor = &createCurveEditor;
    factory.colourEditor = &createColorCurveEditor;
    setCurveEditorFactory(factory);
    setGraphicViewBuilder(CQelString(u"animation"), &buildCurveView);
    setGraphicViewBuilder(CQelString(u"animationColor"), &buildCurveView);
}
