// A scene instance: one placement of a mesh. The matrix, its inverse, the
// description (level, mask, maximum distance) and the paint data are the
// fields of the shaders' BaseInstance; the scene manager adds the mesh, its
// place in the instance list and the cells, the stamps of painting, the paint
// listener and the per-instance material replacements.
//
// Instances are created by the scene manager (SceneCore::adoptInstance after
// the mesh's createInstance) and destroyed by it (SceneCore::releaseInstance).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "engine/MeshDescription.h"
#include "engine/RetainedScene.h"
#include "math/Box.h"
#include "math/Plane.h"
#include "scene/Mesh.h"
#include "scene/Planes.h"
#include "shader/forward/SceneManager.h"

namespace scenemanager {

// The paint listener of an instance (InstancePaintListener) is declared with
// the retained scene: it is told (0, kind) before every painting and
// (0, 0xFFFF) before a direct painting.

class SceneInstance : public BaseInstance {
public:
    explicit SceneInstance(const TMeshDescription& description);
    ~SceneInstance() override;

    // Painting for a kind: skipped unless the mask meets the scene manager's
    // visibility mask, the instance is visible and its level lies in the
    // scene manager's level range.
    virtual void paint(int32_t kind);
    virtual void paintDirect();
    // True without planes; otherwise unless the mesh box, moved by the
    // matrix, lies outside the planes.
    virtual bool intersectsPlanes(const CCullPlane* planes, int count) const;
    // The mesh box moved by the matrix (the box of its eight moved corners);
    // a zero box without a mesh.
    CBox worldBox() const;
    virtual void setVisible(bool visible) { m_visible = visible; }
    virtual bool isVisible() const { return m_visible; }

    // Holds the mesh; views are notified unless the level is 4 or 5.
    void setMesh(BaseMesh* mesh);
    BaseMesh* getMesh() const { return m_mesh.get(); }
    CVector3 getWorldCenter() const override;

    const TMeshDescription& getDescription() const { return m_description; }
    int32_t getLevel() const { return m_description.m_meshmode; }
    int32_t getMask() const { return m_description.m_meshflags; }
    float getMaximumDistance() const { return m_description.m_maxdistance; }
    bool notifiesViews() const { return m_notifyViews; }
    // Whether the lights' views hear of this instance: its mesh casts a
    // shadow, a material replacement may make it cast, or it has no mesh.
    bool castsShadow() const { return !m_mesh || !m_replacements.empty() || m_mesh->castsShadow(); }

    void setPaintListener(InstancePaintListener* listener) { m_listener = listener; }
    InstancePaintListener* getPaintListener() const { return m_listener; }
    ReferenceQelOB* getPaintData() const { return userObject.get(); }
    void setPaintData(ReferenceQelOB* data) { userObject = data; }

    // Material replacements: the first registration for a part material
    // wins; removing the last entry empties the map.
    void addReplacement(PixelMaterial* partMaterial, PixelMaterial* replacement);
    void removeReplacement(PixelMaterial* partMaterial);
    // The replacement of the part material, or the part material itself.
    PixelMaterial* materialFor(PixelMaterial* partMaterial) const;
    int getReplacementCount() const { return static_cast<int>(m_replacements.size()); }

    // Book-keeping of the scene manager.
    int32_t index = -1;          // position in the instance list
    uint32_t visitStamp = ~0u;   // pass number of the last collection that reached it
    bool visibleInPass = false;
    // The frame (SystemPort's frame number) whose passes of the main view
    // leave it out: its box passed no sample in the frame before.
    uint32_t hiddenInFrame = ~0u;
    // The frame whose query pass last read that its box showed (~0u: none).
    uint32_t occlusionSeenFrame = ~0u;
    int32_t cellCount = 0;       // in how many cells it is listed
    void* paintListNode = nullptr;

    // The volume the instance was registered with (removal walks the same
    // cells even when the mesh box changed since), and the box and matrix
    // the views were told about.
    struct Registration {
        PlaneList planes;
        CVector3 position{0.0f, 0.0f, 0.0f};
        CBox box;
        CMatrix matrix;
    };
    Registration registration;

private:
    qel_refptr<BaseMesh> m_mesh;
    TMeshDescription m_description;
    bool m_notifyViews = true;
    bool m_visible = true;
    InstancePaintListener* m_listener = nullptr;
    std::map<PixelMaterial*, qel_refptr<PixelMaterial>> m_replacements;
};

} // namespace scenemanager
