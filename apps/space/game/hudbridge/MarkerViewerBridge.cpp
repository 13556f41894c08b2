/*
 * Paints world markers onto a paint box laid over the 3D view. The box sends its paint event to
 * this bridge, receiveEvent() checks the sender and passes the canvas to drawMarkers(), and that
 * walks the marker store class by class. A marker is dropped at the first failed test of distance,
 * depth or screen position, before any icon is loaded for it. refresh() merely advances the clock
 * that drives the pulse; it does no drawing.
 */
#include "hudbridge/MarkerViewerBridge.h"

#include <cmath>
#include <string>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "client/Client.h"
#include "font/QelFont.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "server/Markers.h"
#include "server/NetClient.h"
#include "server/NetInterfaces.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"
#include "window/Window.h"

namespace QelGame {

void MarkerViewerHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    // Returns before the base setup, so without an element or a desktop nothing at all is set up.
    if (!m_element || !desktop)
        return;
    auto* box = new CEPaintBox(desktop, getParentWidget());
    // The box asks its key handler to paint.
    box->keyHandler = this;
    // receiveEvent() compares the sender with the widget stored here, so paint events are ignored
    // until this has run.
    setWidget(box);
    applyGeometry(box);
    BaseHUDBridge::setupWidget();
}

void MarkerViewerHUDBridge::refresh(double dt)
{
    BaseHUDBridge::refresh(dt);
    m_time += dt;
}

int MarkerViewerHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object,
                                        bool* /*handled*/)
{
    // The null test keeps an event without a sender from matching a widget that is still null. If
    // the object is no canvas the cast gives null, and drawMarkers() returns at once.
    if (type == GuiEventPaint && sender && sender == m_widget)
        drawMarkers(dynamic_cast<CQelCanvas*>(object));
    return 0;
}

void MarkerViewerHUDBridge::drawMarkers(CQelCanvas* canvas)
{
    Client* client = m_root ? m_root->getClient() : nullptr;
    NetClientSystem* system = client ? client->getClientSystem() : nullptr;
    NetSystem* net = client ? client->getNetSystem() : nullptr;
    CWorld* world = system ? system->getWorld() : nullptr;
    COstrelController* voxels = net ? net->getVoxelController() : nullptr;
    MarkerStore* store = net ? net->getMarkers() : nullptr;
    CCamera* camera = world ? world->getCamera() : nullptr;
    if (!canvas || !voxels || !store || !camera)
        return;
    // The fraction of the current second, from 0 up to 1, shared by all markers so that they pulse
    // together. At time 3.25 it is 0.25: the pulse is drawn 1.25 times as large with an alpha of
    // 0.75.
    const float f = static_cast<float>(m_time - std::floor(m_time));
    // The eye: the player's view position.
    COstrelPlayer* player = voxels->getFirstPlayer();
    const CVector3 eye = player ? player->getPosition() : CVector3(0, 0, 0);
    canvas->Brush()->setColor(CVector3(1, 1, 1));
    canvas->Pen()->setColor(CVector3(0, 0, 0));
    const float canvasWidth = static_cast<float>(canvas->getWidth());
    const float canvasHeight = static_cast<float>(canvas->getHeight());
    for (int c = 0; c < store->getClassCount(); ++c) {
        LocalMarkerClass* cls = store->getClass(c);
        if (!cls || !cls->getDescription().ShowInView || cls->getMarkerCount() == 0)
            continue;
        const NetMarkerClassDescription& d = cls->getDescription();
        for (int m = 0; m < cls->getMarkerCount(); ++m) {
            LocalMarker* marker = cls->getMarker(m);
            if (!marker)
                continue;
            marker->updateWorldPosition();
            CVector3 p = marker->getWorldPosition();
            // A two-dimensional marker is put at eye height. This affects both the distance, which
            // becomes purely horizontal, and the point projected to the screen.
            if (marker->getType() == mpiGlobal2D)
                p.y = eye.y;
            const float dx = eye.x - p.x, dy = eye.y - p.y, dz = eye.z - p.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Written as a negated comparison so that a NaN distance is dropped as well; the
            // conversion to whole metres further down relies on that.
            if (!(distance <= d.ViewDistance))
                continue;
            CVector3 screen;
            camera->projectToScreen(p, screen);
            // Checked before x and y are used, since a point at or behind the camera has no
            // meaningful place on the screen. NaN fails here too.
            if (!(screen.z > nearestDepth))
                continue;
            const float w = d.ViewIconRect[2] - d.ViewIconRect[0];
            const float h = d.ViewIconRect[3] - d.ViewIconRect[1];
            const float s = d.ViewIconScale;
            // The margin is one unscaled icon size on each side, so that icons partly over the
            // edge still show: 32 wide on a canvas of 800 allows x from -32 to 832.
            if (screen.x < -w || screen.x > canvasWidth + w || screen.y < -h || screen.y > canvasHeight + h)
                continue;
            // Centred on the projected point: a width of 32 at scale 0.5 reaches 8 pixels to
            // either side.
            const CRect target(screen.x - w * s / 2, screen.y - h * s / 2, screen.x + w * s / 2,
                               screen.y + h * s / 2);
            // Drawn before the icon, which therefore stays on top. The pulse takes its size from
            // the view icon's rectangle and scale, while its own rectangle just selects the part
            // of the bitmap.
            if (d.Pulse)
                if (CBitmapReference* pulse = iconOf(d.PulseIconFile); pulse && pulse->getBitmap()) {
                    const float g = 1 + f;
                    // Blended by the fading alpha: a plain draw takes no alpha
                    // on a hardware canvas.
                    const DrawInfo info = di_alpha_combine(1 - f);
                    canvas->DrawStretch(CRect(screen.x - w * s / 2 * g, screen.y - h * s / 2 * g,
                                              screen.x + w * s / 2 * g, screen.y + h * s / 2 * g),
                                        CRect(d.PulseIconRect[0], d.PulseIconRect[1], d.PulseIconRect[2],
                                              d.PulseIconRect[3]),
                                        pulse->getBitmap(), info);
                }
            if (CBitmapReference* icon = iconOf(d.ViewIconFile); icon && icon->getBitmap())
                canvas->DrawStretch(target,
                                    CRect(d.ViewIconRect[0], d.ViewIconRect[1], d.ViewIconRect[2], d.ViewIconRect[3]),
                                    icon->getBitmap(), di_normal());
            if (d.ShowDistance) {
                canvas->Font()->setColor(CVector3(1, 1, 1));
                canvas->Font()->setSize(12);
                const int metres = static_cast<int>(distance);
                // The label starts at the icon's lower right corner, rounded to whole pixels.
                canvas->TextOutXY(std::round(target.m_max.x), std::round(target.m_max.y),
                                  fromUtf8(std::to_string(metres) + " m"));
                canvas->Font()->setColor(CVector3(0, 0, 0));
            }
        }
    }
}

} // namespace QelGame
