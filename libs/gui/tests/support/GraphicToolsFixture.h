// Doubles for the tests of the graphic editor's overlays and tools: a paint
// interface that records the shapes asked of it (and still maps and hit-tests
// like the default one), a view control that keeps the tools' status text,
// a transform that records the zoom asked of it, and a view over a
// guitest::TestModel at zoom 1 (pixels = model units, view 256 x 256).
#pragma once

#include <string>
#include <vector>

#include "GraphicEditorFixture.h"
#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PaintInterface.h"
#include "graphic-editor/Transform.h"
#include "text/TextConvert.h"

namespace guitest {

struct PaintCall {
    std::string what; // "line", "rect", "handle", "text", "polygon"
    CVector2 a, b;
    int style = 0;
    int flags = 0;
    std::string text;
    int alignment = 0;
    std::vector<CVector2> points;
};

class RecordingPaint : public QelDefaultPaintInterface {
public:
    void drawText(const CVector2& p, const CQelString& text, int alignment, int flags) override
    {
        PaintCall c{"text", p, p, 0, flags, toUtf8(text), alignment, {}};
        calls.push_back(c);
    }
    void drawRect(const CVector2& a, const CVector2& b, int style, int flags) override
    {
        calls.push_back(PaintCall{"rect", a, b, style, flags, {}, 0, {}});
    }
    void drawPolygon(const Array<CVector2>& points, int style, int flags) override
    {
        PaintCall c{"polygon", {}, {}, style, flags, {}, 0, {}};
        for (int i = 0; i < points.size(); ++i)
            c.points.push_back(points[i]);
        calls.push_back(c);
    }
    void drawLine(const CVector2& a, const CVector2& b, int style, int flags) override
    {
        calls.push_back(PaintCall{"line", a, b, style, flags, {}, 0, {}});
    }
    void drawHandle(const CVector2& p, int style, int flags) override
    {
        calls.push_back(PaintCall{"handle", p, p, style, flags, {}, 0, {}});
    }
    std::vector<PaintCall> of(const std::string& what) const
    {
        std::vector<PaintCall> out;
        for (const PaintCall& c : calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }
    std::vector<PaintCall> calls;
};

class StatusViewControl : public RecordingViewControl {
public:
    explicit StatusViewControl(CallLog* log) : RecordingViewControl(log) {}
    void controlHook2(int what, const CQelString& text) override
    {
        statusWhat = what;
        status = toUtf8(text);
    }
    int statusWhat = -1;
    std::string status = "(none)";
};

class ZoomRecordingTransform : public QelStdTransform {
public:
    void setZoom(float zoom) override
    {
        asked.push_back(zoom);
        QelStdTransform::setZoom(zoom);
    }
    std::vector<float> asked;
};

// A view over a test model with a recording paint interface and status
// control; events are in pixels, which at zoom 1 are model units.
struct ToolView {
    explicit ToolView(TestModel* m = nullptr)
    {
        model = m ? m : new TestModel();
        transform = new ZoomRecordingTransform();
        paint = new RecordingPaint();
        paint->setTransform(transform.get());
        control = new StatusViewControl(&log);
        control->setTransform(transform.get());
        qel_refptr<QelGraphicContext> context = new QelGraphicContext();
        context->setModel(model.get());
        context->setSelection(model->getSelection());
        context->setTransform(transform.get());
        context->setPaintInterface(paint.get());
        context->setViewControl(control.get());
        view = new QelGraphicView2D();
        view->setGraphicContext(context.get());
    }
    ~ToolView()
    {
        if (view)
            view->setGraphicContext(nullptr);
    }

    static QelToolEvent event(float x, float y, int button = 0, bool first = false, bool third = false)
    {
        QelToolEvent e;
        e.position = CVector2(x, y);
        e.pixel = e.position;
        e.modifiers[0] = first;
        e.modifiers[2] = third;
        e.button = button;
        return e;
    }
    // A press, moves through the given points, and the release at the last.
    void drag(const std::vector<CVector2>& path, bool first = false, bool third = false)
    {
        QelToolEvent down = event(path.front().x, path.front().y, 0, first, third);
        view->mouseDown(down);
        for (size_t i = 1; i < path.size(); ++i) {
            QelToolEvent move = event(path[i].x, path[i].y, 0, first, third);
            view->mouseMove(move);
        }
        QelToolEvent up = event(path.back().x, path.back().y, 0, first, third);
        view->mouseUp(up);
    }
    QelSelectionInterface* selection() { return model->getSelection(); }

    CallLog log;
    qel_refptr<TestModel> model;
    qel_refptr<ZoomRecordingTransform> transform;
    qel_refptr<RecordingPaint> paint;
    qel_refptr<StatusViewControl> control;
    qel_refptr<QelGraphicView2D> view;
};

} // namespace guitest
