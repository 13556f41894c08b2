// The records the world objects and the net system take or hand out: a
// rotation, an object's movement state, how a child hangs at its parent, a
// self-driving object's motor command, a ray's settings and its hit, the
// voxel world's figures and a sound's playback parameters. They are value
// records: Java owns its copies and delete_ frees them at once. The vector,
// box and rotation members read out as copies (the record may go before the
// member's proxy); setting one copies the value in.
//
// Kept out: the ray's list of ignored world objects (raw pointers the record
// does not hold; a ray always ignores the object it is cast from) and the
// hit's world object pointer (answered as hitsObject: the record holds no
// reference, and the object may leave the world before Java reads it).

%typemap(out) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position, SWIGTYPE* velocity,
    SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition, SWIGTYPE* normal,
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox, SWIGTYPE* point
%{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position, SWIGTYPE* velocity,
    SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition, SWIGTYPE* normal,
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox, SWIGTYPE* point {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }

namespace QelGame {

// The Java name is the interface's NetRotationInfo.
%rename(NetRotationInfo) NetRotation;
struct NetRotation {
    bool flag;
    CVector3 angles;
    float number;
    NetRotation();
};

struct NetPositionData {
    CVector3 position;
    NetRotation rotation;
    CVector3 velocity;
    CVector3 angularVelocity;
    CVector3 selfMove;
    NetPositionData();
};

struct NetChildType {
    bool applyPosition;
    bool applyRotation;
    CVector3 subPosition;
    NetRotation subRotation;
    NetChildType();
};

// type 1 runs the motor, 0 stops it.
struct TSelfMoveInfo {
    int type;
    CVector3 selfMove;
    CVector3 motorPosition;
    TSelfMoveInfo();
};

struct NetRayControl {
    bool simpleTest;
    bool noJoints;
    int objectMask;
    bool voxelMode;
    NetRayControl();
};

// distance stays 1e10 when the ray hits nothing.
struct NetRayResult {
    float distance;
    int materialId;
    CVector3 position;
    CVector3 normal;
    int voxelOrientation;
    CIVector3 voxelPosition;
    NetRayResult();
};
%extend NetRayResult {
    bool hitsObject() const { return $self->entity != nullptr; }
}

%immutable;
struct NetVoxelStatistics {
    int32_t loadedHeightSegments;
    int32_t loadedBigSegments;
    CBox worldBox;
    CIntBox voxelBox;
    NetVoxelStatistics();
};
%mutable;

struct NetSoundDescription {
    float min_gain;
    float max_gain;
    float reference_distance;
    float rolloff_factor;
    float maxdistance;
    float pitch;
    float volume;
    NetSoundDescription();
};

// The record mods know as TWaterLevel: where a world object is in
// water (state 0 out, 1 wading, 2 swimming, 3 under water; the height of
// its centre above the surface; the harm the fluid does).
%rename(TWaterLevel) NetWaterLevel;
struct NetWaterLevel {
    int state;
    float height;
    float damage;
    NetWaterLevel();
};

// TGroundInfo: a player controller's ground contact. Kept out: the contact's
// material pointer (the record holds no reference to it).
} // namespace QelGame
%rename(TGroundInfo) SQelPHGroundInfo;
struct SQelPHGroundInfo {
    bool onGround;
    int32_t stepsSinceGround;
    bool inGroundContact;
    CVector3 point;
    CVector3 normal;
    float contactValue;
    SQelPHGroundInfo();
};
namespace QelGame {

// An electronic node's answer to command 100, decoded: its on/off state and
// whether a signal drives one of its inputs or leaves one of its outputs.
struct NetElectronicState {
    int32_t state;
    bool hasInputConnection;
    bool hasOutputConnection;
    static NetElectronicState decode(uint64_t answer);
    uint64_t encode() const;
    NetElectronicState();
};

} // namespace QelGame

// SCode: a 16-byte code naming a class or an object (a marker's, a map
// group's): word 0, words 1 and 2, then bytes 0..7. A value record: Java
// owns its copies. createCode makes a new one unique within the run.
%{
#include "server/Markers.h"
#include "server/NetModelRecords.h"
%}
%rename(Word0) SCode::word0;
%rename(Word1) SCode::word1;
%rename(Word2) SCode::word2;
ORB_CHECKED(SCode::getByte, arg2 < 0 || arg2 > 7, SWIG_JavaIndexOutOfBoundsException, "code byte out of range")
ORB_CHECKED(SCode::setByte, arg2 < 0 || arg2 > 7, SWIG_JavaIndexOutOfBoundsException, "code byte out of range")
struct SCode {
    int32_t word0;
    uint16_t word1;
    uint16_t word2;
    SCode();
    bool isNull() const;
};
%extend SCode {
    int getByte(int index) const { return $self->bytes[index]; }
    void setByte(int index, int value) { $self->bytes[index] = static_cast<uint8_t>(value); }
}
SCode createCode();
bool compareCode(const SCode& a, const SCode& b);

namespace QelGame {

// A landscape marker as announced to the net system (addMarker): its code,
// the code of a marker whose position it takes (all zero: none), its marker
// class's name, its type (0 global, 1 at a world object, 2 global on the
// map only), text and position. The codes read out as copies.
%typemap(out) SCode* code, SCode* sourceCode %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) SCode* code, SCode* sourceCode {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
struct NetMarkerInfo {
    SCode code;
    SCode sourceCode;
    CQelString className;
    int type;
    CQelString text;
    CVector3 position;
    NetMarkerInfo();
};
%typemap(out) SCode* code, SCode* sourceCode;
%typemap(javaout) SCode* code, SCode* sourceCode;

// A marker class (createMarkerClass): its name, text, icons with their
// rectangles (left, top, right, bottom in the bitmap) and scales, how far
// it shows, where (map, view) and whether it may be taken as a goal.
%extend NetMarkerClassDescription {
    float getMapIconRect(int index) const { return $self->MapIconRect[index & 3]; }
    void setMapIconRect(int index, float value) { $self->MapIconRect[index & 3] = value; }
    float getViewIconRect(int index) const { return $self->ViewIconRect[index & 3]; }
    void setViewIconRect(int index, float value) { $self->ViewIconRect[index & 3] = value; }
    float getPulseIconRect(int index) const { return $self->PulseIconRect[index & 3]; }
    void setPulseIconRect(int index, float value) { $self->PulseIconRect[index & 3] = value; }
}
struct NetMarkerClassDescription {
    CQelString Name;
    CQelString Description;
    CQelString MapIconFile;
    CQelString ViewIconFile;
    CQelString PulseIconFile;
    float ViewDistance;
    float MapIconScale;
    float ViewIconScale;
    bool ShowOnMap;
    bool ShowInView;
    bool ShowDistance;
    bool UseClassDescription;
    bool Clickable;
    bool Pulse;
    NetMarkerClassDescription();
};

// What a model file holds (loadModelGroup): its kind (0 a plain group, 1 a
// group of groups, 2 a skeleton with skin data, 3 one without, 4 no name
// given), the seconds it took to read, and its animations or leaf groups.
struct NetModelGroupInfo {
    int32_t kind;
    double loadTime;
    NetModelGroupInfo();
};
ORB_CHECKED(QelGame::NetModelGroupInfo::getEntryName, arg2 < 0 || arg2 >= int(arg1->entries.size()),
            SWIG_JavaIndexOutOfBoundsException, "entry index out of range")
ORB_CHECKED(QelGame::NetModelGroupInfo::getEntryLength, arg2 < 0 || arg2 >= int(arg1->entries.size()),
            SWIG_JavaIndexOutOfBoundsException, "entry index out of range")
ORB_CHECKED(QelGame::NetModelGroupInfo::getEntryLoop, arg2 < 0 || arg2 >= int(arg1->entries.size()),
            SWIG_JavaIndexOutOfBoundsException, "entry index out of range")
%extend NetModelGroupInfo {
    int getEntryCount() const { return static_cast<int>($self->entries.size()); }
    CQelString getEntryName(int index) const { return $self->entries[static_cast<size_t>(index)].name; }
    double getEntryLength(int index) const { return $self->entries[static_cast<size_t>(index)].length; }
    bool getEntryLoop(int index) const { return $self->entries[static_cast<size_t>(index)].loop; }
}

// A model file's polygons as the net system hands them out
// (createMeshFromFile): counted, each proxy holds one reference, the mesh
// holds its polygons. A corner outside a polygon, or a polygon outside the
// mesh, answers null.
ORB_COUNTED(NetPolygon)
ORB_COUNTED(NetMesh)
%nodefaultctor NetPolygon;
class NetPolygon : public ReferenceQelOB {
};
ORB_CHECKED(QelGame::NetPolygon::getCornerPosition, arg2 < 0 || arg2 >= int(arg1->m_p.size()),
            SWIG_JavaIndexOutOfBoundsException, "corner index out of range")
ORB_CHECKED(QelGame::NetPolygon::getCornerNormal, arg2 < 0 || arg2 >= int(arg1->m_p.size()),
            SWIG_JavaIndexOutOfBoundsException, "corner index out of range")
ORB_CHECKED(QelGame::NetPolygon::getCornerTexture, arg2 < 0 || arg2 >= int(arg1->m_p.size()),
            SWIG_JavaIndexOutOfBoundsException, "corner index out of range")
%extend NetPolygon {
    int getCornerCount() const { return static_cast<int>($self->m_p.size()); }
    CVector3 getCornerPosition(int corner) const { return $self->m_p[static_cast<size_t>(corner)].position(); }
    CVector3 getCornerNormal(int corner) const { return $self->m_p[static_cast<size_t>(corner)].normal(); }
    // The corner's three interpolated values (texture coordinates).
    CVector3 getCornerTexture(int corner) const
    {
        const S3DPoint& p = $self->m_p[static_cast<size_t>(corner)];
        return CVector3(p.u, p.v, p.w);
    }
}
%nodefaultctor NetMesh;
class NetMesh : public ReferenceQelOB {
public:
    int getPolygonCount() const;
    NetPolygon* getPolygon(int index) const;
};

// The members of the world object and the net system over these records
// (the classes are declared with the game, BindGame.i). The changes are
// gated like the world object's other motion (Permissions.i); the sounds are
// the client's, gated as engine.
%define ORB_NET_ENTITIES(Member)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetEntity::Member)
%enddef
ORB_NET_ENTITIES(setRotation)
ORB_NET_ENTITIES(setPositionData)
ORB_NET_ENTITIES(setSelfMoveInfo)
ORB_NET_ENTITIES(addChild)
ORB_NET_ENTITIES(removeChild)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetSystem::playSound)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetSystem::stopSound)
// The rest of the net system: the client's engine (day, loading, sounds,
// precaching, the debug figures) as engine, waking bodies as entities, the
// wire network's changes as low-level access.
%define ORB_NET_ENGINE(Member)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetSystem::Member)
%enddef
ORB_NET_ENGINE(setCurrentDay)
ORB_NET_ENGINE(loadVoxelArea)
ORB_NET_ENGINE(updatePlayerVoxelArea)
ORB_NET_ENGINE(precacheSkelet)
ORB_NET_ENGINE(precacheModelData)
ORB_NET_ENGINE(precacheMaterial)
ORB_NET_ENGINE(setSoundPosition)
ORB_NET_ENGINE(setSoundParameter)
ORB_NET_ENGINE(setSoundPositionPlayer)
ORB_NET_ENGINE(debug_Line)
ORB_NET_ENGINE(debug_Ray)
ORB_NET_ENGINE(debug_Box)
ORB_NET_ENGINE(debug_Point)
ORB_NET_ENGINE(debug_Text)
ORB_NET_ENGINE(precacheModel)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::wakeUp)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::addMarker)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::removeMarker)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::setMarkerPosition)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::setMarkerText)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetSystem::createMarkerClass)
%define ORB_NET_WIRES(Member)
ORB_NEEDS(MOD_PERMISSION_LOWLEVELENGINEACCESS, NetSystem::Member)
%enddef
ORB_NET_WIRES(electronic_addNode)
ORB_NET_WIRES(electronic_removeNode)
ORB_NET_WIRES(electronic_addWireNode)
ORB_NET_WIRES(electronic_removeWireWithCheck)
ORB_NET_WIRES(electronic_sendCommand)
ORB_NET_WIRES(electronic_addWire)
ORB_NET_WIRES(electronic_removeWire)
ORB_NET_WIRES(electronic_writeWire)
%extend NetEntity {
    QelGame::NetRotation getRotation() { return $self->getRotation(); }
    void setRotation(const QelGame::NetRotation& rotation) { $self->setRotation(rotation); }
    QelGame::NetPositionData getPositionData() { return $self->getPositionData(); }
    void setPositionData(const QelGame::NetPositionData& data) { $self->setPositionData(data); }
    void setSelfMoveInfo(const QelGame::TSelfMoveInfo& info) { $self->setSelfMoveInfo(info); }
    CVector3 getSelfMove() { return $self->getSelfMove(); }
    void addChild(QelGame::NetEntity* child, const QelGame::NetChildType& type) { $self->addChild(child, type); }
    void removeChild(QelGame::NetEntity* child) { $self->removeChild(child); }
    QelGame::NetEntity* getParent() { return $self->getParent(); }
}
// A text a native finds: passed as an array of one String, whose element
// the native sets when it answers true (an array of none is refused).
%typemap(jni) CQelString& foundText "jobjectArray"
%typemap(jtype) CQelString& foundText "String[]"
%typemap(jstype) CQelString& foundText "String[]"
%typemap(javain) CQelString& foundText "$javainput"
%typemap(in) CQelString& foundText (CQelString found) %{
    if (!$input || jenv->GetArrayLength($input) < 1) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException, "the text needs an array of one String");
        return $null;
    }
    $1 = &found;
%}
%typemap(argout) CQelString& foundText %{
    if (result) {
        jstring text = Orbendal::toJavaString(jenv, found$argnum);
        jenv->SetObjectArrayElement($input, 0, text);
        jenv->DeleteLocalRef(text);
    }
%}
} // namespace QelGame
class COstrelController;
class CEngineData;
namespace QelGame {
class MarkerStore;
%extend NetSystem {
    // The text of the group's property of the name in text[0]; false (and
    // text[0] as it was) when the group has none.
    bool findNetGroupProperty(CQelOB* group, const CQelString& name, CQelString& foundText)
    {
        return $self->findNetGroupProperty(group, name, foundText);
    }
    // The world's voxel controller, the engine's settings and the markers
    // as the map reads them: engine objects a mod holds as opaque values
    // (null where the world has none); no native takes them.
    COstrelController* getVoxelController() { return $self->getVoxelController(); }
    CEngineData* getEngineSettings() { return $self->getEngineSettings(); }
    QelGame::MarkerStore* getMarkers() { return $self->getMarkers(); }
}
%extend NetSystem {
    void throwRay(QelGame::NetEntity* from, const CVector3& origin, const CVector3& direction, float length,
                  const QelGame::NetRayControl& control, QelGame::NetRayResult& result)
    {
        $self->throwRay(from, origin, direction, length, control, result);
    }
    void voxel_fillStatistics(QelGame::NetVoxelStatistics& statistics) { $self->voxel_fillStatistics(statistics); }
    void playSound(const CQelString& file, const CQelString& text, int channel, bool loop, bool stream,
                   int placement, QelGame::NetEntity* net, const CVector3& position, float startOffset, float volume,
                   int modulation, const QelGame::NetSoundDescription& description)
    {
        $self->playSound(file, text, channel, loop, stream, placement, net, position, startOffset, volume,
                         modulation, description);
    }
    void stopSound(int channel) { $self->stopSound(channel); }

    QelGame::NetWaterLevel getWaterLevel(QelGame::NetEntity* net) { return $self->getWaterLevel(net); }
    QelGame::NetWaterLevel getWaterLevel(const CBox& box) { return $self->getWaterLevel(box); }
    // A random voxel of the loaded world of the kind (0 any, 2 on the dry
    // ground, 3 on the water surface, 4 under water) written into the
    // vector; false when none is found.
    bool voxel_getRandomPosition(int kind, CIVector3& voxel) { return $self->voxel_getRandomPosition(kind, voxel); }
    float getNearestLightDistance(const CVector3& position) { return $self->getNearestLightDistance(position); }
    CVector3 getSunDirection() { return $self->getSunDirection(); }
    float getSunVisibility(QelGame::NetEntity* except, const CVector3& position, float offset)
    {
        return $self->getSunVisibility(except, position, offset);
    }
    float getDistanceToLight(const CVector3& position) { return $self->getDistanceToLight(position); }
    CBox getWorldBox() { return $self->getWorldBox(); }
    TOstrelData getVoxel(const CIVector3& voxel) { return $self->getVoxel(voxel); }
    TOstrelData getVoxelMaterialInfo(const CVector3& position) { return $self->getVoxelMaterialInfo(position); }
    void getVoxelTerrainSize(CIntBox& box) { $self->getVoxelTerrainSize(box); }
    CBox voxelIntRectToPosition(const CIntBox& box) { return $self->voxelIntRectToPosition(box); }
    double getDayTimeFactor(double seconds) { return $self->getDayTimeFactor(seconds); }
    void setCurrentDay(int day) { $self->setCurrentDay(day); }
    CQelString getFirstSoundName() { return $self->getFirstSoundName(); }
    bool isFreeBox(const CBox& box, const QelGame::NetRotation& rotation, int groupMask)
    {
        return $self->isFreeBox(box, rotation, groupMask);
    }
    bool isFreeBoxExcept(const CBox& box, const QelGame::NetRotation& rotation, int groupMask,
                         QelGame::NetEntity* except)
    {
        return $self->isFreeBoxExcept(box, rotation, groupMask, except);
    }
    bool isFreeSphere(const CVector3& centre, float radius, int groupMask)
    {
        return $self->isFreeSphere(centre, radius, groupMask);
    }
    bool isFreeCapsule(const CVector3& centre, const CVector3& angles, float radius, float height, int groupMask)
    {
        return $self->isFreeCapsule(centre, angles, radius, height, groupMask);
    }
    bool isFreeCylinder(const CVector3& centre, const CVector3& angles, float radius, float height, int groupMask)
    {
        return $self->isFreeCylinder(centre, angles, radius, height, groupMask);
    }
    void wakeUp(const CVector3& centre, const CVector3& angles, const CVector3& size, int mask)
    {
        $self->wakeUp(centre, angles, size, mask);
    }
    void loadVoxelArea(const CBox& box, int flag) { $self->loadVoxelArea(box, flag); }
    void updatePlayerVoxelArea(const CIVector3& unused) { $self->updatePlayerVoxelArea(unused); }
    void precacheSkelet(const CQelString& file) { $self->precacheSkelet(file); }
    void precacheModelData(const CQelString& file) { $self->precacheModelData(file); }
    void precacheMaterial(const CQelString& file) { $self->precacheMaterial(file); }
    void setSoundPosition(int channel, const CVector3& position, float priority)
    {
        $self->setSoundPosition(channel, position, priority);
    }
    void setSoundParameter(int channel, int modulation, const QelGame::NetSoundDescription& description)
    {
        $self->setSoundParameter(channel, modulation, description);
    }
    void setSoundPositionPlayer(int channel, const CVector3& position, float priority)
    {
        $self->setSoundPositionPlayer(channel, position, priority);
    }
    void debug_Line(const CVector3& from, const CVector3& to, const CVector3& colour, float seconds)
    {
        $self->debug_Line(from, to, colour, seconds);
    }
    void debug_Ray(const CVector3& origin, const CVector3& direction, const CVector3& colour, float seconds)
    {
        $self->debug_Ray(origin, direction, colour, seconds);
    }
    void debug_Box(const CBox& box, const CVector3& colour, float seconds) { $self->debug_Box(box, colour, seconds); }
    void debug_Point(const CVector3& point, const CVector3& colour, float seconds)
    {
        $self->debug_Point(point, colour, seconds);
    }
    void debug_Text(const CVector3& point, const CVector3& colour, float seconds, const CQelString& label)
    {
        $self->debug_Text(point, colour, seconds, label);
    }
    // The map groups entities are placed from (Entity.getNetGroup).
    CVector3 getNetGroupPosition(CQelOB* group) { return $self->getNetGroupPosition(group); }
    QelGame::NetRotation getNetGroupRotation(CQelOB* group) { return $self->getNetGroupRotation(group); }
    CQelString getNetGroupClassName(CQelOB* group) { return $self->getNetGroupClassName(group); }
    CQelString getNetGroupName(CQelOB* group) { return $self->getNetGroupName(group); }
    CQelString getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText)
    {
        return $self->getNetGroupProperty(group, name, defaultText);
    }
    int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue)
    {
        return $self->getNetGroupPropertyInt(group, name, defaultValue);
    }
    float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue)
    {
        return $self->getNetGroupPropertyFloat(group, name, defaultValue);
    }
    double getNetGroupPropertyTime(CQelOB* group, const CQelString& name, double defaultValue)
    {
        return $self->getNetGroupPropertyTime(group, name, defaultValue);
    }
    // Landscape markers (entities: they belong to the entity modules that
    // announce them) and the map groups' codes.
    void addMarker(const QelGame::NetMarkerInfo& info, QelGame::NetEntity* attachTo) { $self->addMarker(info, attachTo); }
    void removeMarker(const SCode& code) { $self->removeMarker(code); }
    void setMarkerPosition(const SCode& code, const CVector3& position) { $self->setMarkerPosition(code, position); }
    void setMarkerText(const SCode& code, const CQelString& text) { $self->setMarkerText(code, text); }
    bool hasMarker(const SCode& code) { return $self->hasMarker(code); }
    CVector3 getMarkerPosition(const SCode& code) { return $self->getMarkerPosition(code); }
    void createMarkerClass(const QelGame::NetMarkerClassDescription& description)
    {
        $self->createMarkerClass(description);
    }
    SCode getNetGroupCode(CQelOB* group) { return $self->getNetGroupCode(group); }
    CQelOB* getNetGroupByCode(const SCode& code) { return $self->getNetGroupByCode(code); }
    void loadModelGroup(const CQelString& model, QelGame::NetModelGroupInfo& info) { $self->loadModelGroup(model, info); }
    // The wire network: reading, and (low-level access) its changes.
    // A model file's polygons (an empty mesh for a file without any; null
    // without a client).
    QelGame::NetMesh* createMeshFromFile(const CQelString& model) { return $self->createMeshFromFile(model); }
    // Slots without a meaning: they do nothing (those with a result answer 0).
    void reservedHookA(int32_t a, int32_t b, int32_t c) { $self->reservedHookA(a, b, c); }
    void reservedHookB(int32_t a, int32_t b) { $self->reservedHookB(a, b); }
    int reservedHookC(int32_t a, int32_t b, int32_t c) { return $self->reservedHookC(a, b, c); }
    int reservedHookD(int32_t a, int32_t b) { return $self->reservedHookD(a, b); }
    bool electronic_isLocked(const CIntBox& box) { return $self->electronic_isLocked(box); }
    uint64_t electronic_getState(const CIVector3& voxel, int command, int flag)
    {
        return $self->electronic_getState(voxel, command, flag);
    }
    bool electronic_hasWire(const CIVector3& voxel, bool flag) { return $self->electronic_hasWire(voxel, flag); }
    void electronic_addNode(const CIVector3& voxel, int kind) { $self->electronic_addNode(voxel, kind); }
    void electronic_removeNode(const CIVector3& voxel) { $self->electronic_removeNode(voxel); }
    void electronic_addWireNode(const CIntBox& box, const CIVector3& node, int tag, int flag)
    {
        $self->electronic_addWireNode(box, node, tag, flag);
    }
    void electronic_removeWireWithCheck(const CIntBox& box, const CIVector3& node, int tag, int flag)
    {
        $self->electronic_removeWireWithCheck(box, node, tag, flag);
    }
    void electronic_sendCommand(const CIVector3& voxel, int command, int value, int flag)
    {
        $self->electronic_sendCommand(voxel, command, value, flag);
    }
    void electronic_addWire(const CIntBox& box, int value) { $self->electronic_addWire(box, value); }
    void electronic_removeWire(const CIntBox& box) { $self->electronic_removeWire(box); }
    void electronic_writeWire(const CIntBox& box, const CIVector3& offset, const Array3DYContainer<TOstrelData>& voxels,
                              bool flag)
    {
        $self->electronic_writeWire(box, offset, voxels, flag);
    }
}
%extend NetEntity {
    SQelPHGroundInfo getGround() { return $self->getGround(); }
}
// The map group the entity was placed from (none for one not placed from a
// map); borrowed: it lives as long as the map.
%extend Entity {
    CQelOB* getNetGroup() { return $self->getNetGroup(); }
}
// More of an entity as the server holds it: its codes, its boxes and
// rotation, its radius and distance, the entity it is part of, and the
// stages of its life. Turning it, bringing it back to life and marking it
// for removal are permission_entities; its sounds are permission_engine,
// as the net system's.
ORB_ENTITIES(Entity::ei_setRotation)
ORB_NEEDS(MOD_PERMISSION_ENGINE, Entity::playSound)
ORB_NEEDS(MOD_PERMISSION_ENGINE, Entity::playSoundSimple)
ORB_ENTITIES(Entity::resurrect)
ORB_ENTITIES(Entity::setDeleteMe)
%extend Entity {
    SCode getObjectCode() { return $self->getObjectCode(); }
    SCode getEntityCode() const { return $self->getEntityCode(); }
    bool isGroupAble() { return $self->isGroupAble(); }
    float getEntityRadius() { return $self->getEntityRadius(); }
    CBox getPositionBoundingBox() { return $self->getPositionBoundingBox(); }
    CBox ei_getBox() { return $self->ei_getBox(); }
    CBox ei_getTransformedBox() { return $self->ei_getTransformedBox(); }
    QelGame::NetRotation ei_getRotation() { return $self->ei_getRotation(); }
    void ei_setRotation(const QelGame::NetRotation& rotation) { $self->ei_setRotation(rotation); }
    CVector3 getKeptPosition() { return $self->getKeptPosition(); }
    // The distance from the point, at most the maximum.
    float distanceTo(const CVector3& origin, float maximum) { return $self->distanceTo(origin, maximum); }
    QelGame::NetEntity* ei_getUseEntity() { return $self->ei_getUseEntity(); }
    QelGame::Entity* getSubParent() { return $self->getSubParent(); }
    int getSubId() { return $self->getSubId(); }
    void playSound(int a, int b, int c, float value) { $self->playSound(a, b, c, value); }
    void playSoundSimple(int a, int b, float value) { $self->playSoundSimple(a, b, value); }
    void resurrect() { $self->resurrect(); }
    bool isLoaded() const { return $self->isLoaded(); }
    bool isInitialised() const { return $self->isInitialised(); }
    bool isCreated() const { return $self->isCreated(); }
    int getModifyFlags() const { return $self->getModifyFlags(); }
    bool getDeleteMe() const { return $self->getDeleteMe(); }
    // The server takes the entity out at its next step.
    void setDeleteMe() { $self->setDeleteMe(); }
}

} // namespace QelGame

%typemap(out) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position, SWIGTYPE* velocity,
    SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition, SWIGTYPE* normal,
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox, SWIGTYPE* point;
%typemap(javaout) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position,
    SWIGTYPE* velocity, SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition,
    SWIGTYPE* normal, SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox, SWIGTYPE* point;
