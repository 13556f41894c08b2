// The models and skeletons the built content asks for against the content
// manifest (tests/data/content/models.txt): every name a server with its
// classes precaches is listed, and every listed name is asked for; the
// monsters at play ask only for listed files and animations.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIBody.h"
#include "core/LogCapture.h"
#include "ai/WalkInfo.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "model/SkeletModelModul.h"
#include "monster/DefaultMonster.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"
#include "support/DefaultMonsterWorld.h"
#include "support/ContentManifest.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// name -> who asks for it, one "kind:name" a line ("model:", "skelet:").
std::map<std::string, std::string> manifest() { return gametest::contentManifest("models.txt"); }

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
        if (!who.starts_with("object catalogue:") && !who.starts_with("not precached:")) {
            EXPECT_TRUE(asked.count(name)) << name << " (" << who << ") is listed but nothing asks for it";
        }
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

// Every built-in monster placed on a recording world object and run through
// all the hooks of its walk info (walk, attack, threaten, hurt, die, ...),
// an enemy found and a hit, and its death: every skeleton, skin, model and
// hang-in its world object is given is listed, and every animation played
// on it (its "$" command part cut off) is listed under the skeleton set on
// that object. The default frog is placed alike.
TEST(ModelContentTest, MonstersAtWalkAttackThreatenAndDieAskOnlyForListedFilesAndAnimations)
{
    const auto listed = manifest();
    const auto check = [&](const std::vector<std::string>& calls, const std::vector<CQelString>& precached) -> int {
        std::string skeleton;
        int played = 0;
        for (const std::string& call : calls) {
            SCOPED_TRACE(call);
            std::istringstream words(call);
            std::string kind, first, second;
            words >> kind >> first >> second;
            if (kind == "skelet") {
                skeleton = "skelet:" + first;
                EXPECT_TRUE(listed.count(skeleton)) << "the skeleton is not in the content manifest";
            } else if (kind == "skin" || kind == "hangin" || kind == "hangincoords") {
                const std::string file = "model:" + second.substr(0, second.find('$'));
                EXPECT_TRUE(listed.count(file)) << "the model is not in the content manifest";
            } else if (kind == "model") {
                EXPECT_TRUE(listed.count("model:" + first.substr(0, first.find('$'))));
            } else if (kind == "play") {
                ++played;
                const std::string animation = second.substr(0, second.find('$'));
                EXPECT_TRUE(listed.count(skeleton) && listedAnimations(listed.at(skeleton)).count(animation))
                    << animation << " is not listed under " << skeleton;
            }
        }
        for (const CQelString& name : precached) {
            std::string text = toUtf8(name);
            text = text.substr(0, text.find('$'));
            if (text.starts_with("model:") || text.starts_with("skelet:")) {
                EXPECT_TRUE(listed.count(text)) << text << " is precached but not listed";
            }
        }
        return played;
    };
    const auto callsOf = [](Entity* e) {
        auto* figure = dynamic_cast<entitytest::RecordingNetEntity*>(e->getEntity());
        return figure ? figure->modelLog.calls : std::vector<std::string>{"(no world object)"};
    };
    // The monsters' sightings, hits and missing effects (no effects on a
    // server without content) are logged; they are not what is checked.
    testsupport::QuietLog quiet;
    for (int slot = 0; slot < Server::kMonsterClassCount; ++slot) {
        gametest::DefaultMonsterWorld world;
        world.frog = world.gameServer()->describeBuiltInMonster(slot);
        SCOPED_TRACE(toUtf8(world.frog->getName()));
        EntityInstance* monster = world.placeMonster();
        EntityInstance* human = world.placeHuman();
        auto* walk = world.modul<WalkInfo>(u"walkinfo");
        ASSERT_NE(walk, nullptr);
        for (int i = 0; i < WalkInfo::outputCount; ++i)
            fireForEntity(walk->getOutput(i), monster);
        world.speak(human);
        world.tick(0.1, 5);
        world.hurt(monster, human);
        world.tick(0.1, 5);
        world.rules()->hurt(monster, human, 1e6f, 0);
        world.tick(0.1, 5);
        const std::vector<std::string> calls = callsOf(monster);
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(calls.front().starts_with("skelet ")) << calls.front();
        EXPECT_GE(check(calls, world.net->precached), 4) << "walk, attack, threaten or die played nothing";
    }
    gametest::DefaultMonsterWorld world;
    GameEntity* frog = world.gameServer()->createDefaultFrogClass();
    world.classes.emplace_back(frog);
    EntityInstance* placed = world.place(frog, CVector3(0, 0, 0));
    check(callsOf(placed), world.net->precached);
}
