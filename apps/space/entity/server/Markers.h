// The markers of the world: points of interest that the landscape map and
// the 3D view show (crafting places, chests, beds, the player's goal). The
// server side makes marker classes and markers through the net system; the
// store keeps them, works out where each marker lies in the world (its own
// position, a position on an entity, or the place of the marker it follows)
// and finds the marker under a point of the map. The entity manager of a
// session owns one store; the HUD bridges read it through
// NetSystem::getMarkers.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

namespace QelGame {

class MarkerStore;

// What makes a marker class; a new one has these defaults.
struct NetMarkerClassDescription {
    CQelString Name{u"NONAME"};
    CQelString Description{u"Describe me!"};
    CQelString MapIconFile;
    // Empty: the view shows the map icon with the map icon's rectangle.
    CQelString ViewIconFile;
    CQelString PulseIconFile;
    // Left, top, right, bottom in the icon's bitmap.
    float MapIconRect[4] = {0, 0, 32, 32};
    float ViewIconRect[4] = {0, 0, 32, 32};
    float ViewDistance = 64;
    float MapIconScale = 0.5f;
    float ViewIconScale = 1.0f;
    bool ShowOnMap = true;
    bool ShowInView = false;
    bool Reserved = false; // kept, read by nothing
    bool ShowDistance = false;
    bool UseClassDescription = true;
    bool Clickable = true;
    float PulseIconRect[4] = {0, 0, 32, 32};
    bool Pulse = false;
};

// The marker types of NetMarkerInfo::type.
enum MarkerType : int { mpiGlobal = 0, mpiEntity = 1, mpiGlobal2D = 2 };

class LocalMarker;

// A class of markers with its look; it owns its markers, each of which
// knows its place in the class's list.
class LocalMarkerClass : public ReferenceQelOB {
public:
    LocalMarkerClass(MarkerStore* store, const NetMarkerClassDescription& description);
    ~LocalMarkerClass() override;
    CQelString getClassName() override { return CQelString(u"LocalMarkerClass"); }

    // The description as created, the view icon completed.
    const NetMarkerClassDescription& getDescription() const { return m_description; }
    const CQelString& getName() const { return m_description.Name; }
    int getMarkerCount() const { return static_cast<int>(m_markers.size()); }
    // Null outside 0 .. count - 1.
    LocalMarker* getMarker(int index) const;

private:
    friend class MarkerStore;
    void append(LocalMarker* marker);
    // The last marker moves into the freed place.
    void take(LocalMarker* marker);

    MarkerStore* m_store;
    NetMarkerClassDescription m_description;
    std::vector<LocalMarker*> m_markers; // owned
};

class LocalMarker : public ReferenceQelOB {
public:
    LocalMarker(MarkerStore* store, LocalMarkerClass* cls, const NetMarkerInfo& info, NetEntity* entity);
    CQelString getClassName() override { return CQelString(u"LocalMarker"); }

    // How deep a chain of markers following markers is resolved; a longer
    // chain (or one that comes back to a marker in it) leaves the marker at
    // its own position.
    static constexpr int maxParentDepth = 64;

    int getIndex() const { return m_index; }
    const SCode& getCode() const { return m_code; }
    const SCode& getParentCode() const { return m_parentCode; }
    const CQelString& getMarkerClassName() const { return m_className; }
    int getType() const { return m_type; }
    const CQelString& getText() const { return m_text; }
    // The position as given (on the entity for an entity marker).
    const CVector3& getPosition() const { return m_position; }
    const CVector3& getWorldPosition() const { return m_worldPosition; }
    NetEntity* getEntity() const { return m_entity; }
    LocalMarkerClass* getMarkerClass() const { return m_class; }

    // Follows the parent (brought up to date first) when it exists; else
    // the entity's world frame for an entity marker, the position itself
    // for the others. A marker whose entity went keeps its last place.
    void updateWorldPosition();
    // Whether the point lies in the marker's map rectangle (edges
    // included): centred on its map point, the class's map icon rectangle
    // scaled by MapIconScale.
    bool hitTest(const CVector2& mapPoint, const CVector2& point) const;

private:
    friend class MarkerStore;
    friend class LocalMarkerClass;
    CVector3 resolve(int depth);

    int m_index = -1;
    SCode m_code;
    SCode m_parentCode;
    bool m_hasParent;
    CQelString m_className;
    int m_type = mpiGlobal;
    CQelString m_text;
    CVector3 m_position;
    NetEntity* m_entity; // not held: the entity hooks clear it
    LocalMarkerClass* m_class;
    MarkerStore* m_store;
    CVector3 m_worldPosition;
};

class MarkerStore {
public:
    MarkerStore() = default;
    ~MarkerStore();
    MarkerStore(const MarkerStore&) = delete;
    MarkerStore& operator=(const MarkerStore&) = delete;

    // Every class joins the class list; only the first class of a name is
    // found by it.
    LocalMarkerClass* createMarkerClass(const NetMarkerClassDescription& description);
    // Nothing, with a log line, for an unknown class or a code in use.
    LocalMarker* addMarker(const NetMarkerInfo& info, NetEntity* entity);
    // An unknown code does nothing.
    void removeMarker(const SCode& code);
    bool hasMarker(const SCode& code) const { return findMarker(code) != nullptr; }
    void setMarkerPosition(const SCode& code, const CVector3& position);
    // The position as set; zero for an unknown code.
    CVector3 getMarkerPosition(const SCode& code) const;
    void setMarkerText(const SCode& code, const CQelString& text);

    LocalMarkerClass* findClass(const CQelString& name) const;
    int getClassCount() const { return static_cast<int>(m_classes.size()); }
    // Null outside 0 .. count - 1.
    LocalMarkerClass* getClass(int index) const;
    LocalMarker* findMarker(const SCode& code) const;
    int getMarkerCount() const { return static_cast<int>(m_markers.size()); }

    // The entity moved: its markers follow.
    void entityMoved(NetEntity* entity);
    // The entity goes: its markers stay where they were last.
    void entityGone(NetEntity* entity);

    // The marker under the map point: every marker of every class shown on
    // the map is tested at its map point ((offset.x + x) * scale.x,
    // (offset.y + z) * scale.y) of its world position; the last one hit
    // wins. Null when none is hit.
    LocalMarker* markerAt(const CVector2& point, const CVector2& offset, const CVector2& scale) const;

private:
    struct CodeLess {
        bool operator()(const SCode& a, const SCode& b) const;
    };
    std::vector<qel_refptr<LocalMarkerClass>> m_classes;
    std::map<CQelString, LocalMarkerClass*> m_classesByName; // the list holds them
    std::map<SCode, LocalMarker*, CodeLess> m_markers;         // their classes hold them
    std::multimap<NetEntity*, LocalMarker*> m_attached;
};

} // namespace QelGame
