// The part of the system port that keeps the scene: the structure, the
// instances and the views, the two matrix stacks the instances and views are
// placed with, the filter and distance settings the meshes read while
// painting, and the view notification. SystemPort (port/) derives from it and
// adds the camera, the material state, the factories and frame painting.
//
// Lists and stamps:
//   - instances: every instance the scene manager made; each knows its index.
//     Removal moves the last entry into the gap and updates its index.
//   - views: every view; the dirty list holds those waiting to be
//     registered. Both removals move the last entry and update its index.
//   - the notification stamp (raised once per notification or collection)
//     tells each view at most once per call, however many cells list it.
//   - an instance is registered in the cells with the planes of its mesh box
//     and removed with the same planes (kept in the instance), and the views
//     are notified once per add, move and removal, never once per cell.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "math/Vector.h"
#include "scene/Instance.h"
#include "scene/Planes.h"
#include "scene/Structure.h"
#include "scene/View.h"
#include "shader/forward/SceneManager.h"

namespace scenemanager {

// Where the near path of a triangle mesh hands its primitives (the deferred
// painter). vertices/indices are the collection's client copies; vertexCount
// is the number of vertices the copy holds (indices are checked against it).
class NearGeometrySink {
public:
    virtual ~NearGeometrySink() = default;
    virtual void addPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                               SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount, bool transform) = 0;
    virtual void addIndexedPrimitives(int32_t primitive, int32_t first, int32_t count, PixelMaterial* material,
                                      SceneInstance* instance, const uint8_t* vertices, int32_t vertexCount,
                                      const uint8_t* indices, int32_t indexWidth, bool transform) = 0;
};

class SceneCore : public SceneManager {
public:
    // A null structure is replaced by a SimpleSceneManagerStructure.
    SceneCore(CQelCanvas* canvas, SceneManagerStructure* structure);
    ~SceneCore() override;

    // --- structure
    // Holds the structure and becomes its owner (a null one is ignored).
    virtual void setStructure(SceneManagerStructure* structure);
    SceneManagerStructure* getStructure() const { return m_structure.get(); }
    // A paint pass as the structure hands it on; painting is the port's.
    virtual void paint(int32_t /*stage*/, int32_t /*flags*/, ReferenceQelOB* /*object*/) {}

    // --- instances
    // Appends the instance to the list (index = old length), takes a
    // reference and registers it in the cells (notifying the views once).
    void adoptInstance(SceneInstance* instance);
    // Unregisters the instance (notifying the views once), takes it out of
    // the list (the last one takes its place and index), forgets it as the
    // current instance and drops the reference. Ignored for an instance that
    // is not in this list.
    void releaseInstance(SceneInstance* instance);
    // Gives the instance a new matrix and inverse: unregisters it, stores
    // them, registers it again, and tells each view reached once about the
    // old and the new place together (the union of both world boxes). False,
    // and nothing touched, when the matrix equals the instance's byte for
    // byte.
    bool moveInstance(SceneInstance* instance, const CMatrix& matrix, const CMatrix& inverse);
    void registerInstanceInCells(SceneInstance* instance);
    void unregisterInstanceFromCells(SceneInstance* instance);
    int getInstanceCount() const { return static_cast<int>(m_instances.size()); }
    SceneInstance* getInstance(int i) const { return m_instances[static_cast<size_t>(i)]; }
    // True when an instance of the list whose mesh has render flag 1 was not
    // reached by the latest paint collection.
    bool hasChangedInstances(SceneInstance* const* instances, int count) const;

    // --- views
    BaseView* createView(int32_t kind) override;
    // Withdraws the view for good: out of the cells, the dirty list and the
    // list of all views (moved entries keep their indices right), destroyed.
    void withdrawView(BaseView* view);
    void removeView(SceneView* view) override;
    void clearViews();
    void updateViewFrustum(BaseView* view, float fieldOfView, float aspect, float nearPlane, float farPlane);
    void updateViewBox(BaseView* view, float cx, float cy, float cz, float sx, float sy, float sz);
    void updateViewBox(SceneView* view, const CVector3& minimum, const CVector3& maximum) override;
    // Registers every enabled, unregistered view of the dirty list and
    // empties the list (run at the start of every paint).
    void registerDirtyViews();
    int getAllViewCount() const { return static_cast<int>(m_allViews.size()); }
    BaseView* getView(int i) const { return m_allViews[static_cast<size_t>(i)]; }
    int getDirtyViewCount() const { return static_cast<int>(m_dirtyViews.size()); }
    BaseView* getDirtyView(int i) const { return m_dirtyViews[static_cast<size_t>(i)]; }

    // --- notification and collection
    // Tells the views at the position (the global view first, for kind 0)
    // whose mask meets the filter's mask and whose level is at least the
    // filter's level; each view at most once. Registration, removal and
    // moves tell kind 0 (the lights) only of instances that cast shadows.
    void notifyViews(const CVector3& position, bool kindOne, bool kindZero, const CBox& box, const CMatrix* matrix,
                     int32_t level, int32_t mask);
    // Notifies the views (as notifyViews at the box centre) once when the
    // box, moved by the matrix, reaches any cell.
    void notifyViewsInBox(const CMatrix& matrix, const CBox& box, int32_t level, int32_t mask);
    // The lights (kind 0 views) at the point, the global view first, each
    // once, at most capacity; returns the number written.
    int collectLightViews(const CVector3& position, BaseView** out, int capacity);
    int collectKindOneViews(const CVector3& position, BaseView** out, int capacity);
    // The lit shaders' light query: the lights of collectLightViews.
    void collectInstances(const CVector3& point, IntLight** out, int* count) override;
    uint32_t getNotificationStamp() const { return m_notifyStamp; }

    // --- what the meshes read while painting
    MatrixStack& getViewStack() { return m_viewStack; }
    MatrixStack& getModelStack() { return m_modelStack; }
    const CVector3& getReferencePosition() const { return m_referencePosition; }
    virtual void setReferencePosition(const CVector3& position) { m_referencePosition = position; }
    void setVisibilityMask(int32_t mask) { m_visibilityMask = mask; }
    int32_t getVisibilityMask() const { return m_visibilityMask; }
    void setLevelRange(int32_t minimum, int32_t maximum)
    {
        m_minLevel = minimum;
        m_maxLevel = maximum;
    }
    int32_t getMinLevel() const { return m_minLevel; }
    int32_t getMaxLevel() const { return m_maxLevel; }
    // One level inside the range left unpainted (-1: none).
    void setLeftOutLevel(int32_t level) { m_leftOutLevel = level; }
    int32_t getLeftOutLevel() const { return m_leftOutLevel; }
    void resetVisibilityFilter()
    {
        m_visibilityMask = -1;
        m_minLevel = 0;
        m_maxLevel = 100000;
        m_leftOutLevel = -1;
    }
    void setNearDeferred(int32_t on, float distance)
    {
        m_nearDeferred = on;
        m_nearDeferredDistance = distance;
    }
    int32_t getNearDeferred() const { return m_nearDeferred; }
    float getNearDeferredDistance() const { return m_nearDeferredDistance; }
    void setLevelOfDetail(bool on) { m_levelOfDetail = on; }
    bool getLevelOfDetail() const { return m_levelOfDetail; }
    void setDebugDraw(bool on) { m_debugDraw = on; }
    bool getDebugDraw() const { return m_debugDraw; }
    void setNearGeometrySink(NearGeometrySink* sink) { m_nearSink = sink; }
    NearGeometrySink* getNearGeometrySink() const { return m_nearSink; }
    // The paint data handed to the shaders while an instance paints.
    virtual void setPaintData(ReferenceQelOB* data) { m_paintData = data; }
    ReferenceQelOB* getPaintData() const { return m_paintData; }
    // The pass number of the latest collection (see hasChangedInstances).
    uint32_t getPassNumber() const { return m_passNumber; }

    // The paint state the meshes report (cleared at the start of a paint).
    void clearPaintState()
    {
        m_paintFlagA = false;
        m_paintFlagB = false;
        m_paintWord = 0;
    }
    void reportDeferredPart(int32_t passLevel)
    {
        m_paintFlagA = true;
        if (passLevel > m_paintWord)
            m_paintWord = passLevel;
    }
    void reportTransparentPart() { m_paintFlagB = true; }
    bool getPaintStateFlagA() const { return m_paintFlagA; }
    bool getPaintStateFlagB() const { return m_paintFlagB; }
    int32_t getPaintStateWord() const { return m_paintWord; }

protected:
    bool ownsInstance(const SceneInstance* instance) const;
    // Lists and unlists the instance without telling the views.
    void addToCells(SceneInstance* instance);
    void removeFromCells(SceneInstance* instance);
    // notifyViews over the cells of several positions with one stamp.
    void notifyViewsAt(const CVector3* positions, int positionCount, bool kindOne, bool kindZero, const CBox& box,
                       const CMatrix* matrix, int32_t level, int32_t mask);
    // The view as one of this scene manager's, or null.
    BaseView* ownView(SceneView* view) const;
    // Raises the notification stamp (wrapping, never 0) and answers it.
    uint32_t nextNotificationStamp();
    // The views of cells at the position into out, each once.
    int collectViews(const CVector3& position, int32_t kind, bool withGlobal, BaseView** out, int capacity);
    void withdrawFromCells(BaseView* view);
    void markDirty(BaseView* view);

    qel_refptr<SceneManagerStructure> m_structure;
    std::vector<SceneInstance*> m_instances;
    std::vector<BaseView*> m_allViews;
    std::vector<BaseView*> m_dirtyViews;
    uint32_t m_notifyStamp = 1;
    uint32_t m_passNumber = 0;
    MatrixStack m_viewStack{4};
    MatrixStack m_modelStack{32};
    CVector3 m_referencePosition{0.0f, 0.0f, 0.0f};
    int32_t m_visibilityMask = -1;
    int32_t m_minLevel = 0;
    int32_t m_maxLevel = 100000;
    int32_t m_leftOutLevel = -1;
    int32_t m_nearDeferred = 0;
    float m_nearDeferredDistance = 0.0f;
    bool m_levelOfDetail = true;
    bool m_debugDraw = false;
    bool m_paintFlagA = false;
    bool m_paintFlagB = false;
    int32_t m_paintWord = 0;
    ReferenceQelOB* m_paintData = nullptr;
    NearGeometrySink* m_nearSink = nullptr;
};

} // namespace scenemanager
