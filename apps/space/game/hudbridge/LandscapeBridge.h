// The world map in the HUD: a CLandscape viewer over the client's far-view
// map sources, with the player's position and direction, the map markers of
// the client's marker store (icon, distance label, tooltip) painted over the
// tiles, and clicks that set, move or clear the player's target marker
// through the HUD landscape element.
#pragma once

#include <map>

#include "core/RefPtr.h"
#include "html/HtmlView.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/MarkerIcons.h"
#include "math/Vector.h"

class CBitmapReference;
class CLandscape;

namespace QelGame {

class LocalMarker;
class MarkerStore;
class NetSystem;

// A world position on the map, and a map point as a world position with the
// height -65538 (the map gives none).
CVector2 worldToMap(const CVector3& position, const CVector2& offset, const CVector2& scale);
CVector3 mapToWorld(const CVector2& point, const CVector2& offset, const CVector2& scale);

class LandscapeHUDBridge : public BaseHUDBridge {
public:
    // What the viewer calls; it holds it counted, so the back pointer is
    // cleared when the bridge goes.
    class LandscapeData_class : public CLandscapePaintCallback {
    public:
        explicit LandscapeData_class(LandscapeHUDBridge* bridge) : m_bridge(bridge) {}
        void paint(CEBaseWindow* window, CQelCanvas* canvas, const CVector2& mouse, const CVector2& offset,
                   const CVector2& scale) override;
        void onClick(const CVector2& point, int number, const CVector2& offset, const CVector2& scale) override;
        void forget() { m_bridge = nullptr; }

    private:
        LandscapeHUDBridge* m_bridge;
    };

    // Out of line: the members hold types that only the source sees.
    explicit LandscapeHUDBridge(BaseHUD* element);
    LandscapeHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element);
    ~LandscapeHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"LandscapeHUDBridge"); }

    int receiveEvent(CQelOB* /*sender*/, int /*type*/, int /*parameter*/, CQelOB* /*object*/,
                     bool* /*handled*/) override
    {
        return 0;
    }
    // Without the client's voxel controller there is no map and no widget.
    void setupWidget() override;

    // The overlay: the player, then every shown marker, then the tooltip of
    // the hovered one (the last under the mouse).
    void paintOverlay(CQelCanvas* canvas, const CVector2& mouse, const CVector2& offset, const CVector2& scale);
    // A targetable marker takes the target; the target marker itself clears
    // it; anything else puts it on the clicked ground. Clicks with a scale
    // that is 0 or no finite number are ignored.
    void mapClicked(const CVector2& point, const CVector2& offset, const CVector2& scale);
    // The last marker hit at its last painted place; null for none.
    LocalMarker* findMarkerAt(const CVector2& point, const CVector2& offset, const CVector2& scale);

    CLandscape* getLandscape() const { return m_landscape.get(); }
    LandscapeData_class* getPaintCallback() const { return m_paintCallback.get(); }

private:
    NetSystem* netSystem() const;
    MarkerStore* markers() const;
    CBitmapReference* iconOf(const CQelString& file) { return m_icons.get(file); }

    qel_refptr<LandscapeData_class> m_paintCallback;
    qel_refptr<CLandscape> m_landscape;
    MarkerIcons m_icons;
};

} // namespace QelGame
