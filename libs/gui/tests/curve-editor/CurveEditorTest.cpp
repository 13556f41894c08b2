// The curve editor: the key models, the views' painting, the editors the
// animation sources describe, and editing through a view with undo.
#include <gtest/gtest.h>

#include "animation/AniPoint.h"
#include "animation/AnimationData.h"
#include "animation/CurveEditorFactory.h"
#include "animation/ValueGenerators.h"
#include "canvas/RecordingCanvas.h"
#include "curve-editor/AnimationGraphicModel.h"
#include "curve-editor/AnimationViewControl.h"
#include "curve-editor/CurveEditor.h"
#include "graphic-editor/GraphicEditorDesc.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PanelUpdate.h"
#include "graphic-editor/Selection.h"
#include "graphic-editor/Transform.h"
#include "gui-description/Description.h"
#include "gui-description/GUICreator.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

namespace {

// The zero-code animation's keys of a source's animated value, emptied.
template <class Source>
CAnimationDataPoints* emptyKeys(Source* source)
{
    // The list belongs to the source's animation, so the source must outlive the returned pointer.
    // Clearing it first makes element indices and painted boxes count just the keys a test adds.
    CAnimationDataPoints* keys = qel_curve::keyList(source->getAnimatedValue()->getCurrentAnimation());
    keys->clearPoints();
    return keys;
}

// Adds a key of the value's own kind and returns it for later checks. T is deduced from v and must
// match that kind exactly: a float source needs 2.0f, because 2.0 would deduce double, the cast
// would give null and the assignment would dereference it.
template <class T>
CAniPoint* addKey(CAnimationClass* value, CAnimationDataPoints* keys, double time, const T& v)
{
    qel_refptr<CAniPoint> p = value->createPoint();
    p->Time = time;
    dynamic_cast<CAniValuePoint<T>*>(p.get())->Value = v;
    keys->addPoint(p.get());
    // The caller gets a plain pointer, while p gives up its reference on return; from then on the
    // key lives through the list it was added to.
    return p.get();
}

// Builds a model on the value's current animation with an empty selection of its own. The mode
// picks what the vertical axis edits: in these tests 0 goes with float, 1 with bool and int, 3 and
// 4 with the first and second component of a CVector2.
qel_refptr<QelAnimationGraphicModel> curveModel(CAnimationClass* value, int mode)
{
    qel_refptr<QelAnimationGraphicModel> model = new QelAnimationGraphicModel();
    model->setMode(mode);
    model->setSelection(new QelDefaultSelectionInterface());
    model->setAnimatedValue(value);
    model->setAnimation(value->getCurrentAnimation());
    return model;
}

// A key sits at (time, value) and its rectangle has no extent, yet it must not count as
// degenerate. Hitting it therefore depends entirely on the pixel tolerance.
TEST(CurveModel, AKeyIsAPointElementHitWithinThreePixels)
{
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    CAniPoint* k = addKey(source->getAnimatedValue(), keys, 1.5, 2.0f);
    auto model = curveModel(source->getAnimatedValue(), 0);
    EXPECT_EQ(model->getElementPosition(k), CVector2(1.5f, 2.0f));
    EXPECT_EQ(model->getElementRect(k), CRect(1.5f, 2.0f, 1.5f, 2.0f));
    EXPECT_FALSE(model->isDegenerate(k));
    // The size of one pixel in model units at 32 pixels per unit. Three pixels are 3 / 32 =
    // 0.09375, so a click at time 1.59375 still hits the key at 1.5, while 3.5 pixels, at
    // 1.609375, miss it.
    const CVector2 px(1.0f / 32, 1.0f / 32);
    struct Case {
        float dx;
        bool hit;
    } cases[] = {{3.0f, true}, {-3.0f, true}, {3.5f, false}};
    for (const Case& c : cases) {
        QelElementList hits;
        model->hitTest(nullptr, 0, CVector2(1.5f + c.dx / 32, 2.0f), hits, 0, px);
        EXPECT_EQ(hits.size(), c.hit ? 1u : 0u) << c.dx;
    }
}

// Two ways to move a key follow different rules: setElementPosition may carry it past other keys
// and changes its index, whereas transformElement stops it at its neighbours and keeps the order.
TEST(CurveModel, MovingAKeyReordersAndTransformingKeepsItBetweenItsNeighbours)
{
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    addKey(value, keys, 0.0, 1.0f);
    CAniPoint* second = addKey(value, keys, 1.0, 1.0f);
    addKey(value, keys, 2.0, 1.0f);
    auto model = curveModel(value, 0);
    // Time 3 lies beyond the third key at 2, so the moved key goes from index 1 to index 2.
    model->setElementPosition(second, CVector2(3.0f, 5.0f), 0);
    EXPECT_EQ(model->getElement(2), second);
    EXPECT_EQ(model->getElementPosition(second), CVector2(3.0f, 5.0f));
    // Puts the key back between 0 and 2. The transform below is limited by the neighbours, so its
    // expected result holds just from this starting order.
    model->setElementPosition(second, CVector2(1.0f, 1.0f), 0);
    ASSERT_EQ(model->getElement(1), second);
    CMatrix shift;
    // Unlimited, the shift would give time 1 + 3 = 4. The next key at 2 stops it there, while the
    // value is not limited and becomes 1 + 0.5 = 1.5.
    shift.SetTranslate(3.0f, 0.5f, 0.0f);
    model->transformElement(second, shift);
    EXPECT_EQ(second->Time, 2.0);
    EXPECT_EQ(model->getElementPosition(second).y, 1.5f);
}

TEST(CurveModel, ModeFourEditsOnlyTheSecondComponent)
{
    qel_refptr<CAnimationSource_CVector2> source = new CAnimationSource_CVector2();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    CAniPoint* k = addKey(value, keys, 1.0, CVector2(7.0f, 3.0f));
    // Both models share one key list and differ in mode alone, so the same key reads as (1, 3)
    // through one and (1, 7) through the other.
    auto second = curveModel(value, 4);
    auto first = curveModel(value, 3);
    EXPECT_EQ(second->getElementPosition(k), CVector2(1.0f, 3.0f));
    EXPECT_EQ(first->getElementPosition(k), CVector2(1.0f, 7.0f));
    // The horizontal part goes to the key's time and the vertical part to the second component:
    // the value (7, 3) becomes (7, 9), with the first component untouched.
    second->setElementPosition(k, CVector2(2.0f, 9.0f), 0);
    EXPECT_EQ(dynamic_cast<CAniValuePoint<CVector2>*>(k)->Value, CVector2(7.0f, 9.0f));
    EXPECT_EQ(k->Time, 2.0);
    // A float key in a mode-4 model has no second component: read as 0, kept.
    qel_refptr<CAnimationSource_float> plain = new CAnimationSource_float();
    CAniPoint* f = addKey(plain->getAnimatedValue(), emptyKeys(plain.get()), 1.0, 5.0f);
    // The vertical 8 has no component to go to, so the float stays 5, and reading the position
    // back gives 0 rather than 8 or 5.
    second->setElementPosition(f, CVector2(1.0f, 8.0f), 0);
    EXPECT_EQ(second->getElementPosition(f), CVector2(1.0f, 0.0f));
    EXPECT_EQ(dynamic_cast<CAniValuePoint<float>*>(f)->Value, 5.0f);
}

TEST(CurveModel, ACreatedKeyIsOfTheValuesKindAndSortsFirst)
{
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    addKey(value, keys, 1.0, 1.0f);
    addKey(value, keys, 2.0, 1.0f);
    auto model = curveModel(value, 0);
    // The new key is appended at index 2, behind the keys at 1 and 2, and stays there until
    // notifyChanged sorts the list by time. An index taken before that call is not valid after it.
    QelElement* created = model->createElement(0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(model->getElement(2), created);
    model->notifyChanged();
    EXPECT_EQ(model->getElement(0), created);
    EXPECT_NE(dynamic_cast<CAniValuePoint<float>*>(created), nullptr);
}

TEST(CurveView, PaintsTheBackgroundCurveLabelsAndSelectedKeysRed)
{
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    CAniPoint* a = addKey(value, keys, 0.5, 1.0f);
    addKey(value, keys, 2.0, 3.0f);
    qel_refptr<QelDefaultSelectionInterface> selection = new QelDefaultSelectionInterface();
    // The view takes the highlight from this selection object, not from the key itself; the second
    // key is left out, so its box must be white.
    selection->select(a, true);
    // A canvas larger than the view: the view's size is painted.
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas(960, 720);
    qel_refptr<QelStdTransform> transform = new QelStdTransform();
    transform->setViewWidth(400);
    transform->setViewHeight(300);
    // At 16 pixels per unit the first key, time 0.5 and value 1, lands on pixel (8, 16). The boxes
    // come in key order, so index 0 is the selected key.
    transform->setZoom(16.0f);
    qel_refptr<QelAnimationViewControl> control = new QelAnimationViewControl();
    control->setCanvas(canvas.get());
    control->setTransform(transform.get());
    control->setAnimation(value->getCurrentAnimation());
    control->setSelection(selection.get());
    control->beginPaint(false);
    control->paintModel(false);
    control->endPaint(false);
    const auto fills = canvas->journal().outer(testsupport::Record::RectangleFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].destination, CRect(0, 0, 400, 300));
    const auto boxes = canvas->journal().outer(testsupport::Record::Rectangle);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].destination, CRect(5, 13, 11, 19)); // (8, 16) +- 3
    EXPECT_EQ(boxes[0].brush, CVector4(1, 0, 0, 1));
    EXPECT_EQ(boxes[1].brush, CVector4(1, 1, 1, 1));
    std::vector<std::string> labels;
    for (const auto& t : canvas->journal().all(testsupport::Record::Text))
        labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"(T:0.500000|V:1.000000", "(T:2.000000|V:3.000000"}));
}

// A colour key has no vertical position: its time places two stacked bars, the upper one showing
// the colour and the lower one its alpha as a grey. Selection overrides both.
TEST(CurveView, AColourKeyIsTwoBarsBothRedWhenSelected)
{
    qel_refptr<CAnimationSource_CVector4> source = new CAnimationSource_CVector4();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    CAniPoint* a = addKey(value, keys, 1.0, CVector4(0, 1, 0, 0.5f));
    addKey(value, keys, 2.0, CVector4(0, 0, 1, 0.25f));
    qel_refptr<QelDefaultSelectionInterface> selection = new QelDefaultSelectionInterface();
    selection->select(a, true);
    qel_refptr<testsupport::RecordingCanvas> canvas = new testsupport::RecordingCanvas(960, 720);
    qel_refptr<QelStdTransform> transform = new QelStdTransform();
    transform->setViewWidth(200);
    transform->setViewHeight(100);
    transform->setZoom(16.0f);
    qel_refptr<QelAnimationViewColor> control = new QelAnimationViewColor();
    control->setCanvas(canvas.get());
    control->setTransform(transform.get());
    control->setAnimation(value->getCurrentAnimation());
    control->setSelection(selection.get());
    control->paintModel(false);
    const auto bars = canvas->journal().outer(testsupport::Record::Rectangle);
    ASSERT_EQ(bars.size(), 4u);
    // Time 1 at zoom 16 is x = 16, widened by 3 on each side to 13 .. 19. In a view 100 high the
    // bars meet at 92, which leaves 8 pixels for the alpha bar.
    EXPECT_EQ(bars[0].destination, CRect(13, 0, 19, 92));
    EXPECT_EQ(bars[1].destination, CRect(13, 92, 19, 100));
    EXPECT_EQ(bars[0].brush, CVector4(1, 0, 0, 1));
    EXPECT_EQ(bars[1].brush, CVector4(1, 0, 0, 1));
    // The unselected key (0, 0, 1, 0.25) is painted opaque in the upper bar; its alpha shows up
    // below as the grey level 0.25.
    EXPECT_EQ(bars[2].brush, CVector4(0, 0, 1, 1));
    EXPECT_EQ(bars[3].brush, CVector4(0.25f, 0.25f, 0.25f, 1));
}

// The rows an object describes: editors (with their model class and mode)
// and tool bars (with their rows).
struct Described {
    // Each entry reads "name:model class", followed by ":mode" if the model is a
    // QelAnimationGraphicModel. The colour model fails that cast, so its entry ends with the class
    // name.
    std::vector<std::string> editors;
    std::vector<std::string> toolBars;
    // Plain pointers to rows held by root, usable just as long as this object lives.
    std::vector<CGraphicEditorDesc*> descs;
    qel_refptr<CGroupDesc> root = new CGroupDesc();
};

// Lets the object describe itself into out.root, then sorts the top-level rows by type; rows of
// other kinds are skipped. The generator passes the document on to the models, and null is
// accepted for tests that need no undo.
void describe(CQelOB* object, Described& out, CUndoDocument* document)
{
    qel_refptr<CGroupGUIGenerator> generator = new CGroupGUIGenerator(out.root.get(), document);
    object->createGUI(generator.get(), 0, 0);
    for (int i = 0; i < out.root->getChildCount(); ++i) {
        CBaseDesc* row = out.root->getChild(i);
        if (auto* editor = dynamic_cast<CGraphicEditorDesc*>(row)) {
            auto* model = editor->getModel();
            std::string text = toUtf8(editor->getName()) + ":" + toUtf8(model->getClassName());
            if (auto* curve = dynamic_cast<QelAnimationGraphicModel*>(model))
                text += ":" + std::to_string(curve->getMode());
            out.editors.push_back(text);
            out.descs.push_back(editor);
        } else if (auto* group = dynamic_cast<CGroupDesc*>(row)) {
            std::string text = toUtf8(group->getName());
            for (int j = 0; j < group->getChildCount(); ++j)
                text += " " + toUtf8(group->getChild(j)->getName());
            out.toolBars.push_back(text);
        }
    }
}

TEST(CurveEditorRows, EachAnimationSourceDescribesItsEditors)
{
    // The factory is global state, so each test that needs editors installs it itself and does not
    // depend on the order in which tests run.
    installCurveEditors();
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    struct Case {
        qel_refptr<ReferenceQelOB> source;
        std::vector<std::string> editors;
    } cases[] = {
        {new CAnimationSource_float(), {"animation:QelAnimationGraphicModel:0"}},
        {new CAnimationSource_bool(), {"animation:QelAnimationGraphicModel:1"}},
        {new CAnimationSource_int(), {"animation:QelAnimationGraphicModel:1"}},
        {new CAnimationSource_CVector2(),
         {"animation:QelAnimationGraphicModel:3", "animation:QelAnimationGraphicModel:4"}},
        {new CAnimationSource_CVector3(), {}},
        {new CAnimationSource_CVector4(), {"animationColor:QelAnimationGraphicModelColor"}},
        {new CFloatGenerator(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.source->getClassName()));
        Described d;
        describe(c.source.get(), d, document.get());
        EXPECT_EQ(d.editors, c.editors);
        // Every editor comes with its own tool bar, so the CVector2 source, with one editor per
        // component, has two, and sources without an editor have none.
        ASSERT_EQ(d.toolBars.size(), c.editors.size());
        for (const std::string& bar : d.toolBars)
            EXPECT_EQ(bar, "ToolBar Tool"); // the chooser of the registered view's tools
        for (CGraphicEditorDesc* editor : d.descs) {
            EXPECT_EQ(editor->getModel()->getUndoDocument(), document.get());
            EXPECT_FALSE(editor->getKeepAspect());
            EXPECT_EQ(editor->getMaxZoom(), 128.0f);
            EXPECT_EQ(editor->getZoom(), CVector2(32.0f, 32.0f));
        }
    }
}

TEST(CurveEditorRows, AValueWithoutAnAnimationOfCodeZeroGetsNoEditorAndNoToolBar)
{
    installCurveEditors();
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    // The editors are built for the animation with code 0. Giving the source's current animation
    // code 7 leaves none, and the tool bar must then be missing too, not stand there without an
    // editor.
    source->getAnimatedValue()->getCurrentAnimation()->setCode(SCode(7));
    Described d;
    describe(source.get(), d, nullptr);
    EXPECT_EQ(d.root->getChildCount(), 0);
}

TEST(CurveEditorRows, WithoutAnInstalledFactoryNothingIsDescribed)
{
    // Swaps in an empty factory and keeps the old one. The check below is an EXPECT, not an
    // ASSERT, so a failure still reaches the line that restores it; otherwise later tests would
    // run without editors.
    const SCurveEditorFactory previous = setCurveEditorFactory(SCurveEditorFactory());
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    Described d;
    describe(source.get(), d, nullptr);
    EXPECT_EQ(d.root->getChildCount(), 0);
    setCurveEditorFactory(previous);
}

// Runs the whole chain from mouse events through the default tool and the described model to the
// undo document, and checks that a drag made of several moves is recorded once.
TEST(CurveEditing, ADragOfAKeyWithTheDefaultToolIsOneUndoStep)
{
    installCurveEditors();
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    // The count is compared relative to this value, so the test does not rely on a new document
    // starting at zero.
    const int stepsBefore = document->getUndoCount();
    qel_refptr<CAnimationSource_float> source = new CAnimationSource_float();
    CAnimationClass* value = source->getAnimatedValue();
    CAnimationDataPoints* keys = emptyKeys(source.get());
    addKey(value, keys, 1.0, 1.0f);
    CAniPoint* last = addKey(value, keys, 2.0, 1.0f);
    Described d;
    describe(source.get(), d, document.get());
    ASSERT_EQ(d.descs.size(), 1u);
    CGraphicEditorDesc* desc = d.descs[0];
    qel_refptr<QelGraphicView> view = new QelGraphicView2D();
    view->addSelectionRectOverlay();
    view->addDefaultTools(u"Select", 0);
    view->initToolChooser();
    qel_refptr<QelStdTransform> transform = new QelStdTransform();
    // The events below are in pixels and are computed for this zoom of 16, not for the 32 that the
    // description carries.
    transform->setZoomVector(CVector2(16, 16));
    // Ties the view and its tools to the control, model and paint interface taken from the
    // description; mouse events enter through this object.
    qel_refptr<QelDefaultPanelUpdate> update = QelDefaultPanelUpdate::create(
        view.get(), desc->getViewControl(), desc->getModel(), desc->getPaintInterface(), transform.get(), nullptr);
    auto event = [](float x, float y) {
        QelToolEvent e;
        e.position = CVector2(x, y);
        e.pixel = e.position;
        return e;
    };
    // Divided by 16, the press is at (2, 1), exactly on the last key, the first move at (2.5, 3)
    // and the release at (3, 4), which is the time and value expected afterwards.
    QelToolEvent down = event(32, 16), move = event(40, 48), up = event(48, 64);
    update->OnLeftDown(down);
    update->OnMouseMove(move);
    update->OnMouseMove(up);
    update->OnLeftUp(up);
    EXPECT_EQ(last->Time, 3.0);
    EXPECT_EQ(dynamic_cast<CAniValuePoint<float>*>(last)->Value, 4.0f);
    // One step for two moves and a release. The keys were added straight to the list after
    // stepsBefore was taken, and they add no step either.
    EXPECT_EQ(document->getUndoCount(), stepsBefore + 1);
    // Time and value both changed in the drag, so a single undo must bring back both, to 2 and 1,
    // without stopping at the position in between.
    document->undo();
    EXPECT_EQ(last->Time, 2.0);
    EXPECT_EQ(dynamic_cast<CAniValuePoint<float>*>(last)->Value, 1.0f);
    document->redo();
    EXPECT_EQ(last->Time, 3.0);
    view->setGraphicContext(nullptr);
}

} // namespace
