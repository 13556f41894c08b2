/*
 * Lays out a tree of HTML tags as lines, boxes and tables on a canvas, and paints it unless
 * m_paint is off. renderHeight sets up the canvas and colours, then layoutChildren walks the tree:
 * beginTag pushes style fields on one fixed-size stack, endTag closes the tag's lines and box, and
 * popTo undoes the pushes. Text and inline boxes move the pen of an SHtLayoutContext while the
 * emit methods collect commands in its group. finishLine shifts that group for the alignment,
 * paints it and steps down. Table cells run the same walk with a context of their own.
 */
#include "html/HtmlRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "core/Log.h"
#include "font/QelFont.h"
#include "html/HtmlDocument.h"
#include "html/HtmlSystem.h"
#include "resource/BitmapReference.h"
#include "text/NumberFormat.h"

// Keeps a coordinate or size finite and within a million either way, so that sums of a few such
// values stay finite too. 3.0e9 becomes 1.0e6 and a NaN becomes 0.
float htmlBound(double value)
{
    // Only a NaN differs from itself; std::clamp would let it through.
    if (!(value == value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, -1.0e6, 1.0e6));
}

// Cuts toward zero, so 7.9 gives 7 and -7.9 gives -7, and saturates at the ends of int32_t.
int32_t htmlTrunc(double value)
{
    if (!(value == value))
        return 0;
    // Converting a double outside the range of int32_t is undefined behaviour, so both ends are
    // caught before the cast.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Box values of a paragraph, table or cell; groups are top, bottom, left,
// right.
struct SHtBox {
    float margin[4] = {};
    float padding[4] = {};
    float border[4] = {};
    CVector4 colour[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    // closeBox draws style 3 as a filled side and style 4 as an outlined one; another value leaves
    // the side undrawn though its width still takes space.
    int32_t style[4] = {3, 3, 3, 3};
    // The pen and the right edge as they were before the insets were applied. closeBox measures
    // the border from them and puts the right edge back.
    float savedX = 0, savedY = 0, savedRight = 0;

    // Distance from the outer edge of the box to its content on one side. A margin of 4, a border
    // of 1 and a padding of 3 give 8.
    float inset(int side) const { return margin[side] + border[side] + padding[side]; }
};

// The cursor of one flow of lines (the page or a table cell).
struct SHtLayoutContext {
    // The group starts out ready, so commands can be added before the first finishLine.
    explicit SHtLayoutContext(CQelCanvas* canvas) : group(new CMetaBitmap(canvas)) {}
    // x is the pen and lineStart where the current line began, left plus the indent. textEnd is
    // where the text ends without a closing space; alignment measures the line up to it. right is
    // the edge at which words wrap, and maxX keeps the farthest x reached.
    float x = 0, textEnd = 0, left = 0, y = 0, lineHeight = 0, right = 400, maxX = 0, lineStart = 0;
    // The width of a space the last text had after it in the source (in
    // that text's font); 0 when it had none.
    float spaceOwed = 0;
    // Set when text is emitted and cleared when a new line starts. finishLineIfContent reads it,
    // so block tags that follow each other leave no blank lines.
    bool hasContent = false;
    // Set by a list item or by text and cleared by finishLine. It tells the end of "li" that the
    // item's line is still open, even if the item holds no text.
    bool itemPending = false;
    // Commands of the current line. They wait here unshifted, since the alignment can be worked
    // out only once the line is complete.
    qel_refptr<CMetaBitmap> group;
    // Text commands of painted lines, used again for the next ones.
    std::vector<qel_refptr<CMetaTextOut>> spareTexts;
};

namespace {

enum : int32_t {
    TagFont = 4, TagCallback = 5, TagHr = 7, TagCenter = 8, TagDiv = 9, TagB = 10, TagI = 11, TagU = 13,
    TagStrike = 14, TagS = 15, TagUl = 16, TagLi = 17, TagP = 18, TagPre = 25, TagOl = 26, TagTable = 52,
    TagTr = 53, TagTd = 55, TagColgroup = 56, TagCol = 57, TagImg = 62, TagIndent = 63, TagBr = 3,
};

// Margin, padding, border width, border colour and border style each take five ids in a row, for
// example 38 to 42 for margin. readBox does arithmetic on these ids, so a group must stay
// contiguous.
enum : int32_t {
    AttrAlign = 0, AttrType = 1, AttrStart = 2, AttrSize = 4, AttrColor = 5, AttrFace = 6, AttrBorder = 7,
    AttrWidth = 8, AttrRowspan = 19, AttrColspan = 20, AttrSrc = 22, AttrHeight = 24, AttrLetterSpacing = 28,
    AttrWordSpacing = 29, AttrLineHeight = 30, AttrShiftY = 31, AttrId = 32, AttrCallbackType = 33,
    AttrCaption = 34, AttrLineWidth = 35, AttrStartGap = 36, AttrMargin = 38, AttrPadding = 43,
    AttrBorderWidth = 48, AttrBorderColor = 53, AttrBorderStyle = 58,
};

// Style field ids.
enum : int {
    // Each id indexes both m_ints and m_values; kindOf tells which of the two, or m_face, holds
    // the field. A field must be pushed with the method of its kind, because popTo picks the saved
    // value to restore by kindOf alone.
    FBrushColour = 0, FBrushAlpha = 1, FAlign = 2, FWhiteSpace = 4, FFontSize = 5, FPixelSize = 6, FFace = 7,
    FItalic = 8, FWeight = 10, FTextColour = 11, FWordSpacing = 12, FLetterSpacing = 13, FIndent = 14,
    // FBorderTop is the first of four colour fields, 29 to 32, in the order top, bottom, left,
    // right; readBox reaches the others by adding the side.
    FLineHeight = 15, FRelativeLineHeight = 16, FBorderTop = 29, FDecoration = 37, FShiftY = 39, FShiftX = 40,
    FOuterIndent = 41, FListLevel = 42, FMarker = 43, FCounter = 44,
};

// 0 integer or flag, 1 float, 2 colour, 3 text.
int kindOf(int id)
{
    if (id == FBrushColour || id == FTextColour || (id >= 29 && id <= 32))
        return 2;
    if (id == FFace)
        return 3;
    if (id == 1 || id == 5 || id == 12 || id == 13 || id == 14 || id == 15 || (id >= 17 && id <= 28) ||
        (id >= 39 && id <= 41))
        return 1;
    return 0;
}

// What the rasterisers take at most (FreeType skips larger glyphs).
constexpr float kMaxFontSize = 4096.0f;
// Tables laid out inside each other at most; deeper ones place nothing.
constexpr int kMaxTableNesting = 32;
// Columns and slots of one table at most; a larger table lays out what fits.
constexpr int kMaxColumns = 1024;
// 1048576 slots. A table of 1024 columns therefore keeps its first 1024 rows, and one of 4 columns
// up to 262144.
constexpr int64_t kMaxGridSlots = 1 << 20;

// Turns an attribute value into what FAlign holds. finishLine shifts lines for 1 and 2 and leaves
// the rest at the left; -1 means the value names no alignment, and callers then keep the current
// one.
int32_t alignmentOf(int32_t value)
{
    switch (value) {
    case 1: return 0; // left
    case 2: return 1; // center
    case 3: return 2; // right
    case 4: return 3; // justify
    default: return -1;
    }
}

// Marker of "type" on "ul" and "hr"; -1 keeps the choice.
int32_t shapeOf(int32_t value)
{
    // The results are the marker numbers layoutItem draws, and layoutRule uses the same ones for
    // its shape. 0 is a real choice that draws nothing, which is why callers test for zero or
    // more.
    switch (value) {
    case 6: return 1;  // disc
    case 7: return 2;  // square
    case 5: return 3;  // circle
    case 8: return 4;  // opensquare
    case 9: return 5;  // line
    case 21: return 0; // none
    default: return -1;
    }
}

// The ordered counterpart of shapeOf, with marker numbers from 7 up so that both kinds share the
// FMarker field; -1 keeps the marker picked by nesting level.
int32_t numberingOf(int32_t value)
{
    switch (value) {
    case 10: return 11; // "a"
    case 11: return 10; // "A"
    case 12: return 9;  // "i"
    case 13: return 8;  // "I"
    case 31: return 7;  // number
    case 21: return 0;  // none
    default: return -1;
    }
}

// Null both for a missing property and for one of another class, since dynamic_cast passes null
// through. Callers can hand over the result of findProperty unchecked.
const CHtmlSizeProperty* sizeOf(const CHtmlProperty* property)
{
    return dynamic_cast<const CHtmlSizeProperty*>(property);
}

} // namespace

// The property stack gets its full size here; the push methods write into existing entries and
// refuse more once it is full.
CHtmlPageRenderer::CHtmlPageRenderer() : m_stack(kStackSize), m_callbacks(new CCallbackInfo()) { resetStyle(); }

CHtmlPageRenderer::~CHtmlPageRenderer() = default;

// Sets the fields alone: nothing goes through applyProperty, so the font and brush of a canvas are
// not touched.
void CHtmlPageRenderer::resetStyle()
{
    for (int id = 0; id < kFieldCount; ++id) {
        m_ints[id] = 0;
        m_values[id] = CVector4(0, 0, 0, 0);
    }
    m_ints[3] = 3;
    for (int id = 33; id <= 36; ++id)
        m_ints[id] = 3;
    // Below the limit of 800 at which applyProperty turns bold on.
    m_ints[FWeight] = 500;
    // With a line height of 1.0 this makes a line step down by exactly its own height.
    m_ints[FRelativeLineHeight] = 1;
    m_ints[FCounter] = 1;
    m_values[FFontSize].x = 12.0f;
    m_values[FWordSpacing].x = 5.0f;
    m_values[FLetterSpacing].x = 2.0f;
    m_values[FLineHeight].x = 1.0f;
    for (int id = 29; id <= 32; ++id)
        m_values[id] = CVector4(0, 0, 0, 1);
    m_face = CQelString(u"!Arial");
}

// Carries one field over to the canvas font or brush. Fields that layout reads straight from
// m_ints or m_values, such as indent or alignment, fall through without effect.
void CHtmlPageRenderer::applyProperty(int id)
{
    // Outside a render there is no canvas, and the change stays in the fields.
    if (!m_canvas)
        return;
    CQelFont* font = m_canvas->Font();
    // These fields change character widths, so the current width table no longer applies;
    // measureAdvance looks up or makes the right one at the next character.
    if (id == FFontSize || id == FPixelSize || id == FFace || id == FItalic || id == FWeight)
        m_currentWidths = nullptr;
    // Width tables are keyed by this count instead of the face name. Going back to an earlier face
    // in popTo counts as well, so the tables made before the change are not matched again.
    if (id == FFace)
        ++m_faceCount;
    switch (id) {
    case FBrushColour:
        m_canvas->Brush()->setColor(CVector3(m_values[id].x, m_values[id].y, m_values[id].z));
        break;
    case FBrushAlpha:
        m_canvas->Brush()->setAlpha(m_values[id].x);
        break;
    case FFontSize: {
        const float size = m_values[id].x;
        // Without the pixel flag the size is in centimetres and is turned into points, 0.3937
        // inches to the centimetre and 72 points to the inch: 0.5 gives about 14.2. The lower
        // limits keep the font from reaching zero or a negative size.
        const float wanted = m_ints[FPixelSize] ? std::max(1.5f, size) : std::max(0.1f, size * 0.393700787f * 72.0f);
        font->setSize(std::min(wanted, kMaxFontSize));
        break;
    }
    case FPixelSize:
        font->style().fitPixelSize = m_ints[id] != 0;
        break;
    case FFace:
        font->setName(m_face);
        break;
    case FTextColour:
        font->setColor(CVector3(m_values[id].x, m_values[id].y, m_values[id].z));
        break;
    case FItalic:
        font->setItalic(m_ints[id] != 0);
        break;
    case FWeight:
        font->setBold(m_ints[id] > 800);
        break;
    default:
        break;
    }
}

// Saves the old value and sets the new one. On a full stack the change is dropped and m_depth
// stays put, so a later popTo still undoes exactly what was pushed.
void CHtmlPageRenderer::pushInt(int id, int32_t value)
{
    if (m_depth >= kStackSize)
        return;
    SPropertyStack& entry = m_stack[static_cast<size_t>(m_depth++)];
    entry.id = id;
    entry.savedInt = m_ints[id];
    m_ints[id] = value;
    applyProperty(id);
}

void CHtmlPageRenderer::pushFloat(int id, float value)
{
    if (m_depth >= kStackSize)
        return;
    SPropertyStack& entry = m_stack[static_cast<size_t>(m_depth++)];
    entry.id = id;
    // The whole vector is saved though only x is changed below, because popTo restores vectors
    // whole.
    entry.savedValue = m_values[id];
    m_values[id].x = htmlBound(value);
    // The alpha is mirrored in the w of the brush colour; popTo repeats this so the two stay
    // equal.
    if (id == FBrushAlpha)
        m_values[FBrushColour].w = m_values[id].x;
    applyProperty(id);
}

void CHtmlPageRenderer::pushColor(int id, const CVector3& rgb)
{
    if (m_depth >= kStackSize)
        return;
    SPropertyStack& entry = m_stack[static_cast<size_t>(m_depth++)];
    entry.id = id;
    entry.savedValue = m_values[id];
    CVector3 colour = rgb;
    // With fixed colours the document's own choice is overruled, white for the brush and black for
    // text. The entry is still pushed, so the nesting of pushes and pops is the same either way.
    if (m_fixedColours && id == FBrushColour)
        colour = CVector3(1, 1, 1);
    if (m_fixedColours && id == FTextColour)
        colour = CVector3(0, 0, 0);
    // The alpha in w is kept, as a colour attribute carries only red, green and blue; border
    // colours are made opaque just below.
    m_values[id] = CVector4(colour.x, colour.y, colour.z, m_values[id].w);
    if (id >= 29 && id <= 32)
        m_values[id].w = 1.0f;
    applyProperty(id);
}

void CHtmlPageRenderer::pushString(int id, const CQelString& text)
{
    if (m_depth >= kStackSize)
        return;
    SPropertyStack& entry = m_stack[static_cast<size_t>(m_depth++)];
    entry.id = id;
    // There is a single text field, m_face, so it is saved whatever the id.
    entry.savedText = m_face;
    m_face = text;
    applyProperty(id);
}

// Undoes pushes from the newest back to the given depth. The order matters when a field was pushed
// twice: a weight of 500 pushed to 900 and again to 900 ends at 500 because the oldest entry is
// restored last.
void CHtmlPageRenderer::popTo(int depth, SHtLayoutContext& context)
{
    while (m_depth > depth) {
        SPropertyStack& entry = m_stack[static_cast<size_t>(--m_depth)];
        const int id = entry.id;
        switch (kindOf(id)) {
        case 0: m_ints[id] = entry.savedInt; break;
        case 1:
        case 2: m_values[id] = entry.savedValue; break;
        // The entry's string is emptied too, so an unused slot does not hold on to a face name.
        default: m_face = entry.savedText; entry.savedText = CQelString(); break;
        }
        if (id >= 29 && id <= 32)
            m_values[id].w = 1.0f;
        if (id == FBrushAlpha)
            m_values[FBrushColour].w = m_values[id].x;
        applyProperty(id);
        // An empty line can still move to the restored indent. A line that has text keeps its
        // start, and the indent takes effect at the next finishLine.
        if (id == FIndent && !context.hasContent)
            context.x = context.lineStart = context.left + m_values[FIndent].x;
    }
}

// With push the change is undone by popTo when the tag closes; without it the field is overwritten
// in place and gets no stack entry.
void CHtmlPageRenderer::setIndent(float indent, SHtLayoutContext& context, bool push)
{
    if (push) {
        // Must come before the new indent is pushed, since it records the old one. layoutItem
        // places list markers at this outer indent, to the left of the item text.
        pushFloat(FOuterIndent, m_values[FIndent].x);
        pushFloat(FIndent, indent);
    } else {
        m_values[FIndent].x = htmlBound(indent);
    }
    if (!context.hasContent)
        context.x = context.lineStart = context.left + m_values[FIndent].x;
}

float CHtmlPageRenderer::textWidth(const CQelString& text) { return htmlBound(m_canvas->TextWidth(text)); }

// Width of one character in the current font. Codes below 128 are kept in a table for each
// combination of size, size mode, bold, italic and face count; others are asked of the canvas each
// time.
float CHtmlPageRenderer::measureAdvance(char16_t c)
{
    if (c >= 128)
        return htmlBound(m_canvas->charWidth(c));
    if (!m_currentWidths) {
        CQelFont* font = m_canvas->Font();
        const float size = font->getSize();
        const bool pixelSize = font->style().fitPixelSize;
        const bool bold = font->getBold();
        const bool italic = font->getItalic();
        // A plain search is enough, as there are at most 32 tables and m_currentWidths holds the
        // match until the font changes.
        for (size_t k = 0; k < m_advances.size() && !m_currentWidths; ++k) {
            SAdvances& a = m_advances[k];
            if (a.size == size && a.pixelSize == pixelSize && a.bold == bold && a.italic == italic && a.face == m_faceCount)
                m_currentWidths = a.width;
        }
        if (!m_currentWidths) {
            // m_currentWidths is null at this point, so dropping the tables leaves no pointer into
            // them.
            if (m_advances.size() >= 32)
                m_advances.clear();
            SAdvances& a = m_advances.emplace_back();
            a.size = size, a.pixelSize = pixelSize, a.bold = bold, a.italic = italic, a.face = m_faceCount;
            // -1 marks a width that has not been measured; a measured width of zero counts as
            // known.
            std::fill(std::begin(a.width), std::end(a.width), -1.0f);
            m_currentWidths = a.width;
        }
    }
    float& advance = m_currentWidths[c];
    if (advance < 0.0f)
        advance = htmlBound(m_canvas->charWidth(c));
    return advance;
}

float CHtmlPageRenderer::lineHeight() { return htmlBound(m_canvas->TextHeight(m_noText)); }

float CHtmlPageRenderer::fontHeight() { return htmlBound(m_canvas->TextHeight()); }

// Turns a size property into layout units. The caller chooses what a percentage refers to: a value
// of 0.5 with a reference of 20 gives 10. Em and ex follow the current font instead, so the result
// depends on the style pushed so far. An unknown unit gives 0.
float CHtmlPageRenderer::toPixels(const CHtmlSizeProperty* size, float reference)
{
    switch (size->unit) {
    case HtmlUnitPercent: return htmlBound(double(size->value) * reference);
    case HtmlUnitEm: return htmlBound(double(size->value) * fontHeight());
    case HtmlUnitEx: return htmlBound(double(size->value) * m_canvas->TextHeight(m_x));
    case HtmlUnitCentimetre:
    case HtmlUnitPixel: return htmlBound(size->value);
    default: return 0.0f;
    }
}

// The default is returned as it stands when the attribute is missing or is not a size. A
// percentage here is relative to the width of m_w in the current font, not to the line or page.
float CHtmlPageRenderer::sizeAttribute(const CHtmlTag* tag, int32_t id, float defaultValue)
{
    const CHtmlSizeProperty* size = sizeOf(tag->findProperty(id));
    return size ? toPixels(size, textWidth(m_w)) : defaultValue;
}

// The result has no fraction, because renderHeight cuts the height to an integer first.
float CHtmlPageRenderer::render(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform,
                                const CVector4& colour, const CVector4& secondColour)
{
    return static_cast<float>(renderHeight(canvas, root, width, transform, colour, secondColour));
}

// Runs one layout pass from the top of the page and returns the y it ended at, cut toward zero.
// The callback list is emptied even when canvas or root is null.
int32_t CHtmlPageRenderer::renderHeight(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform,
                                        const CVector4& fill, const CVector4& ink)
{
    m_callbacks->clear();
    if (!canvas || !root)
        return 0;
    m_canvas = canvas;
    m_root = root;
    m_transform = transform;
    forgetAdvances(); // the font may have changed since the last render
    if (m_fixedColours) {
        // Ink and fill are replaced whatever the caller passed, matching the colours pushColor
        // forces.
        m_ink = CVector4(1, 1, 1, 1);
        m_fill = CVector4(0, 0, 0, 0);
    } else {
        m_ink = ink;
        m_fill = fill;
        // Border colours start as the ink, so a box without a colour attribute is drawn like the
        // rest. They are written directly, not pushed, and popTo(0) does not undo them.
        for (int id = 29; id <= 32; ++id)
            m_values[id] = ink;
    }
    int32_t height = 0;
    {
        // The inner scope destroys the context and its group before m_canvas is cleared.
        SHtLayoutContext context(canvas);
        context.right = htmlBound(width);
        layoutChildren(root, context);
        // Runs even on an empty line, as the last line has not been painted yet. An empty document
        // therefore still gets the height of one line.
        finishLine(context);
        // Must run while m_canvas is set, or the restored fields would not reach the font and
        // brush.
        popTo(0, context);
        height = htmlTrunc(context.y);
    }
    m_root = nullptr;
    m_canvas = nullptr;
    return height;
}

int32_t CHtmlPageRenderer::renderText(CQelCanvas* canvas, const CQelString& text, float width,
                                      const CMatrix& transform, const CVector4& fill, const CVector4& ink)
{
    // Parser and tree live for this call only, held by the two references; a null tree makes
    // renderHeight return early.
    qel_refptr<CHtmlParser> parser = new CHtmlParser();
    qel_refptr<CHtmlTag> root = parser->parse(text);
    renderHeight(canvas, root.get(), width, transform, fill, ink);
    return 0;
}

// Each round takes the next child of the innermost open tag: text goes to layoutText, a tag to
// beginTag and then on the stack if its children are to be walked. When a frame runs out of
// children its tag is closed. The page calls this for the root and layoutTable for each cell it
// lays out, with that cell's context.
void CHtmlPageRenderer::layoutChildren(CHtmlTag* tag, SHtLayoutContext& context)
{
    // An explicit stack of the tags being laid out, so nesting costs no
    // recursion (tables nest through their cells, up to a cap).
    struct Frame {
        CHtmlTag* tag;
        size_t next;
        int depth;
        int box; // index into boxes, -1 for none
    };
    // A depth of -1 marks the starting tag, which gets neither beginTag nor endTag; its owner
    // takes care of its lines and style.
    std::vector<Frame> frames{{tag, 0, -1, -1}};
    std::vector<SHtBox> boxes;
    // Only paragraphs and tables read or write a box (beginTag, endTag), so
    // one is made fresh for them and the rest are handed this one.
    SHtBox box;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next >= frame.tag->children.size()) {
            // Copied, because pop_back destroys the frame it refers to.
            const Frame done = frame;
            frames.pop_back();
            if (done.depth >= 0) {
                // The tag is closed before its style is undone: the last line of a "center" must
                // be painted while FAlign is still 1.
                endTag(done.tag, context, done.box >= 0 ? boxes[static_cast<size_t>(done.box)] : box);
                popTo(done.depth, context);
            }
            // Boxes are opened and closed in nesting order, so the one in use is the last.
            if (done.box >= 0)
                boxes.pop_back();
            continue;
        }
        CHtmlNode* child = frame.tag->children[frame.next++].get();
        if (!child)
            continue;
        if (CHtmlText* text = child->asText()) {
            // The white space the lexer trimmed between two runs becomes one
            // space, in the font of the run it followed; none starts a line.
            const int mode = m_ints[FWhiteSpace];
            // The space owed by the previous run takes precedence over this run's own, so white
            // space on both sides of a tag, as in "a <b> b</b>", counts once.
            const float space = context.spaceOwed > 0.0f ? context.spaceOwed
                                : text->spaceBefore     ? charAdvance(u' ')
                                                        : 0.0f;
            if (space > 0.0f && context.x != context.lineStart && (mode == 0 || mode == 2))
                context.x = htmlBound(double(context.x) + space);
            layoutText(text->text, context);
            // Measured now, while the font of this run is still in force; the end of the tag may
            // change it before the next run arrives.
            context.spaceOwed = text->spaceAfter ? charAdvance(u' ') : 0.0f;
            continue;
        }
        CHtmlTag* inner = child->asTag();
        if (!inner)
            continue;
        // Taken before beginTag so that popTo removes exactly what this tag pushes.
        const int depth = m_depth;
        if (inner->id == TagP || inner->id == TagTable)
            box = SHtBox();
        // Only a paragraph needs its box until the closing tag. A table opens and closes its box
        // within beginTag.
        const bool usesBox = inner->id == TagP;
        const bool children = beginTag(inner, context, box);
        if (!children) {
            // The tag has laid out its own children, so it is closed at once and gets no frame.
            endTag(inner, context, box);
            popTo(depth, context);
            continue;
        }
        int boxIndex = -1;
        if (usesBox) {
            // Copied after beginTag, which fills in the insets and the saved position that
            // closeBox needs.
            boxes.push_back(box);
            boxIndex = static_cast<int>(boxes.size()) - 1;
        }
        // May move the frames in memory; the reference taken at the top of the loop is not used
        // after this.
        frames.push_back({inner, 0, depth, boxIndex});
    }
}

// Places one run at the pen, by white space mode: 0 wraps at spaces, 1 breaks at carriage returns
// only, 2 sets the run as a single piece, and another value places nothing. The last line is left
// open so that the next run can continue it.
void CHtmlPageRenderer::layoutText(const CQelString& text, SHtLayoutContext& context)
{
    const int mode = m_ints[FWhiteSpace];
    const char16_t* c = text.c_str();
    const int n = text.length();
    auto piece = [&](int from, int to) {
        CQelString out;
        text.copySubstring(out, from, to - from);
        return out;
    };
    if (mode == 2) {
        const float w = textWidth(text);
        const float lh = lineHeight();
        context.lineHeight = std::max(context.lineHeight, lh);
        emitText(context.x, context.y, text, context);
        context.x = htmlBound(double(context.x) + w);
        context.maxX = std::max(context.maxX, context.x);
        return;
    }
    if (mode == 1) {
        int start = 0;
        // Runs one step past the end so that the text after the last carriage return is emitted
        // too. "ab", return, "cd" gives "ab", a finished line, and "cd" on the open line. Two
        // returns in a row emit an empty run, which makes a blank line.
        for (int i = 0; i <= n; ++i) {
            const bool cut = i < n && c[i] == 13;
            if (!cut && i < n)
                continue;
            if (!cut && i == start)
                break; // nothing after the last carriage return
            const CQelString run = piece(start, i);
            const float w = textWidth(run);
            context.lineHeight = std::max(context.lineHeight, lineHeight());
            emitText(context.x, context.y, run, context);
            context.x = htmlBound(double(context.x) + w);
            context.maxX = std::max(context.maxX, context.x);
            if (cut)
                finishLine(context);
            start = i + 1;
        }
        return;
    }
    if (mode != 0)
        return;
    const float lh = lineHeight();
    // start is the first character not emitted yet and pending the width of the word from there to
    // i. The pen stays at the start of that word until it is emitted, so the whole word can still
    // move to the next line.
    int start = 0;
    double pending = 0.0;
    int i = 0;
    while (i < n) {
        const char16_t ch = c[i];
        const float w = charAdvance(ch);
        if (ch == u' ') {
            context.lineHeight = std::max(context.lineHeight, lh);
            // The word goes out together with its closing space, but textEnd stops before the
            // space so that alignment ignores it. With x at 10, a word of 30 and a space of 5,
            // textEnd is 40 and x becomes 45.
            emitText(context.x, context.y, text, context, start, i + 1 - start);
            context.textEnd = htmlBound(context.x + pending);
            context.x = htmlBound(context.x + pending + w);
            context.maxX = std::max(context.maxX, context.x);
            start = i + 1;
            pending = 0.0;
        }
        // The test on start lets a line take one character however narrow it is; without it a
        // character wider than the line would be moved down for ever.
        if (i != start && context.x + pending + w >= context.right) {
            if (context.x == context.lineStart) {
                // The word is wider than the line: cut it here.
                context.lineHeight = std::max(context.lineHeight, lh);
                emitText(context.x, context.y, text, context, start, i - start);
                context.x = context.textEnd = htmlBound(context.x + pending);
                context.maxX = std::max(context.maxX, context.x);
                finishLine(context);
                // The character that did not fit opens the next line and is already counted in
                // pending.
                start = i;
                pending = w;
                ++i;
            } else if (ch == u' ') {
                ++i; // a space never starts a line
            } else {
                // i does not advance: the same character is tried again on the new line with
                // pending kept. With right at 400, x at 380, pending 15 and w 6, the sum of 401
                // ends the line, and from x 0 it is 21 and fits.
                finishLine(context); // the word moves to the next line
            }
            continue;
        }
        if (ch != u' ')
            pending += w;
        ++i;
    }
    // The last word has no space after it to trigger its output.
    if (start < n) {
        context.lineHeight = std::max(context.lineHeight, lh);
        emitText(context.x, context.y, text, context, start, n - start);
    }
    // The pen goes on where the text ends: pending already holds the last
    // word's characters, and a closing space moved the pen past itself.
    // (Adding the last character's advance once more opened a gap after
    // every run that an inline tag ends, as in "<b>W</b>, ".)
    context.textEnd = htmlBound(context.x + pending);
    context.x = context.textEnd;
    context.maxX = std::max(context.maxX, context.textEnd);
}

// Ends the current line: paints its commands, steps y down and puts the pen at the start of the
// next line. It also works on an empty line, which is how "br" makes a blank one.
void CHtmlPageRenderer::finishLine(SHtLayoutContext& context)
{
    if (m_paint && m_canvas) {
        float dx = 0.0f;
        const float used = context.textEnd - context.left;
        // For centring, a right edge of 400 and 101 of text give 149.5, floored to 149 so that the
        // text starts on a whole unit; for right alignment the same line moves by 299.
        if (m_ints[FAlign] == 1)
            dx = htmlBound(std::floor(context.right / 2.0 - used / 2.0));
        else if (m_ints[FAlign] == 2)
            dx = htmlBound(double(context.right) - used);
        // The group's paint leaves the canvas state as it found it.
        SMetaPaintContext paint;
        paint.canvas = m_canvas;
        paint.callbacks = m_callbacks.get();
        // The shift applies to the group as a whole, so the commands themselves hold positions as
        // if aligned left.
        paint.x = dx;
        context.group->paint(paint);
    }
    // The group serves the next line (a measuring pass keeps its empty one).
    if (!context.group)
        context.group = new CMetaBitmap(m_canvas);
    else if (m_paint)
        context.group->clear(&context.spareTexts);
    // A line on which nothing set a height takes that of the current font.
    const float h = context.lineHeight != 0.0f ? context.lineHeight : fontHeight();
    // A relative line height is a factor and an absolute one is the whole step: a line of 20 steps
    // 30 with a factor of 1.5, but 24 with an absolute height of 24.
    const double step = m_ints[FRelativeLineHeight] ? double(h) * m_values[FLineHeight].x : m_values[FLineHeight].x;
    context.y = htmlBound(context.y + step);
    // The indent is read here, so one changed in the middle of a line shows from the next line on.
    resetLineStart(context);
    context.itemPending = false;
    context.lineHeight = 0.0f;
}

void CHtmlPageRenderer::finishLineIfContent(SHtLayoutContext& context)
{
    if (context.hasContent)
        finishLine(context);
}

void CHtmlPageRenderer::resetLineStart(SHtLayoutContext& context)
{
    context.x = context.lineStart = htmlBound(double(context.left) + m_values[FIndent].x);
    context.hasContent = false;
}

// Reserves a rectangle at the pen for an image or callback and returns it as left, top, right,
// bottom. A box that does not fit goes to a new line, unless the pen is already at a line start,
// and that line is ended right after it. Without wrap it stays on the line however wide it is.
CVector4 CHtmlPageRenderer::placeInlineBox(SHtLayoutContext& context, float w, float h, bool wrap)
{
    w = htmlBound(w);
    h = htmlBound(h);
    if (!wrap || context.x + w < context.right) {
        const CVector4 r(context.x, context.y, htmlBound(context.x + w), htmlBound(context.y + h));
        context.lineHeight = std::max(context.lineHeight, h);
        context.x = r.z;
        context.maxX = std::max(context.maxX, context.x);
        return r;
    }
    if (context.x != context.lineStart)
        finishLine(context);
    context.lineHeight = std::max(context.lineHeight, h);
    // Computed before finishLine moves the pen on, so the caller gets the place the box was given.
    const CVector4 r(context.x, context.y, htmlBound(context.x + w), htmlBound(context.y + h));
    context.x = context.textEnd = r.z;
    context.maxX = std::max(context.maxX, context.x);
    finishLine(context);
    return r;
}

// Overwrites only what the tag names, so the caller's defaults, such as the table border or the
// cell padding, survive. Properties apply in their stored order: a margin for one side holds
// against the general margin only when it comes after it.
void CHtmlPageRenderer::readBox(const CHtmlTag* tag, SHtBox& box)
{
    for (int side = 0; side < 4; ++side)
        box.colour[side] = m_values[FBorderTop + side];
    // Each box attribute is a group of five ids: all sides, then top,
    // bottom, left, right. Only properties of these groups are asked for
    // their class (most tags here hold none, a paragraph its alignment),
    // and the width of "w" that sizes are relative to is measured for the
    // first size read.
    auto inGroup = [](int32_t id, int32_t base) { return id >= base && id <= base + 4; };
    float reference = 0.0f;
    bool measured = false;
    for (const auto& property : tag->properties) {
        const int32_t id = property->id;
        auto apply = [&](int32_t base, auto&& set) {
            // The base id sets four sides, the next four ids one side each: 40 is two past the
            // margin base 38 and sets side 1, the bottom.
            if (id == base) {
                for (int side = 0; side < 4; ++side)
                    set(side);
            } else if (id > base && id <= base + 4) {
                set(id - base - 1);
            }
        };
        if (inGroup(id, AttrMargin) || inGroup(id, AttrPadding) || inGroup(id, AttrBorderWidth)) {
            if (const CHtmlSizeProperty* size = sizeOf(property.get())) {
                if (!measured) {
                    reference = textWidth(m_w);
                    measured = true;
                }
                const float value = toPixels(size, reference);
                // The three calls are safe to make in a row because only the group that id belongs
                // to acts on it.
                apply(AttrMargin, [&](int side) { box.margin[side] = value; });
                apply(AttrPadding, [&](int side) { box.padding[side] = value; });
                apply(AttrBorderWidth, [&](int side) { box.border[side] = value; });
            }
        } else if (inGroup(id, AttrBorderColor)) {
            if (auto* colour = dynamic_cast<const CHtmlColorProperty*>(property.get()))
                apply(AttrBorderColor, [&](int side) {
                    box.colour[side] = CVector4(colour->colour.x, colour->colour.y, colour->colour.z, 1.0f);
                });
        } else if (inGroup(id, AttrBorderStyle)) {
            if (auto* style = dynamic_cast<const CHtmlEnumProperty*>(property.get()))
                apply(AttrBorderStyle, [&](int side) { box.style[side] = style->getBorderStyle(); });
        }
    }
}

// Starts a box on a fresh line and narrows the context by its insets. The indent pushes are undone
// by the tag's popTo, but the right edge is not on the stack and is put back by closeBox.
void CHtmlPageRenderer::openBox(SHtLayoutContext& context, SHtBox& box)
{
    finishLineIfContent(context);
    box.savedX = context.x;
    box.savedY = context.y;
    box.savedRight = context.right;
    const float left = box.inset(2);
    if (left > 0.0f) {
        // The outer indent takes the old value before the next line replaces it.
        pushFloat(FOuterIndent, m_values[FIndent].x);
        pushFloat(FIndent, m_values[FIndent].x + left);
        if (!context.hasContent)
            context.x = context.lineStart = htmlBound(double(context.left) + m_values[FIndent].x);
    }
    context.y = htmlBound(double(context.y) + box.inset(0));
    context.right = htmlBound(double(context.right) - box.inset(3));
}

// Adds the bottom inset and draws the border around what was laid out since openBox. The last line
// must be finished first, since the bottom edge is taken from context.y. A tableWidth above zero
// sets the right edge by the table instead of the line.
void CHtmlPageRenderer::closeBox(SHtLayoutContext& context, SHtBox& box, float tableWidth)
{
    context.y = htmlBound(double(context.y) + box.inset(1));
    context.right = box.savedRight;
    const float L = box.savedX + box.margin[2];
    const float T = box.savedY + box.margin[0];
    const float R = tableWidth > 0.0f ? tableWidth + box.margin[3] : box.savedRight + box.margin[3];
    const float B = context.y - box.margin[1];
    // Top and bottom run the full width, while left and right fit between them, so the corners are
    // not covered twice.
    const CVector4 sides[4] = {
        {L, T, R, T + box.border[0]},
        {L, B - box.border[1], R, B},
        {L, T + box.border[0], L + box.border[2], B - box.border[1]},
        {R - box.border[3], T + box.border[0], R, B - box.border[1]},
    };
    for (int side = 0; side < 4; ++side) {
        // A side of 0.5 or thinner takes its space but is not drawn.
        if (!(box.border[side] > 0.5f))
            continue;
        if (box.style[side] == 3)
            emitRect(sides[side], box.colour[side], box.colour[side], 0.0f, false, true, false, context);
        else if (box.style[side] == 4)
            emitRect(sides[side], box.colour[side], box.colour[side], 0.0f, false, false, true, context);
    }
}

// Draws a rule on a line of its own, a plain line unless "type" picks a shape. The shapes share
// the numbers of the list markers, and type 0 draws nothing.
void CHtmlPageRenderer::layoutRule(const CHtmlTag* tag, SHtLayoutContext& context)
{
    finishLineIfContent(context);
    int32_t type = 5;
    float thickness = 2.0f, outline = 1.0f, gap = 0.0f;
    const float reference = textWidth(m_w);
    for (const auto& property : tag->properties) {
        if (auto* e = dynamic_cast<const CHtmlEnumProperty*>(property.get()); e && e->id == AttrType) {
            if (shapeOf(e->value) >= 0)
                type = shapeOf(e->value);
        } else if (const CHtmlSizeProperty* size = sizeOf(property.get())) {
            if (size->id == AttrHeight)
                thickness = toPixels(size, reference);
            else if (size->id == AttrLineWidth)
                outline = toPixels(size, reference);
            else if (size->id == AttrStartGap)
                gap = toPixels(size, reference);
        }
    }
    const float fh = fontHeight();
    const float x0 = htmlBound(double(context.left) + gap);
    const float x1 = htmlBound(double(context.left) + context.right);
    // With y at 100, a font height of 16 and a thickness of 2, the centre is 109 and the shape
    // runs from 108 to 110.
    const float centre = htmlBound(context.y + (double(fh) + thickness) / 2.0);
    const CVector4 r(x0, htmlBound(centre - thickness / 2.0), x1, htmlBound(centre + thickness / 2.0));
    if (type == 1 || type == 3)
        emitRect(r, m_fill, m_ink, outline, true, true, true, context);
    else if (type == 2 || type == 4)
        emitRect(r, m_fill, m_ink, outline, false, true, true, context);
    else if (type == 5)
        emitLine(CVector4(r.x, (r.y + r.w) / 2.0f, r.z, (r.y + r.w) / 2.0f), m_ink, outline, context);
    finishLine(context);
}

// Draws the marker at the outer indent without moving the pen, so the item's text starts at the
// list's own indent on the same line.
void CHtmlPageRenderer::layoutItem(SHtLayoutContext& context)
{
    finishLineIfContent(context);
    context.itemPending = true;
    const int32_t n = m_ints[FCounter];
    const float fh = fontHeight();
    const float K = fh / 2.0f;
    const float m = m_values[FOuterIndent].x;
    const float L = context.y + fh / 2.0f;
    // A square half as high as the font, centred on the line. With a font height of 16 and y at
    // 100 it runs from 104 to 112, and its outline is 1 wide, the minimum.
    const CVector4 box(m + 1.0f, L - K / 2.0f, m + 1.0f + K, L + K / 2.0f);
    const float width = std::max(1.0f, K / 10.0f);
    switch (m_ints[FMarker]) {
    case 1: emitRect(box, m_ink, m_ink, width, true, true, true, context); break;
    case 2: emitRect(box, m_ink, m_ink, width, false, true, true, context); break;
    case 3: emitRect(box, m_fill, m_ink, width, true, true, true, context); break;
    case 4: emitRect(box, m_fill, m_ink, width, false, true, true, context); break;
    case 5: emitLine(CVector4(m + 1.0f, L, m + 1.0f + K, L), m_ink, width, context); break;
    case 7:
    case 8:
    case 9: emitText(m, context.y, fromInt(n) + CQelString(u"."), context); break;
    case 10:
    case 11: {
        // Item 1 and anything below it give the first letter, item 3 gives "c" or "C".
        const int32_t offset = std::min(std::max(n - 1, 0), 26);
        const char16_t letter = static_cast<char16_t>((m_ints[FMarker] == 10 ? 65 : 97) + offset);
        emitText(m, context.y, CQelString() + letter + CQelString(u"."), context);
        break;
    }
    default: break;
    }
    // Changed in place, not pushed, so the count lasts to the next item. A nested list pushes its
    // own counter, and popTo brings this one back afterwards. It stops at the largest value
    // instead of overflowing.
    m_ints[FCounter] = n == std::numeric_limits<int32_t>::max() ? n : n + 1;
}

// Applies a tag's effect on style and pen before its children. Returns false when the children are
// already laid out; a tag not listed changes nothing and its children are laid out as usual. The
// caller undoes the pushes through popTo.
bool CHtmlPageRenderer::beginTag(CHtmlTag* tag, SHtLayoutContext& context, SHtBox& box)
{
    switch (tag->id) {
    case TagB: pushInt(FWeight, 900); break;
    case TagI: pushInt(FItalic, 1); break;
    case TagU: pushInt(FDecoration, 1); break;
    case TagS:
    case TagStrike: pushInt(FDecoration, 3); break;
    case TagPre: pushInt(FWhiteSpace, 1); break;
    case TagFont:
        for (const auto& property : tag->properties) {
            const int32_t id = property->id;
            if (const CHtmlSizeProperty* size = sizeOf(property.get())) {
                if (id == AttrSize) {
                    switch (size->unit) {
                    case HtmlUnitPercent:
                    // A relative size multiplies the size in force and keeps its unit mode; 0.5
                    // within a size of 12 gives 6.
                    case HtmlUnitEm: pushFloat(FFontSize, htmlBound(double(size->value) * m_values[FFontSize].x)); break;
                    case HtmlUnitEx:
                        // The mode goes first, because applyProperty works out the font size from
                        // it when FFontSize is pushed.
                        pushInt(FPixelSize, 1);
                        pushFloat(FFontSize, htmlBound(double(size->value) * m_canvas->TextHeight(m_x)));
                        break;
                    case HtmlUnitCentimetre:
                        pushInt(FPixelSize, 0);
                        pushFloat(FFontSize, size->value);
                        break;
                    default:
                        pushInt(FPixelSize, 1);
                        pushFloat(FFontSize, size->value);
                        break;
                    }
                } else if (id == AttrLetterSpacing) {
                    pushFloat(FLetterSpacing, toPixels(size, textWidth(m_w)));
                } else if (id == AttrWordSpacing) {
                    pushFloat(FWordSpacing, toPixels(size, textWidth(m_w)));
                } else if (id == AttrLineHeight) {
                    if (size->unit == HtmlUnitPercent) {
                        // The two fields are pushed together: a percentage is a factor on each
                        // line's height, another unit a fixed step for every line.
                        pushInt(FRelativeLineHeight, 1);
                        pushFloat(FLineHeight, size->value);
                    } else {
                        pushInt(FRelativeLineHeight, 0);
                        pushFloat(FLineHeight, toPixels(size, fontHeight()));
                    }
                } else if (id == AttrShiftY) {
                    pushFloat(FShiftY, toPixels(size, fontHeight()));
                }
            } else if (auto* colour = dynamic_cast<const CHtmlColorProperty*>(property.get()); colour && id == AttrColor) {
                pushColor(FTextColour, colour->colour);
            } else if (auto* face = dynamic_cast<const CHtmlStringProperty*>(property.get()); face && id == AttrFace) {
                pushString(FFace, face->text);
            }
        }
        break;
    case TagImg: {
        auto* source = dynamic_cast<CHtmlImageNameProperty*>(tag->findProperty(AttrSrc));
        CBitmapReference* bitmap = source ? source->getBitmap() : nullptr;
        // An image without a bitmap takes no space.
        if (!bitmap)
            break;
        // The bitmap's own size stands in for a missing attribute, each dimension by itself, so
        // giving only a width does not scale the height.
        const float w = sizeAttribute(tag, AttrWidth, static_cast<float>(bitmap->getWidth()));
        const float h = sizeAttribute(tag, AttrHeight, static_cast<float>(bitmap->getHeight()));
        emitBitmap(placeInlineBox(context, w, h, m_ints[FWhiteSpace] == 0), bitmap, context);
        break;
    }
    case TagCallback: {
        const float w = sizeAttribute(tag, AttrWidth, 64.0f);
        const float h = sizeAttribute(tag, AttrHeight, 64.0f);
        auto text = [&](int32_t id) {
            auto* s = findTypedProperty<CHtmlStringProperty>(tag, id);
            return s ? s->text : CQelString();
        };
        const CVector4 r = placeInlineBox(context, w, h, m_ints[FWhiteSpace] == 0);
        emitCallback(r, text(AttrId), text(AttrCallbackType), text(AttrCaption), context);
        break;
    }
    case TagBr: finishLine(context); break;
    case TagP: {
        // Comes before the alignment is pushed, so the line before the paragraph is painted with
        // its own alignment.
        finishLineIfContent(context);
        readBox(tag, box);
        openBox(context, box);
        if (auto* align = findTypedProperty<CHtmlEnumProperty>(tag, AttrAlign); align && alignmentOf(align->value) >= 0)
            pushInt(FAlign, alignmentOf(align->value));
        break;
    }
    case TagCenter:
        finishLineIfContent(context);
        pushInt(FAlign, 1);
        break;
    case TagDiv:
        for (const auto& property : tag->properties) {
            finishLineIfContent(context);
            auto* align = dynamic_cast<const CHtmlEnumProperty*>(property.get());
            if (align && align->id == AttrAlign && alignmentOf(align->value) >= 0)
                pushInt(FAlign, alignmentOf(align->value));
        }
        break;
    case TagHr: layoutRule(tag, context); break;
    case TagIndent: {
        const float wide = textWidth(m_wwww);
        const CHtmlSizeProperty* size = sizeOf(tag->findProperty(AttrWidth));
        const float amount = size ? toPixels(size, wide) : wide;
        // The indent is set before the line ends, so that the line started by finishLineIfContent
        // already begins at it; an empty line is moved by setIndent itself.
        setIndent(m_values[FIndent].x + amount, context, true);
        finishLineIfContent(context);
        break;
    }
    case TagUl:
    case TagOl: {
        const bool ordered = tag->id == TagOl;
        const float wide = textWidth(m_wwww);
        float amount = wide;
        const int32_t level = m_ints[FListLevel];
        // The default marker follows the nesting depth, counted over both kinds of list: 7 to 11
        // for "ol" and 1 to 5 for "ul", staying at the last value for deeper lists.
        int32_t marker = ordered ? std::min(level + 7, 11) : std::min(level + 1, 5);
        int32_t first = 1;
        for (const auto& property : tag->properties) {
            if (auto* e = dynamic_cast<const CHtmlEnumProperty*>(property.get()); e && e->id == AttrType) {
                const int32_t chosen = ordered ? numberingOf(e->value) : shapeOf(e->value);
                if (chosen >= 0)
                    marker = chosen;
            } else if (const CHtmlSizeProperty* size = sizeOf(property.get()); size && size->id == AttrWidth) {
                amount = toPixels(size, wide);
            } else if (auto* start = dynamic_cast<const CHtmlIntProperty*>(property.get());
                       ordered && start && start->id == AttrStart) {
                first = start->value;
            }
        }
        const int32_t next = level == std::numeric_limits<int32_t>::max() ? level : level + 1;
        if (!ordered)
            setIndent(m_values[FIndent].x + amount, context, true);
        // Level, marker and counter are pushed, so the enclosing list gets its own back when this
        // one closes. The line is not ended here; the first item does that.
        pushInt(FListLevel, next);
        pushInt(FMarker, marker);
        pushInt(FCounter, first);
        if (ordered)
            setIndent(m_values[FIndent].x + amount, context, true);
        break;
    }
    case TagLi: layoutItem(context); break;
    case TagTable: {
        finishLineIfContent(context);
        const float border = sizeAttribute(tag, AttrBorder, 1.0f);
        // The border attribute is the default for the four sides, and readBox may then replace it
        // side by side.
        for (float& side : box.border)
            side = border;
        readBox(tag, box);
        openBox(context, box);
        float width = 0.0f, height = 0.0f;
        layoutTable(tag, context, &width, &height);
        // The width from layoutTable makes the frame follow the table instead of the full line.
        closeBox(context, box, width);
        return false;
    }
    default: break;
    }
    // "hr" holds content in this dialect: what follows an unclosed rule is
    // its child and is laid out after it.
    return true;
}

// Completes the lines a tag left open. It runs before popTo, so the tag's style still applies to
// them.
void CHtmlPageRenderer::endTag(CHtmlTag* tag, SHtLayoutContext& context, SHtBox& box)
{
    switch (tag->id) {
    case TagP:
        // The last line must be counted in y before closeBox takes the bottom edge from it.
        finishLineIfContent(context);
        closeBox(context, box, 0.0f);
        break;
    case TagCenter: finishLineIfContent(context); break;
    case TagDiv: finishLine(context); break;
    case TagLi:
        // An item whose line is still open gets it ended here, even if it showed nothing but its
        // marker; one whose last line was ended already adds no blank line.
        if (context.itemPending)
            finishLine(context);
        break;
    default: break;
    }
}

// Places cells on a grid whose columns come from the "col" widths alone, so a table without a
// "colgroup" places nothing. Each cell is laid out by layoutChildren in a context of its own, and
// the lines between cells are drawn once the row edges are known. The outer frame is left to
// closeBox.
void CHtmlPageRenderer::layoutTable(CHtmlTag* table, SHtLayoutContext& context, float* tableWidth, float* tableHeight)
{
    *tableWidth = *tableHeight = 0.0f;
    const float s = sizeAttribute(table, AttrBorder, 1.0f);
    finishLineIfContent(context);
    const CHtmlTag* columns = table->findChildTag(TagColgroup);
    if (!columns || m_tableDepth >= kMaxTableNesting)
        return;
    const float reference = textWidth(m_w);
    std::vector<float> widths;
    for (const auto& child : columns->children) {
        auto* col = dynamic_cast<const CHtmlTag*>(child.get());
        if (!col || col->id != TagCol)
            continue;
        // A "col" without a width makes no column.
        if (const CHtmlSizeProperty* size = sizeOf(col->findProperty(AttrWidth)); size && widths.size() < kMaxColumns)
            widths.push_back(toPixels(size, reference));
    }
    const int n = static_cast<int>(widths.size());
    // P holds the left edge of each column, with the total width as its last entry. Widths of 50
    // and 30 with a border of 1 give 0, 51 and 82.
    std::vector<float> P(static_cast<size_t>(n) + 1, 0.0f);
    for (int i = 0; i < n; ++i)
        P[static_cast<size_t>(i) + 1] = htmlBound(double(P[static_cast<size_t>(i)]) + s + widths[static_cast<size_t>(i)]);
    std::vector<CHtmlTag*> rows;
    for (const auto& child : table->children)
        if (auto* row = dynamic_cast<CHtmlTag*>(child.get()); row && row->id == TagTr)
            rows.push_back(row);
    int m = static_cast<int>(rows.size());
    // Multiplied in 64 bits, as the row count comes from the document and the product could
    // overflow an int.
    if (n > 0 && int64_t(m) * n > kMaxGridSlots) {
        m = static_cast<int>(kMaxGridSlots / n);
        qelLogLine("html: a table of " + std::to_string(rows.size()) + " rows and " + std::to_string(n) +
                   " columns is laid out to its first " + std::to_string(m) + " rows");
    }
    struct Slot {
        // Negative means that no cell ends in this slot; the search for the row's bottom passes
        // over it.
        float bottom = -10000.0f;
        bool occupied = false;
        // Set on the top left slot of a cell, the one that also holds its rowspan and x range.
        bool origin = false;
        int32_t rowspan = 0;
        int32_t x0 = 0, x1 = 0;
    };
    std::vector<Slot> grid(static_cast<size_t>(m) * static_cast<size_t>(n));
    auto slot = [&](int row, int column) -> Slot& { return grid[static_cast<size_t>(row) * n + column]; };

    ++m_tableDepth;
    int32_t t = htmlTrunc(context.y);
    const int32_t t0 = t;
    // edges[j] is the top of row j, and the entry after the last row is the bottom of the table.
    // Whole numbers keep the lines of neighbouring cells on the same position.
    std::vector<int32_t> edges{t};
    for (int j = 0; j < m; ++j) {
        int E = 0;
        for (const auto& child : rows[static_cast<size_t>(j)]->children) {
            auto* td = dynamic_cast<CHtmlTag*>(child.get());
            if (!td || td->id != TagTd)
                continue;
            if (E >= n)
                continue;
            // Spans are cut to the grid before anything is marked or read.
            const int H = std::min(std::max(td->getIntProperty(AttrColspan, 1), 1), n - E);
            // A rowspan of 5 on the second of 3 rows becomes 2. This keeps the last spanned row in
            // the grid and its lower edge in edges.
            const int G = std::min(std::max(td->getIntProperty(AttrRowspan, 1), 1), m - j);
            // A cell that starts on a slot taken by an earlier span is not laid out; E just moves
            // past its columns.
            if (slot(j, E).occupied) {
                E += H;
                continue;
            }
            const int32_t x0 = htmlTrunc(P[static_cast<size_t>(E)]);
            const int32_t x1 = htmlTrunc(P[static_cast<size_t>(E + H)]);
            // The reference stays valid through the nested layout, because the grid is not resized
            // and an inner table has one of its own.
            Slot& first = slot(j, E);
            first.rowspan = G;
            first.x0 = x0;
            first.x1 = x1;

            SHtLayoutContext cell(m_canvas);
            cell.x = cell.left = cell.lineStart = static_cast<float>(x0);
            // Leaves out the border at the right end: from 0 to 51 with a border of 1, the cell
            // ends at 50.
            cell.right = htmlBound(double(x0) + (double(x1) - x0 - s));
            cell.y = static_cast<float>(t);
            SHtBox box;
            // The default padding grows with the border and vanishes with it; readBox may override
            // each side.
            box.padding[0] = box.padding[1] = s;
            box.padding[2] = box.padding[3] = 2.0f * s;
            readBox(td, box);
            const int depth = m_depth;
            pushFloat(FOuterIndent, m_values[FIndent].x);
            // The indent around the table is set aside, so the cell's text starts at the cell's
            // own edge. popTo below brings it back.
            pushFloat(FIndent, 0.0f);
            cell.x = cell.lineStart = cell.left;
            box.savedX = cell.x;
            box.savedY = cell.y;
            box.savedRight = cell.right;
            const float left = box.inset(2);
            if (left > 0.0f) {
                pushFloat(FOuterIndent, m_values[FIndent].x);
                pushFloat(FIndent, m_values[FIndent].x + left);
                cell.x = cell.lineStart = htmlBound(double(cell.left) + m_values[FIndent].x);
            }
            cell.y = htmlBound(double(cell.y) + box.inset(0));
            cell.right = htmlBound(double(cell.right) - box.inset(3));
            // This is where nested tables recurse; m_tableDepth, raised above, limits it.
            layoutChildren(td, cell);
            cell.y = htmlBound(double(cell.y) + box.inset(1));
            cell.right = box.savedRight;
            // Paints the cell's last line and gives an empty cell the height of one line.
            finishLine(cell);
            popTo(depth, cell);
            const float b = static_cast<float>(htmlTrunc(double(s) + cell.y));
            first.origin = true;
            for (int r = j; r < j + G; ++r)
                for (int c = E; c < E + H; ++c)
                    slot(r, c).occupied = true;
            // Only the last row of a span receives the bottom, so a tall cell over three rows does
            // not stretch the first two.
            for (int c = E; c < E + H; ++c)
                slot(j + G - 1, c).bottom = b;
            E += H;
        }
        int32_t bottom = 0;
        bool found = false;
        for (int c = 0; c < n; ++c) {
            const float value = slot(j, c).bottom;
            if (value >= 0.0f && (!found || htmlTrunc(value) > bottom)) {
                bottom = htmlTrunc(value);
                found = true;
            }
        }
        edges.push_back(bottom);
        // The next row starts one border width below this row's edge, leaving room for the line
        // drawn there.
        t = htmlTrunc(double(s) + bottom);
    }
    --m_tableDepth;
    if (s > 0.1f) {
        for (int k = 0; k < m; ++k) {
            for (int l = 0; l < n; ++l) {
                const Slot& cell = slot(k, l);
                // A spanned area is handled once, from its origin slot, so no line crosses a
                // merged cell.
                if (!cell.origin)
                    continue;
                const float r = static_cast<float>(edges[static_cast<size_t>(k)]);
                // Each cell draws its top and left line only. The first row and column draw none
                // on the outside, where the table's box has its border.
                if (k > 0)
                    emitRect(CVector4(float(cell.x0), r, float(cell.x1), r + s), m_ink, m_ink, 0.0f, false, true, false,
                             context);
                if (l > 0) {
                    // Reads the edge below the last spanned row and adds the border width, so the
                    // line reaches through the crossing.
                    const float end = static_cast<float>(edges[static_cast<size_t>(k + cell.rowspan)]) + s;
                    emitRect(CVector4(float(cell.x0), r, float(cell.x0) + s, end), m_ink, m_ink, 0.0f, false, true,
                             false, context);
                }
            }
        }
    }
    context.y = static_cast<float>(t);
    *tableWidth = P[static_cast<size_t>(n)];
    *tableHeight = htmlBound(double(t) - t0);
}

// Queues a part of a text at a position, with an underline or similar if the style asks for one. A
// negative count stands for the whole text. It does not move the pen; the caller does.
void CHtmlPageRenderer::emitText(float x, float y, const CQelString& text, SHtLayoutContext& context, int start,
                                 int count)
{
    if (!context.group)
        return;
    // Set before the test on m_paint, so a measuring pass breaks its lines in the same places as a
    // painting one.
    context.hasContent = true;
    context.itemPending = true;
    // A measuring pass drops every line's commands unpainted: none are made.
    if (!m_paint)
        return;
    // The shift moves the drawn text alone; the pen and the line height do not see it.
    const float tx = htmlBound(double(x) + m_values[FShiftX].x);
    const float ty = htmlBound(double(y) + m_values[FShiftY].x);
    CQelFont* font = m_canvas->Font();
    if (!htmlIsIdentity(font->style().matrix))
        forgetAdvances(); // measured through another matrix until now
    // The font carries the page transform just while the command is made. It goes back to identity
    // below, since layout measures in untransformed units.
    font->style().matrix = m_transform;
    if (context.spareTexts.empty()) {
        context.group->addCommand(new CMetaTextOut(tx, ty, text, start, count, m_transform));
    } else {
        // Moved out before pop_back, so the reference keeps the command alive while it changes
        // hands from the spare list to the group.
        qel_refptr<CMetaTextOut> command = std::move(context.spareTexts.back());
        context.spareTexts.pop_back();
        command->set(tx, ty, text, start, count, m_transform);
        context.group->addCommand(command.get());
    }
    font->style().matrix = htmlIdentity();
    const int decoration = m_ints[FDecoration];
    // 1 draws below the text, 2 at its top and 3 through the middle; other values draw no line.
    if (decoration < 1 || decoration > 3)
        return;
    CQelString part;
    if (count >= 0)
        text.copySubstring(part, start, count);
    const float w = textWidth(count >= 0 ? part : text);
    const float h = lineHeight();
    // A tenth of the line height but at least 1, so a height of 20 gives 2 and a height of 8 gives
    // 1.
    const float thickness = std::max(1.0f, 0.1f * h);
    float ly = ty + h;
    if (decoration == 2)
        ly = ty;
    else if (decoration == 3)
        ly = ty + std::floor(h / 2.0f);
    emitLine(CVector4(tx, ly, tx + w, ly), m_ink, thickness, context);
}

// Like the other emit methods, it does nothing in a measuring pass; otherwise the command waits in
// the group until finishLine paints it.
void CHtmlPageRenderer::emitLine(const CVector4& r, const CVector4& colour, float width, SHtLayoutContext& context)
{
    if (m_paint && context.group)
        context.group->addCommand(new CMetaLine(CVector2(r.x, r.y), CVector2(r.z, r.w), colour, width, m_transform));
}

// fill is used for the inside and outline for the edge; filled and outlined say which of the two
// are wanted, so callers that need one pass the same colour twice.
void CHtmlPageRenderer::emitRect(const CVector4& r, const CVector4& fill, const CVector4& outline, float width,
                                 bool ellipse, bool filled, bool outlined, SHtLayoutContext& context)
{
    if (m_paint && context.group)
        context.group->addCommand(new CMetaRectangle(CVector2(r.x, r.y), CVector2(r.z, r.w), CVector2(0, 0), ellipse,
                                                     filled, outlined, fill, outline, width, m_transform));
}

void CHtmlPageRenderer::emitBitmap(const CVector4& r, CBitmapReference* bitmap, SHtLayoutContext& context)
{
    if (m_paint && context.group)
        context.group->addCommand(new CMetaReferenceBitmap(r, bitmap, m_transform));
}

// Queues a placeholder for content drawn by others. finishLine hands m_callbacks to the paint of
// the group that holds it.
void CHtmlPageRenderer::emitCallback(const CVector4& r, const CQelString& id, const CQelString& type,
                                     const CQelString& caption, SHtLayoutContext& context)
{
    if (m_paint && context.group)
        context.group->addCommand(new CMetaCallback(r, id, type, caption, m_transform));
}

CHtmlDocResolver* CHtmlRendererServices::createDocResolver(CCanvasCreator* creator)
{
    return new CDefaultDocResolver(creator);
}

// Returns a new object by bare pointer for the caller to hold, as renderText does with its own
// parser in a qel_refptr.
CHtmlParser* CHtmlRendererServices::createParser(CHtmlDocResolver* resolver) { return new CHtmlParser(resolver); }

CHtmlRenderer* CHtmlRendererServices::createRenderer() { return new CHtmlPageRenderer(); }
