// The simple canvas family: a small drawing interface for memory surfaces that
// stands apart from CQelCanvas. CSimpleCanvas builds lines, rectangles,
// tessellated circles and ellipses, polygons and pixel copies on a handful of
// virtual primitives that do nothing in the base; CSimpleBinCanvas implements
// the pixel access over a caller-owned block of 8, 16, 24 or 32 bits per
// pixel. Its main use is copying a 32-bit tile into locked texture memory of
// another layout: wrap both and call drawCanvas, and setPixel converts.
//
// This is a converter of its own for its few 16-bit kinds; same-size copies
// between the bitmap formats go through DrawSegment (bitmap/PixelFormat.h).
//
// Colours are packed: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
#pragma once

#include <cstdint>
#include <memory>

#include "core/QelOB.h"
#include "text/QelString.h"

struct TSimplePoint {
    float x = 0;
    float y = 0;
};

// Drawing-state value holders. Each setter raises the changed flag when the
// value differs (the pen's setWidth and the font's setName always raise it);
// clearChanged lowers it.
class CSimpleValueHolder : public CQelOB {
public:
    explicit CSimpleValueHolder(CQelOB* owner) : m_owner(owner) {}
    CQelOB* getOwner() const { return m_owner; }
    bool isChanged() const { return m_changed; }
    virtual void clearChanged() { m_changed = false; }

protected:
    CQelOB* m_owner;
    bool m_changed = true;
};

class CSimplePen : public CSimpleValueHolder {
public:
    explicit CSimplePen(CQelOB* owner) : CSimpleValueHolder(owner) {}

    virtual void setColor(uint32_t color);
    virtual uint32_t getColor() const { return m_color; }
    virtual void setWidth(float width);
    virtual float getWidth() const { return m_width; }
    virtual void setAlpha(float alpha);
    virtual float getAlpha() const { return m_alpha; }
    virtual void setStyle(int style);
    virtual int getStyle() const { return m_style; }

private:
    uint32_t m_color = 0;
    float m_width = 1.0f;
    float m_alpha = 1.0f;
    int m_style = 0;
};

class CSimpleBrush : public CSimpleValueHolder {
public:
    explicit CSimpleBrush(CQelOB* owner) : CSimpleValueHolder(owner) {}

    virtual void setColor(uint32_t color);
    virtual uint32_t getColor() const { return m_color; }
    virtual void setAlpha(float alpha);
    virtual float getAlpha() const { return m_alpha; }
    virtual void setStyle(int style);
    virtual int getStyle() const { return m_style; }

private:
    uint32_t m_color = 0x00FFFFFF;
    float m_alpha = 1.0f;
    int m_style = 0;
};

class CSimpleFont : public CSimpleValueHolder {
public:
    explicit CSimpleFont(CQelOB* owner) : CSimpleValueHolder(owner) {}

    virtual void setColor(uint32_t color);
    virtual void setSize(int size);
    virtual void setAlpha(float alpha);
    virtual float getAlpha() const { return m_alpha; }
    virtual void setName(const CQelString& name);
    virtual void setStyle(int style);
    virtual int getStyle() const { return m_style; }

    uint32_t getColor() const { return m_color; }
    int getSize() const { return m_size; }
    CQelString getName() const { return m_name; }
    const char16_t* getNameText() const { return m_name.c_str(); }
    // A zero-terminated text; null counts as empty.
    void setName(const char16_t* name);

private:
    uint32_t m_color = 0xFF000000;
    int m_size = 8;
    CQelString m_name{u"Arial"};
    float m_alpha = 1.0f;
    int m_style = 0;
};

// Bitmap settings: two read-only values, an alpha and two integer attributes.
class CSimpleBitmap : public CQelOB {
public:
    CSimpleBitmap() = default;
    CQelOB* getOwner() const { return nullptr; }
    bool isChanged() const { return m_changed; }
    void clearChanged() { m_changed = false; }

    virtual float getFirstValue() const { return m_firstValue; }
    virtual float getSecondValue() const { return m_secondValue; }
    virtual void setFirstAttribute(int value);
    virtual void setAlpha(float alpha);
    virtual float getAlpha() const { return m_alpha; }
    virtual void setSecondAttribute(int value);
    virtual int getSecondAttribute() const { return m_secondAttribute; }
    int getFirstAttribute() const { return m_firstAttribute; }

private:
    float m_firstValue = 0;
    float m_secondValue = 0;
    float m_alpha = 1.0f;
    int m_firstAttribute = -1;
    int m_secondAttribute = 0;
    bool m_changed = true;
};

// The abstract surface. Coordinates are floats; the primitives do nothing
// here, the shapes below are built on them and so work on any surface that
// provides them.
class CSimpleCanvas : public CQelOB {
public:
    // Circles and ellipses are cut into at most this many segments.
    static constexpr int maxSegments = 100;

    CSimpleCanvas() = default;
    ~CSimpleCanvas() override;
    CSimpleCanvas(const CSimpleCanvas&) = delete;
    CSimpleCanvas& operator=(const CSimpleCanvas&) = delete;

    // The canvas owns what it is given and deletes the previous holder.
    void setPen(CSimplePen* pen);
    void setBrush(CSimpleBrush* brush);
    void setFont(CSimpleFont* font);
    CSimplePen* getPen() const { return m_pen.get(); }
    CSimpleBrush* getBrush() const { return m_brush.get(); }
    CSimpleFont* getFont() const { return m_font.get(); }

    virtual void moveTo(float /*x*/, float /*y*/) {}
    virtual void lineTo(float /*x*/, float /*y*/) {}
    // moveTo the first point, lineTo each following one.
    virtual void polyLine(const TSimplePoint* points, int count);
    // Fill, outline and a closing line back to the first point.
    virtual void polygon(const TSimplePoint* points, int count);
    virtual void polygonFill(const TSimplePoint* /*points*/, int /*count*/) {}
    virtual void setPixel(float /*x*/, float /*y*/, uint32_t /*color*/) {}
    // Leaves *color as it was where the pixel cannot be read.
    virtual void getPixel(float /*x*/, float /*y*/, uint32_t* /*color*/) const {}

    void line(float x1, float y1, float x2, float y2);
    void fillRect(float x1, float y1, float x2, float y2);
    void frameRect(float x1, float y1, float x2, float y2);
    // The fill inset by half the pen width, then the frame.
    void rectangle(float x1, float y1, float x2, float y2);
    void circleFill(float cx, float cy, float r, int segments);
    void circleLine(float cx, float cy, float r, int segments);
    void circle(float cx, float cy, float r, int segments);
    void ellipseFill(float x1, float y1, float x2, float y2, int segments);
    void ellipseLine(float x1, float y1, float x2, float y2, int segments);
    void ellipse(float x1, float y1, float x2, float y2, int segments);

    // Copies the source's pixels (0..w-1, 0..h-1) to (x+i, y+j); a source
    // pixel that cannot be read is copied as transparent black.
    void drawCanvas(const CSimpleCanvas* source, float x, float y, float w, float h);
    // Scales the source's sw x sh pixels onto w x h pixels at (x, y); a
    // target of width or height 1 samples column or row 0.
    void drawCanvasStretched(const CSimpleCanvas* source, float x, float y, float w, float h, float sw,
                             float sh);

    // The segment count a circle or ellipse is drawn with: above the cap, or
    // negative, it is the cap.
    static int segmentCount(int segments);

private:
    std::unique_ptr<CSimplePen> m_pen;
    std::unique_ptr<CSimpleBrush> m_brush;
    std::unique_ptr<CSimpleFont> m_font;
};

// A pixel surface over memory the caller owns and frees after the canvas.
// 8, 16, 24 and 32 bits per pixel are drawn. The 16-bit kind selects the
// packing of 8- and 16-bit pixels:
//   16 bits: 0 A4R4G4B4, 1 R5G6B5, 2 X1R5G5B5 (top bit 0), 3 B5G6R5,
//            4 R3G3B2 in the low byte; other kinds store 0.
//   8 bits:  0 R3G3B2, 1 alpha; other kinds store 0.
// Reading decodes 16-bit pixels as R5G6B5 whatever the kind and gives no
// colour for 8 bits. A surface without pixels, with a size below 1 or a pitch
// below width x bytes per pixel is neither drawn nor read.
class CSimpleBinCanvas final : public CSimpleCanvas {
public:
    CSimpleBinCanvas(void* pixels, int width, int height, int pitch, int bitsPerPixel);

    void setPixel(float x, float y, uint32_t color) override;
    void getPixel(float x, float y, uint32_t* color) const override;

    // A Direct3D format number (20 R8G8B8 ... 30 X4R4G4B4): the depth and
    // kind it stands for; the swap flag is cleared and the kind reset to 0 first.
    void setFormat(int code);
    // The kind (and for the byte orders of 24/32 bits the red-blue swap) that
    // the channel masks of a surface name; the depth stays.
    void setFormatFromMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

    void setSwapRedBlue(bool swap) { m_swapRedBlue = swap; }
    bool getSwapRedBlue() const { return m_swapRedBlue; }
    void setKind(int kind) { m_kind = kind; }
    int getKind() const { return m_kind; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPitch() const { return m_pitch; }
    int getBitsPerPixel() const { return m_bitsPerPixel; }
    int getBytesPerPixel() const { return m_bytesPerPixel; }
    void* getPixels() const { return m_pixels; }

    // The pixel access without the virtual call (drawCanvas between two of
    // these uses them).
    void writePixel(float x, float y, uint32_t color);
    bool readPixel(float x, float y, uint32_t* color) const;

    // drawCanvas from another bin canvas at whole-pixel offsets, where the
    // two blocks do not overlap: row by row with the source depth resolved
    // once. False when it does not apply (the caller copies pixel by pixel).
    bool copyFrom(const CSimpleBinCanvas& source, float x, float y, float w, float h);

private:
    void updateUsable();
    void store(uint8_t* p, uint32_t color) const;

    // The byte of the pixel, or null when (x, y) is off the surface; NaN and
    // infinite coordinates are off it.
    uint8_t* pixelAt(float x, float y) const;

    uint8_t* m_pixels;
    int m_width;
    int m_height;
    int m_pitch;
    int m_bitsPerPixel;
    int m_bytesPerPixel;
    bool m_swapRedBlue = false;
    int m_kind = 0;
    bool m_usable = false;
};

// The components clamped to 0..255 and packed 5-6-5 (red in the high bits).
uint16_t packRGB565(int red, int green, int blue);
// x1 <= x <= x2 and y1 <= y <= y2.
bool isPointInRect(float x, float y, float x1, float y1, float x2, float y2);
