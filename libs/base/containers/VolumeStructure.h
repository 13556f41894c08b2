// VolumeStructure: a spatial index of elements stored with an axis-aligned
// box and found again by a point or a box. DefaultVolumeStructure is a plain
// ordered map from element to box that every query scans in full; it suits
// the small numbers of elements its users keep. The structure neither owns
// nor references its elements.
#pragma once

#include <map>

#include "core/QelOB.h"
#include "math/Box.h"

// Receives the elements a query finds. It must not insert into or remove from
// the structure while it is being called.
class CVolumeVisitor {
public:
    virtual ~CVolumeVisitor() = default;
    virtual void visit(void* element) = 0;
};

class VolumeStructure : public ReferenceQelOB {
public:
    // Adds the element with a copy of the box; an element already present
    // keeps its old box.
    virtual void insert(void* element, const CBox& box) = 0;
    // Removes the element's entry, if any.
    virtual void remove(void* element) = 0;
    // Every element whose box contains the point, bounds included.
    virtual void queryPoint(const CVector3& point, CVolumeVisitor* visitor) = 0;
    // Every element whose box overlaps the box, touching boxes included.
    virtual void queryBox(const CBox& box, CVolumeVisitor* visitor) = 0;
};

class DefaultVolumeStructure : public VolumeStructure {
public:
    void insert(void* element, const CBox& box) override;
    void remove(void* element) override;
    // Both queries call the visitor in ascending element address.
    void queryPoint(const CVector3& point, CVolumeVisitor* visitor) override;
    void queryBox(const CBox& box, CVolumeVisitor* visitor) override;

    int getCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::map<void*, CBox> m_entries;
};
