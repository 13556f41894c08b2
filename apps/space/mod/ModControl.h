// Mod descriptions ("mods/<folder>/modinfo.xml") with the permissions a mod
// asks for, and the mod list of one running game.
//
// Permissions are declarations between cooperating mods, not a security
// boundary: mods are trusted code with native access. The game uses them to
// refuse two mods that both claim something exclusively; nothing else is
// enforced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"
#include "ModHooks.h"

class CXNode;

namespace Orbendal {

class CModControl;

enum : int32_t {
    MOD_COOPERATION_NORMAL = 100,
    MOD_COOPERATION_EXCLUSIVE = 102,
};

// Results of CModControl::readDescription.
enum : int {
    MOD_DESCRIPTION_OK = 0,
    // No such file: the description keeps its defaults.
    MOD_DESCRIPTION_MISSING = 1001,
    // The file cannot be read, is no XML, or breaks a rule (a value that
    // does not convert, a path that leaves the mod folder, a file too
    // large): refused with a log line that gives the reason (for XML, the
    // line and column), the description is back at its defaults and the
    // mod is to be skipped.
    MOD_DESCRIPTION_BAD = 1010,
};

// The six permission kinds as bits of what a running mod is granted.
enum ModPermission : uint32_t {
    MOD_PERMISSION_LOWLEVELENGINEACCESS = 1u << 0,
    MOD_PERMISSION_GENERATIONSYSTEM_VOXELTYPES_ENTITIES = 1u << 1,
    MOD_PERMISSION_GENERATIONSYSTEM_GENERATOR = 1u << 2,
    MOD_PERMISSION_ENTITIES = 1u << 3,
    MOD_PERMISSION_GUI = 1u << 4,
    MOD_PERMISSION_ENGINE = 1u << 5,
};
// The description's element of a permission kind ("permission_gui"); ""
// for anything but one kind.
const char* modPermissionElement(uint32_t permission);

// One mod as the Java runtime sees it: its archive, init class, name, the
// permissions of its description and the interface its init registered.
class CJavaRuntimeMod : public ReferenceADR {
public:
    // A mod without a description is granted nothing.
    uint32_t getPermissions() const { return m_permissions; }
    void setPermissions(uint32_t permissions) { m_permissions = permissions; }
    bool hasPermission(uint32_t permission) const { return (m_permissions & permission) == permission; }
    // The six flags of the description (set by its permission elements).
    void grantPermissionsOf(const CModControl& description);

    // The mod's archive (a disk path): the mod's classes load from it and
    // from its further archives only, each mod in a loader of its own.
    const CQelString& getJarPath() const { return m_jarPath; }
    void setJarPath(const CQelString& path) { m_jarPath = path; }
    // The further archives ("libraryrelativ"), disk paths, in file order.
    const std::vector<CQelString>& getLibraries() const { return m_libraries; }
    void addLibrary(const CQelString& path) { m_libraries.push_back(path); }
    const CQelString& getInitClass() const { return m_initClass; }
    void setInitClass(const CQelString& name) { m_initClass = name; }
    CModInterface* getInterface() const { return m_interface.get(); }
    void setInterface(CModInterface* modInterface) { m_interface = modInterface; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    // Why the runtime did not start the mod (its archive missing, its init
    // failed or registered no interface), as the player reads it; empty
    // while nothing went wrong.
    const CQelString& getFault() const { return m_fault; }
    void setFault(const CQelString& fault) { m_fault = fault; }
    CQelString getClassName() override;

private:
    CQelString m_jarPath;
    std::vector<CQelString> m_libraries;
    CQelString m_fault;
    CQelString m_initClass;
    qel_refptr<CModInterface> m_interface;
    CQelString m_name;
    uint32_t m_permissions = 0;
};

class CPermission_Base;
using CPermissionList = std::vector<qel_refptr<CPermission_Base>>;

class CPermission_Base : public ReferenceADR {
public:
    // True when other is not null and of this permission's class (or derived).
    virtual bool isSameKind(CPermission_Base* other) = 0;
    // Does nothing in every permission kind.
    virtual void reserved(void* /*a*/, void* /*b*/) {}
    // The first permission of the list of the same kind where either side is
    // exclusive; none otherwise.
    virtual CPermission_Base* findConflict(const CPermissionList& list);
    virtual bool hasSameKind(const CPermissionList& list);
    // Sets this kind's flag in the description.
    virtual void applyTo(CModControl* description) = 0;

    int32_t getCooperationLevel() const { return m_cooperationLevel; }
    void setCooperationLevel(int32_t level) { m_cooperationLevel = level; }
    bool isExclusive() const { return m_cooperationLevel == MOD_COOPERATION_EXCLUSIVE; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    CModControl* getOwner() const { return m_owner; }
    void setOwner(CModControl* owner) { m_owner = owner; }
    CQelString getClassName() override;

private:
    CQelString m_text;
    CQelString m_name;
    int32_t m_cooperationLevel = MOD_COOPERATION_NORMAL;
    CModControl* m_owner = nullptr;
};

#define ORB_MOD_PERMISSION(Kind)                                                                        \
    class Kind : public CPermission_Base {                                                                \
    public:                                                                                             \
        bool isSameKind(CPermission_Base* other) override { return dynamic_cast<Kind*>(other) != nullptr; } \
        void applyTo(CModControl* description) override;                                                \
        CQelString getClassName() override;                                                             \
    };

ORB_MOD_PERMISSION(CPermission_LowLevelEngineAccess)
ORB_MOD_PERMISSION(CPermission_GenerationSystem_VoxelTypes_Entities)
ORB_MOD_PERMISSION(CPermission_GenerationSystem_Generator)
ORB_MOD_PERMISSION(CPermission_Entities)
ORB_MOD_PERMISSION(CPermission_GUI)
ORB_MOD_PERMISSION(CPermission_Engine)
#undef ORB_MOD_PERMISSION

class CModControl : public ReferenceADR {
public:
    // Larger description files are refused unread.
    static constexpr int64_t MaxDescriptionBytes = 1 << 20;

    CModControl() = default;
    ~CModControl() override;
    CModControl(const CModControl&) = delete;
    CModControl& operator=(const CModControl&) = delete;

    // Reads a description file on disk. MOD_DESCRIPTION_MISSING leaves the
    // defaults without a report; MOD_DESCRIPTION_BAD logs one line naming the
    // file and the reason, and resets the description (getRefusal keeps the
    // reason). Never throws.
    virtual int readDescription(const CQelString& path);
    // The same for a description held in memory (UTF-8 XML); paths are
    // checked against modFolder, and name stands for the file in the log.
    int readDescriptionText(const std::string& text, const CQelString& modFolder, const CQelString& name);
    // The first permission with exactly this name (the element name, e.g.
    // "permission_gui"); none when there is none.
    virtual CPermission_Base* getPermissionByName(const CQelString& name);

    const CQelString& getModName() const { return m_name; }
    void setModName(const CQelString& name) { m_name = name; }
    int32_t getModVersion() const { return m_version; }
    void setModVersion(int32_t version) { m_version = version; }
    // An ignored mod still runs; new worlds leave it out.
    bool getIgnore() const { return m_ignore; }
    // The mod's archive, relative to its folder.
    const CQelString& getLibrary() const { return m_library; }
    void setLibrary(const CQelString& library) { m_library = library; }
    const CQelString& getInitClass() const { return m_initClass; }
    void setInitClass(const CQelString& name) { m_initClass = name; }
    bool getAllowLaterToBeAdded() const { return m_allowLaterToBeAdded; }
    void setAllowLaterToBeAdded(bool allow) { m_allowLaterToBeAdded = allow; }
    // The further archives ("libraryrelativ"), relative to the mod folder.
    const std::vector<CQelString>& getRelativeLibraries() const { return m_relativeLibraries; }

    CPermission_Base* getPermissions(int index) const;
    int getPermissionsCount() const { return static_cast<int>(m_permissions.size()); }
    const CPermissionList& getPermissionList() const { return m_permissions; }

    CJavaRuntimeMod* getRuntimeMod() const { return m_runtimeMod.get(); }
    void setRuntimeMod(CJavaRuntimeMod* mod) { m_runtimeMod = mod; }

    bool m_permissionEntities = false;
    bool m_permissionLowLevelEngineAccess = false;
    bool m_permissionGUI = false;
    bool m_permissionEngine = false;
    bool m_permissionGenerationVoxelTypesEntities = false;
    bool m_permissionGenerationGenerator = false;

    CQelString getClassName() override;

    // Why the last read refused the description; empty when it did not.
    const CQelString& getRefusal() const { return m_refusal; }
    // What the last read passed over that the mod's author should hear of
    // (an element named like a permission that is none of the six: a typo
    // that would leave the mod without it), as the player reads it.
    const std::vector<CQelString>& getWarnings() const { return m_warnings; }

private:
    void reset();
    // Logs the refusal, keeps its reason, and answers MOD_DESCRIPTION_BAD.
    int refuse(const CQelString& path, const CQelString& reason);
    int readRoot(CXNode* root, const CQelString& modFolder, const CQelString& name);

    CQelString m_name;
    int32_t m_version = 0;
    bool m_ignore = false;
    CQelString m_library;
    CQelString m_initClass;
    bool m_allowLaterToBeAdded = false;
    std::vector<CQelString> m_relativeLibraries;
    CPermissionList m_permissions;
    qel_refptr<CJavaRuntimeMod> m_runtimeMod;
    CQelString m_refusal;
    std::vector<CQelString> m_warnings;
};

// A path named by a mod description, checked against the mod's folder on
// disk: relative, no "..", no ":" or ";", and no link leading out of the
// folder. True with the normalised path in out.
bool checkModPath(const CQelString& modFolder, const CQelString& path, CQelString& out);

// The mods of one running game with all their permissions.
class CInternModControl : public ReferenceADR {
public:
    // Appends the description and its permissions. Refuses (false, one log
    // line) a mod with a permission that conflicts with one already listed,
    // and a mod that is listed already.
    bool addMod(CModControl* description);

    int getModCount() const { return static_cast<int>(m_mods.size()); }
    CModControl* getMod(int index) const;
    const CPermissionList& getPermissionList() const { return m_permissions; }
    CQelString getClassName() override;

private:
    CPermissionList m_permissions;
    std::vector<qel_refptr<CModControl>> m_mods;
};

} // namespace Orbendal
