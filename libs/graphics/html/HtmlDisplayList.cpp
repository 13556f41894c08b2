/*
 * Records drawing commands with a snapshot of the canvas state and replays them later at a shifted
 * position. Adding a command to a group captures the font, pen and brush of the group's canvas, so
 * those must be set beforehand. Painting a group saves the target canvas, hands its commands a
 * context with the group's offset added, and restores the canvas at the end. The drawing commands
 * start by applying their own snapshot, so one may leave colours and widths changed for the next.
 */
#include "html/HtmlDisplayList.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "canvas/CanvasDraw.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "containers/Array.h"
#include "font/QelFont.h"
#include "math/Box.h"
#include "resource/BitmapReference.h"

// Elements 3 and 7 are the translation: with 2 and 1 on the diagonal, 10 in m[3], 5 in m[7] and
// zeros beside them, (4, 3) maps to (18, 8).
CVector2 htmlMapPoint(const CMatrix& m, float x, float y)
{
    return CVector2(m.m[0] * x + m.m[1] * y + m.m[3], m.m[4] * x + m.m[5] * y + m.m[7]);
}

void CCanvasProperty::capture(CQelCanvas* canvas)
{
    CQelFont* font = canvas->Font();
    // Usually the name already held (a command made again for the next
    // line, the same font): kept without a new share.
    if (!fontName.equals(font->getName()))
        fontName = font->getName();
    fontSize = font->getSize();
    pixelSize = font->style().fitPixelSize;
    bold = font->getBold();
    italic = font->getItalic();
    fontColour = font->getColor();
    fontMatrix = font->style().matrix;
    penWidth = canvas->Pen()->getWidth();
    penColour = canvas->Pen()->getColor();
    penAlpha = canvas->Pen()->getAlpha();
    brushColour = canvas->Brush()->getColor();
    brushAlpha = canvas->Brush()->getAlpha();
}

void CCanvasProperty::apply(CQelCanvas* canvas) const
{
    CQelFont* font = canvas->Font();
    if (!font->getName().equals(fontName))
        font->setName(fontName);
    font->setSize(fontSize);
    font->setBold(bold);
    font->setItalic(italic);
    font->setColor(fontColour);
    font->style().matrix = fontMatrix;
    font->style().fitPixelSize = pixelSize;
    canvas->Pen()->setWidth(penWidth);
    canvas->Pen()->setColor(penColour);
    canvas->Pen()->setAlpha(penAlpha);
    canvas->Brush()->setColor(brushColour);
    canvas->Brush()->setAlpha(brushAlpha);
}

void CMetaCommand::paint(const SMetaPaintContext& context) { state.apply(context.canvas); }

void CMetaCommand::captureState(CMetaBitmap* group)
{
    // Without a canvas the command keeps the state it has: the defaults for a new one, the earlier
    // snapshot for a reused text.
    if (group->getCanvas())
        state.capture(group->getCanvas());
}

void CMetaBitmap::addCommand(CMetaCommand* command)
{
    // The snapshot is taken now, not at paint, so later changes to the group's canvas do not reach
    // this command.
    command->captureState(this);
    m_commands.emplace_back(command);
}

void CMetaBitmap::clear(std::vector<qel_refptr<CMetaTextOut>>* spare)
{
    // A count of 1 means no one else holds the text, so rewriting it through set disturbs nobody.
    // The spare list must take its reference before m_commands is cleared, or the text would be
    // destroyed.
    if (spare)
        for (const auto& command : m_commands)
            if (CMetaTextOut* text = command->getRefCount() == 1 ? command->asTextOut() : nullptr)
                spare->emplace_back(text);
    m_commands.clear();
}

void CMetaBitmap::paint(const SMetaPaintContext& context)
{
    CCanvasProperty saved;
    saved.capture(context.canvas);
    // Offsets add up through nested groups, in a copy that leaves the caller's context alone: a
    // group at (10, 20) painted at (5, 5) gives its commands (15, 25).
    SMetaPaintContext inner = context;
    inner.x += m_x;
    inner.y += m_y;
    for (const auto& command : m_commands)
        command->paint(inner);
    saved.apply(context.canvas);
}

void CMetaTextOut::paint(const SMetaPaintContext& context)
{
    CMetaCommand::paint(context);
    CQelFont* font = context.canvas->Font();
    // Replaces the font matrix that the snapshot has just applied, so this must come after the
    // base paint.
    font->style().matrix = matrix;
    // A negative count draws the whole text, whatever start is.
    if (count < 0 || (start == 0 && count == text.length())) {
        context.canvas->TextOutXY(x + context.x, y + context.y, text);
    } else {
        // What TextOutXY does with the part of the text.
        CQelCanvas* canvas = context.canvas;
        const int32_t from = std::clamp(start, 0, text.length());
        // With 10 units of text, start 7 and count 5 draw 3 units from 7; start 12 is held to 10
        // and leaves 0 units.
        const int32_t units = std::clamp(count, 0, text.length() - from);
        canvas->textOutChars(canvas->snapX(x + context.x), canvas->snapY(y + context.y), text.c_str() + from, units);
    }
    font->style().matrix = htmlIdentity();
}

void CMetaLine::paint(const SMetaPaintContext& context)
{
    CMetaCommand::paint(context);
    // The offset is added before the mapping, so the matrix acts on it too: offset 10, x 5 and a
    // scale of 2 give 30.
    const CVector2 a = htmlMapPoint(matrix, context.x + from.x, context.y + from.y);
    const CVector2 b = htmlMapPoint(matrix, context.x + to.x, context.y + to.y);
    CQelCanvas* canvas = context.canvas;
    canvas->Pen()->setColor(CVector3(colour.x, colour.y, colour.z));
    canvas->Pen()->setWidth(width);
    canvas->Line(a.x, a.y, b.x, b.y);
    canvas->Pen()->setColor(CVector3(0.0f, 0.0f, 0.0f));
}

void CMetaRectangle::paint(const SMetaPaintContext& context)
{
    CMetaCommand::paint(context);
    CQelCanvas* canvas = context.canvas;
    canvas->Brush()->setColor(CVector3(fillColour.x, fillColour.y, fillColour.z));
    canvas->Pen()->setColor(CVector3(outlineColour.x, outlineColour.y, outlineColour.z));
    canvas->Pen()->setWidth(outlineWidth);
    if (fill || outline) {
        const float x1 = context.x + corner1.x, y1 = context.y + corner1.y;
        const float x2 = context.x + corner2.x, y2 = context.y + corner2.y;
        Array<CVector2> points;
        if (ellipse)
            makeEllipseOutline(points, x1, y1, x2, y2, 0.0f, 360.0f, false, matrix);
        else
            makeRoundRectOutline(points, x1, y1, x2, y2, radii.x, radii.y, matrix);
        transformOutline(points, matrix);
        // The fill goes first, so that the outline is drawn over it.
        if (fill)
            canvas->PolygonFill(points, 0, di_normal());
        if (outline)
            canvas->PolyLine(points, true);
    }
    canvas->Brush()->setColor(CVector3(1.0f, 1.0f, 1.0f));
    canvas->Pen()->setColor(CVector3(0.0f, 0.0f, 0.0f));
}

CMetaReferenceBitmap::CMetaReferenceBitmap(const CVector4& rectangle, CBitmapReference* bitmap, const CMatrix& matrix)
    : matrix(matrix), rectangle(rectangle), m_bitmap(bitmap)
{
    if (m_bitmap)
        m_bitmap->incRef();
}

CMetaReferenceBitmap::~CMetaReferenceBitmap()
{
    if (m_bitmap)
        m_bitmap->decRef();
}

void CMetaReferenceBitmap::paint(const SMetaPaintContext& context)
{
    CMetaCommand::paint(context);
    if (!m_bitmap)
        return;
    CQelBitmap* bitmap = m_bitmap->getBitmap();
    if (!bitmap)
        return;
    // The matrix maps the offset alone, and the result shifts both corners equally, so the
    // rectangle keeps its size even under a scaling matrix.
    const CVector2 t = htmlMapPoint(matrix, context.x, context.y);
    const CRect source(0.0f, 0.0f, static_cast<float>(m_bitmap->getWidth()), static_cast<float>(m_bitmap->getHeight()));
    context.canvas->DrawStretch(
        CRect(rectangle.x + t.x, rectangle.y + t.y, rectangle.z + t.x, rectangle.w + t.y), source, bitmap, di_normal());
}

void CMetaCallback::paint(const SMetaPaintContext& context)
{
    CMetaCommand::paint(context);
    if (!context.callbacks)
        return;
    const CVector2 t = htmlMapPoint(matrix, context.x, context.y);
    // The area is registered with the offsets of the enclosing groups included, moved in the same
    // way as a bitmap's rectangle.
    context.callbacks->addEntry(CVector4(rectangle.x + t.x, rectangle.y + t.y, rectangle.z + t.x, rectangle.w + t.y),
                                id, type, caption);
}

CCallbackInfoEntry* CCallbackInfo::getEntry(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    // The pointer is borrowed: clear drops the list's reference, so a caller keeping the entry
    // longer needs its own.
    return m_entries[static_cast<size_t>(index)].get();
}

void CCallbackInfo::addEntry(const CVector4& rectangle, const CQelString& id, const CQelString& type,
                             const CQelString& caption)
{
    auto* entry = new CCallbackInfoEntry();
    entry->x1 = rectangle.x;
    entry->y1 = rectangle.y;
    entry->x2 = rectangle.z;
    entry->y2 = rectangle.w;
    entry->id = id;
    entry->type = type;
    entry->caption = caption;
    // Entries are appended without a check for duplicates; painting a page again without clear in
    // between registers its areas twice.
    m_entries.emplace_back(entry);
}
