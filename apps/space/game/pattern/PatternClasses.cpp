#include "pattern/PatternClasses.h"

#include "entity/EntityClass.h"
#include "io/ValueText.h"
#include "pattern/PatternCollection.h"
#include "pattern/PatternLayouts.h"
#include "pattern/PatternPaint.h"
#include "pattern/PatternRoot.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"

namespace QelGame {

namespace {

// Writes a class in its stored form: top-level module instances, their
// values as the texts a class file holds, and links by identifier.
class StoredClass {
public:
    explicit StoredClass(const CQelString& name) : m_stored(new GameEntityInstance())
    {
        m_stored->setName(name);
        EntityGeneralStore::getInstance()->describeRegisteredModulsDetached();
    }

    qel_refptr<GameEntityInstance> take() { return m_stored; }

    // A new top-level module of the type code, named.
    EntityModulInstance* modul(int code, const char16_t* name)
    {
        qel_refptr<EntityModulInstance> m(dynamic_cast<EntityModulInstance*>(
            EntityClassInstance::createInstanceForDescription(
                EntityGeneralStore::getInstance()->findType(SCode(code)).get())));
        if (!m)
            return nullptr;
        m->setModulName(name);
        m_stored->pushBackModul(m.get());
        m->setEntityInstance(m_stored.get());
        return m.get();
    }

    static void set(EntityClassInstance* m, const char16_t* key, const CQelString& text)
    {
        if (auto* p = m ? dynamic_cast<EntityModulNormalProperty*>(m->findProperty(key)) : nullptr)
            p->setValue(text);
    }
    static void set(EntityClassInstance* m, const char16_t* key, const CVector3& v) { set(m, key, vector3ToString(v)); }
    static void set(EntityClassInstance* m, const char16_t* key, int v) { set(m, key, intToString(v)); }
    static void set(EntityClassInstance* m, const char16_t* key, float v) { set(m, key, floatToString(v)); }

    static void link(EntityClassInstance* from, const char16_t* key, EntityClassInstance* to)
    {
        if (auto* p = from && to ? dynamic_cast<EntityModulIDSourceProperty*>(from->findProperty(key)) : nullptr)
            p->setID(to->getID());
    }

    // A reference of the parent pattern's "Child" list to the target.
    static void child(EntityClassInstance* parent, EntityClassInstance* target)
    {
        auto* list = parent ? dynamic_cast<EntityModulListProperty*>(parent->findProperty(u"Child")) : nullptr;
        if (!list)
            return;
        link(list->addElement(0), u"Target", target);
    }

    // The root generator over the target.
    EntityModulInstance* root(EntityModulInstance* target)
    {
        EntityModulInstance* r = modul(CPattern_Root_Generator::classNumber, u"Generator");
        link(r, u"Target", target);
        return r;
    }

    // A box of one block type with a fixed size (a side child's thickness
    // is its Size along the side's axis).
    EntityModulInstance* box(const char16_t* name, const char16_t* block, int side, const CVector3& size)
    {
        EntityModulInstance* b = modul(CPattern_Box::classNumber, name);
        set(b, u"BlockType", CQelString(block));
        set(b, u"BorderAlign", side);
        set(b, u"Size", size);
        return b;
    }

private:
    qel_refptr<GameEntityInstance> m_stored;
};

constexpr float kWall = 0.25f;

// Walls against the four sides of a border layout.
void walls(StoredClass& c, EntityModulInstance* layout, const char16_t* block, const char16_t* prefix)
{
    const int sides[] = {1, 2, 5, 6};
    for (int side : sides) {
        const CVector3 size = side <= 2 ? CVector3(kWall, 1, 1) : CVector3(1, 1, kWall);
        const CQelString name = CQelString(prefix) + intToString(side);
        StoredClass::child(layout, c.box(name.c_str(), block, side, size));
    }
}

// A border layout: a "Planks" floor and roof, "Brick" walls one voxel
// thick, and a door opening of 1 x 2 units through the z-min wall, painted
// last by a free child.
qel_refptr<GameEntityInstance> hut()
{
    StoredClass c(u"Pattern_Hut");
    EntityModulInstance* layout = c.modul(CPattern_LayoutBorder::classNumber, u"Hut");
    c.root(layout);
    StoredClass::child(layout, c.box(u"Floor", u"Planks", 3, CVector3(1, kWall, 1)));
    StoredClass::child(layout, c.box(u"Roof", u"Planks", 4, CVector3(1, kWall, 1)));
    walls(c, layout, u"Brick", u"Wall");
    EntityModulInstance* door = c.box(u"Door", u"Air", 0, CVector3(1, 2, kWall));
    StoredClass::set(door, u"Position", CVector3(1.5f, kWall, 0));
    StoredClass::child(layout, door);
    return c.take();
}

// Layers: a "StoneWall" shell (four walls) and, inside it, a "Planks"
// flight of stairs rising along x.
qel_refptr<GameEntityInstance> tower()
{
    StoredClass c(u"Pattern_Tower");
    EntityModulInstance* layers = c.modul(CPattern_LayoutLayer::classNumber, u"Tower");
    c.root(layers);
    EntityModulInstance* shell = c.modul(CPattern_LayoutBorder::classNumber, u"Shell");
    walls(c, shell, u"StoneWall", u"Shell");
    StoredClass::child(layers, shell);
    EntityModulInstance* stairs = c.modul(CPattern_Stairs::classNumber, u"Stairs");
    StoredClass::set(stairs, u"BlockType", CQelString(u"Planks"));
    StoredClass::set(stairs, u"Border1", CVector3(kWall, 0, kWall));
    StoredClass::set(stairs, u"StepWidth", 0.5f);
    StoredClass::set(stairs, u"StepHeight", 0.25f);
    StoredClass::child(layers, stairs);
    return c.take();
}

// A room of walls of one block type for the cellar's sub-pattern. A
// building pattern's module name is its pattern name, so every room is a
// module named "Room"; the walls are named after the room's kind.
EntityModulInstance* room(StoredClass& c, const char16_t* name, const char16_t* theme, const char16_t* block)
{
    EntityModulInstance* building = c.modul(CPattern_BuildingPattern::classNumber, u"Room");
    StoredClass::set(building, u"Name", CQelString(u"Room"));
    StoredClass::set(building, u"Theme", CQelString(theme));
    StoredClass::set(building, u"Size", CVector3(4, 3, 4));
    EntityModulInstance* layout = c.modul(CPattern_LayoutBorder::classNumber, (CQelString(name) + u"Walls").c_str());
    StoredClass::set(layout, u"Size", CVector3(4, 3, 4));
    walls(c, layout, block, (CQelString(name) + u"Wall").c_str());
    StoredClass::child(building, layout);
    return building;
}

// A group of a sub-pattern "Room", which picks one of three building
// patterns named "Room" (two without a theme, one of the theme "Old"), and
// a random layer of two floors.
qel_refptr<GameEntityInstance> cellar()
{
    StoredClass c(u"Pattern_Cellar");
    EntityModulInstance* group = c.modul(CPattern_Group::classNumber, u"Cellar");
    StoredClass::set(group, u"MinSize", CVector3(4, 3, 4));
    StoredClass::set(group, u"MaxSize", CVector3(4, 3, 4));
    c.root(group);
    EntityModulInstance* pick = c.modul(CPattern_SubPattern::classNumber, u"PickRoom");
    StoredClass::set(pick, u"PatternName", CQelString(u"Room"));
    StoredClass::set(pick, u"Size", CVector3(4, 3, 4));
    StoredClass::child(group, pick);
    EntityModulInstance* floors = c.modul(CPattern_LayoutRandomLayer::classNumber, u"Floors");
    StoredClass::set(floors, u"Size", CVector3(4, kWall, 4));
    StoredClass::child(floors, c.box(u"CobbleFloor", u"CobbleStone", 0, CVector3(4, kWall, 4)));
    StoredClass::child(floors, c.box(u"PlankFloor", u"Planks", 0, CVector3(4, kWall, 4)));
    StoredClass::child(group, floors);
    room(c, u"BrickRoom", u"", u"Brick");
    room(c, u"StoneRoom", u"", u"StoneWall");
    room(c, u"OldRoom", u"Old", u"CobbleStone");
    return c.take();
}

// A random layer of the two sub-models of "patterns/ruins.xqel", and the
// building pattern "Room" their references pick: a patch of glass-lit
// planks.
qel_refptr<GameEntityInstance> ruin()
{
    StoredClass c(u"Pattern_Ruin");
    EntityModulInstance* choice = c.modul(CPattern_LayoutRandomLayer::classNumber, u"Ruin");
    c.root(choice);
    for (const char16_t* subModel : {u"Ruin1", u"Ruin2"}) {
        EntityModulInstance* instanced = c.modul(CPattern_Instanced::classNumber, subModel);
        StoredClass::set(instanced, u"XMLFileName", CQelString(u"patterns/ruins.xqel"));
        StoredClass::set(instanced, u"SubModel", CQelString(subModel));
        StoredClass::child(choice, instanced);
    }
    EntityModulInstance* building = c.modul(CPattern_BuildingPattern::classNumber, u"Room");
    StoredClass::set(building, u"Name", CQelString(u"Room"));
    StoredClass::child(building, c.box(u"RoomFloor", u"Planks", 0, CVector3(2, kWall, 2)));
    return c.take();
}

} // namespace

const std::vector<CQelString>& shippedPatternNames()
{
    static const std::vector<CQelString> names{CQelString(u"Pattern_Hut"), CQelString(u"Pattern_Tower"),
                                               CQelString(u"Pattern_Cellar"), CQelString(u"Pattern_Ruin")};
    return names;
}

qel_refptr<GameEntityInstance> storedShippedPattern(const CQelString& name)
{
    if (name == CQelString(u"Pattern_Hut"))
        return hut();
    if (name == CQelString(u"Pattern_Tower"))
        return tower();
    if (name == CQelString(u"Pattern_Cellar"))
        return cellar();
    if (name == CQelString(u"Pattern_Ruin"))
        return ruin();
    return nullptr;
}

void buildPatternModuls(EntityClass* entityClass, GameEntityInstance* stored)
{
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    store->describeRegisteredModulsDetached();
    store->buildClassModuls(entityClass, stored);
}

} // namespace QelGame
