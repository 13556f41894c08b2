// The skin set of a desktop: every bitmap the painter families draw with,
// created through the canvas (CQelCanvas::CreateCBitmap) and loaded once when
// the desktop is built, the measures derived from them, and the frame drawing
// the painters share: the nine-part gray button frame, the nine-part frame cut
// from one skin bitmap, single cells of the 8 x 8 button sheet and the inner
// rectangle of a gray button. A missing or empty bitmap gives zero measures
// and draws nothing.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"

class CQelBitmap;
class CQelCanvas;
struct DrawInfo;

class CEDesktopSkin {
public:
    // The three bitmaps of a button family (normal, pressed, hover) and the
    // inner rectangle of the normal one.
    struct SButtonFamily {
        qel_refptr<CQelBitmap> normal;
        qel_refptr<CQelBitmap> pressed;
        qel_refptr<CQelBitmap> hover;
        CIntRect inner;
    };

    // Creates and loads every bitmap through the canvas.
    explicit CEDesktopSkin(CQelCanvas* canvas);
    ~CEDesktopSkin();
    CEDesktopSkin(const CEDesktopSkin&) = delete;
    CEDesktopSkin& operator=(const CEDesktopSkin&) = delete;

    static void drawButtonFrame(CQelCanvas* canvas, int left, int top, int right, int bottom, CQelBitmap* topBottom,
                                CQelBitmap* leftRight, CQelBitmap* corners, CQelBitmap* background);
    void drawGrayButton(CQelCanvas* canvas, const CIntRect& rect);
    void drawGrayButtonState(CQelCanvas* canvas, const CIntRect& rect, bool pressed);
    static void drawSkinFrame(CQelCanvas* canvas, const CIntRect& rect, CQelBitmap* skin, const CIntRect& inner,
                              const DrawInfo& info);
    void drawButtonCell(CQelCanvas* canvas, int x, int y, int column, int row);
    void drawButtonCell(CQelCanvas* canvas, int x, int y, int column, int row, float alpha);
    CIntRect getButtonInnerRect(const CIntRect& rect) const;

    // Measures: half the gray corners bitmap, the button-sheet cell, the
    // smallest form height (the caption bitmap's height).
    int getHalfCornerWidth() const { return m_hw; }
    int getHalfCornerHeight() const { return m_hh; }
    int getCellWidth() const { return m_cellWidth; }
    int getCellHeight() const { return m_cellHeight; }
    int getCaptionHeight() const;

    // The set, in loading order.
    qel_refptr<CQelBitmap> formBottom;     // "hud/FormBottom.bmp"
    qel_refptr<CQelBitmap> formTop;        // "hud/FormTop.bmp"
    qel_refptr<CQelBitmap> formLeft;       // "hud/FormLeft.bmp"
    qel_refptr<CQelBitmap> formRight;      // "hud/FormRight.bmp"
    qel_refptr<CQelBitmap> formSymbols;    // "hud/FormSymbols.bmp"
    qel_refptr<CQelBitmap> cursor;         // "hud/Curser.bmp"
    qel_refptr<CQelBitmap> formBackground; // "hud/FormBG.bmp"
    qel_refptr<CQelBitmap> buttonSheet;    // "hud/Btns2Gray.png"
    qel_refptr<CQelBitmap> blackFrame;     // "hud/blackguiborder.png"
    CIntRect blackFrameInner;
    qel_refptr<CQelBitmap> blackHalfFrame; // "hud/blackhalfguiborder.png"
    CIntRect blackHalfFrameInner;
    qel_refptr<CQelBitmap> blackFrameDown; // "hud/blackguiborderdown.png"
    CIntRect blackFrameDownInner;
    qel_refptr<CQelBitmap> grayCorners;          // "hud/BtnCornersGray.jpg"
    qel_refptr<CQelBitmap> grayTopBottom;        // "hud/BtnTopDownGray.jpg"
    qel_refptr<CQelBitmap> grayLeftRight;        // "hud/BtnLeftRightGray.jpg"
    qel_refptr<CQelBitmap> grayCornersPressed;   // "hud/BtnCornersDGray.jpg"
    qel_refptr<CQelBitmap> grayTopBottomPressed; // "hud/BtnTopDownDGray.jpg"
    qel_refptr<CQelBitmap> grayLeftRightPressed; // "hud/BtnLeftRightDGray.jpg"
    qel_refptr<CQelBitmap> grayBackground;       // "hud/BtnBGGray.jpg"
    qel_refptr<CQelBitmap> progress;             // "hud/Progress.bmp"
    SButtonFamily blueButton;      // "hud/bluebutton.png" ...
    SButtonFamily otherButton;     // "hud/otherbutton.png" ...
    qel_refptr<CQelBitmap> colorField; // "hud/colorfield.jpg"
    SButtonFamily lightBlueButton; // "hud/lightbluebutton.png" ...
    SButtonFamily silverButton;    // "hud/silverbutton.png" ...
    SButtonFamily redButton;       // "hud/redbutton.png" ...

private:
    int32_t m_hw = 0;
    int32_t m_hh = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
};
