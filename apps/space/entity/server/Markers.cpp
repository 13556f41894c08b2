/*
 * Keeps map markers in classes that own them, works out where each one lies and finds the one
 * under a map point. MarkerStore looks markers up through maps of bare pointers, while the
 * reference that keeps a marker alive is taken by its class, so adding and removing must keep the
 * code map, the entity map and the class list in step. Each marker caches its world position,
 * which is worked out anew when it is added or repositioned or when its entity moves; a marker
 * that follows another is also refreshed during the hit search.
 */
#include "server/Markers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {

// Two lowercase digits per byte, high half first: the byte 0x3f reads 3f, and a code gives 32
// characters.
std::string codeText(const SCode& code)
{
    uint8_t bytes[16];
    code.toBytes(bytes);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace

// ---- LocalMarkerClass

LocalMarkerClass::LocalMarkerClass(MarkerStore* store, const NetMarkerClassDescription& description)
    : m_store(store), m_description(description)
{
    // Without a view icon of its own the view shows the map icon.
    if (m_description.ViewIconFile.isEmpty()) {
        m_description.ViewIconFile = m_description.MapIconFile;
        std::copy(std::begin(m_description.MapIconRect), std::end(m_description.MapIconRect),
                  std::begin(m_description.ViewIconRect));
    }
}

LocalMarkerClass::~LocalMarkerClass()
{
    for (LocalMarker* marker : m_markers) {
        // Another holder's reference may keep the marker alive past its class, so the back pointer
        // is cleared first; hitTest then answers false.
        marker->m_class = nullptr;
        marker->decRef();
    }
}

LocalMarker* LocalMarkerClass::getMarker(int index) const
{
    if (index < 0 || index >= getMarkerCount())
        return nullptr;
    return m_markers[static_cast<size_t>(index)];
}

void LocalMarkerClass::append(LocalMarker* marker)
{
    marker->incRef();
    marker->m_index = getMarkerCount();
    m_markers.push_back(marker);
}

// Removes without shifting the list: taking 1 out of the places 0 to 4 puts the former 4 at 1.
// List order can thus differ from the order of adding, which decides the winner among overlapping
// markers in markerAt.
void LocalMarkerClass::take(LocalMarker* marker)
{
    // The index counts only if this very marker stands there, so one of another class, or one
    // already taken (-1), is left alone.
    const int index = marker->m_index;
    if (index < 0 || index >= getMarkerCount() || m_markers[static_cast<size_t>(index)] != marker)
        return;
    LocalMarker* last = m_markers.back();
    m_markers[static_cast<size_t>(index)] = last;
    last->m_index = index;
    m_markers.pop_back();
    // Must follow the move: when the marker is itself the last one, the move has just written its
    // old index back. The decRef comes at the end because it may free the marker.
    marker->m_index = -1;
    marker->decRef();
}

// ---- LocalMarker

LocalMarker::LocalMarker(MarkerStore* store, LocalMarkerClass* cls, const NetMarkerInfo& info, NetEntity* entity)
    : m_code(info.code), m_parentCode(info.sourceCode), m_hasParent(!info.sourceCode.isNull()),
      m_className(info.className), m_type(info.type),
      m_text(info.text), m_position(info.position), m_entity(entity), m_class(cls), m_store(store),
      m_worldPosition(info.position)
{
}

// A parent code takes precedence over the type, so such a marker never reaches the entity branch.
// Depths 0 to 63 may go on to a parent; a marker reached at depth 64 uses its own position, and
// every caller up the chain caches that place, which is what ends a loop.
CVector3 LocalMarker::resolve(int depth)
{
    if (m_hasParent) {
        LocalMarker* parent = m_store ? m_store->findMarker(m_parentCode) : nullptr;
        if (parent && parent != this && depth < maxParentDepth) {
            const CVector3 place = parent->resolve(depth + 1);
            m_worldPosition = place;
            return place;
        }
        // A missing parent, or a chain that loops or runs too deep.
        m_worldPosition = m_position;
        return m_worldPosition;
    }
    if (m_type == mpiEntity) {
        // Without the entity the last place stays.
        if (m_entity)
            m_worldPosition = m_entity->toWorld(m_position);
        return m_worldPosition;
    }
    m_worldPosition = m_position;
    return m_worldPosition;
}

void LocalMarker::updateWorldPosition()
{
    resolve(0);
}

bool LocalMarker::hitTest(const CVector2& mapPoint, const CVector2& point) const
{
    if (!m_class)
        return false;
    const NetMarkerClassDescription& d = m_class->getDescription();
    // With the default rectangle and scale this is 0.5 * 32 / 2 = 8 on either side of the map
    // point. The absolute values below keep a mirrored rectangle or a negative scale usable.
    const float halfWidth = d.MapIconScale * (d.MapIconRect[2] - d.MapIconRect[0]) / 2;
    const float halfHeight = d.MapIconScale * (d.MapIconRect[3] - d.MapIconRect[1]) / 2;
    return std::fabs(point.x - mapPoint.x) <= std::fabs(halfWidth) &&
           std::fabs(point.y - mapPoint.y) <= std::fabs(halfHeight);
}

// ---- MarkerStore

bool MarkerStore::CodeLess::operator()(const SCode& a, const SCode& b) const
{
    // Comparing all 16 bytes gives the map a strict order in which two codes are the same key
    // exactly when their bytes are equal.
    uint8_t x[16];
    uint8_t y[16];
    a.toBytes(x);
    b.toBytes(y);
    return std::memcmp(x, y, sizeof x) < 0;
}

MarkerStore::~MarkerStore()
{
    // The maps hold bare pointers, so they are emptied before the classes let their markers go.
    m_attached.clear();
    m_markers.clear();
    m_classesByName.clear();
    for (auto& cls : m_classes)
        cls->m_store = nullptr;
    m_classes.clear();
}

LocalMarkerClass* MarkerStore::createMarkerClass(const NetMarkerClassDescription& description)
{
    m_classes.emplace_back(new LocalMarkerClass(this, description));
    LocalMarkerClass* cls = m_classes.back().get();
    m_classesByName.emplace(cls->getName(), cls);
    return cls;
}

LocalMarker* MarkerStore::addMarker(const NetMarkerInfo& info, NetEntity* entity)
{
    LocalMarkerClass* cls = findClass(info.className);
    if (!cls) {
        qelLogLine("Markers: no marker class \"" + toUtf8(info.className) + "\"; marker " + codeText(info.code) +
                   " not added");
        return nullptr;
    }
    if (findMarker(info.code)) {
        qelLogLine("Markers: the code " + codeText(info.code) + " is in use; the second marker is not added");
        return nullptr;
    }
    auto* marker = new LocalMarker(this, cls, info, entity);
    cls->append(marker);
    m_markers.emplace(info.code, marker);
    if (entity)
        m_attached.emplace(entity, marker);
    // Needs the marker's store and entity in place. If its parent is not added yet, the marker
    // lies at its own position until a later update finds the parent.
    marker->updateWorldPosition();
    return marker;
}

void MarkerStore::removeMarker(const SCode& code)
{
    auto found = m_markers.find(code);
    if (found == m_markers.end())
        return;
    LocalMarker* marker = found->second;
    // Both maps forget the marker before its class does, since take may free it.
    m_markers.erase(found);
    if (NetEntity* entity = marker->m_entity) {
        auto [first, last] = m_attached.equal_range(entity);
        for (auto it = first; it != last; ++it)
            if (it->second == marker) {
                m_attached.erase(it);
                break;
            }
    }
    if (LocalMarkerClass* cls = marker->m_class)
        cls->take(marker);
}

void MarkerStore::setMarkerPosition(const SCode& code, const CVector3& position)
{
    if (LocalMarker* marker = findMarker(code)) {
        // Markers following this one are not touched here; they pick up the change at their own
        // next update.
        marker->m_position = position;
        marker->updateWorldPosition();
    }
}

CVector3 MarkerStore::getMarkerPosition(const SCode& code) const
{
    LocalMarker* marker = findMarker(code);
    return marker ? marker->getPosition() : CVector3(0, 0, 0);
}

void MarkerStore::setMarkerText(const SCode& code, const CQelString& text)
{
    if (LocalMarker* marker = findMarker(code))
        marker->m_text = text;
}

LocalMarkerClass* MarkerStore::findClass(const CQelString& name) const
{
    auto found = m_classesByName.find(name);
    return found == m_classesByName.end() ? nullptr : found->second;
}

LocalMarkerClass* MarkerStore::getClass(int index) const
{
    if (index < 0 || index >= getClassCount())
        return nullptr;
    return m_classes[static_cast<size_t>(index)].get();
}

LocalMarker* MarkerStore::findMarker(const SCode& code) const
{
    auto found = m_markers.find(code);
    return found == m_markers.end() ? nullptr : found->second;
}

void MarkerStore::entityMoved(NetEntity* entity)
{
    auto [first, last] = m_attached.equal_range(entity);
    for (auto it = first; it != last; ++it)
        it->second->updateWorldPosition();
}

void MarkerStore::entityGone(NetEntity* entity)
{
    auto [first, last] = m_attached.equal_range(entity);
    // With the pointer cleared, later updates keep the cached place and removeMarker skips the
    // entity map.
    for (auto it = first; it != last; ++it)
        it->second->m_entity = nullptr;
    m_attached.erase(first, last);
}

LocalMarker* MarkerStore::markerAt(const CVector2& point, const CVector2& offset, const CVector2& scale) const
{
    LocalMarker* hit = nullptr;
    for (const auto& cls : m_classes) {
        const NetMarkerClassDescription& d = cls->getDescription();
        if (!d.ShowOnMap)
            continue;
        // The class's half sizes once; the same test as hitTest.
        const float halfWidth = std::fabs(d.MapIconScale * (d.MapIconRect[2] - d.MapIconRect[0]) / 2);
        const float halfHeight = std::fabs(d.MapIconScale * (d.MapIconRect[3] - d.MapIconRect[1]) / 2);
        for (LocalMarker* marker : cls->m_markers) {
            // Nothing tells a follower that its parent moved, so its cached place may be old.
            if (marker->m_hasParent)
                marker->updateWorldPosition();
            const CVector3& w = marker->m_worldPosition;
            // World z runs along the map's y. With offset 10, scale 2 and w.x 5 the centre is at
            // 30, so a half width of 8 accepts 22 to 38.
            if (std::fabs(point.x - (offset.x + w.x) * scale.x) <= halfWidth &&
                std::fabs(point.y - (offset.y + w.z) * scale.y) <= halfHeight)
                hit = marker;
        }
    }
    return hit;
}

} // namespace QelGame
