// The Java binding of the engine for mods: the mod parts a Java mod extends
// (directors), the mod description, the access objects, the game's server,
// world, entities and rules (BindGame.i), the math records, arrays and
// voxel cells (BindMath.i), the matrix and the vector operators
// (BindOperators.i), what a mod makes or reads of the content
// (BindContent.i), the world population it fills (BindWorld.i), the client's
// canvas it draws on (BindClient.i, BindDrawing.i), the HUD tree
// (BindHud.i), the model descriptions (BindMeshes.i), the world objects'
// records (BindNetwork.i), the ability checks, instance properties and
// models of a mod's class (BindModules.i, BindProperties.i, BindModels.i,
// with their members of the game's classes in BindMembers.i), the
// population's plants (BindPlants.i), and the engine's own calls for mods.
// The declarations are the Java view of the real headers, written out so
// that the binding shows exactly the members meant for mods (and the
// generated code stays small); the wrapper compiles against the real
// headers, so a declaration that no longer matches fails the build.
// Left out, rather than listed and ignored:
// - members that hand out engine internals a mod cannot use safely: raw
//   buffers and voxel arrays (unchecked sizes; the box of cells is bound
//   with checked cells), the voxel memory files, the stores and class
//   factories, the editor and start-up machinery;
// - the world generation's internals, which run on the generation workers
//   while natives must run on the main thread (but the population objects,
//   which refuse changes once the workers read them);
// - every class a mod cannot reach from what it is handed.
// Engine objects Java never owns (the server, document nodes, the canvas
// and its tools, the hooks' records) have no constructor and no delete_:
// theirs are the only proxies that borrow.
%module(directors="1") Engine

%{
#include <jni.h>

#include "Access.h"
#include "ModControl.h"
#include "ModHooks.h"
#include "JavaEngine.h"
#include "JavaBridge.h"
#include "JavaLists.h"
#include "JavaInventoryLists.h"
#include "JavaModContent.h"
#include "containers/Array.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/Exception.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "entity/ClassSystem.h"
#include "modul/EntityLocalModul.h"
#include "event/ForeignParams.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryModul.h"
#include "io/XNode.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "monster/DefaultMonster.h"
#include "movement/NoneMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "rules/GameRulesModul.h"
#include "server/NetInterfaces.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxeltool/OstrelToolInfo.h"

using namespace Orbendal;

// The check of the natives SWIG writes without %exception (added when the
// binding is generated); jniName is the JNI form of the native's name.
#define ORB_JAVA_MAIN_THREAD_ONLY(env, jniName, result)                                  \
    if (!Orbendal::javaCallAllowedHere(jniName)) {                                       \
        Orbendal::throwJavaWrongThread(env, Orbendal::javaNativeName(jniName).c_str()); \
        return result;                                                                   \
    }

namespace {

void throwJavaRuntimeException(JNIEnv* jenv, const CQelString& text)
{
    const std::string message = toUtf8(text);
    SWIG_JavaThrowException(jenv, SWIG_JavaRuntimeException, message.empty() ? "engine exception" : message.c_str());
}

// An engine exception must not cross the Java frames: it becomes the Java
// exception of its kind, with its message. (The document getters throw a
// new object by pointer, which the catcher deletes.)
void throwJavaForEngineException(JNIEnv* jenv)
{
    try {
        throw;
    } catch (CQelException* e) {
        throwJavaRuntimeException(jenv, e ? e->getMessage() : CQelString());
        delete e;
    } catch (const CQelException& e) {
        throwJavaRuntimeException(jenv, e.getMessage());
    } catch (const std::bad_alloc&) {
        SWIG_JavaThrowException(jenv, SWIG_JavaOutOfMemoryError, "out of memory");
    } catch (const std::out_of_range& e) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIndexOutOfBoundsException, e.what());
    } catch (const std::invalid_argument& e) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException, e.what());
    } catch (const std::exception& e) {
        SWIG_JavaThrowException(jenv, SWIG_JavaRuntimeException, e.what());
    } catch (...) {
        SWIG_JavaThrowException(jenv, SWIG_JavaUnknownError, "unknown engine exception");
    }
}

} // namespace

namespace Orbendal {

void javaEngineKeeps(JNIEnv* jenv, ReferenceADR* object)
{
    auto* director = dynamic_cast<Swig::Director*>(object);
    if (!director || !jenv)
        return;
    jobject self = director->swig_get_self(jenv);
    if (!self)
        return;
    static jfieldID owns = nullptr;
    if (!owns) {
        jclass base = jenv->FindClass("com/quorvanta/orbendal/CQelOB");
        owns = base ? jenv->GetFieldID(base, "swigCMemOwn", "Z") : nullptr;
        if (base)
            jenv->DeleteLocalRef(base);
        if (jenv->ExceptionCheck())
            jenv->ExceptionClear();
    }
    if (owns && jenv->IsSameObject(self, nullptr) == JNI_FALSE && jenv->GetBooleanField(self, owns)) {
        jenv->SetBooleanField(self, owns, JNI_FALSE);
        director->swig_java_change_ownership(jenv, self, false);
        object->asyn_decRef();
    }
    jenv->DeleteLocalRef(self);
}

} // namespace Orbendal
%}

%include <stdint.i>
%include "Receivers.i"

// A reference parameter given a zero handle: "<type> & reference is null"
// ("CVector3 const & reference is null" for a const reference).
%typemap(in) SWIGTYPE & %{ $1 = *($&1_ltype)&$input;
  if (!$1) {
    SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "$1_type reference is null");
    return $null;
  } %}

// Engine objects are used from the main thread only; a call from any other
// Java thread (a mod's own, or the finaliser) is refused. Releases are the
// exception: whatever they touch in the engine waits for the main thread
// (javaRelease below).
%define ORB_THREAD_CHECK
    if (!Orbendal::javaCallAllowedHere("$symname")) {
        Orbendal::throwJavaWrongThread(jenv, "$symname");
        return $null;
    }
%enddef
%define ORB_CALL
    try {
        $action
    } catch (...) {
        throwJavaForEngineException(jenv);
        return $null;
    }
%enddef
%exception {
    ORB_THREAD_CHECK
    ORB_CALL
}
// Fields too (the constants' getters are let through, see BindGame.i).
%allowexception;
// A native whose arguments are checked before the call: when the condition
// holds, the exception of the kind is thrown and the engine is not called.
%define ORB_CHECKED(Declaration, Condition, Kind, Message)
%exception Declaration {
    ORB_THREAD_CHECK
    if (Condition) {
        SWIG_JavaThrowException(jenv, Kind, Message);
        return $null;
    }
    ORB_CALL
}
%enddef

// A native that builds or changes game content answers only a mod whose
// description grants the permission (Permissions.i holds the table); any
// other caller gets a SecurityException and the engine is not called.
%define ORB_PERMISSION_CHECK(Permission)
    if (!Orbendal::javaPermitted(jenv, Orbendal::Permission, "$symname"))
        return $null;
%enddef
%define ORB_NEEDS(Permission, Declaration)
%exception Declaration {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(Permission)
    ORB_CALL
}
%enddef
// The same with the argument check of ORB_CHECKED (after the permission).
%define ORB_NEEDS_CHECKED(Permission, Declaration, Condition, Kind, Message)
%exception Declaration {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(Permission)
    if (Condition) {
        SWIG_JavaThrowException(jenv, Kind, Message);
        return $null;
    }
    ORB_CALL
}
%enddef
// A server builder of entity classes: the class it answers is also made
// known to the entity factory by its name, so that a saved game holding
// the mod's entities or items reads them back.
%define ORB_NEEDS_BUILDS(Permission, Declaration)
%exception Declaration {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(Permission)
    ORB_CALL
    Orbendal::registerModClass(arg1, result);
}
%enddef

// A Java exception left by a hook is reported and cleared: the engine goes
// on, and the next JNI call starts clean.
%feature("director:except") %{
    if (jenv->ExceptionCheck())
        Orbendal::reportJavaHookException(jenv, this, __func__);
%}

// Texts: UTF-16 code units copied one by one in both directions.
%typemap(jni) CQelString, const CQelString& "jstring"
%typemap(jtype) CQelString, const CQelString& "String"
%typemap(jstype) CQelString, const CQelString& "String"
%typemap(javain) CQelString, const CQelString& "$javainput"
%typemap(javaout) CQelString, const CQelString& { return $jnicall; }
%typemap(javadirectorin) CQelString, const CQelString& "$jniinput"
%typemap(javadirectorout) CQelString, const CQelString& "$javacall"
%typemap(directorin, descriptor="Ljava/lang/String;") CQelString, const CQelString&
%{ $input = Orbendal::toJavaString(jenv, $1); %}
%typemap(directorout) CQelString
%{ $result = Orbendal::fromJavaString(jenv, $input); %}
%typemap(in) CQelString %{
    if (!$input) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null CQelString");
        return $null;
    }
    $1 = Orbendal::fromJavaString(jenv, $input);
%}
%typemap(in) const CQelString& (CQelString text) %{
    if (!$input) {
        SWIG_JavaThrowException(jenv, SWIG_JavaNullPointerException, "null CQelString");
        return $null;
    }
    text = Orbendal::fromJavaString(jenv, $input);
    $1 = &text;
%}
%typemap(out) CQelString %{ $result = Orbendal::toJavaString(jenv, $1); %}
%typemap(out) const CQelString& %{ $result = Orbendal::toJavaString(jenv, *$1); %}

// One UTF-16 code unit travels as an int; the key bits as a long.
%apply int { char16_t };
%apply long long { uint64_t };

// A factory's part, noted with the mod whose interface made it (for the
// reports of its hooks), and kept by the engine with its Java object: a
// part that only the engine holds lives on through every collection.
%typemap(directorout) Orbendal::CModServer*, Orbendal::CModClient*, Orbendal::CModGUI*, Orbendal::CModEngine* %{
    $result = *($&1_ltype)&$input;
    Orbendal::noteJavaPart($result, this);
    Orbendal::javaEngineKeeps(jenv, $result);
%}

// What a proxy owns is let go through javaRelease, from any thread (the
// finaliser's too): a counted object's reference and any other object are
// released on the main thread (a plain value record at once). A zero handle
// releases nothing.
%feature("unref") "Orbendal::javaRelease($this);"

// Counted objects: every proxy of one holds a reference of its own, taken on
// the main thread by the native that hands the object to Java (a result, a
// new object, a hook's argument), so the object lives while Java can reach
// it, whatever the engine drops meanwhile. Declared beside each counted
// class (typemaps are not inherited).
%define ORB_COUNTED(Class)
%typemap(out) Class* %{
    Orbendal::javaHold($1);
    *($&1_ltype)&$result = $1;
%}
%typemap(javaout) Class* {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
%typemap(directorin, descriptor="L$packagepath/$javaclassname;") Class* %{
    Orbendal::javaHold($1);
    *(($&1_ltype)&$input) = ($1_ltype)$1;
%}
%typemap(javadirectorin) Class* "($jniinput == 0) ? null : new $javaclassname($jniinput, true)"
%enddef
ORB_COUNTED(ReferenceADR)

%feature("director") CModServer;
%feature("director") CModClient;
%feature("director") CModGUI;
%feature("director") CModEngine;
%feature("director") CModInterface;

class CWriteReadInterface;
struct SOstrelDistributionInfo;
class CBitmapReference;

%nodefaultctor CQelOB;
%nodefaultdtor CQelOB;
class CQelOB {
public:
    virtual CQelString getClassName();
    virtual void xread(CXNode* node, CWriteReadInterface* info);
    virtual void xwrite(CXNode* node, CWriteReadInterface* info);
};

%nodefaultctor ReferenceQelOB;
%nodefaultdtor ReferenceQelOB;
class ReferenceQelOB : public CQelOB {
public:
    int32_t getRefCount() const;
};

%nodefaultctor ReferenceADR;
class ReferenceADR : public ReferenceQelOB {
public:
    virtual ~ReferenceADR();
};

%include "Permissions.i"
%include "BindMath.i"
%include "BindOperators.i"
%include "BindWorld.i"

%include "BindDocuments.i"

// A node of a document (the player's node in savePlayer and loadPlayer).
// It belongs to its document: no constructor, no delete_. A value that does
// not convert throws a RuntimeException with the engine's message.
%nodefaultctor CXNode;
%nodefaultdtor CXNode;
ORB_CHECKED(CXNode::getChild, arg2 < 0 || arg2 >= arg1->getChildCount(), SWIG_JavaIndexOutOfBoundsException,
            "node index out of range")
class CXNode : public CQelOB {
public:
    virtual CQelString getName();
    virtual void setPropBool(const CQelString& name, bool value);
    virtual bool getPropBool(const CQelString& name, bool def);
    virtual void setPropInt(const CQelString& name, int value);
    virtual int getPropInt(const CQelString& name, int def);
    virtual void setPropFloat(const CQelString& name, float value);
    virtual float getPropFloat(const CQelString& name, float def);
    virtual void setPropDouble(const CQelString& name, double value);
    virtual double getPropDouble(const CQelString& name, double def);
    virtual void setPropVector(const CQelString& name, const CVector3& value);
    virtual CVector3 getPropVector(const CQelString& name, const CVector3& def);
    virtual void setPropString(const CQelString& name, const CQelString& value);
    virtual CQelString getPropString(const CQelString& name, const CQelString& def);
    virtual bool propExists(const CQelString& name);
    virtual CXNode* getNodeOrCreate(const CQelString& name);
    virtual CXNode* addNode(const CQelString& name);
    virtual CXNode* getNodeByName(const CQelString& name);
    virtual int getNodeCount(const CQelString& name);
    virtual void removeProperty(const CQelString& name);
    virtual int getChildCount();
    virtual CXNode* getChild(int index);
    CXNode* getParentNode() const;
};
// A mod's own described data blocks, archived into document nodes.
%include "BindNodes.i"

%include "BindClientRefs.i"
%include "BindOwnership.i"
%include "BindNetwork.i"
// The client objects a mod makes (checked handles), before the classes
// whose members make them.
%include "BindClientObjects.i"
%include "BindMembers.i"
// The plant models of the population's trees; the small plants and leaf
// cards of a mod's block types.
%include "BindPlantModels.i"
%include "BindSmallPlants.i"
%include "BindGame.i"
%include "BindEvents.i"
%include "BindContent.i"
%include "BindClient.i"
%include "BindDrawing.i"
%include "BindHud.i"
%include "BindMeshes.i"
%include "BindModules.i"
%include "BindPlants.i"
%include "BindProperties.i"
%include "BindModels.i"
// The inventory data's class lists and the models' mesh description.
%include "BindDataLists.i"
// The world's entities by place and class, the server's tables, a
// player's values and more of the world object and the player.
%include "BindQueries.i"

class CQelCanvas;

namespace QelGame {
struct NetMouseEvent;
}

namespace Orbendal {

using QelGame::NetMouseEvent;

// The access objects: made by the game for a game, handed to a mod's
// factories. After the game ends (detach) every getter answers none.
ORB_COUNTED(CBaseAccess)
ORB_COUNTED(CServerAccess)
ORB_COUNTED(CClientAccess)
ORB_COUNTED(CGUIAccess)
ORB_COUNTED(CEngineAccess)
ORB_COUNTED(CModServer)
ORB_COUNTED(CModClient)
ORB_COUNTED(CModGUI)
ORB_COUNTED(CModEngine)
ORB_COUNTED(CModInterface)
ORB_COUNTED(CModControl)
%nodefaultctor CBaseAccess;
class CBaseAccess : public ReferenceADR {
public:
    ReferenceADR* getOwner() const;
    bool isDetached() const;
};

%nodefaultctor CServerAccess;
class CServerAccess : public CBaseAccess {
public:
    virtual QelGame::NetSystem* getNetSystem();
    virtual QelGame::Server* getServer();
};

%nodefaultctor CClientAccess;
class CClientAccess : public CBaseAccess {
public:
    virtual CQelCanvas* getCanvas();
    virtual CVector3 getCameraPosition();
    virtual CVector3 getCameraRotation();
    virtual double getGameTime();
};

%nodefaultctor CGUIAccess;
class CGUIAccess : public CBaseAccess {
};

%nodefaultctor CEngineAccess;
class CEngineAccess : public CBaseAccess {
};

class CModServer : public ReferenceADR {
public:
    CModServer();
    virtual ~CModServer();
    virtual CQelString getClassName();
    virtual void loadOzeEntities(ReferenceADR* context);
    virtual void loadNormalEntities(ReferenceADR* context);
    virtual void loadGlobalMaterials(ReferenceADR* context);
    virtual void loadGenerateEntities(SOstrelDistributionInfo* info, ReferenceADR* context);
    virtual void think(double elapsed, ReferenceADR* context);
    virtual void beforeDestroy(ReferenceADR* context);
    virtual void afterDestroy(ReferenceADR* context);
    virtual void init(ReferenceADR* context);
    virtual void savePlayer(QelGame::EntityInterface* player, CXNode* node, ReferenceADR* context);
    virtual void loadPlayer(QelGame::EntityInterface* player, CXNode* node, ReferenceADR* context);
    virtual void insertPlayer(QelGame::NetPlayer* player, QelGame::EntityInterface* entity, ReferenceADR* context);
    virtual void disconnectPlayer(QelGame::NetPlayer* player, QelGame::EntityInterface* entity, ReferenceADR* context);
};

class CModClient : public ReferenceADR {
public:
    CModClient();
    virtual ~CModClient();
    virtual CQelString getClassName();
    virtual void think(double elapsed, ReferenceADR* context);
    virtual void draw3D(double elapsed, ReferenceADR* context);
    virtual void draw(double elapsed, ReferenceADR* context);
    virtual void predraw(double elapsed, ReferenceADR* context);
    virtual void beforeDestroy(ReferenceADR* context);
    virtual void afterDestroy(ReferenceADR* context);
    virtual void init(ReferenceADR* context);
    virtual void mouseWheel(NetMouseEvent* event);
    virtual void mousePosition(NetMouseEvent* event);
    virtual void mouseDown(NetMouseEvent* event);
    virtual void mouseUp(NetMouseEvent* event);
    virtual void keyDown(int32_t key, void* context);
    virtual void keyUp(int32_t key, void* context);
    virtual void keyPress(char16_t character, void* context);
    virtual void sendKeys(uint64_t keys);
};

class CModGUI : public ReferenceADR {
public:
    CModGUI();
    virtual ~CModGUI();
    virtual CQelString getClassName();
    virtual void think(double elapsed, ReferenceADR* context);
};

class CModEngine : public ReferenceADR {
public:
    CModEngine();
    virtual ~CModEngine();
    virtual CQelString getClassName();
};

class CModInterface : public ReferenceADR {
public:
    CModInterface();
    virtual ~CModInterface();
    virtual CQelString getClassName();
    virtual CModServer* createServer(CServerAccess* access, ReferenceADR* context);
    virtual CModClient* createClient(CClientAccess* access, ReferenceADR* context);
    virtual CModGUI* createGUI(CGUIAccess* access, ReferenceADR* context);
    virtual CModEngine* createEngine(CEngineAccess* access, ReferenceADR* context);
};

class CModControl;

// A mod's permissions as its description lists them: declarations between
// cooperating mods, read by the game (no constructors).
ORB_COUNTED(CPermission_Base)
ORB_COUNTED(CPermission_LowLevelEngineAccess)
ORB_COUNTED(CPermission_GenerationSystem_VoxelTypes_Entities)
ORB_COUNTED(CPermission_GenerationSystem_Generator)
ORB_COUNTED(CPermission_Entities)
ORB_COUNTED(CPermission_GUI)
ORB_COUNTED(CPermission_Engine)
%nodefaultctor CPermission_Base;
class CPermission_Base : public ReferenceADR {
public:
    virtual bool isSameKind(CPermission_Base* other);
    int32_t getCooperationLevel() const;
    bool isExclusive() const;
    const CQelString& getName() const;
    CModControl* getOwner() const;
};
%nodefaultctor CPermission_LowLevelEngineAccess;
class CPermission_LowLevelEngineAccess : public CPermission_Base {};
%nodefaultctor CPermission_GenerationSystem_VoxelTypes_Entities;
class CPermission_GenerationSystem_VoxelTypes_Entities : public CPermission_Base {};
%nodefaultctor CPermission_GenerationSystem_Generator;
class CPermission_GenerationSystem_Generator : public CPermission_Base {};
%nodefaultctor CPermission_Entities;
class CPermission_Entities : public CPermission_Base {};
%nodefaultctor CPermission_GUI;
class CPermission_GUI : public CPermission_Base {};
%nodefaultctor CPermission_Engine;
class CPermission_Engine : public CPermission_Base {};

class CModControl : public ReferenceADR {
public:
    CModControl();
    virtual ~CModControl();
    virtual CPermission_Base* getPermissionByName(const CQelString& name);
    const CQelString& getModName() const;
    void setModName(const CQelString& name);
    int32_t getModVersion() const;
    void setModVersion(int32_t version);
    bool getIgnore() const;
    const CQelString& getLibrary() const;
    const CQelString& getInitClass() const;
    bool getAllowLaterToBeAdded() const;
    // The permissions the description lists, by position (none outside).
    int getPermissionsCount() const;
    CPermission_Base* getPermissions(int index) const;
    // Why the description was refused (empty when it was not).
    const CQelString& getRefusal() const;
};

CQelString getEngineVersion();
CQelString getGameVersion();
void printConsole(const CQelString& text);
void setModInterface(CModInterface* modInterface);
CBitmapReference* loadBitmapResource(const CQelString& file);
CBitmapReference* loadBitmapResourceRGBA(const CQelString& colourFile, const CQelString& alphaFile);
CBitmapReference* loadBitmapResourceColorMask(const CQelString& file);
CBitmapReference* loadBitmapResourceMask(const CQelString& file);
CBitmapReference* loadBitmapResourceAlpha(const CQelString& file);

} // namespace Orbendal
