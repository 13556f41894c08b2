#include "desktop/Skin.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"

CEDesktopSkin::CEDesktopSkin(CQelCanvas* /*canvas*/) {}
CEDesktopSkin::~CEDesktopSkin() = default;

void CEDesktopSkin::drawButtonFrame(CQelCanvas* /*canvas*/, int /*left*/, int /*top*/, int /*right*/, int /*bottom*/,
                                    CQelBitmap* /*topBottom*/, CQelBitmap* /*leftRight*/, CQelBitmap* /*corners*/,
                                    CQelBitmap* /*background*/)
{
}

void CEDesktopSkin::drawGrayButton(CQelCanvas* /*canvas*/, const CIntRect& /*rect*/) {}
void CEDesktopSkin::drawGrayButtonState(CQelCanvas* /*canvas*/, const CIntRect& /*rect*/, bool /*pressed*/) {}
void CEDesktopSkin::drawSkinFrame(CQelCanvas* /*canvas*/, const CIntRect& /*rect*/, CQelBitmap* /*skin*/,
                                  const CIntRect& /*inner*/, const DrawInfo& /*info*/)
{
}
void CEDesktopSkin::drawButtonCell(CQelCanvas* /*canvas*/, int /*x*/, int /*y*/, int /*column*/, int /*row*/) {}
void CEDesktopSkin::drawButtonCell(CQelCanvas* /*canvas*/, int /*x*/, int /*y*/, int /*column*/, int /*row*/,
                                   float /*alpha*/)
{
}
CIntRect CEDesktopSkin::getButtonInnerRect(const CIntRect& rect) const { return rect; }
int CEDesktopSkin::getCaptionHeight() const { return 0; }
