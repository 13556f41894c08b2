// CGroup: the inner node of the world object tree. It owns its children (an
// owning child list), keeps the children that are not persistent in the
// dynamic-object array and holds the update queue in which changed children
// wait for their prepare step. It has its own coordinate system, compiles its
// persistent children into builder meshes of the retained scene and keeps one
// instance per mesh, answers look-ups, converts coordinates between itself and
// its ancestors, tests rays, keeps its bounds, builds its collision shape and
// may carry kd trees over its children. CMainGroup is the root of a world and
// may carry the object octree.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "engine/RetainedScene.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "scenegraph/Object3D.h"
#include "text/QelString.h"

class C3DEngine;
class C3DPersistent;
class CCollisionHolder;
class CCollisionObject;
class CCSystem;
class CKDTree;
class CMaterial;
class CObjectOctree;
class CQelPHShape;
class CQelPHTriMesh;
class CStream;
class CXNode;
struct S3DPoint;

class CAnimationController;
class CAnimationManager;
class CGroupMessageCallback;
class CKDElement;
class CQelPHBody;
class CText;
class CTypeInterface;
class CVertices;
struct SRotationValue;

class CGroup : public C3DObject {
public:
    // Object flags with a group meaning.
    static constexpr uint32_t kFlagInvisible = 0x10;
    static constexpr uint32_t kFlagNotPickable = 0x40;
    static constexpr uint32_t kFlagUpdatingBounds = 0x200;
    static constexpr uint32_t kFlagContentSharing = 0x2000;
    // Group flags.
    static constexpr int32_t kGroupBoxPicking = 0x10;
    static constexpr int32_t kGroupHidden = 0x40;
    static constexpr int32_t kGroupBoundsDirty = 0x200;
    // Collision types.
    static constexpr int32_t kCollisionMesh = 1;
    static constexpr int32_t kCollisionBox = 2;
    static constexpr int32_t kCollisionSphere = 3;
    static constexpr int32_t kCollisionObjects = 4;
    static constexpr int32_t kCollisionObjectsOrMesh = 8;
    // The largest index setReferenceAt accepts (indices come from files).
    static constexpr int kMaxReferenceIndex = 65535;
    // Array collections stop at this many entries.
    static constexpr int kBoxQueryCapacity = 128;

    CGroup(CGroup* parent, CWorld* world);
    // Leaves the main group's octree, removes its instances, empties the update
    // queue, then deletes the children.
    ~CGroup() override;

    // --- children
    // Appends the object to the child list (and the dynamic-object array when
    // it is not persistent) and queues it when it has a parent. Does not set
    // the object's parent: C3DObject::setGroup does.
    void addChild(C3DObject* object);
    // Takes the object out of the update queue, the dynamic-object array (when
    // there) and the child list, deleting it.
    void removeChild(C3DObject* object);
    // Takes the object out of the dynamic-object array (when there) and the
    // child list without deleting it.
    void detachChild(C3DObject* object);
    // Leaves the array unchanged when the object is not in it.
    void removeFromDynamicObjects(C3DObject* object);
    // --- leaf objects made by the group (defined with CLight and CText)
    // A new light of the group's world, added as a child.
    class CLight* createLight();
    // A new text named "UK" with an empty body, added as a child.
    class CText* createText();
    // Unlinks every queued object, empties the dynamic-object array and
    // deletes the children.
    void clearChildren();

    int getChildCount() const { return m_children.getCount(); }
    C3DObject* getChild(int index) const;
    int getDynamicObjectCount() const { return static_cast<int>(m_dynamicObjects.size()); }
    C3DObject* getDynamicObject(int index) const { return m_dynamicObjects[static_cast<size_t>(index)]; }

    UpdateControl<C3DObject, 0>& getUpdateQueue() { return m_updateQueue; }
    // Unlinks every object waiting in the update queue (nothing is prepared).
    void clearUpdateQueue();
    void* getQueueOwnerPointer() const { return m_ownerPointer; }

    // --- the scene protocol
    void prepare(int pass) override { paint(); }
    void intersectRay(SRayRecord* ray, CGroup* parent) override;
    void setHidden(bool hidden) override;
    int isHidden() override;
    void paint() override;
    CBox getBoundingBox() override;
    // The coordinate system, then every child, in child order.
    void handleAnimationMessage(SAnimationMessage& message) override;
    virtual void removeSceneInstances();
    virtual void releaseMeshes();
    virtual void updateSceneInstances();
    virtual void setCollisionHolder(CCollisionHolder* holder);
    virtual void setInstanceSettings(const SInstanceSettings& settings) { m_instanceSettings = settings; }
    virtual void setInstanceSettingsRecursive(const SInstanceSettings& settings);
    virtual SInstanceSettings getInstanceSettings() const { return m_instanceSettings; }
    virtual void setPickable(bool pickable);
    virtual void setVisible(bool visible);
    virtual bool isMainGroup() const { return false; }
    virtual void intersectRayLocal(SRayRecord* ray);
    // Reads a model document's root node; the base ignores it.
    virtual void readXml(CXNode* root, int a, int flags) {}
    // Reads a binary node document from the stream and hands its root to
    // readXml (an empty root when the stream holds no document).
    virtual void loadDocument(CStream* stream, int flags);
    virtual bool isJoint() const { return false; }

    bool isVisible() const { return (getFlags() & kFlagInvisible) == 0; }
    bool isPickable() const { return (getFlags() & kFlagNotPickable) == 0; }
    int32_t getGroupFlags() const { return m_groupFlags; }
    void setGroupFlags(int32_t flags) { m_groupFlags = flags; }
    int32_t getPickMask() const { return m_pickMask; }
    void setPickMask(int32_t mask) { m_pickMask = mask; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    const CQelString& getMeshName() const { return m_meshName; }
    void setMeshName(const CQelString& name) { m_meshName = name; }
    // The scene the group's meshes and instances live in, through its
    // handle: null once that scene is destroyed.
    CRetainedScene* getScene() const { return m_sceneHandle ? m_sceneHandle->get() : nullptr; }
    // This group and every group below it paint into the scene from now on:
    // instances and meshes of the former scene are dropped and a moved group
    // is queued, so its next paints build them again.
    void moveToScene(CRetainedScene* scene);

    // --- content sharing: the group shows the children of another group
    void setContentGroup(CGroup* source);
    int isContentSharing() const { return (getFlags() & kFlagContentSharing) ? 1 : 0; }
    CGroup* getContentGroup();

    // --- look-ups (in the content group's children for a content-sharing group)
    // The child group of that name (exact, case-sensitive); recursive: depth
    // first, pre-order. A null name finds nothing.
    CGroup* findChild(const char16_t* name, bool recursive);
    CGroup* findChildGroupByCode(const SCode& code, bool recursive);
    C3DObject* findChildByCode(const SCode& code, bool recursive);
    // These scan the group's own child list.
    CGroup* findFirstJoint();
    bool hasChildGroup();
    CGroup* findChildGroupWithVertices();
    bool hasVertices();
    CMaterial* firstPersistentMaterial();
    CGroup* findPaintableGroup();
    bool hasHiddenChild();

    // --- the coordinate system
    CCSystem* getCoordinateSystem() const { return m_system; }
    CVector3 getPosition() const;
    CVector3 getRotation() const;
    CVector3 getScale() const;
    // Queues the group; recursive: every child too.
    void markChanged(bool recursive);
    using C3DObject::markChanged;
    void setEulerRotationMode();
    void invalidateBounds() { m_groupFlags |= kGroupBoundsDirty; }

    // --- coordinate conversion between this group and an ancestor (null: the
    // world), on the world's matrix engine
    void transformPointTo(CVector3& point, CGroup* ancestor);
    void transformPointFrom(CVector3& point, CGroup* ancestor);
    void transformVectorTo(CVector3& direction, CGroup* ancestor);
    void transformNormalTo(S3DPoint* vertex, CGroup* ancestor);
    void transformNormalFrom(S3DPoint* vertex, CGroup* ancestor);
    void transformVertexTo(S3DPoint* vertex, CGroup* ancestor);
    void transformVertexFrom(S3DPoint* vertex, CGroup* ancestor);
    void transformBoxTo(CBox& box, CGroup* ancestor);
    // Multiplies the engine's current matrix by the coordinate systems from
    // the ancestor (excluded) down to the object, the outermost first.
    static void multPathTransform(C3DEngine* engine, C3DObject* object, CGroup* ancestor);
    // The same walk on the world's 3D engine; false (nothing multiplied) when
    // the group has no world or the world no engine.
    bool multPathTransformScene(C3DObject* object, CGroup* ancestor);
    CBox getBoundsInParent();
    // Distance from the group's origin in world space to the world's current
    // camera; 0 without a world.
    float distanceToCamera();

    // --- materials of persistent children
    void resolveMaterialsRecursive();
    void replaceMaterialCodeRecursive(const SCode& oldCode, const SCode& newCode);
    // Child groups first, then each persistent child's lightmap: packed into
    // the world's atlas when the world keeps lightmaps, else freed.
    void updateLightmapsRecursive();

    // --- geometry queries in group space
    bool isPointInside(const CVector3& point);
    // The hit object (null: none); hit point and distance are written on a hit.
    C3DObject* castRay(const CVector3& origin, const CVector3& direction, CVector3& hitPoint, float& distance);
    static bool raySphereDistance(const CVector3& origin, const CVector3& direction, const CVector3& centre,
                                  float radius, float& distance);

    // --- meshes, instances and bounds
    void updateSceneInstancesRecursive();
    // The meshes of the group that owns the children, built when not built.
    const std::vector<qel_refptr<CRetainedMesh>>& getMeshes();
    int getInstanceCount() const { return static_cast<int>(m_instances.size()); }
    CRetainedInstance* getInstance(int index) const { return m_instances[static_cast<size_t>(index)].get(); }
    bool instancesCreated() const { return m_instancesCreated; }
    bool meshesBuilt() const { return m_meshesBuilt; }
    int32_t getPaintCounter() const { return m_paintCounter; }
    void bumpPaintCounter() { m_paintCounter += 2; }
    void updateBoundingBox();
    const CBox& getGroupBox() const { return m_groupBox; }
    void setGroupBox(const CBox& box) { m_groupBox = box; }
    const CBox& getExtendedBox() const { return m_extendedBox; }
    float getRadius() const { return m_radius; }
    // The skin binding to a skeleton. A group with one draws nothing itself
    // (the joint instance that plays its skeleton paints it).
    // getAnimationController makes an empty one (identity matrices, no target,
    // no bone connections) on the first call and keeps it;
    // findAnimationController answers null when there is none.
    CAnimationController* getAnimationController();
    CAnimationController* findAnimationController() const { return m_animationController.get(); }
    void setAnimationController(CAnimationController* controller);

    // Replaces entry index of the array, growing it with null entries up to
    // the index. An index below 0 or above kMaxReferenceIndex is refused with
    // a log line and false.
    static bool setReferenceAt(std::vector<qel_refptr<ReferenceQelOB>>& array, int index, ReferenceQelOB* object);

    // --- collision
    void setCollisionType(int32_t type);
    int32_t getCollisionType() const { return m_collisionType; }
    void rebuildCollision();
    void buildCollision();
    CQelPHShape* getCollisionShape();
    // The shape without building one.
    CQelPHShape* currentCollisionShape() const { return m_collisionShape.get(); }
    // The group's triangle mesh, made once (a content-sharing group takes
    // its content group's).
    CQelPHTriMesh* getCollisionMesh();
    std::vector<qel_refptr<CCollisionObject>>& collisionObjects() { return m_collisionObjects; }

    // --- named animation entries (owned; an entry's index is its position)
    int getAnimationEntryCount() const { return static_cast<int>(m_animationEntries.size()); }
    // Null for an index outside the list.
    CAnimationManager* getAnimationEntry(int index) const;
    // The first entry of that name (exact), or null.
    CAnimationManager* findAnimationEntry(const CQelString& name) const;
    // The first entry whose animation code equals the code, or null.
    CAnimationManager* findAnimationByCode(const SCode& code) const;
    CAnimationManager* findAnimationByName(const CQelString& name) const { return findAnimationEntry(name); }
    // Takes ownership; CAnimationManager's constructor calls it.
    void appendAnimationEntry(CAnimationManager* entry);

    // --- messages: a group without a callback drops them
    void setMessageCallback(CGroupMessageCallback* callback);
    CGroupMessageCallback* getMessageCallback() const { return m_messageCallback.get(); }
    void sendMessage(const CQelString& name, int a, int b);

    // --- kd trees and box queries
    // The pick tree and the visibility tree (usually set by the reader).
    void setPickTree(CKDTree* tree);
    void setVisibilityTree(CKDTree* tree);
    CKDTree* getPickTree() const { return m_pickTree.get(); }
    CKDTree* getVisibilityTree() const { return m_visTree.get(); }
    void buildSceneStructure();
    void buildBoxSceneStructure(const CBox& box);
    void collectPersistentsInBox(CCacheList& list, const CBox& box);
    // At most kBoxQueryCapacity entries; count is the number filled.
    void collectPersistentsInBoxArray(C3DPersistent** array, int& count, const CBox& box);
    void collectGroupsInBox(CGroup** array, int& count, const CBox& box);
    void collectGroupsInBoxLinear(CGroup** array, int& count, const CBox& box);

    // --- octree membership (groups directly below the main group)
    // A group without children, with only its extra-info child (the text
    // "EINFO"), invisible, or not directly below the main group leaves every
    // leaf; otherwise it re-registers after a move of 6 or more.
    void updateOctreeMembership();
    // Whether the object is a group's extra-info child (a text named "EINFO").
    static bool isExtraInfoChild(C3DObject* object);
    const CVector3& getLastOctreePosition() const { return m_lastOctreePosition; }
    std::vector<CObjectOctree*>& octreeLeaves() { return m_octreeLeaves; }

protected:
    // The engine that the conversions run on: the world's software engine, or
    // one of the process without a world.
    C3DEngine* matrixEngine() const;
    template <class Apply>
    void convert(CGroup* ancestor, Apply apply);
    void queueDynamicObjects();
    void prepareQueued();
    CGroup* findChildIn(const char16_t* name, bool recursive);
    // After an object joined or left the child list.
    virtual void childrenChanged() {}

    UpdateControl<C3DObject, 0> m_updateQueue;
    void* m_ownerPointer = nullptr;
    std::vector<qel_refptr<CRetainedMesh>> m_meshes;
    std::vector<qel_refptr<CRetainedInstance>> m_instances;
    qel_refptr<CCollisionHolder> m_collisionHolder;
    bool m_instancesCreated = false;
    bool m_meshesBuilt = false;
    qel_refptr<CQelPHTriMesh> m_mesh;
    CGroup* m_contentGroup = nullptr;
    qel_refptr<CRetainedSceneHandle> m_sceneHandle;
    SInstanceSettings m_instanceSettings;
    CCSystem* m_system = nullptr;
    int32_t m_pickMask = -1;
    qel_refptr<CQelPHShape> m_collisionShape;
    int32_t m_collisionType = kCollisionObjects;
    int32_t m_groupFlags = 6;
    CVector3 m_lastOctreePosition{-10000000.0f, -10000000.0f, -10000000.0f};
    int32_t m_paintCounter = 0;
    CCacheList m_children;
    std::vector<C3DObject*> m_dynamicObjects;
    std::vector<qel_refptr<CCollisionObject>> m_collisionObjects;
    qel_refptr<CAnimationController> m_animationController;
    CQelString m_name{u"UNNAMED"};
    CQelString m_meshName;
    CBox m_groupBox;
    CBox m_extendedBox;
    float m_radius = 0.0f;
    qel_refptr<CKDTree> m_pickTree;
    qel_refptr<CKDTree> m_visTree;
    std::vector<CObjectOctree*> m_octreeLeaves;
    std::vector<CAnimationManager*> m_animationEntries;
    qel_refptr<CGroupMessageCallback> m_messageCallback;

public:
    // ------------------------------------------------------------------
    // The group record (GroupRecord.cpp), the transform setters, animation
    // dispatch and the members only the record carries.

    // Object flags of the record.
    static constexpr uint32_t kFlagWritten = 0x1;
    static constexpr uint32_t kFlagOldTriples = 0x2;
    static constexpr uint32_t kFlagSolidWorld = 0x20;
    static constexpr uint32_t kFlagUserText = 0x1000;
    static constexpr uint32_t kFlagOldSystem = 0x8000;
    static constexpr uint32_t kFlagSkinning = 0x200000;
    static constexpr uint32_t kFlagControllers = 0x400000;
    static constexpr uint32_t kFlagIgnoreMessages = 0x10000000;
    static constexpr uint32_t kFlagExtraFloats = 0x40000000;
    static constexpr uint32_t kFlagExtraText = 0x80000000;
    // Group flags.
    static constexpr int32_t kGroupAnimatedSystem = 0x1;
    static constexpr int32_t kGroupWorldLoading = 0x20;
    // Physics shape kinds the record sets.
    static constexpr int32_t kCollisionTerrain = 5;
    // Type ids of the children in a record.
    enum TypeId : int32_t {
        kTypePolygon = 1,
        kTypeGroup = 2,
        kTypeNone = 6,
        kTypeLight = 8,
        kTypeCamera = 16,
        kTypeSound = 64,
        kTypeText = 128,
        kTypeNURBSCurve = 0x4000,
        kTypeTerrain = 0x8000,
        kTypeLSystem = 0x10000,
        kTypeNURBSSurface = 0x20000,
        kTypeTriModel = 0x40000,
        kTypeAnalytical = 0x80000,
        kTypeJoint = 0x100000,
        kTypeHangIn = 0x200000,
    };
    // Collision kinds of a record.
    static constexpr int32_t kRecordCube = 1;
    static constexpr int32_t kRecordSphere = 2;
    static constexpr int32_t kRecordCylinder = 3;
    static constexpr int32_t kRecordCappedCylinder = 4;
    // Nesting bounds of the reader (group records, visibility nodes).
    static constexpr int kMaxRecordDepth = 128;
    static constexpr int kMaxVisDepth = 64;
    static constexpr int kUserTextBytes = 40;

    // Reads the record (versions 2 to 18). kSceneReadOk; kSceneReadShort when
    // the data ends inside it; kSceneReadBadValue (with a log line) for a
    // count the data cannot hold, nesting beyond the bounds, a collision kind
    // outside 1..4 or a visibility-leaf object without class: the record is
    // corrupt and the read stops there.
    int read(CStream* stream, int flags, int version) override;
    // Writes what read reads back at that version: reference groups and
    // groups whose content is omitted (version 16 on) carry no content,
    // solid-world groups no vertex list but their visibility tree.
    int write(CStream* stream, int flags, int version) override;
    // The object factory: creates the class of the type id as a child of this
    // group (not read); null, and nothing added, for ids without class.
    C3DObject* createChild(CVertices* vertexList, int typeId, CStream* stream, int flags, int version);
    // The id the writer stores for the object; -1 when it has none (such
    // children are written as -1 alone, which the reader skips).
    static int32_t typeIdOf(C3DObject* object);
    // One visibility node; out stays as it is for a kind other than 0 and 1.
    int readVisNode(CStream* stream, int flags, int version, CKDElement*& out, int depth = 0);

    // Transform setters: store, mark the coordinate system changed,
    // syncTransform, mark the group changed and requeue the dynamic children.
    void setPosition(const CVector3& position);
    void setRotation(const CVector3& angles);
    void setPositionRotation(const CVector3& position, const CVector3& angles);
    // A joint stops after storing.
    void setRotationQuaternion(const CVector4& q);
    void applyRotationQuaternion(const CVector4& q);
    void setScale(const CVector3& scale);
    void setMatrix(const CMatrix& m);
    void setRotationRecord(const SRotationValue& record);
    void setPlacement(const CVector3& position, const SRotationValue& record);
    // Pushes position and rotation to the physics body; re-registers a child
    // of the main group in its octree.
    void syncTransform();
    void requeueDynamicChildren() { queueDynamicObjects(); }

    void setPhysicsBody(CQelPHBody* body);
    CQelPHBody* getPhysicsBody() const { return m_physicsBody.get(); }

    // Coordinate system (when flag 0x1 or kind 9), the animation controllers,
    // the children; kinds 7 and 8 resolve and refresh a reference group.
    void dispatchAnimationMessage(SAnimationMessage& message);
    // "ZERO" stops; else the first entry of that name starts (flag
    // 0x10000000 cleared); else each child group with (0, name, 1.0, 0, 1.0).
    virtual void playAnimation(int layer, const CQelString& name, float speed, int32_t n, float f);
    void releaseSceneMeshes() { releaseMeshes(); }
    // Refuses (false, with a log line) a source that is the group itself, an
    // ancestor or a descendant, or whose own source chain leads back here.
    bool canShowContentOf(CGroup* source);
    // Releases the auxiliary references, recomputes the bounds and rebuilds
    // the collision shape.
    void refreshReference();

    // Record members.
    const CQelString& getSecondName() const { return m_secondName; }
    void setSecondName(const CQelString& name) { m_secondName = name; }
    bool isContentOmitted() const { return m_contentOmitted; }
    void setContentOmitted(bool omitted) { m_contentOmitted = omitted; }
    CCacheList& animationControllers() { return m_animationControllers; }
    CVertices* getVertexList() const;
    CText* getEntityInformation() const { return m_entityInformation; }
    const uint8_t* getUserText() const { return m_userText; }
    void setUserText(const char* text);
    const CMatrix& getBoneMatrix() const { return m_boneMatrix; }
    const CMatrix& getBoneInverse() const { return m_boneInverse; }
    void setBoneMatrices(const CMatrix& bone, const CMatrix& inverse);
    const SCode& getSourceObjectCode() const { return m_sourceObjectCode; }
    void setSourceObjectCode(const SCode& code) { m_sourceObjectCode = code; }
    float getExtraFloat(int i) const { return m_extraFloats[i & 1]; }
    void setExtraFloats(float a, float b)
    {
        m_extraFloats[0] = a;
        m_extraFloats[1] = b;
    }
    int32_t getFurtherValueA() const { return m_furtherA; }
    int32_t getFurtherValueB() const { return m_furtherB; }

protected:
    int readContent(CStream* stream, int flags, int version, int depth);
    int readSkinning(CStream* stream, int version);
    void writeContent(CStream* stream, int flags, int version);

    qel_refptr<CVertices> m_vertexList;
    qel_refptr<CQelPHBody> m_physicsBody;
    CCacheList m_animationControllers;
    CQelString m_secondName;
    bool m_contentOmitted = false;
    CText* m_entityInformation = nullptr;
    uint8_t m_userText[kUserTextBytes] = {};
    CMatrix m_boneMatrix;
    CMatrix m_boneInverse;
    SCode m_sourceObjectCode;
    float m_extraFloats[2] = {0.0f, 0.0f};
    int32_t m_furtherA = -1;
    int32_t m_furtherB = 255;

    // --- named clips added by code (defined with the animation entries)
public:
    // Appends a new entry (index = the count before, a new code, no repeat).
    CAnimationManager* addAnimationManager(const CQelString& name, double length);
};

// A group's matrix on its retained scene and on the world's soft engine for
// the length of a paint (each only where there is one), popped at the end.
class CPaintMatrixScope {
public:
    CPaintMatrixScope(CRetainedScene* scene, CWorld* world, const CMatrix& matrix);
    ~CPaintMatrixScope();
    CPaintMatrixScope(const CPaintMatrixScope&) = delete;
    CPaintMatrixScope& operator=(const CPaintMatrixScope&) = delete;

private:
    CRetainedScene* m_scene;
    C3DEngine* m_engine = nullptr;
};

class CMainGroup : public CGroup {
public:
    CMainGroup(CGroup* parent, CWorld* world) : CGroup(parent, world) {}
    ~CMainGroup() override;

    bool isMainGroup() const override { return true; }

    // The octree root (null: none); the main group owns it.
    CObjectOctree* getOctree() const { return m_octree; }
    void setOctree(CObjectOctree* octree);
    // Takes the group out of every leaf it is registered in.
    void removeFromOctree(CGroup* group);
    // The next query stamp: counts up, wraps, never 0.
    int32_t nextQueryStamp();

    int32_t octreeValueA = 10;
    int32_t octreeValueB = 6;

private:
    CObjectOctree* m_octree = nullptr;
    uint32_t m_queryStamp = 0;
};
