/*
 * Keeps one process-wide table of class descriptions and turns stored module instances back into
 * live modules. Descriptions are made on demand: a type code leads to a short-lived prototype,
 * whose describeProperties fills a description that is then entered in the lists and the code
 * table. Building runs the same describeProperties in apply mode, so that stored values go into a
 * new object, and descends through the child instances. A linker gathers the built modules by
 * instance ID and is resolved once the whole class stands. The build path and the in-progress
 * table are shared state that stops recursion while either process runs.
 */
#include "store/GeneralStore.h"

#include <algorithm>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "io/ObjectArchive.h"
#include "modul/EntityModulContainer.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/EntityClassFactory.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

namespace QelGame {

QEL_REGISTER_CLASS(EntityGeneralStore, SCode(16865));

// Null both for a null parent and for a parent that is some other kind of object.
EntityClass* creationOwner(CQelOB* parent)
{
    return dynamic_cast<EntityClass*>(parent);
}

void discardBuiltObject(CQelOB* object)
{
    // Built objects start unreferenced, so taking one reference and dropping it destroys the
    // object, unless something else took a reference meanwhile. Objects without a count are
    // deleted directly.
    if (auto* counted = dynamic_cast<ReferenceQelOB*>(object)) {
        qel_refptr<ReferenceQelOB> hold(counted);
        return;
    }
    delete object;
}

EntityGeneralStore::EntityGeneralStore() : m_undoDocument(new CUndoDocument()) {}

EntityGeneralStore::~EntityGeneralStore()
{
    // A class may allow itself (or a class that allows it) as child: the
    // store's descriptions let go of each other before they are released.
    for (EntityClassDesc* d : m_descriptions)
        if (auto* modul = dynamic_cast<EntityModulDesc*>(d))
            modul->getAllowChildTypes().clear();
    // The module list is read from an archive separately from the class list, so it may hold null
    // entries or descriptions that the first loop did not reach.
    for (EntityModulDesc* d : m_modulDescriptions)
        if (d)
            d->getAllowChildTypes().clear();
    m_undoDocument.release();
    m_modulDescriptions.clear();
    m_gameInstance.release();
    m_descriptions.clear();
    m_types.clear();
    m_inProgress.clear();
    // Emptied after the descriptions are released, because a description leaves the name table in
    // its destructor.
    m_names.clear();
    m_sources.clear();
    m_instances.clear();
}

EntityGeneralStore* EntityGeneralStore::getInstance()
{
    // Kept to the end of the process: descriptions and instances that are
    // destroyed while static objects go still leave its tables.
    static EntityGeneralStore* const store = new EntityGeneralStore();
    return store;
}

CUndoDocument* EntityGeneralStore::getUndoDocument() const
{
    return m_undoDocument.get();
}

void EntityGeneralStore::addRegistrar(RegisterEntityModulBase* registrar)
{
    if (registrar)
        m_registrars.push_back(registrar);
}

void EntityGeneralStore::describeRegisteredModuls()
{
    CUndoControl::getCurrent()->attachDocument(m_undoDocument.get());
    std::vector<RegisterEntityModulBase*> registrars;
    // Taking the list out first means each registrar is described once, and one added during the
    // loop waits for the next call instead of disturbing the iteration.
    registrars.swap(m_registrars);
    // Rows decide the order, not the order of registration: rows 31, 26, 28 are described as 26,
    // 28, 31. Equal rows keep the order in which they were added.
    std::stable_sort(registrars.begin(), registrars.end(),
                     [](RegisterEntityModulBase* a, RegisterEntityModulBase* b) { return a->getRow() < b->getRow(); });
    for (RegisterEntityModulBase* registrar : registrars)
        registrar->describeModul();
}

void EntityGeneralStore::describeRegisteredModulsDetached()
{
    CUndoControl* control = CUndoControl::getCurrent();
    // Remembering the depth removes just the attachments made by this call; documents the caller
    // had attached before stay in place.
    const int depth = control->getAttachDepth();
    describeRegisteredModuls();
    while (control->getAttachDepth() > depth)
        control->detachDocument(nullptr);
}

qel_refptr<EntityClassDesc> EntityGeneralStore::findType(const SCode& code)
{
    describeOnFirstNeed();
    if (auto it = m_types.find(code); it != m_types.end())
        return it->second;
    // A class still being described is not in m_types yet. Returning the unfinished description
    // here ends the recursion of classes that refer to themselves or to each other; its member
    // list may still be incomplete.
    if (auto it = m_inProgress.find(code); it != m_inProgress.end())
        return it->second;
    qel_refptr<EntityClassDesc> description = createDescription(code);
    if (!description) {
        CQelString line(u"Module store: no class is registered under the class code ");
        line.append(codeToString(code));
        qelLogLine(line);
        return nullptr;
    }
    addDescription(description.get());
    return description;
}

void EntityGeneralStore::describeType(const SCode& code)
{
    findType(code);
}

qel_refptr<EntityClassDesc> EntityGeneralStore::createDescription(const SCode& code)
{
    CQelOB* prototype = CRTTIManager::getInstance()->createObject(code, nullptr);
    if (!prototype)
        return nullptr;
    auto* counted = dynamic_cast<ReferenceQelOB*>(prototype);
    // Held before describing, since a reference taken and dropped in describeProperties would
    // otherwise destroy the prototype under the running call. The hold also frees a counted
    // prototype on return; an uncounted one is deleted below.
    qel_refptr<ReferenceQelOB> hold(counted);
    qel_refptr<EntityClassDesc> description = describeObject(prototype);
    if (!counted)
        delete prototype;
    return description;
}

qel_refptr<EntityClassDesc> EntityGeneralStore::describeObject(CQelOB* object)
{
    if (!object)
        return nullptr;
    auto* modul = dynamic_cast<EntityModul*>(object);
    qel_refptr<EntityClassDesc> description(modul ? new EntityModulDesc() : new EntityClassDesc());
    // The name goes in before the members are described, so the class can already be found by name
    // while its properties are gathered.
    description->setName(object->getClassName());
    const SCode code = object->GetTypeCode();
    description->setClassTypeCode(code);
    if (modul)
        static_cast<EntityModulDesc*>(description.get())->setCategory(modul->getCategory());
    // A class that asks for its own description while it is described (or
    // through its child and element types) gets this one.
    const bool entered = m_inProgress.emplace(code, description.get()).second;
    {
        qel_refptr<CEntityModulDescOperator> op(
            new CEntityModulDescOperator(description.get(), nullptr, CEntityModulDescOperator::modeDescribe, nullptr,
                                         nullptr));
        object->describeProperties(op.get(), 0);
    }
    if (entered)
        m_inProgress.erase(code);
    return description;
}

void EntityGeneralStore::addDescription(EntityClassDesc* description)
{
    if (!description)
        return;
    m_descriptions.pushBack(description);
    // The first description of a code stays in the table: emplace ignores a later one, which still
    // joins the lists.
    m_types.emplace(description->getClassTypeCode(), description);
    if (auto* modul = dynamic_cast<EntityModulDesc*>(description)) {
        if (reportsDuplicateRegistrations())
            reportDuplicateModulName(modul);
        m_modulDescriptions.pushBack(modul);
    }
}

void EntityGeneralStore::reportDuplicateModulName(EntityModulDesc* added) const
{
    const SCode code = added->getClassTypeCode();
    for (int i = 0; i < m_modulDescriptions.getCount(); ++i) {
        EntityModulDesc* other = m_modulDescriptions.get(i);
        // The same name under the same code is no conflict; only two different codes sharing a
        // name are reported, and only the first such pair.
        if (other && other->getName() == added->getName() && !(other->getClassTypeCode() == code)) {
            reportDuplicateRegistration("module name", "\"" + toUtf8(added->getName()) + "\"",
                                        registrationCodeText(other->getClassTypeCode()), registrationCodeText(code));
            return;
        }
    }
}

// Takes the first free number: with entity0 and entity1 described, the result is entity2. After
// entity999 a newly created code serves as the suffix. The name is not reserved, so a second call
// before it is registered returns the same one.
CQelString EntityGeneralStore::makeUniqueEntityName() const
{
    for (int i = 0; i < 1000; ++i) {
        CQelString name(u"entity");
        appendInt(name, i);
        if (!findDescription(name))
            return name;
    }
    return CQelString(u"entity") + codeToString(createCode());
}

bool EntityGeneralStore::isKindOf(EntityClassDesc* d, const CQelString& n) const
{
    if (!d || n.isEmpty())
        return false;
    // The two root names fit every description without a look at its parents.
    if (d->getName() == n || n == CQelString(u"ReferenceADR") || n == CQelString(u"ReferenceQelOB"))
        return true;
    if (dynamic_cast<EntityModulDesc*>(d) && n == CQelString(u"EntityModul"))
        return true;
    std::vector<EntityClassDesc*> visited{d};
    while (!d->getParent().isEmpty()) {
        // The parent's name is compared before its description is looked up, so a direct parent
        // matches even when it is not described itself. Without a description the walk cannot go
        // further up and ends with false.
        if (d->getParent() == n)
            return true;
        d = findDescription(d->getParent());
        // Parents are linked by name only, so they can form a ring, such as A under B under A; a
        // description met twice ends the walk.
        if (!d || std::find(visited.begin(), visited.end(), d) != visited.end())
            return false;
        visited.push_back(d);
    }
    return false;
}

namespace {

// Where an instance sits, for log lines: its module path or its class.
std::string instanceText(EntityClassInstance* instance)
{
    if (auto* modul = dynamic_cast<EntityModulInstance*>(instance))
        return toUtf8(instance->getDescName()) + " '" + toUtf8(modul->getPath()) + "'";
    return toUtf8(instance->getDescName());
}

// Keeps an instance on the store's build path while its module is built.
class BuildPathEntry {
public:
    BuildPathEntry(std::vector<EntityClassInstance*>& path, EntityClassInstance* instance) : m_path(path)
    {
        m_path.push_back(instance);
    }
    // Removes the last entry, so entries must end in the reverse order of their creation. Scoped
    // use in the recursive build ensures this on every return.
    ~BuildPathEntry() { m_path.pop_back(); }
    BuildPathEntry(const BuildPathEntry&) = delete;
    BuildPathEntry& operator=(const BuildPathEntry&) = delete;

private:
    std::vector<EntityClassInstance*>& m_path;
};

} // namespace

// Returns a new object that the caller must register or discard, or null when the instance is left
// out. Values are applied before the children are built, and a failed child does not stop its
// siblings.
CQelOB* EntityGeneralStore::createModul(EntityClassInstance* instance, const CQelString& prefix,
                                        CEntityModulLinker* linker, EntityClass* owner)
{
    if (!instance)
        return nullptr;
    EntityClassDesc* description = instance->getClassDescription();
    if (!description) {
        // A class file written for modules this game does not have.
        qelLogLine("Entity class: the module class " + instanceText(instance) +
                   " is not known to this game; the module is left out");
        return nullptr;
    }
    // Only enclosing instances are on the path, so one instance may be built twice side by side,
    // but not within itself.
    if (std::find(m_buildPath.begin(), m_buildPath.end(), instance) != m_buildPath.end()) {
        qelLogLine("Entity class: " + instanceText(instance) + " holds itself; it is not built inside itself");
        return nullptr;
    }
    if (static_cast<int>(m_buildPath.size()) > maxBuildDepth) {
        qelLogLine("Entity class: " + instanceText(instance) + " lies deeper than " + std::to_string(maxBuildDepth) +
                   " levels; it is not built");
        return nullptr;
    }
    CQelOB* object = CRTTIManager::getInstance()->createObject(description->getClassTypeCode(), owner);
    if (!object) {
        qelLogLine("Entity class: the module class " + instanceText(instance) +
                   " has no creator in this game; the module is left out");
        return nullptr;
    }
    BuildPathEntry entry(m_buildPath, instance);
    {
        qel_refptr<CEntityModulDescOperator> op(new CEntityModulDescOperator(
            description, instance, CEntityModulDescOperator::modeApply, linker, linker ? linker->getEntity() : owner));
        object->describeProperties(op.get(), 0);
    }
    auto* modul = dynamic_cast<EntityModul*>(object);
    if (linker && modul)
        linker->addModul(instance->getID(), modul);
    auto* modulInstance = dynamic_cast<EntityModulInstance*>(instance);
    if (!modulInstance || !modul)
        return object;
    // Names grow along the path: a top module "a" with child "b" and grandchild "c" gives "a",
    // "a_b" and "a_b_c".
    const CQelString name = prefix + modulInstance->getModulName();
    modul->setName(name);
    auto* container = dynamic_cast<EntityModulContainer*>(modul);
    // The copy holds its own references, so the loop does not depend on the instance's list
    // staying unchanged during the recursive builds.
    std::vector<qel_refptr<EntityModulInstance>> children(modulInstance->getChildren().begin(),
                                                          modulInstance->getChildren().end());
    for (const qel_refptr<EntityModulInstance>& child : children) {
        if (!child)
            continue;
        CQelOB* built = createModul(child.get(), name + u"_", linker, owner);
        auto* builtModul = dynamic_cast<EntityModul*>(built);
        // A child needs a container to live in; if the parent is none, or the child is no module,
        // the built object is discarded at once.
        if (builtModul && container)
            container->registerModul(builtModul);
        else if (built)
            discardBuiltObject(built);
    }
    return object;
}

void EntityGeneralStore::buildClassModuls(EntityClass* entityClass, GameEntityInstance* stored)
{
    if (!entityClass || !stored)
        return;
    qel_refptr<CEntityModulLinker> linker(new CEntityModulLinker(entityClass));
    std::vector<qel_refptr<EntityModulInstance>> moduls(stored->getModuls().begin(), stored->getModuls().end());
    for (const qel_refptr<EntityModulInstance>& instance : moduls) {
        if (!instance)
            continue;
        CQelOB* built = createModul(instance.get(), CQelString(), linker.get(), entityClass);
        auto* modul = dynamic_cast<EntityModul*>(built);
        if (!modul) {
            if (built)
                discardBuiltObject(built);
            continue;
        }
        // The class keeps every module made for it; one that answers the
        // first hook is handed the class and not registered.
        qel_refptr<EntityModul> hold(modul);
        // Asked before the class is handed over; the answer decides only about addModul, while
        // reservedHookB is called either way.
        const bool handOver = modul->reservedHookA();
        modul->reservedHookB(entityClass);
        if (!handOver)
            entityClass->addModul(modul);
    }
    // Runs after the loop because a pointer may name a module that is built later than the one
    // holding it.
    linker->resolve();
}

qel_refptr<EntityClass> EntityGeneralStore::createEntityClass(ServerCore* server, GameEntityInstance* stored,
                                                              const CQelString& name)
{
    if (!m_classFactory) {
        qelLogLine("Entity class '" + toUtf8(name) + "': no entity class factory is installed; the class is not built");
        return nullptr;
    }
    qel_refptr<EntityClass> entityClass(m_classFactory->createEntityClass(server));
    if (!entityClass)
        return nullptr;
    if (!name.isEmpty())
        entityClass->setEntityName(name);
    // With no stored instance this adds nothing, and the class goes on with the default movement
    // alone.
    buildClassModuls(entityClass.get(), stored);
    // Checked after the modules are built, since one of them may be the movement module.
    if (!m_classFactory->getMovement(entityClass.get()))
        m_classFactory->setDefaultMovement(entityClass.get());
    return entityClass;
}

// Reads the parts in the order xwrite puts them out, under the same names; both must change
// together. The tables by code and by name are not part of the archive.
void EntityGeneralStore::xread(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xreadIntern(node, info);
    xreadReferenceList(new CListReferenceAdapter<EntityClassDesc>(&m_descriptions), node, info, CQelString(u"Class"));
    xreadReferenceAdapter(new CReferenceAdapter<ReferenceQelOB>(&m_gameInstance), node, info, CQelString(u"Game"));
    xreadReferenceList(new CListReferenceAdapter<EntityModulDesc>(&m_modulDescriptions), node, info,
                       CQelString(u"Modul"));
}

void EntityGeneralStore::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwriteIntern(node, info);
    xwriteReferenceList(new CListReferenceAdapter<EntityClassDesc>(&m_descriptions), node, info, CQelString(u"Class"));
    xwriteReferenceAdapter(new CReferenceAdapter<ReferenceQelOB>(&m_gameInstance), node, info, CQelString(u"Game"));
    xwriteReferenceList(new CListReferenceAdapter<EntityModulDesc>(&m_modulDescriptions), node, info,
                        CQelString(u"Modul"));
}

} // namespace QelGame
