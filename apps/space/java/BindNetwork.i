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
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox
%{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position, SWIGTYPE* velocity,
    SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition, SWIGTYPE* normal,
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox {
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
}

} // namespace QelGame

%typemap(out) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position, SWIGTYPE* velocity,
    SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition, SWIGTYPE* normal,
    SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox;
%typemap(javaout) SWIGTYPE* angles, SWIGTYPE* rotation, SWIGTYPE* subRotation, SWIGTYPE* position,
    SWIGTYPE* velocity, SWIGTYPE* angularVelocity, SWIGTYPE* selfMove, SWIGTYPE* subPosition, SWIGTYPE* motorPosition,
    SWIGTYPE* normal, SWIGTYPE* voxelPosition, SWIGTYPE* worldBox, SWIGTYPE* voxelBox;
