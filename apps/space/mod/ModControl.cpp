/*
 * Reads a mod's modinfo.xml into a CModControl and decides which mods may run together. Both
 * readers end in readRoot(), which checks library paths, creates a permission object for each
 * known element and lets it set its flag on the description. Any exception there empties the
 * description and turns into a refusal text. The flags later become the bit mask of
 * CJavaRuntimeMod, while the permission objects serve CInternModControl::addMod(), which refuses a
 * mod whose permissions conflict with those of mods already listed.
 */
#include "ModControl.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "ModRuntime.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/XmlDocument.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace Orbendal {

namespace {

// Thrown inside the reader only; never leaves it.
struct BadDescription {
    CQelString reason;
};


// Compares whole path elements, so "/mods/ab" is not inside "/mods/a", which a plain text prefix
// test would accept. The folder itself counts as inside. Both paths must be canonical already,
// since ".." and links are not resolved here.
bool isInside(const std::filesystem::path& folder, const std::filesystem::path& target)
{
    auto f = folder.begin();
    auto t = target.begin();
    for (; f != folder.end(); ++f, ++t) {
        // A path with a closing separator ends in an empty element, which has no counterpart to
        // compare.
        if (f->empty())
            continue;
        if (t == target.end() || *f != *t)
            return false;
    }
    return true;
}

// The throwing form of checkModPath() for use within readRoot(), whose handler makes the reason
// the refusal text. Returns the normalised path, still relative to the mod folder.
CQelString checkedPath(const CQelString& folder, const CQelString& path)
{
    CQelString out;
    if (!checkModPath(folder, path, out)) {
        CQelString reason(u"the path '");
        reason.append(path);
        reason.append(CQelString(u"' leaves the mod folder"));
        throw BadDescription{reason};
    }
    return out;
}

// The new object has no owner yet; the caller must put it into a reference-counted list. Null
// means the element is no known permission. The names must match those in modPermissionElement().
CPermission_Base* newPermission(const CQelString& element)
{
    if (element == CQelString(u"permission_lowlevelengineaccess"))
        return new CPermission_LowLevelEngineAccess();
    if (element == CQelString(u"permission_generationsystem_voxeltypes_entities"))
        return new CPermission_GenerationSystem_VoxelTypes_Entities();
    if (element == CQelString(u"permission_generationsystem_generator"))
        return new CPermission_GenerationSystem_Generator();
    if (element == CQelString(u"permission_entities"))
        return new CPermission_Entities();
    if (element == CQelString(u"permission_gui"))
        return new CPermission_GUI();
    if (element == CQelString(u"permission_engine"))
        return new CPermission_Engine();
    return nullptr;
}

// An element named like a permission ("permission_...", in any case).
bool looksLikePermission(const CQelString& element)
{
    // Only the ten letters of the prefix count, with ASCII capitals lowered first:
    // "PERMISSION_Foo" passes, "perm" does not. It serves to warn about misspelt names, not to
    // grant anything.
    const char16_t* prefix = u"permission";
    for (int i = 0; prefix[i]; ++i) {
        // Ends the test before reading past a name shorter than the prefix.
        if (i >= element.length())
            return false;
        char16_t c = element.c_str()[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// These three kinds are exclusive whatever the description says; the other kinds become so only
// through their cooperationlevel attribute.
bool alwaysExclusive(CPermission_Base* p)
{
    return dynamic_cast<CPermission_GenerationSystem_Generator*>(p) || dynamic_cast<CPermission_GUI*>(p) ||
           dynamic_cast<CPermission_Engine*>(p);
}

} // namespace

// Tells whether a path from a description stays within the mod folder. On success out holds the
// normalised relative path, on failure it is empty. It is cleared before path is read, so the two
// must not be the same string.
bool checkModPath(const CQelString& modFolder, const CQelString& path, CQelString& out)
{
    out = CQelString();
    CQelString normal;
    if (!normaliseContentName(path, normal))
        return false;
    for (int i = 0; i < normal.length(); ++i)
        if (normal.c_str()[i] == u';')
            return false;
    // A link inside the folder may not lead out of it (only checkable for
    // what exists on disk; the part that does not exist yet cannot be a link).
    std::error_code error;
    const std::filesystem::path folder(toUtf8(modFolder.length() ? modFolder : CQelString(u".")));
    // When the folder does not exist on disk the link test is skipped and the name checks above
    // decide alone.
    if (std::filesystem::is_directory(folder, error)) {
        // The base is resolved as well as the target; otherwise a link in the folder's own path
        // would make every target look as if it lay outside.
        const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
        if (error)
            return false;
        const std::filesystem::path target = std::filesystem::weakly_canonical(folder / toUtf8(normal), error);
        if (error || !isInside(base, target))
            return false;
    }
    out = normal;
    return true;
}

// ------------------------------------------------------------ permissions

CQelString CJavaRuntimeMod::getClassName() { return CQelString(u"CJavaRuntimeMod"); }

// The counterpart of newPermission(), from a permission constant to its element name. Any other
// value gives an empty text, never null.
const char* modPermissionElement(uint32_t permission)
{
    switch (permission) {
    case MOD_PERMISSION_LOWLEVELENGINEACCESS:
        return "permission_lowlevelengineaccess";
    case MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES:
        return "permission_generationsystem_voxeltypes_entities";
    case MOD_PERMISSION_GENERATIONSYSTEM_GENERATOR:
        return "permission_generationsystem_generator";
    case MOD_PERMISSION_ENTITIES:
        return "permission_entities";
    case MOD_PERMISSION_GUI:
        return "permission_gui";
    case MOD_PERMISSION_ENGINE:
        return "permission_engine";
    default:
        return "";
    }
}

// Builds the mask from the flags that applyTo() set, so the description must have been read first.
// The result replaces earlier grants, and a later change to the description does not reach it.
void CJavaRuntimeMod::grantPermissionsOf(const CModControl& description)
{
    uint32_t granted = 0;
    const auto grant = [&granted](bool flag, uint32_t permission) {
        if (flag)
            granted |= permission;
    };
    grant(description.m_permissionLowLevelEngineAccess, MOD_PERMISSION_LOWLEVELENGINEACCESS);
    grant(description.m_permissionGenerationVoxelTypesEntities, MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES);
    grant(description.m_permissionGenerationGenerator, MOD_PERMISSION_GENERATIONSYSTEM_GENERATOR);
    grant(description.m_permissionEntities, MOD_PERMISSION_ENTITIES);
    grant(description.m_permissionGUI, MOD_PERMISSION_GUI);
    grant(description.m_permissionEngine, MOD_PERMISSION_ENGINE);
    m_permissions = granted;
}

CPermission_Base* CPermission_Base::findConflict(const CPermissionList& list)
{
    for (const qel_refptr<CPermission_Base>& other : list) {
        // Skips the permission itself, so a list that already contains it does not report it as
        // its own conflict.
        if (!other || other.get() == this || !isSameKind(other.get()))
            continue;
        // One exclusive side is enough: two normal permissions of a kind can coexist, while normal
        // and exclusive conflict whichever came first.
        if (isExclusive() || other->isExclusive())
            return other.get();
    }
    return nullptr;
}

// Looks at the kind alone: unlike findConflict(), it neither asks for exclusivity nor skips this
// permission itself.
bool CPermission_Base::hasSameKind(const CPermissionList& list)
{
    for (const qel_refptr<CPermission_Base>& other : list)
        if (other && isSameKind(other.get()))
            return true;
    return false;
}

CQelString CPermission_Base::getClassName() { return CQelString(u"CPermission_Base"); }

// Defines applyTo() and getClassName() for one kind. The operator pair turns the kind's name into
// a char16_t literal, as in u"CPermission_GUI".
#define ORB_MOD_PERMISSION_BODY(Kind, flag)                                                  \
    void Kind::applyTo(CModControl* description)                                             \
    {                                                                                        \
        if (description)                                                                     \
            description->flag = true;                                                        \
    }                                                                                        \
    CQelString Kind::getClassName() { return CQelString(u## #Kind); }

// Each kind must be paired with its own flag: a wrong pairing still compiles and would grant the
// mod a different permission.
ORB_MOD_PERMISSION_BODY(CPermission_LowLevelEngineAccess, m_permissionLowLevelEngineAccess)
ORB_MOD_PERMISSION_BODY(CPermission_GenerationSystem_VoxelTypes_Entities, m_permissionGenerationVoxelTypesEntities)
ORB_MOD_PERMISSION_BODY(CPermission_GenerationSystem_Generator, m_permissionGenerationGenerator)
ORB_MOD_PERMISSION_BODY(CPermission_Entities, m_permissionEntities)
ORB_MOD_PERMISSION_BODY(CPermission_GUI, m_permissionGUI)
ORB_MOD_PERMISSION_BODY(CPermission_Engine, m_permissionEngine)
#undef ORB_MOD_PERMISSION_BODY

// ------------------------------------------------------------ CModControl

CModControl::~CModControl()
{
    // Permissions are reference counted and may outlive the description, for example in another
    // list; without this their getOwner() would point at a destroyed object.
    for (qel_refptr<CPermission_Base>& p : m_permissions)
        if (p)
            p->setOwner(nullptr);
}

// Empties all that a description fills in, so one object can be read again and a failed read
// leaves no half-filled values. It also clears the refusal, so it has to run before refuse().
void CModControl::reset()
{
    m_name = CQelString();
    m_version = 0;
    m_ignore = false;
    m_library = CQelString();
    m_initClass = CQelString();
    m_allowLaterToBeAdded = false;
    m_relativeLibraries.clear();
    for (qel_refptr<CPermission_Base>& p : m_permissions)
        if (p)
            p->setOwner(nullptr);
    m_permissions.clear();
    m_permissionEntities = m_permissionLowLevelEngineAccess = m_permissionGUI = m_permissionEngine = false;
    m_permissionGenerationVoxelTypesEntities = m_permissionGenerationGenerator = false;
    m_refusal = CQelString();
    m_warnings.clear();
}

// Keeps the reason for getRefusal(), logs it with the path and returns the code for a bad
// description, so callers can return its result directly.
int CModControl::refuse(const CQelString& path, const CQelString& reason)
{
    m_refusal = reason;
    CQelString line(u"Mod description '");
    line.append(path);
    line.append(CQelString(u"' refused: "));
    line.append(reason);
    qelLogLine(line);
    return MOD_DESCRIPTION_BAD;
}

int CModControl::readDescription(const CQelString& path)
{
    reset();
    const std::string diskPath = toUtf8(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(diskPath, error);
    // A missing file is a result of its own: no refusal text is set and nothing is logged.
    if (error)
        return MOD_DESCRIPTION_MISSING;
    // Checked before loading, so an oversized file is never parsed. A file of exactly
    // MaxDescriptionBytes passes.
    if (size > static_cast<uintmax_t>(MaxDescriptionBytes)) {
        return refuse(path, CQelString(u"the file is too large"));
    }
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    if (document->loadFromFile(path) != XDOC_OK) {
        return refuse(path, fromUtf8(document->getLoadError()));
    }
    const CQelString folder = fromUtf8(std::filesystem::path(diskPath).parent_path().string());
    return readRoot(document->getRoot(), folder, path);
}

// Same steps for a text in memory. modFolder is the base for the path checks; name appears only in
// messages.
int CModControl::readDescriptionText(const std::string& text, const CQelString& modFolder, const CQelString& name)
{
    reset();
    if (text.size() > static_cast<size_t>(MaxDescriptionBytes)) {
        return refuse(name, CQelString(u"the file is too large"));
    }
    qel_refptr<CXMLDocument> document(new CXMLDocument());
    if (document->loadFromText(text) != XDOC_OK) {
        return refuse(name, fromUtf8(document->getLoadError()));
    }
    return readRoot(document->getRoot(), modFolder, name);
}

int CModControl::readRoot(CXNode* root, const CQelString& folder, const CQelString& path)
{
    if (!root)
        return MOD_DESCRIPTION_MISSING;
    try {
        m_name = root->getPropString(CQelString(u"name"), CQelString());
        m_version = root->getPropInt(CQelString(u"version"), 0);
        m_ignore = root->getPropBool(CQelString(u"ignore"), false);
        const CQelString library = root->getPropString(CQelString(u"library"), CQelString());
        // A description without a library is valid, and its empty path is not checked.
        m_library = library.length() ? checkedPath(folder, library) : library;
        m_initClass = root->getPropString(CQelString(u"initclass"), CQelString());
        m_allowLaterToBeAdded = root->getPropBool(CQelString(u"allowlatertobeadded"), false);

        for (int i = 0; i < root->getChildCount(); ++i) {
            CXNode* child = root->getChild(i);
            if (!child)
                continue;
            const CQelString element = child->getName();
            if (element == CQelString(u"libraryrelativ")) {
                const CQelString extra = child->getPropString(CQelString(u"path"), CQelString());
                // An element without a path is passed over, but a path that leaves the folder
                // refuses the whole description.
                if (extra.length())
                    m_relativeLibraries.push_back(checkedPath(folder, extra));
                continue;
            }
            CPermission_Base* permission = newPermission(element);
            if (!permission) {
                if (looksLikePermission(element)) {
                    const CQelString mod = m_name.length() ? m_name : path;
                    m_warnings.push_back(translated(u"The mod '") + mod +
                                         translated(u"' asks for the unknown permission '") + element +
                                         translated(u"'; it is ignored. Check its spelling in the mod's modinfo.xml."));
                    qelLogLine(m_warnings.back());
                }
                // Unknown elements do not make a description bad; those that look like permissions
                // have left a warning.
                continue;
            }
            permission->setName(element);
            if (alwaysExclusive(permission))
                permission->setCooperationLevel(MOD_COOPERATION_EXCLUSIVE);
            // From here the list holds the object, so an exception further down releases it
            // through reset().
            m_permissions.emplace_back(permission);
            permission->setOwner(this);
            // The attribute can only tighten the level: "exclusive" on permission_entities takes
            // effect, while permission_gui is exclusive already and its attribute is not read.
            if (permission->getCooperationLevel() == MOD_COOPERATION_NORMAL) {
                const CQelString level = child->getPropString(CQelString(u"cooperationlevel"), CQelString());
                if (level == CQelString(u"exclusive"))
                    permission->setCooperationLevel(MOD_COOPERATION_EXCLUSIVE);
            }
            // A repeated element adds a second permission object, but the flag is simply set
            // again.
            permission->applyTo(this);
        }
    } catch (CQelException* e) {
        // This exception was thrown by pointer and must be deleted here, so its message is copied
        // first.
        const CQelString reason = e->getMessage();
        delete e;
        reset();
        return refuse(path, reason);
    } catch (const CQelException& e) {
        reset();
        return refuse(path, e.getMessage());
    } catch (const BadDescription& bad) {
        // The order matters: reset() after refuse() would wipe the reason just stored.
        reset();
        return refuse(path, bad.reason);
    } catch (const std::exception&) {
        reset();
        return refuse(path, CQelString(u"the file cannot be read"));
    }
    return MOD_DESCRIPTION_OK;
}

// The name is the element name given in readRoot(), such as "permission_gui". With repeated
// elements the first one is returned.
CPermission_Base* CModControl::getPermissionByName(const CQelString& name)
{
    for (const qel_refptr<CPermission_Base>& p : m_permissions)
        if (p && p->getName() == name)
            return p.get();
    return nullptr;
}

CPermission_Base* CModControl::getPermissions(int index) const
{
    if (index < 0 || index >= getPermissionsCount())
        return nullptr;
    return m_permissions[static_cast<size_t>(index)].get();
}

CQelString CModControl::getClassName() { return CQelString(u"CModControl"); }

// ------------------------------------------------------- CInternModControl

bool CInternModControl::addMod(CModControl* description)
{
    // All checks come before the first change, so a refused mod leaves both lists as they were.
    if (!description)
        return false;
    // Compares the objects, not their names or paths.
    for (const qel_refptr<CModControl>& listed : m_mods) {
        if (listed.get() == description) {
            CQelString line(u"Mod '");
            line.append(description->getModName());
            line.append(CQelString(u"' refused: it is listed already"));
            qelLogLine(line);
            return false;
        }
    }
    for (const qel_refptr<CPermission_Base>& p : description->getPermissionList()) {
        // m_permissions holds only those of mods accepted earlier, so a mod's own permissions are
        // never compared with each other. If A holds permission_entities normally and B asks for
        // it exclusively, whichever is added second is refused.
        CPermission_Base* other = p ? p->findConflict(m_permissions) : nullptr;
        if (!other)
            continue;
        CQelString line(u"Mod '");
        line.append(description->getModName());
        line.append(CQelString(u"' refused: its "));
        line.append(p->getName());
        line.append(CQelString(u" conflicts with mod '"));
        line.append(other->getOwner() ? other->getOwner()->getModName() : CQelString());
        line.append(CQelString(u"'"));
        qelLogLine(line);
        const CQelString otherName = other->getOwner() ? other->getOwner()->getModName() : CQelString();
        // The log line above is plain English; this text is translated and words the same refusal
        // for the player.
        tellModFault(translated(u"The mod '") + description->getModName() +
                     translated(u"' does not run in this world: its ") + p->getName() +
                     translated(u" conflicts with the mod '") + otherName +
                     translated(u"' (one of the two asks for it exclusively)."));
        return false;
    }
    // The list takes its own reference to the description, and the permissions join the shared
    // list against which later mods are checked.
    m_mods.emplace_back(description);
    for (const qel_refptr<CPermission_Base>& p : description->getPermissionList())
        m_permissions.push_back(p);
    return true;
}

CModControl* CInternModControl::getMod(int index) const
{
    // Null outside 0 .. count - 1; the test also keeps the cast below from turning a negative
    // index into a huge one.
    if (index < 0 || index >= getModCount())
        return nullptr;
    return m_mods[static_cast<size_t>(index)].get();
}

CQelString CInternModControl::getClassName() { return CQelString(u"CInternModControl"); }

} // namespace Orbendal
