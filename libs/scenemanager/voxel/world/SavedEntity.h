// COzeSavedEntity: an entity parked in a height segment while the area
// around it is inactive, or an entity the world generation placed before any
// player came near. It keeps the position, the bounding box and a
// description: a zlib stream (default level) of a binary node document that
// the game's entity control wrote for the entity (captured) or that asks for
// an entity of a class to be made ("__special_createentity", placed).
//
// Stream form: int32 reserved (0 for records made here; a read value is
// written back unchanged), 3 floats position, 3 floats box minimum, 3 floats
// box maximum, uint32 L and L description bytes. read checks L against a
// cap and reads it in bounded steps; a refused record leaves the object as
// it was.
#pragma once

#include <cstdint>
#include <functional>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "io/MemoryStream.h"

class COstrelController;
class CXQelDocument;
class CStream;

// What the world generation hands over for one placed entity.
struct SPlacementRecord {
    CQelString className;
    CVector3 position;
    // The rotation: a flag, a vector and a number.
    int32_t rotationFlag = 0;
    CVector3 rotation;
    float rotationNumber = 0.0f;
    CVector3 boxMin;
    CVector3 boxMax;
    int32_t voxelDirection = 0;
    int32_t voxelPosition[3] = {0, 0, 0};
    int32_t placeMode = 0;

    // The position and rotation copied, the box = the local box moved by the
    // position.
    void initPlacement(const CBox& localBox, const CVector3& at, int32_t flag, const CVector3& vector,
                       float number);
};

// Description bytes a record may carry.
constexpr uint32_t kSavedEntityDescriptionCap = 16u * 1024u * 1024u;

class COzeSavedEntity : public ReferenceQelOB {
public:
    COzeSavedEntity();
    // The description of a generation placement.
    explicit COzeSavedEntity(const SPlacementRecord& placement);
    CQelString getClassName() override { return CQelString(u"COzeSavedEntity"); }

    int write(CStream* stream, int flags, int version) override;
    // 0, or kVoxelStreamTruncated / kVoxelStreamMalformed (nothing changed).
    int read(CStream* stream, int flags, int version) override;

    // Snapshot of a live entity through the controller's entity control;
    // remove takes it out of the world afterwards.
    void capture(COstrelController* controller, ReferenceQelOB* entity, bool remove);
    // Hands the description's root to the entity control; the entity it
    // made, or null (also for a description that does not inflate).
    qel_refptr<ReferenceQelOB> restore(COstrelController* controller) const;
    // The document the entity control writes for entity (null without one).
    static qel_refptr<CXQelDocument> describe(COstrelController* controller, ReferenceQelOB* entity);
    // Whether two descriptions of one entity hold the same state but for
    // what the entity changes by living on its own: values of the kinds float,
    // double and vector (its place, heading, motion, timers and drives), but
    // for those whose name speaks of health, and the properties and nodes
    // that ownLife names (null: none). Names, structure, strings, flags,
    // whole numbers (counts, kinds, owners), codes and data must be equal.
    static bool sameButForItsOwnLife(CXQelDocument* was, CXQelDocument* now,
                                     const std::function<bool(const CQelString&)>& ownLife = nullptr);

    int32_t getReserved() const { return m_reserved; }
    const CVector3& getPosition() const { return m_position; }
    CBox getBox() const { return CBox(m_boxMin, m_boxMax); }
    CMemoryStream* getDescription() const { return m_description.get(); }
    // Whether the log was told that the game could not recreate the entity
    // (not stored: a record read again is told again).
    bool refusalTold() const { return m_refusalTold; }
    void markRefusalTold() { m_refusalTold = true; }

private:
    int32_t m_reserved = 0;
    CVector3 m_position;
    CVector3 m_boxMin;
    CVector3 m_boxMax;
    qel_refptr<CMemoryStream> m_description;
    bool m_refusalTold = false;
};
