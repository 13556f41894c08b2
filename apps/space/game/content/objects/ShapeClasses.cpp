// The block shapes: items kept in the shape slot, whose generator forms what
// the building tool places (boxes, walls, bars, cylinders and pillars,
// ramps, stairs). Every player starts with one of each.
#include "content/ContentDescriptions.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "voxeltool/ShapeGenerators.h"
#include "voxeltool/ShapeModul.h"

namespace QelGame {

namespace shapeclasses {

// Each shape gets this same position, so the list position does not tell the shapes apart.
constexpr int kShapeListPosition = 50;
constexpr int kShapeGravityLevel = 4;
constexpr int kShapeInventoryMode = 5;

// Each instantiation is a plain function without parameters, so its address fits the generator
// column of kShapes. The object comes back as a bare pointer, and createShapeClasses puts it
// straight into a qel_refptr.
template <class G>
CBlockShapeGenerator* make()
{
    return new G();
}
// The flags are template parameters because a function pointer in kShapes cannot carry arguments.
// For example, cylinder<true, false, true> builds CCylinderShapeGenerator(true, false, 12, true);
// the 12 is the same for each variant.
template <bool Complement, bool Quarter, bool Pillar>
CBlockShapeGenerator* cylinder()
{
    return new CCylinderShapeGenerator(Complement, Quarter, 12, Pillar);
}

// One table row per shape. The display name is translated before use, while the class name serves
// untranslated as both the entity name and the icon name. The generator is a factory, not an
// object, so each run creates a fresh one.
struct SShapeRow {
    const char16_t* displayName;
    const char16_t* className;
    CBlockShapeGenerator* (*generator)();
};

// In definition order; the class names of 10 and 11 order their words
// otherwise than the display names.
const SShapeRow kShapes[] = {
    {u"Box Shape", u"Shape_Box", &make<CBoxShapeGenerator>},
    {u"Flat Box Shape", u"Shape_Flat_Box", &make<CFlatBoxShapeGenerator>},
    {u"Wall Shape", u"Shape_Wall", &make<CWallBoxShapeGenerator>},
    {u"Bar Shape", u"Shape_Bar", &make<CBarBoxShapeGenerator>},
    {u"H. Bar Shape", u"Shape_Horizontal_Bar", &make<CHorizontalBarBoxShapeGenerator>},
    {u"Cylinder Shape", u"Shape_Cylinder", &cylinder<false, false, false>},
    {u"Pillar Shape", u"Shape_Pillar", &cylinder<false, false, true>},
    {u"Pillar Quarter Shape", u"Shape_Pillar_Quarter", &cylinder<false, true, true>},
    {u"Cylinder Complement Shape", u"Shape_Cylinder_Complement", &cylinder<true, false, false>},
    {u"Pillar Complement Shape", u"Shape_Complement_Pillar", &cylinder<true, false, true>},
    {u"Pillar Quarter Complement Shape", u"Shape_Quarter_Complement_Pillar", &cylinder<true, true, true>},
    {u"Ramp Shape", u"Shape_Ramp", &make<CRampShapeGenerator>},
    {u"Ramp Low Slope Shape", u"Shape_Ramp_Low_Slope", &make<CLowSlopeRampShapeGenerator>},
    {u"Ramp High Slope Shape", u"Shape_Ramp_High_Slope", &make<CHighSlopeRampShapeGenerator>},
    {u"Stairs Shape", u"Shape_Stairs", &make<CStairsShapeGenerator>},
    {u"Stairs Low Slope Shape", u"Shape_Stairs_Low_Slope", &make<CLowSlopeStairsShapeGenerator>},
    {u"Stairs High Slope Shape", u"Shape_Stairs_High_Slope", &make<CHighSlopeStairsShapeGenerator>},
};

} // namespace shapeclasses

// Turns each row of kShapes into a description, has createShapeEntity build the class from it,
// then compiles, precaches and registers that class. To add a shape, add a row with a class name
// that is not yet taken.
void Server::createShapeClasses()
{
    using namespace shapeclasses;
    for (const SShapeRow& row : kShapes) {
        qel_refptr<CVoxelShapeDescription> d(new CVoxelShapeDescription());
        d->setIsItem(true);
        d->setCost(0);
        d->setWeight(0);
        d->setListPosition(kShapeListPosition);
        d->setItemName(CLanguageSystem::getInstance()->translate(CQelString(row.displayName)));
        d->setPrimaryIcon(CQelString(row.className));
        d->setName(CQelString(row.className));
        // The reference keeps the new generator alive while it is handed over as a bare pointer,
        // and lets go at the end of the pass.
        qel_refptr<CBlockShapeGenerator> generator(row.generator());
        d->setShapeGenerator(generator.get());
        GameEntity* cls = createShapeEntity(d.get());
        // A refused shape is skipped and the loop goes on, so one name already taken does not cost
        // the player the other shapes.
        if (!cls)
            continue;
        // Both steps come before the registration, so the factory receives a class that is already
        // compiled and precached.
        cls->compile();
        cls->precache();
        getEntityFactory()->addEntityClass(d->getName(), d->getName(), cls);
        addOnGameStart(cls, 1);
    }
}

// Returns a class that is neither compiled nor registered, which is left to the caller, or null
// after a log line. The description must already have its name and its shape generator.
GameEntity* Server::createShapeEntity(CVoxelShapeDescription* description)
{
    using namespace shapeclasses;
    if (!description || description->getName().isEmpty()) {
        qelLogLine("createShapeEntity: no description or no class name; nothing built");
        return nullptr;
    }
    // Checked before anything is allocated, so a refusal leaves nothing to undo.
    if (getEntityClassByName(description->getName())) {
        qelLogLine("createShapeEntity: there is already a class named " + toUtf8(description->getName()) +
                   "; nothing built");
        return nullptr;
    }
    // Not on the user list: the factory and the start items find it.
    auto* cls = new GameEntity(this, CQelString(), getClassGroup(groupItems));
    cls->setEntityName(description->getName());
    ItemModul* item =
        createToolItemModul(cls, description->getName(), kShapeGravityLevel, description, getShapeSlotIndex());
    // The tool item may be missing; the class then still gets its shape module and is returned.
    if (item) {
        item->addItemVisibility(new ItemNoTrade());
        item->setInventoryMode(kShapeInventoryMode);
    }
    auto* shape = new ShapeModul(cls);
    shape->setShapeGenerator(description->getShapeGenerator());
    cls->setShapeModul(shape);
    return cls;
}

} // namespace QelGame
