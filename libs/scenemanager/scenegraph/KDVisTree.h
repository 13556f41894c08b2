// The kd trees of a group: CKDGroupAccess lets the generic kd tree see a
// group's children (boxes, ray tests, visit stamps); CKDVisTree is the
// visibility tree that is read with a group and handed to the retained
// scene's structure builder, with leaves that carry visibility data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "math/KDTree.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/Object3D.h"

class CGroup;

// The ray query that travels through a kd tree for a group's ray test: the
// tree's record plus the scene's ray record it stands for.
struct SGroupRayQuery : SRayQuery {
    SRayRecord* record = nullptr;
};

class CKDGroupAccess : public CKDElementAccess {
public:
    explicit CKDGroupAccess(CGroup* group) : m_group(group) {}

    // Every child of the group's content group.
    void collectElements(CQelOB* container, CCacheList& out) override;
    // The group box for the group itself, else the element's bounding box.
    CBox getElementBox(CQelOB* element) override;
    // Tests the element once per stamp (the element keeps the stamp).
    void rayTestElement(CQelOB* element, SRayQuery& ray, CQelOB* container, int stamp) override;
    int getStamp(CQelOB* element) override;
    void setStamp(CQelOB* element, int stamp) override;

    CGroup* getGroup() const { return m_group; }

private:
    CGroup* m_group;
};

class CKDVisLeaf : public CKDLeaf {
public:
    uint8_t values[4] = {0, 0, 0, 0};
    // Handed unchanged to the retained scene.
    std::vector<int32_t> visibilityData;
    std::unique_ptr<CQelOB> ownedObject;
    // The leaf data of a group record: its length in bytes (visibilityData
    // holds the bytes, padded to whole words), the leaf's own vertex list and
    // the 32-bit word that ends the leaf record.
    int32_t dataBytes = 0;
    qel_refptr<CVertices> vertices;
    uint32_t word = 0;
};

class CKDVisTree : public CKDTree {
public:
    CKDVisTree(CQelOB* container, CKDElementAccess* access) : CKDTree(container, access) {}
    CKDElement* createLeaf() override { return new CKDVisLeaf; }
    // The visibility tree is read, never built.
    void build() override {}
};
