/*
 * Connects a map viewer with the game: setupWidget() builds the viewer over the voxel controller's
 * far-view sources and hands it a callback object, through which painting and clicks come back to
 * the bridge. Both directions use the offset and scale that the viewer passes with the call, so
 * worldToMap() and mapToWorld() must stay exact inverses of each other. The overlay moves markers
 * to their current positions as it draws them, and clicks are resolved by the marker store. The
 * callback can outlast the bridge, which is why the destructor cuts the link from both ends.
 */
#include "hudbridge/LandscapeBridge.h"

#include <cmath>
#include <string>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "client/Client.h"
#include "font/QelFont.h"
#include "html/Landscape.h"
#include "hud/HUDLandscape.h"
#include "math/Box.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "server/Markers.h"
#include "server/NetInterfaces.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "window/Window.h"

namespace QelGame {

namespace {

// The name of the player's own target marker's class.
constexpr const char16_t* kPlayerTargetMarker = u"playertargetmarker";

// mapToWorld() divides by both parts, so a zero or non-finite scale would put a target at an
// infinite or undefined position.
bool usableScale(const CVector2& scale)
{
    return std::isfinite(scale.x) && std::isfinite(scale.y) && scale.x != 0 && scale.y != 0;
}

// Half the class's map icon on the map.
CVector2 halfIcon(const NetMarkerClassDescription& d)
{
    // The rectangle holds left, top, right, bottom in that order; a 32 by 32 icon at scale 0.5
    // gives half sizes of 8.
    return CVector2(d.MapIconScale * (d.MapIconRect[2] - d.MapIconRect[0]) * 0.5f,
                    d.MapIconScale * (d.MapIconRect[3] - d.MapIconRect[1]) * 0.5f);
}

// " m" after the whole metres.
CQelString distanceText(float distance)
{
    // The fraction is cut off, so 12.9 reads "12 m". Infinity and NaN become 0 first, because
    // converting them to int is undefined.
    const int metres = std::isfinite(distance) ? static_cast<int>(distance) : 0;
    return fromUtf8(std::to_string(metres) + " m");
}

// Straight-line distance in three dimensions. With the height levelled for a two-dimensional
// marker just the ground distance is left: 3 along x and 4 along z give 5.
float markerDistance(const LocalMarker& marker, const CVector3& player)
{
    CVector3 p = marker.getWorldPosition();
    // A two-dimensional marker counts at the player's height.
    if (marker.getType() == mpiGlobal2D)
        p.y = player.y;
    const float dx = p.x - player.x, dy = p.y - player.y, dz = p.z - player.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// World x and z become map x and y, and the height is dropped. The offset is in world units and is
// added before scaling: x 10, offset 5, scale 2 gives 30.
CVector2 worldToMap(const CVector3& position, const CVector2& offset, const CVector2& scale)
{
    return CVector2((position.x + offset.x) * scale.x, (position.z + offset.y) * scale.y);
}

// Undoes worldToMap(): 30 / 2 - 5 is 10 again. The caller must have ruled out a scale of 0.
CVector3 mapToWorld(const CVector2& point, const CVector2& offset, const CVector2& scale)
{
    return CVector3(point.x / scale.x - offset.x, -65538.0f, point.y / scale.y - offset.y);
}

void LandscapeHUDBridge::LandscapeData_class::paint(CEBaseWindow* /*window*/, CQelCanvas* canvas,
                                                    const CVector2& mouse, const CVector2& offset,
                                                    const CVector2& scale)
{
    // Null once forget() has run; a viewer that still paints then draws no overlay.
    if (m_bridge)
        m_bridge->paintOverlay(canvas, mouse, offset, scale);
}

void LandscapeHUDBridge::LandscapeData_class::onClick(const CVector2& point, int /*number*/, const CVector2& offset,
                                                      const CVector2& scale)
{
    if (m_bridge)
        m_bridge->mapClicked(point, offset, scale);
}

LandscapeHUDBridge::LandscapeHUDBridge(BaseHUD* element) : BaseHUDBridge(element) {}

LandscapeHUDBridge::LandscapeHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element)
    : BaseHUDBridge(parent, root, element)
{
}

LandscapeHUDBridge::~LandscapeHUDBridge()
{
    // The viewer holds the callback counted and may outlive the bridge.
    if (m_paintCallback)
        m_paintCallback->forget();
    // Has to come while the viewer is still referenced here; a viewer held elsewhere would
    // otherwise keep calling into the callback.
    if (m_landscape)
        m_landscape->setCallback(nullptr);
    m_landscape = nullptr;
    setWidget(nullptr);
    m_paintCallback = nullptr;
}

NetSystem* LandscapeHUDBridge::netSystem() const
{
    // Any missing link, from the root bridge to the client, ends in null, so callers test the
    // result and not the steps.
    Client* client = m_root ? m_root->getClient() : nullptr;
    return client ? client->getNetSystem() : nullptr;
}

MarkerStore* LandscapeHUDBridge::markers() const
{
    NetSystem* net = netSystem();
    return net ? net->getMarkers() : nullptr;
}

void LandscapeHUDBridge::setupWidget()
{
    // Made once per bridge, also when there is no map to install it in.
    if (!m_paintCallback)
        m_paintCallback = new LandscapeData_class(this);
    NetSystem* net = netSystem();
    COstrelController* voxels = net ? net->getVoxelController() : nullptr;
    CEDesktop* desktop = getDesktop();
    C2DResourceController* map = voxels ? voxels->getFarViewController(0) : nullptr;
    // The base setup still runs on this path, just without a viewer or a widget of this bridge.
    if (!map || !desktop || !m_element) {
        BaseHUDBridge::setupWidget();
        return;
    }
    // The sources are handed over in the order 0, 2, 3, 1. Source 0 is known to exist here; the
    // other three are passed on unchecked.
    m_landscape = new CLandscape(desktop, getParentWidget(), static_cast<int32_t>(m_element->getWidth()),
                                 static_cast<int32_t>(m_element->getHeight()), map,
                                 voxels->getFarViewController(2), voxels->getFarViewController(3),
                                 voxels->getFarViewController(1));
    m_landscape->setCallback(m_paintCallback.get());
    CEBaseWindow* window = m_landscape->getWindow();
    // The window receives its rectangle and announces the change before the viewer is laid out.
    if (window) {
        applyGeometry(window);
        window->fireChanged();
    }
    m_landscape->layout();
    setWidget(window);
    BaseHUDBridge::setupWidget();
}

void LandscapeHUDBridge::paintOverlay(CQelCanvas* canvas, const CVector2& mouse, const CVector2& offset,
                                      const CVector2& scale)
{
    if (!canvas)
        return;
    NetSystem* net = netSystem();
    COstrelController* voxels = net ? net->getVoxelController() : nullptr;
    COstrelPlayer* player = voxels ? voxels->getFirstPlayer() : nullptr;
    // Without a player this stays at the world origin, and the marker distances below are measured
    // from there. The markers are painted all the same.
    CVector3 p(0, 0, 0);
    const DrawInfo plain;
    if (player) {
        p = player->getPosition();
        const CVector2 d = player->getHorizontalDirection();
        const CVector2 e = worldToMap(p, offset, scale);
        canvas->Brush()->setColor(CVector3(1, 1, 1));
        canvas->Pen()->setColor(CVector3(0, 0, 0));
        canvas->Ellipse(e.x - 8, e.y - 8, e.x + 9, e.y + 9, plain);
        // The arrow tip is the point 8 world units ahead, projected like the player, so the arrow
        // grows with the map scale. The direction's y is the world's z.
        const CVector2 h = worldToMap(CVector3(p.x + 8 * d.x, p.y, p.z + 8 * d.y), offset, scale);
        CVector2 s(h.x - e.x, h.y - e.y);
        const float length = std::sqrt(s.x * s.x + s.y * s.y);
        // At a tiny scale or with no direction both points nearly coincide; skipping the division
        // avoids dividing by zero.
        if (length >= 0.00001f)
            s = CVector2(s.x / length, s.y / length);
        // Perpendicular to the direction s. Two strokes start 2 pixels ahead and 4 to either side
        // of the centre and meet at the tip; the third is the shaft, from 8 pixels behind the
        // centre.
        const CVector2 n(s.y, -s.x);
        canvas->Line(e.x + 2 * s.x + 4 * n.x, e.y + 2 * s.y + 4 * n.y, h.x, h.y);
        canvas->Line(e.x + 2 * s.x - 4 * n.x, e.y + 2 * s.y - 4 * n.y, h.x, h.y);
        canvas->Line(e.x - 8 * s.x, e.y - 8 * s.y, h.x, h.y);
    }
    MarkerStore* store = markers();
    if (!store)
        return;
    LocalMarker* hovered = nullptr;
    CVector2 anchor(0, 0);
    for (int c = 0; c < store->getClassCount(); ++c) {
        LocalMarkerClass* cls = store->getClass(c);
        if (!cls || !cls->getDescription().ShowOnMap)
            continue;
        const NetMarkerClassDescription& d = cls->getDescription();
        // Fetched once for the whole class. With no bitmap the markers are not drawn, but their
        // rectangles still react to the mouse and their distances still appear.
        CBitmapReference* icon = iconOf(d.MapIconFile);
        for (int m = 0; m < cls->getMarkerCount(); ++m) {
            LocalMarker* marker = cls->getMarker(m);
            if (!marker)
                continue;
            // The position is refreshed before it is read, so the icon, the hover test and the
            // distance below all use the same current place.
            marker->updateWorldPosition();
            const CVector2 at = worldToMap(marker->getWorldPosition(), offset, scale);
            const CVector2 half = halfIcon(d);
            const CRect r(at.x - half.x, at.y - half.y, at.x + half.x, at.y + half.y);
            if (icon && icon->getBitmap())
                canvas->DrawStretch(r, CRect(d.MapIconRect[0], d.MapIconRect[1], d.MapIconRect[2], d.MapIconRect[3]),
                                    icon->getBitmap(), DrawInfo());
            // The edges count as inside. A later hit replaces an earlier one, which matches the
            // drawing order: the marker painted on top gets the tooltip.
            if (mouse.x >= r.m_min.x && mouse.x <= r.m_max.x && mouse.y >= r.m_min.y && mouse.y <= r.m_max.y) {
                hovered = marker;
                anchor = CVector2(r.m_max.x, r.m_max.y);
            }
            if (d.ShowDistance) {
                canvas->Font()->setColor(CVector3(1, 1, 1));
                canvas->Font()->setSize(12);
                canvas->TextOutXY(std::round(r.m_max.x), std::round(r.m_max.y),
                                  distanceText(markerDistance(*marker, p)));
                // Back to black, because the tooltip text below sets no colour of its own and is
                // drawn on white.
                canvas->Font()->setColor(CVector3(0, 0, 0));
            }
        }
    }
    if (!hovered)
        return;
    // The tooltip comes after the loops so that no marker is painted over it.
    LocalMarkerClass* cls = hovered->getMarkerClass();
    const CQelString label =
        cls && cls->getDescription().UseClassDescription ? cls->getDescription().Description : hovered->getText();
    const CQelString distance = distanceText(markerDistance(*hovered, p));
    canvas->Font()->setSize(12);
    const float w = canvas->TextWidth(label);
    const float h = canvas->TextHeight(label);
    const float l = std::round(anchor.x), t = std::round(anchor.y);
    canvas->Pen()->setColor(CVector3(0, 0, 0));
    canvas->Brush()->setColor(CVector3(1, 1, 1));
    // Two text lines with 2 pixels of padding: at a line height of 14 the box is 32 high, with the
    // label at t + 2 and the distance at t + 16.
    canvas->Rectangle(l, t, l + w + 4, t + 2 * h + 4, plain);
    canvas->TextOutXY(l + 2, t + 2, label);
    canvas->TextOutXY(l + 2, t + h + 2, distance);
}

LocalMarker* LandscapeHUDBridge::findMarkerAt(const CVector2& point, const CVector2& offset, const CVector2& scale)
{
    MarkerStore* store = markers();
    return store ? store->markerAt(point, offset, scale) : nullptr;
}

void LandscapeHUDBridge::mapClicked(const CVector2& point, const CVector2& offset, const CVector2& scale)
{
    auto* hud = dynamic_cast<HUDLandscape*>(m_element);
    Entity* entity = getEntity();
    if (!hud || !entity || !usableScale(scale))
        return;
    LocalMarker* marker = findMarkerAt(point, offset, scale);
    LocalMarkerClass* cls = marker ? marker->getMarkerClass() : nullptr;
    // Tested before the class name, so a clickable class becomes the target even if it bears the
    // target marker's name. The marker's code goes along with its position.
    if (cls && cls->getDescription().Clickable) {
        hud->setTargetMarker(entity, marker->getWorldPosition(), marker->getCode());
        return;
    }
    if (cls && cls->getName() == CQelString(kPlayerTargetMarker)) {
        hud->clearTargetMarker(entity);
        return;
    }
    // Also reached when the hit marker is neither clickable nor the target marker. The code is a
    // default one, as no marker is meant: point (30, 40) with offset (5, 5) and scale (2, 2)
    // targets x 10 and z 15.
    hud->setTargetMarker(entity, mapToWorld(point, offset, scale), SCode());
}

} // namespace QelGame
