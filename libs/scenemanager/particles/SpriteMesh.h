// Sprite meshes: scene meshes whose instances are drawn as quads through the
// deferred painter, one per instance (billboard, upright billboard or
// surface quad, sized, turned, faded and animated by the instance), or, when
// the mesh has a sprite controller, whatever the controller adds through the
// sprite interface.
//
// Random numbers of controllers come from the interface's own generator
// (CQelRandom), seeded by seedRandom with the seed plus the current
// instance's number (given by its mesh at creation, 1, 2, ...): one instance
// draws the same sequence every frame, different instances different ones,
// and the game's process-wide sequence is never touched.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "particles/DeferredMaterial.h"
#include "scene/Instance.h"
#include "scene/Mesh.h"

namespace scenemanager {
class SpriteMesh;
class DeferredPainter;
} // namespace scenemanager

// What a sprite controller sees of the sprite it paints. The fourteen
// operations are virtual in this order; the generator follows them.
class SpriteInterface : public ReferenceQelOB {
public:
    virtual CVector3 getPosition() = 0;
    virtual CVector3 getCameraPosition() = 0;
    virtual double getTime() = 0;
    virtual ReferenceQelOB* getControllerState() = 0;
    virtual double getAge() = 0;
    virtual double getStartTime() = 0;
    virtual void seedRandom(int32_t seed) = 0;
    virtual void getDirectionBasis(CVector3& side, CVector3& direction, CVector3& up) = 0;
    virtual void addSurfaceQuad(const CVector3& position, const CVector3& normal, float width, float height,
                                float angle, int32_t unused, float alpha, scenemanager::DeferredMaterial* material,
                                int32_t frame) = 0;
    virtual void addBillboard(const CVector3& position, float width, float height, float angle, int32_t unused,
                              float alpha, scenemanager::DeferredMaterial* material, int32_t frame) = 0;
    virtual void addUprightBillboard(const CVector3& position, float width, float height, float angle,
                                     int32_t unused, float alpha, scenemanager::DeferredMaterial* material,
                                     int32_t unused2) = 0;
    virtual void addViewUprightBillboard(const CVector3& position, float width, float height, float angle,
                                         int32_t unused, float alpha, scenemanager::DeferredMaterial* material,
                                         int32_t unused2) = 0;
    virtual void addScreenQuad(const CVector3& position, float width, float height, float angle, int32_t unused,
                               float alpha, scenemanager::DeferredMaterial* material, int32_t frame) = 0;
    virtual void addRibbon(const CVector3* points, int32_t count, float width, float alpha, float textureLength,
                           float textureOffset, scenemanager::DeferredMaterial* material, int32_t frame) = 0;

    // The controllers' generator: 0..1 and 0..n-1 (0 for n <= 0).
    float randomUnit() { return static_cast<float>(m_random.next()) / 32767.0f; }
    int randomInt(int n) { return n <= 0 ? 0 : m_random.next() % n; }
    CQelRandom& random() { return m_random; }

protected:
    CQelRandom m_random;
};

// The effect that paints a sprite mesh's instances (slots in this order).
class SpriteController : public ReferenceQelOB {
public:
    virtual void paint(SpriteInterface* sprite) = 0;
    // The state a new instance keeps (owned by the instance), or none.
    virtual ReferenceQelOB* createInstanceState() { return nullptr; }
    // Full size of the box around an instance's position the effect covers.
    virtual CVector3 getExtent() = 0;
};

namespace scenemanager {

class SpriteInstance : public SceneInstance {
public:
    SpriteInstance(double startTime, uint32_t number, ReferenceQelOB* state);
    ~SpriteInstance() override;

    // The first sprite-parameter operation: width and height each only when
    // 0 or more; the direction always.
    void setSize(float width, float height, const CVector3& direction);
    // The second: angle, alpha and frame.
    void setLook(float angle, float alpha, int32_t frame);

    ReferenceQelOB* getControllerState() const { return m_state.get(); }
    uint32_t getNumber() const { return m_number; }

    CVector3 direction{0.0f, 1.0f, 0.0f};
    double startTime = 0.0;
    float width = 1.0f;
    float height = 1.0f;
    float angle = 0.0f;
    float alpha = 1.0f;
    int32_t frame = 0;

private:
    qel_refptr<ReferenceQelOB> m_state;
    uint32_t m_number;
};

class MySpriteInterface : public SpriteInterface {
public:
    explicit MySpriteInterface(SpriteMesh* mesh) : m_mesh(mesh) {}

    void setCurrent(SpriteInstance* instance, const CVector3& position)
    {
        m_instance = instance;
        m_position = position;
    }
    SpriteInstance* getCurrentInstance() const { return m_instance; }

    CVector3 getPosition() override { return m_position; }
    CVector3 getCameraPosition() override;
    double getTime() override;
    ReferenceQelOB* getControllerState() override;
    double getAge() override;
    double getStartTime() override;
    void seedRandom(int32_t seed) override;
    void getDirectionBasis(CVector3& side, CVector3& direction, CVector3& up) override;
    void addSurfaceQuad(const CVector3& position, const CVector3& normal, float width, float height, float angle,
                        int32_t unused, float alpha, DeferredMaterial* material, int32_t frame) override;
    void addBillboard(const CVector3& position, float width, float height, float angle, int32_t unused, float alpha,
                      DeferredMaterial* material, int32_t frame) override;
    void addUprightBillboard(const CVector3& position, float width, float height, float angle, int32_t unused,
                             float alpha, DeferredMaterial* material, int32_t unused2) override;
    void addViewUprightBillboard(const CVector3& position, float width, float height, float angle, int32_t unused,
                                 float alpha, DeferredMaterial* material, int32_t unused2) override;
    void addScreenQuad(const CVector3& position, float width, float height, float angle, int32_t unused, float alpha,
                       DeferredMaterial* material, int32_t frame) override;
    void addRibbon(const CVector3* points, int32_t count, float width, float alpha, float textureLength,
                   float textureOffset, DeferredMaterial* material, int32_t frame) override;

private:
    DeferredMaterial* materialOr(DeferredMaterial* material) const;
    DeferredPainter* painter() const;

    SpriteMesh* m_mesh;
    SpriteInstance* m_instance = nullptr;
    CVector3 m_position{0.0f, 0.0f, 0.0f};
};

class SpriteMesh : public BaseMesh {
public:
    SpriteMesh(SceneCore* owner, PixelMaterial* material, float size, int32_t columns, int32_t rows,
               int32_t orientation, const CVector4& uv, SpriteController* controller);
    ~SpriteMesh() override;

    // The factory the system port's createSpriteMesh uses.
    static BaseMesh* create(SceneCore* owner, PixelMaterial* material, float size, int32_t columns, int32_t rows,
                            int32_t orientation, const CVector4& uv, ReferenceQelOB* controller);

    void paint(SceneInstance* instance, int32_t kind) override;
    bool isValid() const override { return true; }
    bool usesInstanceMatrix() const override { return false; }
    int32_t getRenderFlags() const override;
    SceneInstance* createInstance(const TMeshDescription& description) override;

    // The interface writers with the instance given explicitly.
    void addBillboard(SpriteInstance* instance, const CVector3& position, float width, float height, float angle,
                      float alpha, DeferredMaterial* material, int32_t frame);
    void addUprightBillboard(SpriteInstance* instance, const CVector3& position, float width, float height,
                             float angle, float alpha, DeferredMaterial* material);
    void addViewUprightBillboard(SpriteInstance* instance, const CVector3& position, float width, float height,
                                 float angle, float alpha, DeferredMaterial* material);
    void addScreenQuad(SpriteInstance* instance, const CVector3& position, float width, float height, float angle,
                       float alpha, DeferredMaterial* material, int32_t frame);
    void addSurfaceQuad(SpriteInstance* instance, const CVector3& position, const CVector3& normal, float width,
                        float height, float angle, float alpha, DeferredMaterial* material, int32_t frame);
    void addRibbon(SpriteInstance* instance, const CVector3* points, int32_t count, float width, float alpha,
                   float textureLength, float textureOffset, DeferredMaterial* material);
    void addFrameQuad(SpriteInstance* instance, DeferredVertex* corners, int32_t frame, float alpha);

    float getSize() const { return m_size; }
    DeferredMaterial& getMaterial() { return m_material; }
    int32_t getOrientation() const { return m_orientation; }
    SpriteController* getController() const { return m_controller.get(); }
    MySpriteInterface* getSpriteInterface() const { return m_interface.get(); }
    DeferredPainter* getPainter() const;
    // Whether the mesh's material draws in the scene manager's current stage.
    bool materialDrawsNow() const;

protected:
    void computeBounds();

    float m_size;
    DeferredMaterial m_material;
    int32_t m_orientation;
    qel_refptr<SpriteController> m_controller;
    qel_refptr<MySpriteInterface> m_interface;
    uint32_t m_nextNumber = 1;
};

class CPlantClass : public ReferenceQelOB {
public:
    CPlantClass(PixelMaterial* material, const int32_t description[10], SpriteController* controller);
    int32_t description[10] = {};
    DeferredMaterial material;
    CQelString name;
    qel_refptr<SpriteController> controller;
};

class PlantParticleContainer : public SpriteMesh {
public:
    PlantParticleContainer(SceneCore* owner, PixelMaterial* material, float size, SpriteController* controller);
    void paint(SceneInstance* /*instance*/, int32_t /*kind*/) override {}
    // A new class with the container's controller, appended.
    CPlantClass* addPlantClass(PixelMaterial* material, const int32_t description[10]);
    int getPlantClassCount() const { return static_cast<int>(m_classes.size()); }
    CPlantClass* getPlantClass(int i) const { return m_classes[static_cast<size_t>(i)].get(); }

private:
    std::vector<qel_refptr<CPlantClass>> m_classes;
    qel_refptr<ReferenceQelOB> m_extra;
};

} // namespace scenemanager
