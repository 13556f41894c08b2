// CEBitmapDesktopPainter: the desktop painter of the start screen and of a
// local game's desktop. Behind all forms it fills the screen with slowly
// circling, cross-fading cloud pictures, puts a banner at the top and shows
// a panel of help pages at the right that change by themselves every 7.5
// seconds. Everything runs on the desktop clock, so it stands still while
// the desktop is not painted.
//
// Clouds: a new random cloud every 3 to 5 seconds fades in over 4 seconds
// while the previous one holds for 1 second and fades out over 4. Every
// picture shows a window of a quarter of its area, stretched over the whole
// desktop with the first cloud's proportions; the window's corner circles
// once every 10 pi seconds, each cloud index 2 radians ahead of the one
// before. A first cloud without size is not drawn: the desktop is filled
// with the background colour instead, as it is when there are no clouds (then
// nothing else is drawn) or in display modes other than 2.
//
// Help pages: in a half-white panel at the right, the current page; every
// 7.5 seconds the next one, the old page fading out over half a second and
// the new one in over the next half second. The first page is a random one.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/Painter.h"
#include "text/QelString.h"
#include "time/ListTimeControls.h"

class CBitmapReference;
class CEDesktop;
class CEDesktopHelpText;
class CEDesktopLink;
class CHtmlServices;

class CEBitmapDesktopPainter : public CEDesktopPainter {
public:
    // The cloud and help controls read the clock of this desktop.
    explicit CEBitmapDesktopPainter(CEDesktop* desktop);
    ~CEBitmapDesktopPainter() override;

    // Appends a cloud picture (counted) and switches its bitmap's
    // compression off.
    virtual void addCloud(CBitmapReference* cloud);
    // Replaces the banner (counted); null removes it.
    virtual void setBanner(CBitmapReference* banner);
    // Appends a help page made of the title, the picture and the HTML page
    // file, through the installed HTML services.
    virtual void addHelpPage(const CQelString& title, CBitmapReference* picture, const CQelString& fileName);
    // The same with the HTML services given (tests pass their double).
    void addHelpPage(const CQelString& title, CBitmapReference* picture, const CQelString& fileName,
                     CHtmlServices* html);

    void paintBackground(CEDesktop* desktop, CQelCanvas* canvas) override;

    // 2 (the clouds) unless the creator sets another mode; other modes fill
    // the desktop with the background colour in place of the clouds.
    void setDisplayMode(int mode) { m_displayMode = mode; }
    int getDisplayMode() const { return m_displayMode; }
    // Black; nothing sets it.
    const CVector3& getBackgroundColour() const { return m_backgroundColour; }

    // The desktop given to the constructor; null once it is gone.
    CEDesktop* getDesktop() const;
    int getCloudCount() const { return static_cast<int>(m_clouds.size()); }
    int getHelpPageCount() const { return static_cast<int>(m_pages.size()); }
    CEDesktopHelpText* getHelpPage(int index) const;
    CBitmapReference* getBanner() const { return m_banner.get(); }
    CListTimeControl<int>* getCloudControl() const { return m_cloudControl.get(); }
    CListQueueTimeControl<int>* getHelpControl() const { return m_helpControl.get(); }
    double getNextCloudChange() const { return m_nextCloudChange; }
    int getHelpPageIndex() const { return m_pageIndex; }
    double getLastPageChange() const { return m_lastPageChange; }

    // The page area's offsets: left and right from the canvas's right edge,
    // top from its top, bottom from its bottom; the panel reaches 16 pixels
    // beyond the area at the sides and the top.
    static constexpr float kPageLeft = 434.0f, kPageRight = 50.0f, kPageTop = 256.0f, kPageBottom = 16.0f;
    static constexpr float kPanelLeft = 450.0f, kPanelRight = 34.0f, kPanelTop = 240.0f, kPanelBottom = 48.0f;
    static constexpr double kPageTime = 7.5;
    // The space the panel keeps from the banner above it and from the
    // controls at its left.
    static constexpr float kPanelGap = 16.0f;

    // The panel keeps right of this x (where the screen's buttons end); 0 by
    // default.
    void setClearLeft(float x) { m_clearLeft = x; }
    float getClearLeft() const { return m_clearLeft; }
    // The panel on a canvas: at the offsets above from the right edge, moved
    // right of the clear left and below the banner (with the gap) where
    // those reach further; the page area lies 16 pixels inside it at the
    // sides and the top.
    CRect getPanelRect(CQelCanvas* canvas) const;
    CRect getPageRect(CQelCanvas* canvas) const;

private:
    void fillBackground(CEDesktop* desktop, CQelCanvas* canvas);
    void paintClouds(CEDesktop* desktop, CQelCanvas* canvas, double time, float cloudWidth, float cloudHeight);
    void paintBanner(CQelCanvas* canvas);
    void paintHelpPages(CQelCanvas* canvas, double time);
    void paintPage(CQelCanvas* canvas, int index, float alpha);

    // The banner's bottom edge on a canvas of the width; 0 without a banner.
    float bannerBottom(float canvasWidth) const;

    float m_clearLeft = 0.0f;
    CVector3 m_backgroundColour{0.0f, 0.0f, 0.0f};
    qel_refptr<CListTimeControl<int>> m_cloudControl;
    qel_refptr<CBitmapReference> m_backgroundPicture;
    qel_refptr<CBitmapReference> m_banner;
    std::vector<qel_refptr<CBitmapReference>> m_clouds;
    std::vector<qel_refptr<CEDesktopHelpText>> m_pages;
    // The desktop given to the constructor, through its link (null once it
    // is gone); the painting uses the desktop it is called with.
    qel_refptr<CEDesktopLink> m_desktop;
    int m_displayMode = 2;
    double m_nextCloudChange = 0.0;
    int m_pageIndex;
    double m_lastPageChange = 0.0;
    qel_refptr<CListQueueTimeControl<int>> m_helpControl;
};
