// The world map viewer: the map tiles of a 2D resource controller (one cell
// = 256 x 256 map units, drawn 1:1, z growing upward on the screen) side by
// side in a paint box, scrolled by two bars or by dragging with the right
// button. It keeps the controller interested in exactly the cells in view
// (plus a margin) and lets them go when they leave it. The owner draws
// markers and hears clicks through a CLandscapePaintCallback.
//
// Without a parent the viewer is a full-screen form with a close button and
// a "Minimize App" button; inside a parent it is a panel without either.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "html/HtmlView.h"
#include "math/Box.h"

class C2DResourceController;
class CEBaseWindow;
class CEButton;
class CEDesktop;
class CEPaintBox;
class CEScrollBar;
class CQelCanvas;
class CQelRenderWindow;

class CLandscape : public ReferenceQelOB {
public:
    // The map controller is required; the others may be null (only the map
    // tiles are drawn, the load controller follows the interest too, all
    // four show in the debug texts).
    CLandscape(CEDesktop* desktop, CEBaseWindow* parent, int32_t width, int32_t height, C2DResourceController* map,
               C2DResourceController* load, C2DResourceController* mesh, C2DResourceController* meshTexture);
    // Releases the interest it holds, once.
    ~CLandscape() override;

    void show();
    void hide();
    bool isClosed() const { return m_closed; }
    CEButton* getCloseButton() const { return m_closeButton.get(); }
    CEButton* getMinimizeButton() const { return m_minimizeButton.get(); }
    CEBaseWindow* getWindow() const { return m_window.get(); }
    CEPaintBox* getPaintBox() const { return m_paintBox.get(); }
    CEScrollBar* getHorizontalBar() const { return m_horizontal.get(); }
    CEScrollBar* getVerticalBar() const { return m_vertical.get(); }
    void layout();

    void setCallback(CLandscapePaintCallback* callback) { m_callback = callback; }
    CLandscapePaintCallback* getCallback() const { return m_callback.get(); }
    void setShowEmptyCells(bool on) { m_showEmptyCells = on; }
    bool getShowEmptyCells() const { return m_showEmptyCells; }
    // The window "Minimize App" iconifies; null: the button does nothing.
    void setRenderWindow(CQelRenderWindow* window) { m_renderWindow = window; }
    // Writes each cell's resource states over it (the engine setting
    // "DebugMode", handed in by the owner).
    void setDebugMode(bool on) { m_debugMode = on; }

    // Releases the interest held in the old map region first.
    void setMapRegion(C2DResourceController* region);
    // Lowers the interest of every cell it raised, by exactly 1, and holds none.
    void releaseInterest();
    const CIntRect& getInterestRect() const { return m_interest; }

    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

private:
    void buildWindows();
    void paintMap(CQelCanvas* canvas);
    void changeInterest(const CIntRect& rectangle, int delta);

    bool m_showEmptyCells = true;
    qel_refptr<CLandscapePaintCallback> m_callback;
    CIntRect m_inner{0, 0, 1000, 1000};
    int32_t m_width, m_height;
    bool m_closed = false;
    CIntRect m_interest{0, 0, 0, 0};
    CEBaseWindow* m_parent;
    int32_t m_dragX = 0, m_dragY = 0, m_mouseX = 0, m_mouseY = 0;
    bool m_dragging = false;
    bool m_debugMode = false;
    CEDesktop* m_desktop;
    CQelRenderWindow* m_renderWindow = nullptr;
    qel_refptr<C2DResourceController> m_map, m_load, m_mesh, m_meshTexture;
    qel_refptr<CEBaseWindow> m_window;
    qel_refptr<CEPaintBox> m_paintBox;
    qel_refptr<CEScrollBar> m_horizontal, m_vertical;
    qel_refptr<CEButton> m_closeButton, m_minimizeButton;
};
