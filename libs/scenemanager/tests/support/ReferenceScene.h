// The reference scene of the deferred frame, for its tests and its benchmark:
// painted through the system port by whatever render mode the port has.
//
//   scenemanager::ReferenceScene scene(port, mode);   // port's mode
//   port->paintFrame(time, control);
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/RefPtr.h"
#include "engine/IntLight.h"
#include "builder/VertexGrow.h"
#include "canvas/Canvas.h"
#include "engine/RenderMode.h"
#include "gl/GLApi.h"
#include "gl/ScreenRectangle.h"
#include "gl/texture/GLBitmap.h"
#include "port/SystemPort.h"

namespace scenemanager {

// The reference scene's sky: a dark grey behind everything. Behind drawn
// (as the game's sky paints itself where a frame's surfaces leave the far
// depth), the same grey as a quad on the far plane tested "less or equal",
// over the pixels no surface covers only.
class ReferenceSky : public RenderMode_AdvancedPaintControl {
public:
    explicit ReferenceSky(CQelCanvas* canvas, bool behindDrawn = false) : m_canvas(canvas), m_behindDrawn(behindDrawn)
    {
    }
    void paintBackground() override
    {
        m_canvas->setClearColor(CVector4(0.1f, 0.1f, 0.1f, 1.0f));
        m_canvas->clearColor();
    }
    bool paintsBackgroundBehindDrawn() const override { return m_behindDrawn; }
    void paintBackgroundBehindDrawn() override
    {
        GLint program = 0;
        ORB_GL(glGetIntegerv)(GL_CURRENT_PROGRAM, &program);
        ORB_GL(glUseProgram)(0);
        ORB_GL(glPushAttrib)(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
        for (GLenum what : {GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_CULL_FACE, GL_FOG, GL_LIGHTING})
            ORB_GL(glDisable)(what);
        ORB_GL(glEnable)(GL_DEPTH_TEST);
        ORB_GL(glDepthFunc)(GL_LEQUAL);
        ORB_GL(glDepthMask)(GL_FALSE);
        ORB_GL(glMatrixMode)(GL_PROJECTION);
        ORB_GL(glPushMatrix)();
        ORB_GL(glLoadIdentity)();
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glPushMatrix)();
        ORB_GL(glLoadIdentity)();
        ORB_GL(glColor4f)(0.1f, 0.1f, 0.1f, 1.0f);
        ORB_GL(glBegin)(GL_QUADS);
        ORB_GL(glVertex3f)(-1.0f, -1.0f, 1.0f);
        ORB_GL(glVertex3f)(1.0f, -1.0f, 1.0f);
        ORB_GL(glVertex3f)(1.0f, 1.0f, 1.0f);
        ORB_GL(glVertex3f)(-1.0f, 1.0f, 1.0f);
        ORB_GL(glEnd)();
        ORB_GL(glPopMatrix)();
        ORB_GL(glMatrixMode)(GL_PROJECTION);
        ORB_GL(glPopMatrix)();
        ORB_GL(glMatrixMode)(GL_MODELVIEW);
        ORB_GL(glPopAttrib)();
        ORB_GL(glUseProgram)(static_cast<GLuint>(program));
    }
    void paintSkyView(const CVector3&, float, float, float, float) override {}
    void paintWorldObjects() override {}
    void paintWorldCallback() override {}

private:
    CQelCanvas* m_canvas;
    bool m_behindDrawn;
};

// The reference scene: a unit cube standing on a 16 x 16 plane, seen from
// above and to the left; the sun from high above with its near and far maps,
// and a shadow-casting point light left of the cube at its height and a
// half.
struct ReferenceScene {
    static constexpr float kFieldOfView = 60.0f;

    ReferenceScene(CQelCanvas* canvas_, SystemPort* port_, ::RenderMode* mode)
        : canvas(canvas_), port(port_), lights(new IntLightController(port_))
    {
        SVoxelMaterialDesc desc = whiteMaterial(canvas);
        desc.flag = 1; // casts shadows
        material = mode->createVoxelMaterial2(desc);
        // Voxel materials multiply the lit colour by the packed vertex
        // colour, which the grower writes (the port's mesh builder leaves
        // it black): white vertices, as the voxel meshes give a face in full
        // light.
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(port, material.get());
        addBox(grow.get(), CBox(-0.5f, 0.0f, -0.5f, 0.5f, 1.0f, 0.5f));
        const float plane[4][3] = {{-8, 0, -8}, {-8, 0, 8}, {8, 0, 8}, {8, 0, -8}};
        addQuad(grow.get(), plane, CVector3(0.0f, 1.0f, 0.0f));
        mesh = grow->createMesh(CQelString(u"reference"));
        port->selectMatrixStack(SystemPort::kModelStack);
        port->loadIdentity();
        instance = port->addInstance(mesh.get(), {}, nullptr, nullptr);

        placeCamera();

        sun = lights->createLight();
        sun->setType(IntLight::kDirectional);
        sun->setRadius(-1.0f);
        sun->setPosition(CVector3(0.2f, 1.0f, 0.1f));
        sun->setColor(CVector3(0.25f, 0.25f, 0.25f));
        sun->setCastShadow(1);
        point = lights->createLight();
        point->setType(IntLight::kPoint);
        point->setPosition(pointPosition);
        point->setRadius(12.0f);
        point->setColor(CVector3(1.0f, 1.0f, 1.0f));
        point->setCastShadow(1);
    }
    // A quad, its corners counter-clockwise seen from the side its normal
    // points to, as the voxel meshes give one: white vertices unless a
    // packed vertex colour is given.
    static void addQuad(CGeneralVertexGrow* grow, const float q[4][3], const CVector3& normal,
                        uint32_t colour = 0xffffffffu)
    {
        // The view flips z, so front faces wind clockwise seen from outside.
        const uint32_t first = uint32_t(grow->buffer().getVertexCount());
        for (int v = 3; v >= 0; --v) {
            grow->setVertex(CVector3(q[v][0], q[v][1], q[v][2]), normal,
                            CVector2(v == 1 || v == 2 ? 1.0f : 0.0f, v >= 2 ? 1.0f : 0.0f), colour);
            grow->nextVertex();
        }
        grow->addQuad(first, first + 1, first + 2, first + 3);
    }
    // The box's faces: +x, -x, +y, -y, +z, -z.
    static void addBox(CGeneralVertexGrow* grow, const CBox& b, uint32_t colour = 0xffffffffu)
    {
        const float x0 = b.m_min.x, y0 = b.m_min.y, z0 = b.m_min.z, x1 = b.m_max.x, y1 = b.m_max.y, z1 = b.m_max.z;
        const float q[6][4][3] = {
            {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
            {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}},
            {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},
            {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},
            {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}},
            {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}},
        };
        const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f)
            addQuad(grow, q[f], CVector3(n[f][0], n[f][1], n[f][2]), colour);
    }
    // A mesh of the box in the scene's material, placed at the identity.
    SceneInstance* addBoxInstance(const CBox& box, const CQelString& name)
    {
        qel_refptr<CGeneralVertexGrow> grow = new CGeneralVertexGrow(port, material.get());
        addBox(grow.get(), box);
        qel_refptr<TriMesh> made = grow->createMesh(name);
        port->selectMatrixStack(SystemPort::kModelStack);
        port->loadIdentity();
        return port->addInstance(made.get(), {}, nullptr, nullptr);
    }
    // A material record of a white 4 x 4 texture.
    static SVoxelMaterialDesc whiteMaterial(CQelCanvas* canvas)
    {
        SVoxelMaterialDesc desc;
        desc.diffuse = canvas->CreateCBitmap();
        desc.diffuse->setSize(4, 4, 3);
        desc.diffuse->fill(CVector4(1.0f, 1.0f, 1.0f, 1.0f));
        return desc;
    }
    ReferenceScene(const ReferenceScene&) = delete;
    ReferenceScene& operator=(const ReferenceScene&) = delete;
    ~ReferenceScene()
    {
        lights->removeLight(point);
        lights->removeLight(sun);
        port->removeInstance(instance);
    }

    // The camera as the world places it before each frame: the canvas's
    // projection, model-view and fog range, and the port's view stack.
    void placeCamera()
    {
        const CVector3 back = CVector3() - camera;
        const float aspect = float(canvas->getWidth()) / float(std::max(canvas->getHeight(), 1));
        canvas->setMatrixMode(1);
        canvas->loadIdentity();
        canvas->perspective(kFieldOfView, aspect, 0.5f, 60.0f);
        canvas->setMatrixMode(0);
        canvas->loadIdentity();
        canvas->rotate(rotation);
        canvas->translate(back);
        // The shading ends in the fog: it starts beyond the scene.
        canvas->setFogRange(40.0f, 60.0f);
        port->selectMatrixStack(SystemPort::kViewStack);
        port->loadIdentity();
        port->setPerspective(kFieldOfView, 0.0f, 0.5f, 60.0f);
        port->rotateVector(rotation);
        port->translateVector(back);
        port->computeCameraFrame();
        port->selectMatrixStack(SystemPort::kModelStack);
    }

    // The pixel (origin bottom left) a world point lands on in a canvas of
    // that size.
    std::pair<int, int> pixelOf(const CVector3& world, int width, int height) const
    {
        const CVector3 eye = port->getViewStack().top().matrix.TransformP(world);
        const float t = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = float(width) / float(height);
        const float x = eye.x / (eye.z * t * aspect), y = eye.y / (eye.z * t);
        return {int((x + 1.0f) * 0.5f * float(width)), int((y + 1.0f) * 0.5f * float(height))};
    }

    CQelCanvas* canvas;
    SystemPort* port;
    qel_refptr<IntLightController> lights;
    qel_refptr<PixelMaterial> material;
    qel_refptr<TriMesh> mesh;
    SceneInstance* instance = nullptr;
    IntLight* sun = nullptr;
    IntLight* point = nullptr;
    const CVector3 camera{-3.0f, 7.0f, -8.0f};
    const CVector3 rotation{-40.0f, 0.0f, 0.0f};
    const CVector3 pointPosition{-2.5f, 1.5f, 0.0f};
};

} // namespace scenemanager
