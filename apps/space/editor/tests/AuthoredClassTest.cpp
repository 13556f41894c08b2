// The entity class that ships in the game folder: read through the game
// description like the editor reads it, its two vector modules connected,
// and built on a server with every link made and its model module in the
// class's model slot, so that its entities show a model.
#include <gtest/gtest.h>

#include <memory>

#include "core/LogCapture.h"
#include "entity/EntityClass.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "gamedir/GameFile.h"
#include "gamedir/GameInstance.h"
#include "model/ItemModel.h"
#include "server/Server.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "support/GameFolderFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

class AuthoredClass : public entitytest::GameFolderTest {};

// Works in two stages on the same stored instance: first the description as read from the file,
// then the class a server builds from it. The first stage pins down the exact link and model
// value, so a failure in the second points at the building.
TEST_F(AuthoredClass, TheShippedClassReadsWithItsConnectionAndBuildsWithEveryLink)
{
    // The archive has to be added before the scan, and the scan has to run before the load and the
    // lookup by file name.
    files.addArchive(fromUtf8(std::string(ORB_SOURCE_ROOT) + "/data/"), CQelString(u"filesystem"));
    game->scan();
    EXPECT_EQ(game->load(), 0);
    auto* file = dynamic_cast<GameEntityFile*>(game->findFile(u"VectorDemo.xmlentity"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->load(), 0);
    GameEntityInstance* stored = file->getObject();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getName(), CQelString(u"VectorDemo"));
    EntityModulInstance* direction = stored->findModul(CQelString(u"Direction"));
    EntityModulInstance* normal = stored->findModul(CQelString(u"Normal"));
    // Both modules are dereferenced next, so the test stops here if either is absent.
    ASSERT_TRUE(direction && normal);
    auto* out = dynamic_cast<EntityModulIDProperty*>(direction->findProperty(CQelString(u"Result")));
    auto* in = dynamic_cast<EntityModulNormalProperty*>(normal->findProperty(CQelString(u"Source")));
    ASSERT_TRUE(out && in);
    EXPECT_EQ(in->getIValueType(), ivLink);
    // The link is held on the input side, as the ID of the property it reads from; Direction's
    // Result is the source and Normal's Source the receiver.
    EXPECT_EQ(in->getSource(), out->getID());
    EntityModulInstance* look = stored->findModul(CQelString(u"Look"));
    ASSERT_NE(look, nullptr);
    auto* model = dynamic_cast<EntityModulNormalProperty*>(look->findProperty(CQelString(u"Model")));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getIValueType(), ivStatic);
    EXPECT_EQ(model->getValue(), CQelString(u"models/items/voxelentities.qel3d$BOX"));

    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    auto server = std::make_unique<Server>(net.get(), nullptr);
    // Installed once the server exists and before the class is built, the same order the editor
    // tests use.
    GameClassFactory::install();
    // Has to be in place before the build, since the two log checks below look for messages
    // written during it.
    testsupport::LogCapture log;
    qel_refptr<EntityClass> built =
        EntityGeneralStore::getInstance()->createEntityClass(server.get(), stored, CQelString(u"VectorDemo"));
    ASSERT_NE(built, nullptr);
    EXPECT_FALSE(log.contains("Could not link"));
    EXPECT_FALSE(log.contains("does not convert"));
    // From here on this name hides the fixture's game used above and means the built class.
    auto* game = dynamic_cast<GameEntity*>(built.get());
    ASSERT_NE(game, nullptr);
    EXPECT_NE(dynamic_cast<ItemModel*>(game->getModel()), nullptr) << "the class has no model";
    // The test's own reference goes first, so that it does not keep the class beyond its server.
    built = nullptr;
    server.reset();
}

} // namespace
