// The marker classes of the world map and the 3D view: construction sets,
// camp fires, chests and beds (their objects carry a landscape marker of
// these class names) and the player's current target.
#include <cmath>
#include <string>

#include "core/Log.h"
#include "resource/XMLBitmap.h"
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
void lookUpIcon(CXMLBitmapController* atlas, const char16_t* name, CQelString& file, CRect& rect)
{
    const CQelString iconName(name, false);
    const CXMLBitmapObjectInfo icon(atlas, iconName);
    const auto usable = [](float low, float high) {
        return std::isfinite(low) && std::isfinite(high) && low >= 0 && high >= low;
    };
    if (icon.found() && usable(icon.minX, icon.maxX) && usable(icon.minY, icon.maxY)) {
        file = icon.bitmap->getName();
        rect = CRect(icon.minX, icon.minY, icon.maxX, icon.maxY);
        return;
    }
    qelLogLine("Icon not found: " + toUtf8(iconName));
    file = CQelString(Server::kItemAtlasImage, false);
    rect = CRect(0, 0, kFallbackSize, kFallbackSize);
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
        lookUpIcon(getIconAtlas(), m.icon, d.Icon, d.IconRect);
        d.Name = CQelString(m.name, false);
        d.Description = CQelString(m.description, false);
        d.MapScale = kObjectMapScale;
        if (net)
            net->createMarkerClass(d);
    }
    NetMarkerClassDescription target;
    lookUpIcon(getIconAtlas(), u"PlayerTargetMarker", target.Icon, target.IconRect);
    lookUpIcon(getIconAtlas(), u"EmitIcon", target.EmitIcon, target.EmitRect);
    target.Name = CQelString(u"playertargetmarker");
    target.Description = CQelString(u"Your current goal!");
    target.ViewDistance = kAlwaysDrawn;
    target.ShowInView = true;
    target.MapScale = 0.5f;
    target.ViewScale = 0.5f;
    target.ShowDistance = true;
    target.Emit = true;
    target.SelectOnMap = false;
    if (net)
        net->createMarkerClass(target);
}

} // namespace QelGame
