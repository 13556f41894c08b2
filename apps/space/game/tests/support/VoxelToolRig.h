// The voxel tool on a game fixture: a tool class "Tool" with its module
// "voxelmodul" (sources fixed per test), block item classes filed with the
// server by block type, and a holder with a complex inventory "bag" and a
// use-item module (slots "PRIMARYSLOT" 0 and "SHAPESLOT" 1) whose messages
// reach the rig's net player. The tests take it with a voxel world
// (VoxelToolWorld.h); the benchmarks over the recording net system alone.
//
//   struct MyBench : gametest::GameFixture, gametest::VoxelToolRig {
//       MyBench() { setUpTool(*this, player.get()); }
//   };
//   blockClass(2);                  // a block item class with its module
//   EntityInstance* t = heldTool(); // the tool in the holder's hand
//   tool->useTool(t, hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0)));
#pragma once

#include <string>
#include <vector>

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryEntityController.h"
#include "item/ItemModul.h"
#include "movement/NoneMovementModul.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelModul.h"

namespace gametest {

struct VoxelToolRig {
    void setUpTool(GameFixture& fixture, entitytest::RecordingNetPlayer* player)
    {
        world = &fixture;
        rigPlayer = player;
        holderClass = world->makeGameClass(u"Holder");
        holderClass->setMovement(new QelGame::NoneMovementModul(holderClass));
        bag = new QelGame::ComplexInventoryModul(holderClass);
        bag->setName(u"bag");
        holderClass->setInventory(bag);
        useItem = new QelGame::UseItemModul(holderClass);
        useItem->addItemSlot(u"PRIMARYSLOT");
        useItem->addItemSlot(u"SHAPESLOT");
        useItem->setInventoryModul(bag);
        holderClass->setUseItemModul(useItem);

        toolClass = world->makeGameClass(u"Tool");
        toolClass->setMovement(new QelGame::NoneMovementModul(toolClass));
        auto* item = new QelGame::ItemModul(toolClass);
        item->setUseAble(true);
        toolClass->setItemModul(item);
        tool = new QelGame::VoxelModul(toolClass);
        tool->setName(u"voxelmodul");
        toolClass->registerModul(tool);
        material = new QelGame::InventoryEntityController(toolClass);
        material->setName(u"iec");
        toolClass->registerModul(material);
        tool->setMaterialController(material);
        tool->setPenStateSource(&pen);
        tool->setPlaceModeSource(&placeMode);
        tool->setPlaceSingleSource(&placeSingle);
        tool->setToolKindSource(&kind);
        tool->setBlockTypeSource(&blockType);
        tool->setPhysicalPlacementSource(&physicalPlacement);
    }

    // A block item class of the type with its block module (health 100,
    // tool kind 0 digging by the factor), filed with the server.
    QelGame::VoxelBlock* blockClass(uint32_t type, float factor = 1.0f)
    {
        auto* cls = new QelGame::GameEntity(world->server.get(), fromUtf8("Block" + std::to_string(type)), nullptr);
        world->classes.emplace_back(cls);
        auto* item = new QelGame::ItemModul(cls);
        item->setGroupAble(true);
        cls->setItemModul(item);
        auto* block = new QelGame::VoxelBlock(cls);
        block->setBlockType(int32_t(type));
        block->getToolInfo()->setEntry(0, factor);
        cls->setVoxelBlock(block);
        cls->compile();
        world->gameServer()->setVoxelBlock(int(type), block);
        world->gameServer()->setBlockEntityClass(int(type), cls);
        return block;
    }
    QelGame::EntityClass* itemClassOf(uint32_t type) { return world->gameServer()->getBlockEntityClass(int(type)); }

    // The holder (made once), with the player.
    entitytest::TestEntity* holder()
    {
        if (!m_holder) {
            holderClass->compile();
            m_holder = world->makeEntity(holderClass);
            m_holder->player = rigPlayer;
        }
        return m_holder;
    }
    // A tool entity taken from the holder's bag into its hand (equipped in
    // slot 0, used); the tool consumes items of the class.
    QelGame::EntityInstance* heldTool(QelGame::EntityClass* consumes = nullptr)
    {
        material->itemClass = consumes;
        toolClass->compile();
        QelGame::EntityInstance* t = world->createInstance(toolClass);
        t->setEntityState(QelGame::esWorld);
        bag->addItemFromWorld(holder(), t);
        qel_refptr<QelGame::Entity> taken = bag->extractItemOfClassForUse(holder(), toolClass);
        useItem->doEquip(holder(), t);
        useItem->setSlotEntity(holder(), 0, t);
        useItem->doUse(holder(), t);
        return t;
    }
    // A tool entity that nobody holds, whose messages reach the player.
    entitytest::TestEntity* looseTool()
    {
        toolClass->compile();
        entitytest::TestEntity* t = world->makeEntity(toolClass);
        t->player = rigPlayer;
        return t;
    }
    // Items of the class in the holder's bag.
    int countOf(QelGame::EntityClass* cls) { return bag->getItemCount(holder(), cls, true); }
    void give(QelGame::EntityClass* cls, int count) { bag->addItems(holder(), cls, count, false); }

    // A ray along the direction that hit the voxel's face with the normal.
    static QelGame::VoxelModul::Hit hitOn(const CIVector3& voxel, const CVector3& normal,
                                          const CVector3& direction = CVector3(0, 0, 0))
    {
        QelGame::VoxelModul::Hit h;
        h.voxel = voxel;
        h.voxelOrientation = 0;
        h.normal = normal;
        h.direction = direction.length() > 0 ? direction : CVector3(-normal.x, -normal.y, -normal.z);
        h.origin = CVector3(1, 2, 3);
        h.position = CVector3(float(voxel.x) * 0.25f, float(voxel.y) * 0.25f, float(voxel.z) * 0.25f);
        h.distance = 2.0f;
        return h;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : rigPlayer->messages)
            out.push_back(toUtf8(m.text));
        return out;
    }

    GameFixture* world = nullptr;
    entitytest::RecordingNetPlayer* rigPlayer = nullptr;
    QelGame::GameEntity* holderClass = nullptr;
    QelGame::ComplexInventoryModul* bag = nullptr;
    QelGame::UseItemModul* useItem = nullptr;
    QelGame::GameEntity* toolClass = nullptr;
    QelGame::VoxelModul* tool = nullptr;
    QelGame::InventoryEntityController* material = nullptr;
    FixedValue<int> pen{0};
    FixedValue<bool> placeMode{false};
    FixedValue<bool> placeSingle{false};
    FixedValue<int> kind{0};
    FixedValue<int> blockType{0};
    // On, as the placeable objects have it: a body in the way refuses.
    FixedValue<bool> physicalPlacement{true};

private:
    entitytest::TestEntity* m_holder = nullptr;
};

} // namespace gametest
