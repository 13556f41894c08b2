// The marker classes of the world map and the 3D view: construction sets,
// camp fires, chests and beds (their objects carry a landscape marker of
// these class names) and the player's current target.
#include <cmath>
#include <string>

#include "core/Log.h"
#include "resource/XMLBitmap.h"
#include "server/Markers.h"
#include "server/Server.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace markerclasses {

constexpr float kFallbackSize = 64.0f;
constexpr float kObjectMapScale = 0.25f;
constexpr float kAlwaysDrawn = 1e10f;

// The icon's file and bounds from the atlas; a missing (or unusable) icon
// is logged and gives the atlas picture's first 64 x 64 pixels, so that no
// rectangle is left unset.
void lookUpIcon(CXMLBitmapController* atlas, const char16_t* name, CQelString& file, float (&rect)[4])
{
    const CQelString iconName(name, false);
    const CXMLBitmapObjectInfo icon(atlas, iconName);
    const auto usable = [](float low, float high) {
        return std::isfinite(low) && std::isfinite(high) && low >= 0 && high >= low;
    };
    if (icon.found() && usable(icon.minX, icon.maxX) && usable(icon.minY, icon.maxY)) {
        file = icon.bitmap->getName();
        rect[0] = icon.minX;
        rect[1] = icon.minY;
        rect[2] = icon.maxX;
        rect[3] = icon.maxY;
        return;
    }
    qelLogLine("Icon not found: " + toUtf8(iconName));
    file = CQelString(Server::kItemAtlasImage, false);
    rect[0] = rect[1] = 0;
    rect[2] = rect[3] = kFallbackSize;
}

} // namespace markerclasses

void Server::createSpecialDescriptions()
{
    using namespace markerclasses;
    NetSystem* net = getNetSystem();
    struct ObjectMarker {
        const char16_t* name;
        const char16_t* icon;
        const char16_t* description;
    };
    const ObjectMarker objects[] = {
        {u"constructionset", u"ConstructionSet", u"Construction Set"},
        {u"campfire", u"CampFire", u"Camp Fire"},
        {u"chest", u"Chest", u"Chest"},
        {u"bed", u"Bed", u"Bed"},
    };
    for (const ObjectMarker& m : objects) {
        NetMarkerClassDescription d;
        lookUpIcon(getIconAtlas(), m.icon, d.MapIconFile, d.MapIconRect);
        d.Name = CQelString(m.name, false);
        d.Description = CQelString(m.description, false);
        d.MapIconScale = kObjectMapScale;
        if (net)
            net->createMarkerClass(d);
    }
    NetMarkerClassDescription target;
    lookUpIcon(getIconAtlas(), u"PlayerTargetMarker", target.MapIconFile, target.MapIconRect);
    lookUpIcon(getIconAtlas(), u"EmitIcon", target.PulseIconFile, target.PulseIconRect);
    target.Name = CQelString(u"playertargetmarker");
    target.Description = CQelString(u"Your current goal!");
    target.ViewDistance = kAlwaysDrawn;
    target.ShowInView = true;
    target.MapIconScale = 0.5f;
    target.ViewIconScale = 0.5f;
    target.ShowDistance = true;
    target.Pulse = true;
    target.Clickable = false;
    if (net)
        net->createMarkerClass(target);
}

} // namespace QelGame
