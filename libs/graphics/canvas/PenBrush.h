// The pen (style of lines and outlines) and the brush (style of fills) of a
// canvas, and the thirteen standard brush pictures of the stamp painting.
// Every setter that really changes a value sets the changed flag; the back
// end re-applies the style and clears it.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"

class CQelCanvas;
class CQelBitmap;

// The plain pen description of scripts.
struct TPenInfo {
    int32_t m_pencap = 0;
    int32_t m_joint = 2;
    float m_width = 1.0f;
    float m_miterlimit = 120.0f;
    CVector3 m_color{0.0f, 0.0f, 0.0f};
    float m_reserved = 1.0f;
};

// Settings records taken by assign; the two leading words are not read.
struct TPenSettings {
    int32_t lead0 = 0, lead1 = 0;
    CVector3 color;
    float alpha = 1.0f;
    float width = 1.0f;
    int32_t penMode = 0;
    int32_t cap = 0;
    int32_t joint = 2;
    float miterLimit = 120.0f;
};
struct TBrushSettings {
    int32_t lead0 = 0, lead1 = 0;
    CVector3 color{1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
};

// Joint values: 0 miter, 1 round, 2 bevel; the same value selects the ends of
// open lines (0 flat, 1 half disc, 2 square). Mode and cap are only stored.
class CQelPen : public CQelOB {
public:
    explicit CQelPen(CQelCanvas* canvas) : m_canvas(canvas) {}

    virtual void clearChanged() { m_changed = false; }
    virtual void setColor(const CVector3& c);
    virtual CVector3 getColor() { return m_color; }
    // Always marks the pen changed.
    virtual void setWidth(float w);
    virtual float getWidth() { return m_width; }
    virtual void setAlpha(float a);
    virtual float getAlpha() { return m_alpha; }
    virtual void setPenMode(int v);
    virtual int getPenMode() { return m_penMode; }
    virtual void setPenCap(int v);
    virtual int getPenCap() { return m_penCap; }
    virtual void setPenJoint(int v);
    virtual int getPenJoint() { return m_penJoint; }
    virtual void setMiterLimit(float v);
    virtual float getMiterLimit() { return m_miterLimit; }
    virtual void assign(const TPenSettings& s);
    virtual void reset();

    bool isChanged() const { return m_changed; }
    CQelCanvas* getCanvas() const { return m_canvas; }

private:
    CQelCanvas* m_canvas;
    bool m_changed = true;
    float m_alpha = 1.0f;
    CVector3 m_color{0.0f, 0.0f, 0.0f};
    float m_width = 1.0f;
    int32_t m_penMode = 0;
    int32_t m_penCap = 0;
    int32_t m_penJoint = 2;
    float m_miterLimit = 120.0f;
};

class CQelBrush : public CQelOB {
public:
    explicit CQelBrush(CQelCanvas* canvas) : m_canvas(canvas) {}

    virtual void clearChanged() { m_changed = false; }
    virtual void setColor(const CVector3& c);
    virtual CVector3 getColor() { return m_color; }
    virtual void setAlpha(float a);
    virtual float getAlpha() { return m_alpha; }
    virtual void assign(const TBrushSettings& s);
    virtual void reset();

    bool isChanged() const { return m_changed; }
    CQelCanvas* getCanvas() const { return m_canvas; }

private:
    CQelCanvas* m_canvas;
    bool m_changed = true;
    CVector3 m_color{1.0f, 1.0f, 1.0f};
    float m_alpha = 1.0f;
};

// The standard brush pictures for the stamp styles 8..20, loaded from
// "brush/circle.bmp" ... "brush/xbitmap2.bmp" through the canvas's bitmaps.
class CStdBrushes : public ReferenceQelOB {
public:
    static constexpr int kCount = 13;
    static const char16_t* const kFiles[kCount];

    explicit CStdBrushes(CQelCanvas* canvas);
    ~CStdBrushes() override;

    // The picture of style 8..20; null for any other style.
    CQelBitmap* getBrush(int style);

private:
    qel_refptr<CQelBitmap> m_brushes[kCount];
};
