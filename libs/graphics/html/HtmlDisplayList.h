// The display list of the HTML renderer: commands recorded with the canvas
// state in force (font, pen, brush), gathered in groups (one per line of
// text) that are painted at an offset. Callback commands draw nothing; they
// register their area, in canvas coordinates, in a CCallbackInfo.
//
// Matrices act by their 2D affine part: (x, y) -> (m0 x + m1 y + m3,
// m4 x + m5 y + m7).
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CBitmapReference;
class CQelCanvas;
class CCallbackInfo;
class CMetaBitmap;
class CMetaTextOut;

// A snapshot of the canvas state that text and shapes depend on. The font
// matrix is the font's style matrix; the text-matrix flag of the snapshot is
// kept for the record (this system's fonts always draw through their
// matrix, an identity when no transform is wanted).
class CCanvasProperty : public ReferenceQelOB {
public:
    void capture(CQelCanvas* canvas);
    void apply(CQelCanvas* canvas) const;

    CQelString fontName = CQelString(u"!Arial");
    float fontSize = 8.0f;
    bool pixelSize = false;
    bool bold = false;
    bool italic = false;
    CVector3 fontColour{0.0f, 0.0f, 0.0f};
    float penWidth = 1.0f;
    CVector3 penColour{0.0f, 0.0f, 0.0f};
    float penAlpha = 1.0f;
    CVector3 brushColour{1.0f, 1.0f, 1.0f};
    float brushAlpha = 1.0f;
    CMatrix fontMatrix;
    bool textMatrix = true;
};

struct SMetaPaintContext {
    CQelCanvas* canvas = nullptr;
    CCallbackInfo* callbacks = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

class CMetaCommand : public ReferenceQelOB {
public:
    // Applies the recorded state; the commands then draw.
    virtual void paint(const SMetaPaintContext& context);
    // Takes the state of the group's canvas.
    virtual void captureState(CMetaBitmap* group);
    // The command as a text command, or null.
    virtual CMetaTextOut* asTextOut() { return nullptr; }

    CCanvasProperty state;
};

// A group of commands over a canvas (not counted), painted at an offset; its
// paint leaves the canvas state as it found it.
class CMetaBitmap : public CMetaCommand {
public:
    CMetaBitmap(CQelCanvas* canvas, float x = 0.0f, float y = 0.0f) : m_canvas(canvas), m_x(x), m_y(y) {}
    void addCommand(CMetaCommand* command);
    // Drops every command (the group is used again for the next line); text
    // commands only the group holds go to spare, when given, to be used again.
    void clear(std::vector<qel_refptr<CMetaTextOut>>* spare = nullptr);
    void paint(const SMetaPaintContext& context) override;
    CQelCanvas* getCanvas() const { return m_canvas; }
    int getCount() const { return static_cast<int>(m_commands.size()); }

private:
    std::vector<qel_refptr<CMetaCommand>> m_commands;
    CQelCanvas* m_canvas;
    float m_x, m_y;
};

// Paints the text, or count units of it from start (count -1: all of it),
// so that the pieces of one run share its string.
class CMetaTextOut : public CMetaCommand {
public:
    CMetaTextOut(float x, float y, const CQelString& text, const CMatrix& matrix)
        : x(x), y(y), text(text), matrix(matrix)
    {
    }
    CMetaTextOut(float x, float y, const CQelString& text, int32_t start, int32_t count, const CMatrix& matrix)
        : x(x), y(y), text(text), matrix(matrix), start(start), count(count)
    {
    }
    void paint(const SMetaPaintContext& context) override;
    CMetaTextOut* asTextOut() override { return this; }
    // Makes a spare command new, as the constructor would (the state is
    // taken when it is added to a group).
    void set(float atX, float atY, const CQelString& run, int32_t from, int32_t units, const CMatrix& transform)
    {
        x = atX, y = atY, text = run, start = from, count = units, matrix = transform;
    }
    float x, y;
    CQelString text;
    CMatrix matrix;
    int32_t start = 0;
    int32_t count = -1;
};

class CMetaLine : public CMetaCommand {
public:
    CMetaLine(const CVector2& from, const CVector2& to, const CVector4& colour, float width, const CMatrix& matrix)
        : matrix(matrix), from(from), to(to), colour(colour), width(width)
    {
    }
    void paint(const SMetaPaintContext& context) override;
    CMatrix matrix;
    CVector2 from, to;
    CVector4 colour;
    float width;
};

class CMetaRectangle : public CMetaCommand {
public:
    CMetaRectangle(const CVector2& corner1, const CVector2& corner2, const CVector2& radii, bool ellipse, bool fill,
                   bool outline, const CVector4& fillColour, const CVector4& outlineColour, float outlineWidth,
                   const CMatrix& matrix)
        : matrix(matrix), corner1(corner1), corner2(corner2), radii(radii), fill(fill), outline(outline),
          ellipse(ellipse), fillColour(fillColour), outlineColour(outlineColour), outlineWidth(outlineWidth)
    {
    }
    void paint(const SMetaPaintContext& context) override;
    CMatrix matrix;
    CVector2 corner1, corner2, radii;
    bool fill, outline, ellipse;
    CVector4 fillColour, outlineColour;
    float outlineWidth;
};

// A bitmap stretched over a rectangle; the matrix moves it, it neither
// scales nor turns it.
class CMetaReferenceBitmap : public CMetaCommand {
public:
    CMetaReferenceBitmap(const CVector4& rectangle, CBitmapReference* bitmap, const CMatrix& matrix);
    ~CMetaReferenceBitmap() override;
    void paint(const SMetaPaintContext& context) override;
    CMatrix matrix;
    CVector4 rectangle; // x1, y1, x2, y2

private:
    CBitmapReference* m_bitmap; // counted by hand: the type stays declared only here
};

class CMetaCallback : public CMetaCommand {
public:
    CMetaCallback(const CVector4& rectangle, const CQelString& id, const CQelString& type, const CQelString& caption,
                  const CMatrix& matrix)
        : matrix(matrix), rectangle(rectangle), id(id), type(type), caption(caption)
    {
    }
    void paint(const SMetaPaintContext& context) override;
    CMatrix matrix;
    CVector4 rectangle;
    CQelString id, type, caption;
};

class CCallbackInfoEntry : public ReferenceQelOB {
public:
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0; // left, top, right, bottom on the canvas
    CQelString id, type, caption;
};

// The callback areas of the last painted page, in paint order.
class CCallbackInfo : public ReferenceQelOB {
public:
    int getCount() const { return static_cast<int>(m_entries.size()); }
    // Null for an index outside 0 .. count - 1.
    CCallbackInfoEntry* getEntry(int index) const;
    void addEntry(const CVector4& rectangle, const CQelString& id, const CQelString& type, const CQelString& caption);
    void clear() { m_entries.clear(); }

private:
    std::vector<qel_refptr<CCallbackInfoEntry>> m_entries;
};

// (x, y) through the 2D affine part of m.
CVector2 htmlMapPoint(const CMatrix& m, float x, float y);

// The identity, made once: fonts are put back to it after every piece of
// text, and a matrix made anew is a call per piece.
inline const CMatrix& htmlIdentity()
{
    static const CMatrix identity;
    return identity;
}
// m == CMatrix(), element by element, without making one.
inline bool htmlIsIdentity(const CMatrix& m)
{
    for (int i = 0; i < 16; ++i)
        if (!(m.m[i] == (i % 5 == 0 ? 1.0f : 0.0f)))
            return false;
    return true;
}
