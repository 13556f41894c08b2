// The client's objects a mod makes through the net system and its player:
// joints, lights, effects with their instances, box markers, and the
// records an effect is made from (its material and particle data).
//
// Each ends with Destroy, and some clients free the object in it whatever
// its count, or by themselves (a timed effect instance; an effect's
// instances with the effect), so a raw handle could reach freed memory. A
// proxy of these classes holds a checked handle instead (NetHandles.h): one
// reference of its own while the object lives, stale for good once the
// object is destroyed, by Destroy or by its own end. Every native refuses a
// stale handle before anything else runs, with an IllegalStateException
// "<Class> was destroyed" (the wrong-thread exception off the main thread);
// a delete_ of a stale handle releases nothing. The proxies have no base
// class in Java: a base's natives would take the raw object.
//
// Making, changing and destroying them needs permission_engine (the
// client's network objects); reading needs none. Included before the
// game's classes (BindGame.i), whose net system and player this file
// extends: an extension takes the typemaps and checks in force where its
// class is declared.
%{
#include <cstring>

#include "hud/HUDInventory.h"
#include "particles/NetParticleEffectData.h"
#include "server/NetHandles.h"

namespace Orbendal {

// The object behind a client object's handle, for a native: true when the
// native is refused, with the exception pending. The zero handle gives no
// object (the receiver's check reports a deleted proxy); a release of a
// stale handle is let through and releases nothing.
template <class T>
bool javaNetObject(JNIEnv* jenv, jlong handle, const char* native, const char* javaClass, T*& object)
{
    object = QelGame::resolveNetHandle<T>(uint64_t(handle));
    if (object || !handle || std::strncmp(native, "delete_", 7) == 0)
        return false;
    if (!javaCallAllowedHere(native)) {
        throwJavaWrongThread(jenv, native);
        return true;
    }
    throwJavaIllegalState(jenv, std::string(javaClass) + " was destroyed");
    return true;
}

// The handle of an object a native has just made (every native that gives
// one of these classes makes it): 0 for none. When the handle table is full
// the object is destroyed again, since no proxy could ever reach or end it,
// and an IllegalStateException says why.
template <class T>
jlong javaNewNetHandle(JNIEnv* jenv, T* object, const char* javaClass)
{
    const bool made = object != nullptr;
    const uint64_t handle = QelGame::acquireNewNetHandle(object);
    if (made && !handle)
        throwJavaIllegalState(jenv, std::string(javaClass) + " not made: " + std::to_string(QelGame::kMaxNetHandles) +
                                        " client objects are held already");
    return jlong(handle);
}

// A proxy's release: the handle's reference is given back on the main
// thread (queued from the finaliser's).
inline void javaReleaseNetHandle(jlong handle)
{
    if (!handle)
        return;
    const uint64_t h = uint64_t(handle);
    javaOnMainThread([h] { QelGame::releaseNetHandle(h); });
}

// A HUD inventory's set-up while its class is built: only null or a module
// of the element's own class (the element holds neither), and only before
// the class is compiled. True when refused, with the exception pending.
inline bool javaHudSetupRefused(JNIEnv* jenv, QelGame::HUDInventory* element, QelGame::EntityModul* part)
{
    if (part && part->getEntityClass() != element->getEntityClass()) {
        SWIG_JavaThrowException(jenv, SWIG_JavaIllegalArgumentException,
                                "a HUD inventory's inventory and partner are modules of the element's class");
        return true;
    }
    QelGame::EntityClass* cls = element->getEntityClass();
    if (cls && cls->isCompiled()) {
        throwJavaIllegalState(jenv, "EntityClass is compiled: its HUD is fixed");
        return true;
    }
    return false;
}

} // namespace Orbendal
%}

%define ORB_NET_HANDLE(Class)
%typemap(in) QelGame::Class* %{
    if (Orbendal::javaNetObject(jenv, $input, "$symname", #Class, $1))
        return $null;
%}
%typemap(out) QelGame::Class* %{ $result = Orbendal::javaNewNetHandle(jenv, $1, #Class); %}
%typemap(javaout) QelGame::Class* {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
%feature("unref") QelGame::Class "Orbendal::javaReleaseNetHandle(jarg1);"
%enddef

namespace QelGame {
class NetEntity;
class NetJoint;
class NetLight;
class NetEffect;
class NetEffectInstance;
class NetGraphicObject;
class NetDynamicMaterial;
class NetSimpleGraphicObject;
}
ORB_COUNTED(QelGame::NetEntity)
ORB_COUNTED(QelGame::NetSimpleGraphicObject)
ORB_NET_HANDLE(NetDynamicMaterial)
ORB_NET_HANDLE(NetJoint)
ORB_NET_HANDLE(NetLight)
ORB_NET_HANDLE(NetEffect)
ORB_NET_HANDLE(NetEffectInstance)
ORB_NET_HANDLE(NetGraphicObject)

// ---- permission_engine: the client's objects made, changed, destroyed
%define ORB_CLIENT_OBJECT(Declaration)
ORB_NEEDS(MOD_PERMISSION_ENGINE, Declaration)
%enddef
// Per-axis settings take the axis 0, 1 or 2.
%define ORB_JOINT_AXIS(Member)
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENGINE, QelGame::NetJoint::Member, arg2 < 0 || arg2 > 2,
                  SWIG_JavaIndexOutOfBoundsException, "joint axis out of range")
%enddef
ORB_CLIENT_OBJECT(QelGame::NetSystem::createJoint)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createLight)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createParticleEffect)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createDecalEffect)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createSpriteEffect)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createFree_ParticleController)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createEffectInstance)
ORB_CLIENT_OBJECT(QelGame::NetPlayer::createBox)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createDynamicMaterial)
ORB_CLIENT_OBJECT(QelGame::NetSystem::createSimpleGraphicObject)
ORB_CLIENT_OBJECT(QelGame::NetDynamicMaterial::setLayer)
ORB_CLIENT_OBJECT(QelGame::NetDynamicMaterial::Destroy)
%define ORB_GRAPHIC_CHANGE(Member)
ORB_CLIENT_OBJECT(QelGame::NetSimpleGraphicObject::Member)
%enddef
ORB_GRAPHIC_CHANGE(setPosition)
ORB_GRAPHIC_CHANGE(setRotation)
ORB_GRAPHIC_CHANGE(setScale)
ORB_GRAPHIC_CHANGE(setRect)
ORB_GRAPHIC_CHANGE(addChild)
ORB_GRAPHIC_CHANGE(removeChild)
ORB_GRAPHIC_CHANGE(removeAllChildren)
ORB_GRAPHIC_CHANGE(removeChildAt)
ORB_GRAPHIC_CHANGE(setText)
ORB_GRAPHIC_CHANGE(setBrushColor)
ORB_GRAPHIC_CHANGE(setPenColor)
ORB_GRAPHIC_CHANGE(setPenWidth)
ORB_GRAPHIC_CHANGE(setBitmap)
ORB_GRAPHIC_CHANGE(setReference)
ORB_GRAPHIC_CHANGE(addPoint)
// A point outside the object's list is refused before the client is reached.
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENGINE, QelGame::NetSimpleGraphicObject::setPoint,
                  arg2 < 0 || arg2 >= arg1->getPointCount(), SWIG_JavaIndexOutOfBoundsException,
                  "point index out of range")
ORB_NEEDS_CHECKED(MOD_PERMISSION_ENGINE, QelGame::NetSimpleGraphicObject::removePoint,
                  arg2 < 0 || arg2 >= arg1->getPointCount(), SWIG_JavaIndexOutOfBoundsException,
                  "point index out of range")
ORB_GRAPHIC_CHANGE(clearPoints)
ORB_GRAPHIC_CHANGE(setCornerRadius)
ORB_GRAPHIC_CHANGE(setStartAngle)
ORB_GRAPHIC_CHANGE(setEndAngle)
ORB_GRAPHIC_CHANGE(setPie)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setJointType)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity1)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity1Position)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity2)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity2Position)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity1Rotation)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEntity2Rotation)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setAnchor)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setAxis1)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setAxis2)
ORB_JOINT_AXIS(setLowStop)
ORB_JOINT_AXIS(setHighStop)
ORB_JOINT_AXIS(setForce)
ORB_JOINT_AXIS(setVelocity)
ORB_JOINT_AXIS(setParameter)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setPosition_TargetPosition)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setPosition_SpringRate)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setForceFeedback)
ORB_CLIENT_OBJECT(QelGame::NetJoint::setEnabled)
ORB_CLIENT_OBJECT(QelGame::NetJoint::Destroy)
ORB_CLIENT_OBJECT(QelGame::NetLight::setParent)
ORB_CLIENT_OBJECT(QelGame::NetLight::setParentFollow)
ORB_CLIENT_OBJECT(QelGame::NetLight::setPosition)
ORB_CLIENT_OBJECT(QelGame::NetLight::setMaxDistance)
ORB_CLIENT_OBJECT(QelGame::NetLight::setAttenuation)
ORB_CLIENT_OBJECT(QelGame::NetLight::setAmbient)
ORB_CLIENT_OBJECT(QelGame::NetLight::setDiffuse)
ORB_CLIENT_OBJECT(QelGame::NetLight::setSpecular)
ORB_CLIENT_OBJECT(QelGame::NetLight::setFactor)
ORB_CLIENT_OBJECT(QelGame::NetLight::setSpotDirection)
ORB_CLIENT_OBJECT(QelGame::NetLight::setSpotCutoff)
ORB_CLIENT_OBJECT(QelGame::NetLight::setSpotExponent)
ORB_CLIENT_OBJECT(QelGame::NetLight::setAppearance)
ORB_CLIENT_OBJECT(QelGame::NetLight::setAppearanceStep)
ORB_CLIENT_OBJECT(QelGame::NetLight::setRandomAppearanceStart)
ORB_CLIENT_OBJECT(QelGame::NetLight::setLightGroup)
ORB_CLIENT_OBJECT(QelGame::NetLight::setShadow)
ORB_CLIENT_OBJECT(QelGame::NetLight::Destroy)
ORB_CLIENT_OBJECT(QelGame::NetEffect::setName)
ORB_CLIENT_OBJECT(QelGame::NetEffect::Destroy)
ORB_CLIENT_OBJECT(QelGame::NetEffectInstance::setParent)
ORB_CLIENT_OBJECT(QelGame::NetEffectInstance::setPosition)
ORB_CLIENT_OBJECT(QelGame::NetEffectInstance::setOrientation)
ORB_CLIENT_OBJECT(QelGame::NetEffectInstance::setRotation)
ORB_CLIENT_OBJECT(QelGame::NetEffectInstance::Destroy)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::setVisible)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::setGridSpacing)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::setBox)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::setColor)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::setFlags)
ORB_CLIENT_OBJECT(QelGame::NetGraphicObject::Destroy)

// ---- permission_gui: a HUD inventory's set-up while its class is built
// (which inventory it shows, which element is its trading partner)
%exception QelGame::HUDInventory::setInventoryModul {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GUI)
    if (Orbendal::javaHudSetupRefused(jenv, arg1, arg2))
        return $null;
    ORB_CALL
}
%exception QelGame::HUDInventory::setOtherHUDInventory {
    ORB_THREAD_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GUI)
    if (Orbendal::javaHudSetupRefused(jenv, arg1, arg2))
        return $null;
    ORB_CALL
}

// The records an effect is made from: value records Java owns (delete_
// frees them), the material's texts and the data's vectors read out as
// copies. The data's pairs (minimum, maximum) and quadruples are read and
// written by a checked index ("particle data index out of range"); its
// three unnamed pairs stay out.
%typemap(out) CVector3* Size, CVector3* Gravity %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) CVector3* Size, CVector3* Gravity {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }

namespace QelGame {

%rename(Material) NetParticleMaterial::material;
%rename(TextureFile) NetParticleMaterial::textureFile;
%rename(AlphaFile) NetParticleMaterial::alphaFile;
%rename(BitmapType) NetParticleMaterial::bitmapType;
%rename(Lighting) NetParticleMaterial::lighting;
%rename(AlphaTest) NetParticleMaterial::alphaTest;
%rename(AlphaValue) NetParticleMaterial::alphaValue;
%rename(BlendingMode) NetParticleMaterial::blendingMode;
%rename(Brightness) NetParticleMaterial::brightness;
struct NetParticleMaterial {
    NetParticleMaterial();
    CQelString material;
    CQelString textureFile;
    CQelString alphaFile;
    int32_t bitmapType;
    bool lighting;
    int32_t alphaTest;
    float alphaValue;
    int32_t blendingMode;
    float brightness;
};

} // namespace QelGame

%define ORB_PARTICLE_VALUES(Field, Type, Count)
ORB_CHECKED(NetParticleEffectData::get##Field, arg2 < 0 || arg2 >= Count, SWIG_JavaIndexOutOfBoundsException,
            "particle data index out of range")
ORB_CHECKED(NetParticleEffectData::set##Field, arg2 < 0 || arg2 >= Count, SWIG_JavaIndexOutOfBoundsException,
            "particle data index out of range")
%extend NetParticleEffectData {
    Type get##Field(int index) const { return $self->Field[index]; }
    void set##Field(int index, Type value) { $self->Field[index] = value; }
}
%enddef

struct NetParticleEffectData {
    NetParticleEffectData();
    CVector3 Size;
    bool Quadratic;
    float Disturbance;
    float DisturbanceFactor;
    int32_t Orientation;
    bool Collision;
    CVector3 Gravity;
    float AffectByWind;
    float DecreaseSizeTime;
    float FadeOutTime;
    float FadeInTime;
    bool UseLine;
    int32_t TrailSteps;
    float TrailTimeLength;
    bool UseMaxHeight;
    float MaxHeight;
    float MaxSpeed;
    float CreationRadius;
    bool Physic;
    int32_t TextureIndices;
};
// The particle size's minimum (0, 1) and maximum (2, 3); the texture
// rectangle u0, v0, u1, v1; the sprite sheet's columns and rows.
ORB_PARTICLE_VALUES(ParticleSize, float, 4)
ORB_PARTICLE_VALUES(ParticleSpeed, float, 2)
ORB_PARTICLE_VALUES(LifeTime, float, 2)
ORB_PARTICLE_VALUES(RotationSpeed, float, 2)
ORB_PARTICLE_VALUES(Alpha, float, 2)
ORB_PARTICLE_VALUES(ParticleCount, float, 2)
ORB_PARTICLE_VALUES(OpenRadius, float, 2)
ORB_PARTICLE_VALUES(Images, int32_t, 2)
ORB_PARTICLE_VALUES(UVRect, float, 4)

%typemap(out) CVector3* Size, CVector3* Gravity;
%typemap(javaout) CVector3* Size, CVector3* Gravity;

namespace QelGame {

// A joint of the client's physics between two world objects (or one and
// the world): kinds 0-6 the physics layer's (hinge, slider, ball,
// universal, upright, none, double hinge), 7 a spring pulling entity 1
// towards a target. The measurements answer 0 without a physics joint.
%nodefaultctor NetJoint;
class NetJoint {
public:
    virtual void setJointType(int type);
    virtual void setEntity1(NetEntity* net);
    virtual void setEntity1Position(const CVector3& position);
    virtual void setEntity2(NetEntity* net);
    virtual void setEntity2Position(const CVector3& position);
    virtual void setAnchor(const CVector3& anchor);
    virtual void setAxis1(const CVector3& axis);
    virtual void setAxis2(const CVector3& axis);
    virtual void setLowStop(int axis, float value);
    virtual void setHighStop(int axis, float value);
    virtual void setForce(int axis, float value);
    virtual void setVelocity(int axis, float value);
    virtual void setParameter(int axis, const CQelString& text);
    virtual void setPosition_TargetPosition(const CVector3& position);
    virtual void setPosition_SpringRate(float rate);
    virtual void setForceFeedback(bool on);
    virtual void setEnabled(bool enabled);
    virtual float getSliderPosition();
    virtual float getSliderRate();
    virtual float getAngle1Rate();
    virtual float getAngle2Rate();
    virtual float getAngle3Rate();
    virtual CVector3 getForce1();
    virtual CVector3 getForce2();
    virtual CVector3 getTorque1();
    virtual CVector3 getTorque2();
};

// A dynamic light of the client world; spot cutoff in degrees, 180 no cone.
%nodefaultctor NetLight;
class NetLight {
public:
    virtual void setParent(NetEntity* net);
    virtual void setParentFollow(NetEntity* net);
    virtual void setPosition(const CVector3& position);
    virtual void setMaxDistance(float distance);
    virtual void setAttenuation(const CVector3& attenuation);
    virtual void setAmbient(const CVector4& colour);
    virtual void setDiffuse(const CVector4& colour);
    virtual void setSpecular(const CVector4& colour);
    virtual void setFactor(float factor);
    virtual void setSpotDirection(const CVector3& direction);
    virtual void setSpotCutoff(float degrees);
    virtual void setSpotExponent(float exponent);
    virtual void setAppearance(const CQelString& appearance);
    virtual void setAppearanceStep(float seconds);
    virtual void setRandomAppearanceStart(bool random);
    virtual void setLightGroup(bool grouped);
    virtual void setShadow(bool shadow);
};

// An effect the client keeps once; its instances show it. Destroy ends its
// timed instances; the others stay, cut off from it.
%nodefaultctor NetEffect;
class NetEffect {
public:
    virtual void setName(const CQelString& name);
};

// One shown instance of an effect (only one of a lifetime of 0 or less is
// handed out; the client ends one of lifetime 0 by itself).
%nodefaultctor NetEffectInstance;
class NetEffectInstance {
public:
    virtual void setParent(NetEntity* net);
    virtual NetEntity* getParent();
    virtual void setPosition(const CVector3& position);
    virtual void setOrientation(const CVector3& direction);
    virtual void setRotation(float rotation);
};

// A box marker the client draws for one player (NetPlayer.createBox).
%nodefaultctor NetGraphicObject;
class NetGraphicObject {
public:
    virtual void setVisible(bool visible);
    virtual void setGridSpacing(float spacing);
    virtual void setBox(const CBox& box);
    virtual void setColor(float red, float green, float blue, float alpha);
    virtual void setFlags(int flags);
    virtual int getFlags();
};

// A material of the client whose texture is drawn from a tree of graphic
// objects (createDynamicMaterial): a checked handle like the objects above,
// since Destroy frees it; and the graphic objects themselves
// (createSimpleGraphicObject: 0 a layer, 1 a text, further kinds), counted
// records each proxy holds a reference to, a parent holding its children.
%nodefaultctor NetDynamicMaterial;
class NetDynamicMaterial {
public:
    virtual int getWidth();
    virtual int getHeight();
    virtual void setLayer(NetSimpleGraphicObject* layer);
};
%extend NetDynamicMaterial {
    void Destroy() { QelGame::destroyNetObject($self); }
}
%nodefaultctor NetSimpleGraphicObject;
class NetSimpleGraphicObject {
public:
    virtual int getType() const;
    virtual void setPosition(const CVector2& position);
    virtual void setRotation(float degrees);
    virtual void setScale(const CVector2& scale);
    virtual CVector2 getPosition() const;
    virtual float getRotation() const;
    virtual CVector2 getScale() const;
    virtual void setRect(const CRect& rect);
    virtual CRect getRect() const;
    virtual void addChild(NetSimpleGraphicObject* child);
    virtual void removeChild(NetSimpleGraphicObject* child);
    virtual void removeAllChildren();
    virtual int getChildCount() const;
    virtual NetSimpleGraphicObject* getChild(int index) const;
    virtual void removeChildAt(int index);
    virtual void setText(const CQelString& text);
    virtual CQelString getText() const;
    virtual void setBrushColor(const CVector4& colour);
    virtual CVector4 getBrushColor() const;
    virtual void setPenColor(const CVector4& colour);
    virtual CVector4 getPenColor() const;
    virtual void setPenWidth(float width);
    virtual float getPenWidth() const;
    virtual void setBitmap(const CQelString& name);
    virtual CQelString getBitmap() const;
    virtual void setReference(NetSimpleGraphicObject* object);
    virtual NetSimpleGraphicObject* getReference() const;
    virtual void addPoint(const CVector2& point);
    virtual int getPointCount() const;
    virtual void setPoint(int index, const CVector2& point);
    virtual CVector2 getPoint(int index) const;
    virtual void removePoint(int index);
    virtual void clearPoints();
    virtual void setCornerRadius(const CVector2& radius);
    virtual CVector2 getCornerRadius() const;
    virtual void setStartAngle(float degrees);
    virtual void setEndAngle(float degrees);
    virtual float getStartAngle() const;
    virtual float getEndAngle() const;
    virtual void setPie(bool pie);
    virtual bool getPie() const;
};

// Destroy through the handles: every proxy of the object goes stale first,
// so none reaches it afterwards, whatever the client does with it.
%extend NetJoint {
    void Destroy() { QelGame::destroyNetObject($self); }
}
// The placements of the bodies in which anchor and axes are given: Euler
// angles in degrees (type 0) or a quaternion (type 1). (The joint's
// rotation record is the math library's, not the world object's
// NetRotationInfo, so it is given by its two values.)
%extend NetJoint {
    void setEntity1Rotation(int rotationType, const CVector4& values)
    {
        NetRotationInfo rotation;
        rotation.setRotationType(rotationType);
        rotation.setValues(values);
        $self->setEntity1Rotation(rotation);
    }
    void setEntity2Rotation(int rotationType, const CVector4& values)
    {
        NetRotationInfo rotation;
        rotation.setRotationType(rotationType);
        rotation.setValues(values);
        $self->setEntity2Rotation(rotation);
    }
}
%extend NetLight {
    void Destroy() { QelGame::destroyNetObject($self); }
}
%extend NetEffect {
    void Destroy() { QelGame::destroyNetObject($self); }
}
%extend NetEffectInstance {
    void Destroy() { QelGame::destroyNetObject($self); }
}
%extend NetGraphicObject {
    void Destroy() { QelGame::destroyNetObject($self); }
}

// A HUD inventory's set-up (the element is declared with the HUD,
// BindHud.i): null or a module of its own class, before the class is
// compiled.
%extend HUDInventory {
    void setInventoryModul(QelGame::InventoryModul* inventory) { $self->setInventoryModul(inventory); }
    void setOtherHUDInventory(QelGame::HUDInventory* other) { $self->setOtherHUDInventory(other); }
}

// What makes them: null when the client can make none.
%extend NetSystem {
    QelGame::NetJoint* createJoint() { return $self->createJoint(); }
    QelGame::NetLight* createLight(const CVector3& position) { return $self->createLight(position); }
    // The texture rectangle is (u0, v0, u1, v1); the time the instances'
    // lifetime in seconds (negative: until destroyed).
    QelGame::NetEffect* createParticleEffect(const QelGame::NetParticleMaterial& material, const CVector4& textureRect,
                                             float time, const NetParticleEffectData& data)
    {
        return $self->createParticleEffect(material, textureRect, time, data);
    }
    QelGame::NetEffect* createDecalEffect(const QelGame::NetParticleMaterial& material, const CVector4& textureRect,
                                          float sizeX, float sizeY, int columns, int rows, float time, int flags)
    {
        return $self->createDecalEffect(material, textureRect, sizeX, sizeY, columns, rows, time, flags);
    }
    QelGame::NetEffect* createSpriteEffect(const QelGame::NetParticleMaterial& material, const CVector4& textureRect,
                                           float size, float time)
    {
        return $self->createSpriteEffect(material, textureRect, size, time, 0);
    }
    // The id of a free particle controller, -1 when none can be made.
    int createFree_ParticleController(const QelGame::NetParticleMaterial& material, const NetParticleEffectData& data)
    {
        return $self->createFree_ParticleController(material, data);
    }
    QelGame::NetEffectInstance* createEffectInstance(QelGame::NetEffect* effect, const CVector3& position)
    {
        return $self->createEffectInstance(effect, position);
    }
    QelGame::NetEffectInstance* createEffectInstance(QelGame::NetEffect* effect, const CVector3& position,
                                                     const CVector3& direction)
    {
        return $self->createEffectInstance(effect, position, direction);
    }
    QelGame::NetEffectInstance* createEffectInstance(QelGame::NetEffect* effect, const CVector3& position,
                                                     const CVector3& direction, float sizeX, float sizeY,
                                                     int image, float rotation)
    {
        return $self->createEffectInstance(effect, position, direction, sizeX, sizeY, image, rotation);
    }
}
%extend NetSystem {
    // A material registered under the name with a texture of the size and
    // bitmap format code; null when none can be made.
    QelGame::NetDynamicMaterial* createDynamicMaterial(const CQelString& name, int width, int height, int format)
    {
        return $self->createDynamicMaterial(name, width, height, format);
    }
    QelGame::NetSimpleGraphicObject* createSimpleGraphicObject(int kind)
    {
        return $self->createSimpleGraphicObject(kind);
    }
}
%extend NetPlayer {
    // A box marker drawn for this player only (colour red, green, blue,
    // alpha).
    QelGame::NetGraphicObject* createBox(const CBox& box, const CVector4& colour, int flags)
    {
        return $self->createBox(box, colour, flags);
    }
}

} // namespace QelGame
