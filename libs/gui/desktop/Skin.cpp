#include "desktop/Skin.h"

#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"

namespace {

// A bitmap of the skin, created through the canvas (so it belongs to the
// canvas's back end) and loaded deferred with the skins' options, or the
// cursor's (black is transparent). A bitmap that has no pixels after the
// load (a missing file) is dropped: the member stays null, so whoever draws
// with the skin skips it like any missing object.
qel_refptr<CQelBitmap> loadSkinBitmap(CQelCanvas* canvas, const char16_t* name, bool cursor = false)
{
    qel_refptr<CQelBitmap> bitmap = canvas ? canvas->CreateCBitmap() : nullptr;
    if (!bitmap)
        return bitmap;
    if (cursor)
        bitmap->loadFromFileDeferred(CQelString(name), true, false, 1);
    else
        bitmap->loadFromFileDeferred(CQelString(name), true, true, 0);
    if (bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        bitmap = nullptr;
    return bitmap;
}

int widthOf(CQelBitmap* bitmap) { return bitmap ? bitmap->getWidth() : 0; }
int heightOf(CQelBitmap* bitmap) { return bitmap ? bitmap->getHeight() : 0; }
bool isDrawable(CQelBitmap* bitmap) { return widthOf(bitmap) > 0 && heightOf(bitmap) > 0; }

// The inner rectangle of a framed skin: inset by 5 on every side; empty for
// a bitmap without pixels.
CIntRect innerRectOf(CQelBitmap* bitmap)
{
    return isDrawable(bitmap) ? bitmap->getRect(5) : CIntRect(0, 0, 0, 0);
}

CEDesktopSkin::SButtonFamily loadFamily(CQelCanvas* canvas, const char16_t* normal, const char16_t* pressed,
                                        const char16_t* hover)
{
    CEDesktopSkin::SButtonFamily family;
    family.normal = loadSkinBitmap(canvas, normal);
    family.pressed = loadSkinBitmap(canvas, pressed);
    family.hover = loadSkinBitmap(canvas, hover);
    family.inner = innerRectOf(family.normal.get());
    return family;
}

// One part of a frame: nothing when the part has no area on screen or in the
// bitmap (a frame smaller than its borders, a border of width 0).
void stretchPart(CQelCanvas* canvas, CQelBitmap* bitmap, int dl, int dt, int dr, int db, int sl, int st, int sr,
                 int sb, const DrawInfo& info)
{
    if (dr <= dl || db <= dt || sr <= sl || sb <= st)
        return;
    canvas->DrawStretch(CRect(static_cast<float>(dl), static_cast<float>(dt), static_cast<float>(dr),
                              static_cast<float>(db)),
                        CRect(static_cast<float>(sl), static_cast<float>(st), static_cast<float>(sr),
                              static_cast<float>(sb)),
                        bitmap, info);
}

void repeatPart(CQelCanvas* canvas, CQelBitmap* bitmap, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    canvas->DrawRepeat(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                       static_cast<float>(height), bitmap, di_normal());
}

} // namespace

CEDesktopSkin::CEDesktopSkin(CQelCanvas* canvas)
{
    formBottom = loadSkinBitmap(canvas, u"hud/FormBottom.bmp");
    formTop = loadSkinBitmap(canvas, u"hud/FormTop.bmp");
    formLeft = loadSkinBitmap(canvas, u"hud/FormLeft.bmp");
    formRight = loadSkinBitmap(canvas, u"hud/FormRight.bmp");
    formSymbols = loadSkinBitmap(canvas, u"hud/FormSymbols.bmp");
    cursor = loadSkinBitmap(canvas, u"hud/Curser.bmp", true);
    formBackground = loadSkinBitmap(canvas, u"hud/FormBG.bmp");
    buttonSheet = loadSkinBitmap(canvas, u"hud/Btns2Gray.png");
    m_cellWidth = widthOf(buttonSheet.get()) / 8;
    m_cellHeight = heightOf(buttonSheet.get()) / 8;
    blackFrame = loadSkinBitmap(canvas, u"hud/blackguiborder.png");
    blackFrameInner = innerRectOf(blackFrame.get());
    blackHalfFrame = loadSkinBitmap(canvas, u"hud/blackhalfguiborder.png");
    blackHalfFrameInner = innerRectOf(blackHalfFrame.get());
    blackFrameDown = loadSkinBitmap(canvas, u"hud/blackguiborderdown.png");
    blackFrameDownInner = innerRectOf(blackFrameDown.get());
    grayCorners = loadSkinBitmap(canvas, u"hud/BtnCornersGray.jpg");
    m_hw = widthOf(grayCorners.get()) / 2;
    m_hh = heightOf(grayCorners.get()) / 2;
    grayTopBottom = loadSkinBitmap(canvas, u"hud/BtnTopDownGray.jpg");
    grayLeftRight = loadSkinBitmap(canvas, u"hud/BtnLeftRightGray.jpg");
    grayCornersPressed = loadSkinBitmap(canvas, u"hud/BtnCornersDGray.jpg");
    grayTopBottomPressed = loadSkinBitmap(canvas, u"hud/BtnTopDownDGray.jpg");
    grayLeftRightPressed = loadSkinBitmap(canvas, u"hud/BtnLeftRightDGray.jpg");
    grayBackground = loadSkinBitmap(canvas, u"hud/BtnBGGray.jpg");
    progress = loadSkinBitmap(canvas, u"hud/Progress.bmp");
    blueButton = loadFamily(canvas, u"hud/bluebutton.png", u"hud/bluebuttonpressed.png", u"hud/bluebuttonhover.png");
    otherButton =
        loadFamily(canvas, u"hud/otherbutton.png", u"hud/otherbuttonpressed.png", u"hud/otherbuttonhover.png");
    colorField = loadSkinBitmap(canvas, u"hud/colorfield.jpg");
    lightBlueButton = loadFamily(canvas, u"hud/lightbluebutton.png", u"hud/lightbluebuttonpressed.png",
                                 u"hud/lightbluebuttonhover.png");
    silverButton =
        loadFamily(canvas, u"hud/silverbutton.png", u"hud/silverbuttonpressed.png", u"hud/silverbuttonhover.png");
    redButton = loadFamily(canvas, u"hud/redbutton.png", u"hud/redbuttonpressed.png", u"hud/redbuttonhover.png");
}

CEDesktopSkin::~CEDesktopSkin() = default;

int CEDesktopSkin::getCaptionHeight() const { return heightOf(formTop.get()); }

void CEDesktopSkin::drawButtonFrame(CQelCanvas* canvas, int left, int top, int right, int bottom,
                                    CQelBitmap* topBottom, CQelBitmap* leftRight, CQelBitmap* corners,
                                    CQelBitmap* background)
{
    if (!canvas)
        return;
    const int hw = static_cast<int>(static_cast<float>(widthOf(corners)) * 0.5f);
    const int hh = static_cast<int>(static_cast<float>(heightOf(corners)) * 0.5f);
    const int iw = right - left - 2 * hw;
    const int ih = bottom - top - 2 * hh;
    const DrawInfo& info = di_normal();
    if (isDrawable(corners)) {
        stretchPart(canvas, corners, left, top, left + hw, top + hh, 0, 0, hw, hh, info);
        stretchPart(canvas, corners, left, bottom - hh, left + hw, bottom, 0, hh, hw, 2 * hh, info);
        stretchPart(canvas, corners, right - hw, bottom - hh, right, bottom, hw, hh, 2 * hw, 2 * hh, info);
        stretchPart(canvas, corners, right - hw, top, right, top + hh, hw, 0, 2 * hw, hh, info);
    }
    if (isDrawable(topBottom)) {
        repeatPart(canvas, topBottom, left + hw, top, iw, hh);
        stretchPart(canvas, topBottom, left + hw, bottom - hh, right - hw, bottom, 0, hh, iw, 2 * hh, info);
    }
    if (isDrawable(leftRight)) {
        repeatPart(canvas, leftRight, left, top + hh, hw, ih);
        stretchPart(canvas, leftRight, right - hw, top + hh, right, bottom - hh, hw, 0, 2 * hw, ih, info);
    }
    if (isDrawable(background))
        repeatPart(canvas, background, left + hw, top + hh, iw, ih);
}

void CEDesktopSkin::drawGrayButton(CQelCanvas* canvas, const CIntRect& rect)
{
    drawButtonFrame(canvas, rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_max.y, grayTopBottom.get(),
                    grayLeftRight.get(), grayCorners.get(), grayBackground.get());
}

void CEDesktopSkin::drawGrayButtonState(CQelCanvas* canvas, const CIntRect& rect, bool pressed)
{
    if (!pressed) {
        drawGrayButton(canvas, rect);
        return;
    }
    drawButtonFrame(canvas, rect.m_min.x, rect.m_min.y, rect.m_max.x, rect.m_max.y, grayTopBottomPressed.get(),
                    grayLeftRightPressed.get(), grayCornersPressed.get(), grayBackground.get());
}

void CEDesktopSkin::drawSkinFrame(CQelCanvas* canvas, const CIntRect& r, CQelBitmap* skin, const CIntRect& inner,
                                  const DrawInfo& info)
{
    const int W = widthOf(skin), H = heightOf(skin);
    const int il = inner.m_min.x, it = inner.m_min.y, ir = inner.m_max.x, ib = inner.m_max.y;
    // The inner rectangle must split the bitmap into nine parts.
    if (!canvas || W <= 0 || H <= 0 || il < 0 || it < 0 || ir > W || ib > H || il > ir || it > ib)
        return;
    const int bw = W - ir, bh = H - ib;
    const int L = r.m_min.x, T = r.m_min.y, R = r.m_max.x, B = r.m_max.y;
    // Corners at their natural size.
    stretchPart(canvas, skin, L, T, L + il, T + it, 0, 0, il, it, info);
    stretchPart(canvas, skin, R - bw, T, R, T + it, ir, 0, W, it, info);
    stretchPart(canvas, skin, L, B - bh, L + il, B, 0, ib, il, H, info);
    stretchPart(canvas, skin, R - bw, B - bh, R, B, ir, ib, W, H, info);
    // Edges stretched along their length.
    stretchPart(canvas, skin, L, T + it, L + il, B - bh, 0, it, il, ib, info);
    stretchPart(canvas, skin, R - bw, T + it, R, B - bh, ir, it, W, ib, info);
    stretchPart(canvas, skin, L + il, T, R - bw, T + it, il, 0, ir, it, info);
    stretchPart(canvas, skin, L + il, B - bh, R - bw, B, il, ib, ir, H, info);
    // The centre.
    stretchPart(canvas, skin, L + il, T + it, R - bw, B - bh, il, it, ir, ib, info);
}

void CEDesktopSkin::drawButtonCell(CQelCanvas* canvas, int x, int y, int column, int row)
{
    drawButtonCell(canvas, x, y, column, row, 1.0f);
}

void CEDesktopSkin::drawButtonCell(CQelCanvas* canvas, int x, int y, int column, int row, float alpha)
{
    if (!canvas || !buttonSheet || m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    const int cw = m_cellWidth, ch = m_cellHeight;
    const CRect destination(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + cw),
                            static_cast<float>(y + ch));
    const CRect source(static_cast<float>(column * cw), static_cast<float>(row * ch),
                       static_cast<float>((column + 1) * cw), static_cast<float>((row + 1) * ch));
    if (alpha > 0.99f)
        canvas->DrawStretch(destination, source, buttonSheet.get(), di_normal());
    else
        canvas->DrawStretch(destination, source, buttonSheet.get(), di_alpha_combine(alpha));
}

CIntRect CEDesktopSkin::getButtonInnerRect(const CIntRect& r) const
{
    const double cw = widthOf(grayCorners.get()), ch = heightOf(grayCorners.get());
    return CIntRect(static_cast<int>(r.m_min.x + cw * 0.5), static_cast<int>(r.m_min.y + ch * 0.5),
                    static_cast<int>(r.m_max.x - cw * 0.5), static_cast<int>(r.m_max.y - ch * 0.5));
}
