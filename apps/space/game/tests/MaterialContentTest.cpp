// The material files the content asks for against the content manifest
// (tests/data/content/materials.txt): every name a server with its classes
// and a world's voxel content precaches is listed, every listed name is asked for, and every listed
// file is in the built game folder, where the engine's own reader takes it
// as a material with its picture: the sprite materials of tools/spritegen
// (SpriteLayout.h), a soft shape that covers its centre and leaves its
// corners clear.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "SpriteLayout.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "entity/GameClassFactory.h"
#include "io/FolderMountScope.h"
#include "resource/BitmapReference.h"
#include "server/Server.h"
#include "support/ContentWorld.h"
#include "support/ContentManifest.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// "material:<name>" -> who asks for it.
std::map<std::string, std::string> manifest() { return gametest::contentManifest("materials.txt"); }

struct MaterialContentWorld : gametest::ContentWorld {};

// The classes and the voxel content of a world (whose voxel objects carry
// the lights' glow).
TEST_F(MaterialContentWorld, EveryPrecachedMaterialIsListedAndEveryListedOneAskedFor)
{
    content()->loadVoxelContent();
    std::map<std::string, int> asked;
    for (const CQelString& name : net->precached) {
        const std::string text = toUtf8(name);
        if (text.starts_with("material:"))
            ++asked[text];
    }
    const auto listed = manifest();
    ASSERT_EQ(listed.size(), std::size(spritegen::kSpriteMaterials));
    for (const auto& [name, count] : asked)
        EXPECT_TRUE(listed.count(name)) << name << " is precached but not in the content manifest";
    for (const auto& [name, who] : listed)
        EXPECT_TRUE(asked.count(name)) << name << " (" << who << ") is listed but nothing asks for it";
    EXPECT_FALSE(asked.count("material:")) << "an effect without material asks for a file";
}

TEST(MaterialContentTest, EveryListedMaterialIsInTheGameFolderAndReadsWithItsPicture)
{
    testsupport::FolderMountScope folder(ORB_GAME_DIR);
    qel_refptr<C3DEngine> engine(new C3DEngine(nullptr));
    for (const auto& [entry, who] : manifest()) {
        const CQelString name = fromUtf8(entry.substr(entry.find(':') + 1));
        SCOPED_TRACE(entry);
        testsupport::LogCapture log;
        qel_refptr<CMaterial> material(engine->createMaterial());
        ASSERT_EQ(material->loadFromFile(name), 0) << (log.lines.empty() ? "" : log.lines[0]);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        ASSERT_EQ(material->getTextureCount(), 1);
        CSimpleTexture* texture = material->getTexture(0);
        EXPECT_EQ(toUtf8(texture->name), "TEXTURE");
        EXPECT_FALSE(texture->fromFile) << "the picture is embedded";
        EXPECT_EQ(texture->format, 5) << "with alpha";
        EXPECT_TRUE(material->transparent);
        ASSERT_NE(texture->getBitmap(), nullptr);
        CQelBitmap* bitmap = texture->getBitmap()->getBitmap();
        ASSERT_NE(bitmap, nullptr);
        const int size = bitmap->getWidth();
        EXPECT_EQ(bitmap->getHeight(), size);
        CBitmapLock lock;
        bitmap->lock(lock);
        ASSERT_NE(lock.data, nullptr);
        EXPECT_GT(lock.getPixel(size / 2, size / 2).w, 0.5f) << "the centre is covered";
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_LT(lock.getPixel(x, y).w, 0.02f) << "corner " << x << ", " << y;
        bitmap->unlock(lock);
    }
}

} // namespace
