// The HTML layout engine behind CHtmlRenderer (html/Html.h): one top-down
// pass per call with a pen moving along lines; each line's commands are
// recorded in a group (html/HtmlDisplayList.h) that is shifted for the
// line's alignment and painted when the line is finished, or dropped when
// the call only measures. Painting calls fill the callback list with the
// screen areas of "callback" tags.
//
// Protocol: set the canvas font and brush as the page's base style, call
// setPaint(false) and render to measure, then setPaint(true) and render to
// paint, then read getCallbackInfo(). Main thread; one call at a time.
//
// Every size read from a page is made finite and bounded before use, and
// every conversion to an integer saturates (NaN gives 0), so no attribute
// value can overflow the layout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "html/Html.h"
#include "html/HtmlDisplayList.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CHtmlSizeProperty;
struct SHtBox;
struct SHtLayoutContext;

class CHtmlPageRenderer : public CHtmlRenderer {
public:
    // The number of saved style values; pushes beyond it are ignored.
    static constexpr int kStackSize = 1024;

    CHtmlPageRenderer();
    ~CHtmlPageRenderer() override;

    void setPaint(bool paint) override { m_paint = paint; }
    bool getPaint() const { return m_paint; }
    void setFixedColors(bool on) { m_fixedColours = on; }
    bool getFixedColors() const { return m_fixedColours; }

    // Lays the root's children out to the width; gives the height used
    // (truncated). colour fills hollow markers and rule shapes, secondColour
    // draws decorations, markers, rules and grid lines.
    float render(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform, const CVector4& colour,
                 const CVector4& secondColour) override;
    int32_t renderHeight(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform,
                         const CVector4& fill, const CVector4& ink);
    // Parses the text (no resolver: images place nothing) and renders it;
    // gives 0.
    int32_t renderText(CQelCanvas* canvas, const CQelString& text, float width, const CMatrix& transform,
                       const CVector4& fill, const CVector4& ink);

    CCallbackInfo* getCallbackInfo() const { return m_callbacks.get(); }
    int getStackDepth() const { return m_depth; }

private:
    struct SPropertyStack {
        int32_t id = 0;
        int32_t savedInt = 0;
        CVector4 savedValue;
        CQelString savedText;
    };

    // Style fields by id (see the .cpp for the table).
    enum { kFieldCount = 45 };

    void resetStyle();
    void pushInt(int id, int32_t value);
    void pushFloat(int id, float value);
    void pushColor(int id, const CVector3& rgb);
    void pushString(int id, const CQelString& text);
    void popTo(int depth, SHtLayoutContext& context);
    void applyProperty(int id);
    void setIndent(float indent, SHtLayoutContext& context, bool push);

    float textWidth(const CQelString& text);
    // The advance of one code unit in the font in force; those of the first
    // 128 are kept per font (size, pixel flag, weight, slant, face) until
    // the epoch changes. A kept one is read here, inline, as the wrapping
    // asks for every code unit of a page; measureAdvance does the rest.
    float charAdvance(char16_t c)
    {
        if (c < 128 && m_currentWidths) {
            const float advance = m_currentWidths[c];
            if (advance >= 0.0f)
                return advance;
        }
        return measureAdvance(c);
    }
    float measureAdvance(char16_t c);
    float lineHeight();
    float fontHeight();
    float toPixels(const CHtmlSizeProperty* size, float reference);
    float sizeAttribute(const CHtmlTag* tag, int32_t id, float defaultValue);

    void layoutChildren(CHtmlTag* tag, SHtLayoutContext& context);
    // Before the children; false when the children are not laid out.
    bool beginTag(CHtmlTag* tag, SHtLayoutContext& context, SHtBox& box);
    void endTag(CHtmlTag* tag, SHtLayoutContext& context, SHtBox& box);
    void layoutText(const CQelString& text, SHtLayoutContext& context);
    void finishLine(SHtLayoutContext& context);
    void finishLineIfContent(SHtLayoutContext& context);
    void resetLineStart(SHtLayoutContext& context);
    CVector4 placeInlineBox(SHtLayoutContext& context, float w, float h, bool wrap);

    void readBox(const CHtmlTag* tag, SHtBox& box);
    void openBox(SHtLayoutContext& context, SHtBox& box);
    void closeBox(SHtLayoutContext& context, SHtBox& box, float tableWidth);
    void layoutRule(const CHtmlTag* tag, SHtLayoutContext& context);
    void layoutItem(SHtLayoutContext& context);
    void layoutTable(CHtmlTag* table, SHtLayoutContext& context, float* width, float* height);

    // Paints the text, or count units of it from start (count -1: all).
    void emitText(float x, float y, const CQelString& text, SHtLayoutContext& context, int start = 0,
                  int count = -1);
    void emitLine(const CVector4& r, const CVector4& colour, float width, SHtLayoutContext& context);
    void emitRect(const CVector4& r, const CVector4& fill, const CVector4& outline, float width, bool ellipse,
                  bool filled, bool outlined, SHtLayoutContext& context);
    void emitBitmap(const CVector4& r, CBitmapReference* bitmap, SHtLayoutContext& context);
    void emitCallback(const CVector4& r, const CQelString& id, const CQelString& type, const CQelString& caption,
                      SHtLayoutContext& context);

    bool m_fixedColours = false;
    bool m_paint = true;
    int32_t m_ints[kFieldCount] = {};
    CVector4 m_values[kFieldCount]; // floats in x, colours in x, y, z (and w)
    CQelString m_face;
    CHtmlTag* m_root = nullptr;
    CMatrix m_transform;
    CQelCanvas* m_canvas = nullptr;
    std::vector<SPropertyStack> m_stack;
    CVector4 m_ink{0.0f, 0.0f, 0.0f, 1.0f};
    CVector4 m_fill{1.0f, 1.0f, 1.0f, 1.0f};
    int m_depth = 0;
    int m_tableDepth = 0;
    // The advances kept; dropped at a new render and when a text leaves a
    // transformed font matrix. m_currentWidths are the font in force's
    // (null: to be looked up, after a font field was applied); they point
    // into m_advances, which changes only where they are set again.
    struct SAdvances {
        float size;
        bool pixelSize, bold, italic;
        uint64_t face; // m_faceCount when measured
        float width[128];
    };
    std::vector<SAdvances> m_advances;
    float* m_currentWidths = nullptr;
    uint64_t m_faceCount = 0; // raised when the face is applied
    void forgetAdvances()
    {
        m_advances.clear();
        m_currentWidths = nullptr;
    }
    // The texts measured for line heights and relative sizes, made once: a
    // text made anew is a heap block each time.
    const CQelString m_noText;
    const CQelString m_w{u"w"};
    const CQelString m_wwww{u"wwww"};
    const CQelString m_x{u"x"};
    qel_refptr<CCallbackInfo> m_callbacks;
};

// The real services: the default resolver, the parser and this renderer.
class CHtmlRendererServices : public CHtmlServices {
public:
    CHtmlDocResolver* createDocResolver(CCanvasCreator* creator) override;
    CHtmlParser* createParser(CHtmlDocResolver* resolver) override;
    CHtmlRenderer* createRenderer() override;
};

// A float made finite and kept within +-1e6 (NaN gives 0).
float htmlBound(double value);
// Truncation toward zero that saturates at the int32 limits; NaN gives 0.
int32_t htmlTrunc(double value);
