// A content folder mounted in the file system for a test, with chunk model
// files written by the scene world's own writer.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "engine/Engine3D.h"
#include "io/FileSystem.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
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
    void writeBytes(const std::string& name, const std::string& bytes)
    {
        std::ofstream(tmp.path() + "/content/" + name, std::ios::binary) << bytes;
    }

    testsupport::TempFolder tmp;
    CQelString mount;
};

} // namespace sessiontest
