// A content folder mounted in the file system for a test, with chunk model
// files written by the scene world's own writer.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileSystem.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace sessiontest {

struct ContentFolder {
    ContentFolder() : mount(fromUtf8(tmp.path() + "/content/"))
    {
        std::filesystem::create_directories(tmp.path() + "/content/models");
        CFileSystem::getInstance()->addArchive(mount, u"filesystem");
    }
    ~ContentFolder() { CFileSystem::getInstance()->removeArchive(mount); }

    // A chunk file whose main group holds the named groups, each with a
    // child "inner"; with a joint "hip" first when asked.
    void writeModel(const std::string& name, std::initializer_list<const char16_t*> parts, bool joint = false)
    {
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(engine.get(), nullptr);
        if (joint) {
            auto* hip = new CJoint(nullptr, &world);
            hip->setName(u"hip");
            hip->setGroup(world.getMainGroup());
        }
        for (const char16_t* part : parts) {
            auto* g = new CGroup(nullptr, &world);
            g->setName(part);
            g->setGroup(world.getMainGroup());
            auto* inner = new CGroup(nullptr, &world);
            inner->setName(u"inner");
            inner->setGroup(g);
        }
        ASSERT_TRUE(world.writeFile(fromUtf8(tmp.path() + "/content/" + name), 0, 18));
    }
    // A chunk file whose main group holds the group "skin": a quad of four
    // vertices (x = 0, 1, 2, 3 along a line, y = 1) in two triangles, each
    // vertex bound to bone 0 with weight 1.
    void writeSkin(const std::string& name)
    {
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(engine.get(), nullptr);
        auto* g = new CGroup(nullptr, &world);
        g->setName(u"skin");
        g->setGroup(world.getMainGroup());
        CVertices* list = g->getVertexList();
        list->setVertexCount(4);
        list->setPairsPerVertex(1);
        for (uint32_t i = 0; i < 4; ++i) {
            list->vertex(i).position = CVector3(float(i), 1.0f, 0.0f);
            list->vertex(i).normal = CVector3(0, 0, 1);
            list->pairs()[i] = SInflInfo{1.0f, 0};
        }
        for (uint32_t first : {0u, 1u}) {
            auto* face = new C3DPersistent(g, &world, list);
            g->addChild(face);
            face->setTriangle(first, first + 1, first + 2);
        }
        ASSERT_TRUE(world.writeFile(fromUtf8(tmp.path() + "/content/" + name), 0, 18));
    }
    // A classic map: its main group "Ground" (a quad of two triangles, 10 x
    // 10 at y = 0) first, then the named groups at their positions, and the
    // materials.
    struct MapGroup {
        const char16_t* name;
        CVector3 position;
    };
    void writeMap(const std::string& name, std::initializer_list<MapGroup> groups,
                  std::initializer_list<const char16_t*> materials = {u"rock"}, const char16_t* mainName = u"Ground")
    {
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        CWorld world(engine.get(), nullptr);
        for (const char16_t* material : materials)
            engine->createMaterial()->setName(CQelString(material));
        auto* ground = new CGroup(nullptr, &world);
        ground->setName(mainName);
        ground->setGroup(world.getMainGroup());
        CVertices* list = ground->getVertexList();
        list->setVertexCount(4);
        const CVector3 corners[4] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        for (uint32_t i = 0; i < 4; ++i) {
            list->vertex(i).position = corners[i];
            list->vertex(i).normal = CVector3(0, 1, 0);
        }
        for (uint32_t first : {0u, 2u}) {
            auto* face = new C3DPersistent(ground, &world, list);
            ground->addChild(face);
            face->setTriangle(first, (first + 1) % 4, (first + 2) % 4);
        }
        for (const MapGroup& g : groups) {
            auto* group = new CGroup(nullptr, &world);
            group->setName(g.name);
            group->setGroup(world.getMainGroup());
            group->setPosition(g.position);
        }
        std::filesystem::create_directories(std::filesystem::path(tmp.path() + "/content/" + name).parent_path());
        ASSERT_TRUE(world.writeFile(fromUtf8(tmp.path() + "/content/" + name), 0, 18));
    }
    void writeBytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(tmp.path() + "/content/" + name, std::ios::binary) << bytes;
    }

    testsupport::TempFolder tmp;
    CQelString mount;
};

} // namespace sessiontest
