/*
 * Turns menu picks and toolbar clicks into edits of one stored entity class, and tries that class
 * out as a temporary entity on the running server. Menu leaves carry module descriptions; picking
 * one reaches receiveEvent, which puts a module of it at the view's centre. The toolbar buttons
 * end in the same receiveEvent and are told apart by sender. Edits run inside a CUserEditScope,
 * and the model is marked changed afterwards. createPreview fills the preview state and
 * destroyPreview drops it, so the second has to run before another preview is made.
 */
#include "view/EntityClassEditor.h"

#include <string>
#include <vector>

#include "control/Button.h"
#include "core/Log.h"
#include "text/TextConvert.h"
#include "store/PropertyValues.h"
#include "control/ScrollBox.h"
#include "window/Window.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "game/GameEditor.h"
#include "game/GameEditorHost.h"
#include "graph/EditScopes.h"
#include "graph/EntityClassDataModel.h"
#include "painter/StdButtonPainters.h"
#include "server/EntityFactory.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "view/TwoDEditor.h"

using namespace QelGame;

namespace QelEditor {

namespace {

bool isPathSeparator(char16_t c)
{
    return c == u'/' || c == u'\\' || c == u':';
}

// The path's parts between separators, empty parts left out.
std::vector<CQelString> splitPath(const CQelString& path)
{
    std::vector<CQelString> parts;
    int start = 0;
    // Runs one step past the last character, so the end of the path closes the last part just as a
    // separator would.
    for (int i = 0; i <= path.length(); ++i) {
        if (i < path.length() && !isPathSeparator(*path.at(i)))
            continue;
        // Equal positions mean a leading, trailing or doubled separator: "/a//b" gives just "a"
        // and "b".
        if (i > start) {
            CQelString part;
            path.copySubstring(part, start, i - start);
            parts.push_back(part);
        }
        start = i + 1;
    }
    return parts;
}

// Looks at direct children only and takes the first match; null tells addEntry to make the folder.
CEMenuItem* findChild(CEMenuItem* item, const CQelString& caption)
{
    for (int i = 0; i < item->getItemCount(); ++i)
        if (item->getItem(i)->getCaption() == caption)
            return item->getItem(i);
    return nullptr;
}

// Others may hold the button after this reference is dropped, so its pointers back to the editor
// are cleared first; a late click would otherwise call an editor that is gone.
void detachButton(qel_refptr<CEButton>& button)
{
    if (button) {
        button->keyHandler = nullptr;
        button->eventReceiver = nullptr;
    }
    button = nullptr;
}

// The class's modules (children included) and their connections: event
// entries, linked inputs and set pointers.
void countConnections(GameEntityInstance* entity, int& moduls, int& connections)
{
    // A list of open modules replaces recursion, so deep nesting does not use up the call stack.
    std::vector<EntityModulInstance*> open;
    for (int i = 0; i < entity->getModulCount(); ++i)
        open.push_back(entity->getModul(i));
    // A tree that holds itself is walked only so far.
    for (size_t walked = 0; !open.empty() && walked < 100000; ++walked) {
        EntityModulInstance* modul = open.back();
        open.pop_back();
        if (!modul)
            continue;
        ++moduls;
        for (int p = 0; p < modul->getPropertyCount(); ++p) {
            EntityModulProperty* property = modul->getProperty(p);
            // An event adds all its entries, an input one only while its value is linked, and
            // other kinds one if they have a link. An event with 3 entries, a linked input and a
            // set pointer give 3 + 1 + 1 = 5. A normal property that is not an input adds 0 and
            // never reaches the hasLink test.
            if (auto* event = dynamic_cast<EntityModulEvent*>(property))
                connections += event->getEntryCount();
            else if (auto* input = dynamic_cast<EntityModulNormalProperty*>(property))
                connections += input->getMode() == pmInput && input->getIValueType() == ivLink ? 1 : 0;
            else if (property && property->hasLink())
                ++connections;
        }
        for (int c = 0; c < modul->getChildCount(); ++c)
            open.push_back(modul->getChild(c));
    }
}

} // namespace

// --- menu hierarchy --------------------------------------------------------

CMenuHierarchieControl::CMenuHierarchieControl(CEMenu* menu) : m_menu(menu)
{
    if (m_menu)
        m_menu->eventReceiver = this;
}

CMenuHierarchieControl::~CMenuHierarchieControl()
{
    // Cleared only while it still points here, since another control may have taken over the menu.
    if (m_menu && m_menu->eventReceiver == this)
        m_menu->eventReceiver = nullptr;
}

// The last part of the path becomes the leaf and the parts before it folders, which entries share:
// "Effects/Fire" and "Effects/Smoke" make one folder with two leaves. Value and object are handed
// back as given when the leaf is picked.
void CMenuHierarchieControl::addEntry(const CQelString& path, int value, CQelOB* object)
{
    if (!m_menu)
        return;
    std::vector<CQelString> parts = splitPath(path);
    if (parts.empty())
        return;
    CEMenuItem* item = m_menu->getRootItem();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        CEMenuItem* folder = findChild(item, parts[i]);
        if (!folder)
            folder = item->addItem(parts[i], m_nextId++);
        item = folder;
    }
    // No search for an equal caption here: two entries with the same path get a leaf each, and
    // both stay reachable.
    CEMenuItem* leaf = item->addItem(parts.back(), m_nextId++);
    m_entries[leaf] = Entry{value, object};
}

// Entries are keyed by menu item, so this walks them; with equal values, the map's order decides
// which leaf is found.
CEMenuItem* CMenuHierarchieControl::findLeaf(int value) const
{
    for (const auto& [item, entry] : m_entries)
        if (entry.value == value)
            return item;
    return nullptr;
}

int CMenuHierarchieControl::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* /*object*/,
                                         bool* /*handled*/)
{
    auto* item = dynamic_cast<CEMenuItem*>(sender);
    if (!item || type != GuiEventAction || !m_receiver)
        return 0;
    auto it = m_entries.find(item);
    // Folders are not in the map, so events from them end here.
    if (it == m_entries.end())
        return 0;
    bool handled = false;
    // The control passes itself as the sender, not the menu item; the editor knows a menu pick by
    // that.
    m_receiver->receiveEvent(this, GuiEventAction, it->second.value, it->second.object, &handled);
    return 0;
}

// --- entity class editor ---------------------------------------------------

CEntityClassEditor::CEntityClassEditor(C2DEditor* owner, GameEntityInstance* entity)
    : CSubEditor(owner), m_class(entity)
{
    m_model = new CEntityClassDataModel(entity, this);
    m_model->setChanged();
    if (entity) {
        int moduls = 0, connections = 0;
        countConnections(entity, moduls, connections);
        qelLogLine("Entity class " + toUtf8(entity->getName()) + " opened: " + std::to_string(moduls) + " moduls, " +
                   std::to_string(connections) + " connections");
    }
}

CEntityClassEditor::~CEntityClassEditor()
{
    // Asks the owner for its game editor, so the owner must still exist when the editor is
    // destroyed.
    destroyPreview();
    detachButton(m_previewButton);
    detachButton(m_destroyButton);
    detachButton(m_deleteButton);
    if (m_menuControl)
        m_menuControl->setReceiver(nullptr);
}

CEntityClassDataModel* CEntityClassEditor::getClassModel() const
{
    // The unchecked cast relies on the constructor's choice of model; putting another kind into
    // m_model would break it.
    return static_cast<CEntityClassDataModel*>(m_model.get());
}

void CEntityClassEditor::createControls(CEScrollBox* scrollBox, CEPanel* toolbar)
{
    // If the scroll box's parent is not a form, no menu is built, but the buttons are still made.
    auto* form = scrollBox ? dynamic_cast<CEForm*>(scrollBox->getParent()) : nullptr;
    CEDesktop* desktop = scrollBox ? scrollBox->getDesktop() : nullptr;
    if (form) {
        auto* menu = new CEMenu(desktop, form);
        delete form->getMenu();
        form->setMenu(menu);
        m_menuControl = new CMenuHierarchieControl(menu);
        m_menuControl->setReceiver(this);
        EntityGeneralStore* store = EntityGeneralStore::getInstance();
        for (int i = 0; i < store->getModulDescCount(); ++i) {
            EntityModulDesc* d = store->getModulDesc(i);
            if (!d)
                continue;
            const CQelString& category = d->getCategory();
            // Modules of these two categories are not offered in the menu. One with an empty
            // category goes under "Unclassified", so Box becomes "Unclassified/Box".
            if (category == CQelString(u"child") || category == CQelString(u"none"))
                continue;
            const CQelString folder = category.isEmpty() ? CQelString(u"Unclassified") : category;
            m_menuControl->addEntry(folder + CQelString(u"/") + d->getName(), i, d);
        }
    }
    if (toolbar) {
        // Each x is the sum of the widths before it: 0, then 80, then 80 + 120 = 200. A new width
        // shifts the buttons after it.
        struct {
            qel_refptr<CEButton>* button;
            const char16_t* caption;
            int x, width;
        } buttons[] = {{&m_previewButton, u"Preview", 0, 80},
                       {&m_destroyButton, u"Destroy Entity", 80, 120},
                       {&m_deleteButton, u"Delete Moduls", 200, 120}};
        for (const auto& b : buttons) {
            *b.button = new CEButton(desktop, toolbar, new CEStdButtonPainter());
            (*b.button)->setCaption(CQelString(b.caption));
            (*b.button)->setBounds(b.x, 0, b.width, 20);
            (*b.button)->keyHandler = this;
        }
    }
}

void CEntityClassEditor::destroyControls(CEScrollBox* scrollBox, CEPanel* toolbar)
{
    auto* form = scrollBox ? dynamic_cast<CEForm*>(scrollBox->getParent()) : nullptr;
    // Fetched before the control is released below, as the menu is reached through it.
    CEMenu* menu = m_menuControl ? m_menuControl->getMenu() : nullptr;
    if (m_menuControl)
        m_menuControl->setReceiver(nullptr);
    m_menuControl = nullptr;
    // The menu is deleted only if the form still shows the one made here; a menu set since then is
    // left alone.
    if (form && menu && form->getMenu() == menu) {
        form->setMenu(nullptr);
        delete menu;
    }
    for (qel_refptr<CEButton>* b : {&m_previewButton, &m_destroyButton, &m_deleteButton})
        detachButton(*b);
    if (toolbar)
        toolbar->clearChildren();
}

int CEntityClassEditor::receiveEvent(CQelOB* sender, int type, int /*param*/, CQelOB* object, bool* /*handled*/)
{
    if (m_menuControl && sender == m_menuControl.get()) {
        auto* d = dynamic_cast<EntityModulDesc*>(object);
        if (!d || !m_class)
            return 0;
        // This reference keeps the new module alive until the class takes it in.
        qel_refptr<EntityClassInstance> made(EntityClassInstance::createInstanceForDescription(d));
        auto* modul = dynamic_cast<EntityModulInstance*>(made.get());
        if (!modul)
            return 0;
        std::set<CQelString> names;
        // Collected before the module joins the class, so that its own name cannot count as taken.
        m_class->collectModulNames(names);
        {
            // The block closes the edit before the model is marked changed and the properties are
            // shown.
            CUserEditScope edit;
            modul->setModulName(makeUniqueName(names, CQelString(u"Unnamed")));
            modul->setEntityInstance(m_class);
            modul->setPosition(CVector2(getCentreX(), getCentreY()));
            m_class->pushBackModul(modul);
        }
        m_model->setChanged();
        showProperties(modul);
        return 0;
    }
    if (type != GuiEventAction || !sender)
        return 0;
    if (sender == m_previewButton.get()) {
        // Both previews would use the same class name and the same fields, so the old one goes
        // first.
        destroyPreview();
        createPreview();
    } else if (sender == m_destroyButton.get()) {
        destroyPreview();
    } else if (sender == m_deleteButton.get()) {
        deleteSelectedModules();
    }
    return 0;
}

void CEntityClassEditor::createPreview()
{
    if (!m_class)
        return;
    // Set before the checks, so destroyPreview also tidies up after an attempt that made nothing;
    // it then finds no class and only resets the fields.
    m_previewing = true;
    m_previewName = m_class->getName() + CQelString(u"_TEMP");
    Server* server = getGlobalServer();
    C2DEditor* owner = getOwner();
    auto* gameEditor = owner ? dynamic_cast<CGameEditor*>(owner->getObjectHost()) : nullptr;
    CGameEditorHost* host = gameEditor ? gameEditor->getHost() : nullptr;
    CVector3 origin, direction;
    // Without a game and its player nothing is made.
    if (!server || !server->getEntityFactory() || !host || !host->getViewPoint(origin, direction))
        return;
    qel_refptr<EntityClass> made = EntityGeneralStore::getInstance()->createEntityClass(server, m_class, m_previewName);
    if (!made)
        return;
    made->compile();
    made->precache();
    // Has to come before createEntity, which is given only the name of the class.
    server->getEntityFactory()->addEntityClass(m_previewName, made.get());
    m_previewClass = made;
    m_previewServer = server;
    m_previewSerial = server->getSessionSerial();
    // Four units ahead of the viewer: origin (1, 2, 0) with direction (1, 0, 0) gives (5, 2, 0).
    const CVector3 at = origin + direction * 4.0f;
    Entity* entity = server->createEntity(m_previewName, at, NetRotation());
    if (entity) {
        entity->setQueryExcluded(true);
        // The code is kept rather than the pointer, so an entity that has gone by then is simply
        // not found in destroyPreview. Without an entity the class stays registered until then.
        m_previewCode = entity->getEntityCode();
    }
    qelLogLine("Entity class preview " + toUtf8(m_previewName) + (entity ? " placed at " : " not placed at ") +
               std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + ", viewed from " +
               std::to_string(origin.x) + ", " + std::to_string(origin.y) + ", " + std::to_string(origin.z));
}

void CEntityClassEditor::destroyPreview()
{
    if (!m_previewing)
        return;
    C2DEditor* owner = getOwner();
    auto* gameEditor = owner ? dynamic_cast<CGameEditor*>(owner->getObjectHost()) : nullptr;
    // While the game editor closes, neither the server nor the preview's fields are touched.
    if (gameEditor && gameEditor->isClosing())
        return;
    // Only the server the preview was made on is changed; once it has gone
    // the preview is only forgotten.
    Server* server = getGlobalServer();
    // The serial is compared besides the pointer because the same server object may be in a later
    // session, where the kept code no longer applies.
    if (server && m_previewClass && server == m_previewServer && server->getSessionSerial() == m_previewSerial) {
        // The entity is ended before its class is removed.
        if (Entity* entity = server->getEntityCodeManager()->findEntity(m_previewCode))
            Server::setEntityStateNone(entity);
        if (EntityFactory* factory = server->getEntityFactory())
            factory->removeEntityClass(m_previewName);
        server->untrackEntityClass(m_previewClass.get());
    }
    m_previewClass = nullptr;
    m_previewServer = nullptr;
    m_previewSerial = 0;
    m_previewCode = SCode();
    m_previewing = false;
}

void CEntityClassEditor::deleteSelectedModules()
{
    if (!m_class)
        return;
    // Gathers the IDs of the selected modules, so that links to them are cut in one pass after the
    // deletions.
    CodeSet ids;
    // A copy: forgetting objects may change the selection's holders.
    const std::set<CQelOB*> selection = getSelection();
    {
        CUserEditScope edit;
        for (CQelOB* object : selection) {
            auto* modul = dynamic_cast<EntityModulInstance*>(object);
            if (!modul)
                continue;
            modul->collectIDs(ids);
            // Comes before deleteModul, which may drop the last reference to an object the
            // property editor still shows.
            forgetObject(modul);
            // Looked up anew for each module, since every deletion moves the ones behind it.
            const int index = m_class->indexOfModul(modul);
            if (index >= 0)
                m_class->deleteModul(index);
        }
        m_class->unlinkIDs(ids);
    }
    m_model->setChanged();
}

} // namespace QelEditor
