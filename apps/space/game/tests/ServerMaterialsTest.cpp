// The material-id caches (stable ids, the smallest free one for a new
// name), the server's list of all materials by id and the additional voxel
// materials the mods hand over.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/MaterialIDCache.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

using Pairs = std::vector<std::pair<CQelString, CQelString>>;

// Material ids from a table (unknown names: 0).
struct TableServer : Server {
    using Server::Server;
    // Overriding the lookup lets a test choose the ids and with them the order of the list,
    // without any voxel data.
    int getMaterialID(const CQelString& name) override
    {
        auto it = ids.find(name);
        return it == ids.end() ? 0 : it->second;
    }
    // May be filled after the materials are registered, since the test does so just before it asks
    // for the list.
    std::map<CQelString, int> ids;
};

struct ServerMaterialsTest : ::testing::Test, gametest::NetHolder {
    // The server takes the net in its constructor, so the net has to come from a base, which is
    // built before any member.
    TableServer server{net.get(), nullptr};
};

TEST(MaterialIDCacheTest, ANewNameTakesTheSmallestFreeIdAndKeepsIt)
{
    // The number given is the first id the cache hands out.
    qel_refptr<CMaterialIDCache> cache(new CMaterialIDCache(1024));
    EXPECT_EQ(cache->getOrCreateID(u"grass", u"a.png", 1, 2, 3, 4, 5), 1024);
    EXPECT_EQ(cache->getOrCreateID(u"dirt", u"", 0, 0, 0, 0, 0), 1025);
    // A known name keeps its id, while its file and mapping are replaced: w goes from 4 to 8.
    EXPECT_EQ(cache->getOrCreateID(u"grass", u"b.png", 8, 8, 8, 8, 8), 1024);
    const CMaterialIDCacheEntry& grass = *cache->getEntries().at(CQelString(u"grass"));
    EXPECT_EQ(grass.m_filename, CQelString(u"b.png")) << "asking again takes the new file";
    EXPECT_EQ(grass.m_mapping.w, 8);
    // Two ids after three calls: asking again for a known name used up no third one.
    EXPECT_EQ(cache->getUsedIDs(), (std::set<int32_t>{1024, 1025}));
}

TEST_F(ServerMaterialsTest, TheListHoldsEveryMaterialOnceInIdOrderTheFirstCacheKeepingADoubleName)
{
    // An entry put in beforehand shows that listMaterials appends and does not clear.
    Pairs list{{u"kept", u"kept.png"}};
    server.listMaterials(list);
    EXPECT_EQ(list.size(), 1u) << "no caches: nothing appended, nothing lost";

    // The result is the material's position among those of its type, so type 3 below starts at 0
    // again.
    EXPECT_EQ(server.registerMaterial(7, u"moss", u"moss7.png", CIVector4(8, 8, 8, 8), 8), 0);
    EXPECT_EQ(server.registerMaterial(7, u"ash", u"ash.png", CIVector4(8, 8, 8, 8), 8), 1);
    EXPECT_EQ(server.registerMaterial(3, u"moss", u"moss3.png", CIVector4(8, 8, 8, 8), 8), 0);
    EXPECT_EQ(server.registerMaterial(3, u"clay", u"clay.png", CIVector4(8, 8, 8, 8), 8), 1);
    ASSERT_NE(server.getAdditionalMaterialIDs(3), nullptr);
    EXPECT_EQ(server.getAdditionalMaterialIDs(3)->getType(), 3);
    // Asking for a type nobody registered answers null.
    EXPECT_EQ(server.getAdditionalMaterialIDs(4), nullptr);
    server.ids = {{u"moss", 2000}, {u"ash", 1500}, {u"clay", 2500}};
    server.listMaterials(list);
    // The order follows the ids 1500, 2000 and 2500. The double name takes its file from type 3
    // although type 7 was registered earlier, so the lower type number wins and not the earlier
    // call.
    EXPECT_EQ(list, (Pairs{{u"kept", u"kept.png"},
                           {u"ash", u"ash.png"},
                           {u"moss", u"moss3.png"},
                           {u"clay", u"clay.png"}}));
}

TEST_F(ServerMaterialsTest, AdditionalMaterialsAreHeldInTheOrderGivenAndNullIsRefused)
{
    qel_refptr<CAdditionalVoxelMaterial> sand(new CAdditionalVoxelMaterial(u"sand2", u"sand2.png", 5));
    EXPECT_EQ(sand->getBlockMapping().x, 8);
    EXPECT_EQ(sand->getGlobalRepeat(), 8);
    // The call answers with the material it was given, or with null when it added nothing.
    EXPECT_EQ(server.ostrel_addAdditionalVoxelMaterial(sand.get()), sand.get());
    {
        testsupport::LogCapture log;
        EXPECT_EQ(server.ostrel_addAdditionalVoxelMaterial(nullptr), nullptr);
        EXPECT_TRUE(log.contains("ostrel_addAdditionalVoxelMaterial: no material; nothing added"));
    }
    // One reference is the test's and one the server's; the refused call has added none.
    EXPECT_EQ(sand->getRefCount(), 2);
    ASSERT_EQ(server.getAdditionalVoxelMaterialCount(), 1);
    EXPECT_EQ(server.getAdditionalVoxelMaterial(0), sand.get());
    // An index equal to the count is already outside and answers null.
    EXPECT_EQ(server.getAdditionalVoxelMaterial(1), nullptr);
}

} // namespace
