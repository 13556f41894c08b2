// The models and skeletons the built content asks for against the content
// manifest (tests/data/content/models.txt): every name a server with its
// classes precaches is listed, and every listed name is asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>

#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// name -> who asks for it, one "kind:name" a line ("model:", "skelet:").
std::map<std::string, std::string> manifest()
{
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/models.txt");
    std::map<std::string, std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        out[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return out;
}

TEST(ModelContentTest, EveryPrecachedModelAndSkeletonIsListedAndEveryListedOneAskedFor)
{
    std::map<std::string, int> asked;
    {
        gametest::NetHolder holder;
        GameClassFactory::install();
        auto server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::classes);
        for (const CQelString& name : holder.net->precached) {
            // A sub-model ("file$name") is asked for with its file.
            std::string text = toUtf8(name);
            text = text.substr(0, text.find('$'));
            if (text.starts_with("model:") || text.starts_with("skelet:"))
                ++asked[text];
        }
    }
    const auto listed = manifest();
    EXPECT_FALSE(listed.empty());
    for (const auto& [name, count] : asked)
        EXPECT_TRUE(listed.count(name)) << name << " is precached but not in the content manifest";
    for (const auto& [name, who] : listed)
        if (!who.starts_with("object catalogue:") && !who.starts_with("not precached:"))
            EXPECT_TRUE(asked.count(name)) << name << " (" << who << ") is listed but nothing asks for it";
    // The sixteen monsters and the default frog; the items, tools and
    // weapons.
    EXPECT_TRUE(asked.count("model:models/enemies/frog/FroschHS_Single.qel3d"));
    EXPECT_TRUE(asked.count("model:models/items/ozeitems.qel3d"));
    EXPECT_TRUE(asked.count("skelet:models/weapons/hand6skelet.qel3d"));
    EXPECT_TRUE(asked.count("skelet:models/enemies/frog/roboterskelet.qel3d"));
}

// The animations a skeleton's line lists.
std::set<std::string> listedAnimations(const std::string& who)
{
    std::set<std::string> out;
    const size_t at = who.find("; animations ");
    if (at == std::string::npos)
        return out;
    std::istringstream words(who.substr(at + 13));
    for (std::string word; words >> word;)
        out.insert(word);
    return out;
}

TEST(ModelContentTest, EachMonsterSkeletonListsTheAnimationsItsMonstersPlay)
{
    gametest::NetHolder holder;
    GameClassFactory::install();
    auto server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::none);
    std::map<std::string, std::set<std::string>> played;
    for (int slot = 0; slot < Server::kMonsterClassCount; ++slot) {
        qel_refptr<CDefaultMonster> m(server->describeBuiltInMonster(slot));
        std::set<std::string>& names = played["skelet:" + toUtf8(m->getModel_Skelet())];
        for (const CDefaultMonster_AnimationData* record :
             {&m->IdleAnimation, &m->MoveForwardAnimation, &m->MoveBackwardAnimation, &m->AttackAnimation,
              &m->DieAnimation, &m->ThreatenAnimation, &m->SleepAnimation, &m->StartSleepAnimation,
              &m->StopSleepAnimation, &m->HurtAnimation, &m->JumpAnimation, &m->TurnLeftAnimation,
              &m->TurnRightAnimation})
            if (!record->m_Animation.isEmpty())
                names.insert(toUtf8(record->m_Animation));
    }
    // The default frog plays a part of its skeleton's animations.
    qel_refptr<GameEntity> frog(server->createDefaultFrogClass());
    auto* model = dynamic_cast<SkeletModelModul*>(frog->getModel());
    ASSERT_NE(model, nullptr);
    const std::string frogSkeleton = "skelet:" + toUtf8(model->getSkelet());
    ASSERT_TRUE(played.count(frogSkeleton));
    for (const char* name : {"IDLE", "WALK", "ATTACK", "DIE"})
        EXPECT_TRUE(played[frogSkeleton].count(name)) << name;

    const auto listed = manifest();
    for (const auto& [skeleton, names] : played) {
        SCOPED_TRACE(skeleton);
        ASSERT_TRUE(listed.count(skeleton));
        EXPECT_EQ(listedAnimations(listed.at(skeleton)), names);
    }
}

} // namespace
