// The world's entities found by place, class and voxel, the server's
// tables read by index, a player's values, and more of a world object and
// of a player's view. Queries read only; removing an entity from the world,
// waking bodies and hurting what stands at a voxel are permission_entities,
// a player's values (gravity, the god and fly flags) and its shown models
// permission_engine. Lists a mod fills are its own kind and hold what they
// list; a class group (an editor's class description) is not a mod's to
// name, so the queries that take one here ask for every class.

namespace QelGame {

ORB_CHECKED(Server::getEntityBox, !arg2, SWIG_JavaNullPointerException, "null entity")
ORB_CHECKED(Server::getEntityPosition, !arg2, SWIG_JavaNullPointerException, "null entity")
ORB_ENTITIES(Server::removeEntityFromWorld)
ORB_ENTITIES(Server::wakeUpEntities)
ORB_ENTITIES(Server::hurtEntityAtVoxel)
ORB_ENGINE(Server::setPlayerBool)
ORB_ENGINE(Server::setPlayerInt)
ORB_ENGINE(Server::setPlayerFloat)
ORB_ENGINE(Server::setPlayerString)
ORB_ENGINE(Server::setPlayerVector)
ORB_ENGINE(Server::setPlayerValueBool)
ORB_ENGINE(Server::setPlayerValueInt)
ORB_ENGINE(Server::setPlayerValueFloat)
ORB_ENGINE(Server::setPlayerValueString)
ORB_ENGINE(Server::setPlayerValueVector)
%extend Server {
    // The first entity strictly within the radius (none when there is none).
    QelGame::Entity* getEntityInSphere(QelGame::Entity* excluded, const CVector3& position, float radius)
    {
        return $self->getEntityInSphere(excluded, position, radius, nullptr);
    }
    void getEntitiesInSphere(QelGame::Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                             Orbendal::CJavaEntityList* list)
    {
        std::vector<QelGame::Entity*> found;
        $self->getEntitiesInSphere(excluded, visibleOnly, position, radius, nullptr, &found);
        if (list)
            list->append(found);
    }
    // The first entity whose box meets the box (touching faces meet).
    QelGame::Entity* getEntityInBox(QelGame::Entity* excluded, const CBox& box)
    {
        return $self->getEntityInBox(excluded, box, nullptr);
    }
    void getEntitiesInBox(QelGame::Entity* excluded, const CBox& box, Orbendal::CJavaEntityList* list)
    {
        std::vector<QelGame::Entity*> found;
        $self->getEntitiesInBox(excluded, box, nullptr, &found);
        if (list)
            list->append(found);
    }
    // The saved entities (no players, none of a map group) placed in the
    // box, or whose box meets it.
    void findEntitiesInBox(const CBox& box, Orbendal::CJavaEntityList* list)
    {
        std::vector<QelGame::Entity*> found;
        $self->findEntitiesInBox(box, found);
        if (list)
            list->append(found);
    }
    void findEntitiesTouchingBox(const CBox& box, Orbendal::CJavaEntityList* list)
    {
        std::vector<QelGame::Entity*> found;
        $self->findEntitiesTouchingBox(box, found);
        if (list)
            list->append(found);
    }
    CBox getEntityBox(QelGame::Entity* entity) { return $self->getEntityBox(entity); }
    CVector3 getEntityPosition(QelGame::Entity* entity) { return $self->getEntityPosition(entity); }
    // The block entity filed at the voxel (a chest, a door), or none.
    QelGame::Entity* getBlockEntity(const CIVector3& voxel) { return $self->getBlockEntity(voxel); }
    QelGame::EntityInstance* findEntityOfClass(QelGame::EntityClass* entityClass) const
    {
        return $self->findEntityOfClass(entityClass);
    }
    // One of the class's entities, picked with the game's random numbers.
    QelGame::EntityInstance* getRandomEntityOfClass(QelGame::EntityClass* entityClass) const
    {
        return $self->getRandomEntityOfClass(entityClass);
    }
    // The distance to the nearest player (1e10 without players), and what
    // keeps monsters from spawning there (0 near a player or an inhibitor).
    float getMinPlayerDistance(const CVector3& position) const { return $self->getMinPlayerDistance(position); }
    float getInhibitorDistance(const CVector3& position) const { return $self->getInhibitorDistance(position); }
    static float distanceToPlayerStart(const CVector3& position, const CVector3& start)
    {
        return QelGame::Server::distanceToPlayerStart(position, start);
    }
    int getGameType() const { return $self->getGameType(); }
    bool isServerRunning(int value) { return $self->isServerRunning(value); }
    bool isHalfSecondImpulse() const { return $self->isHalfSecondImpulse(); }
    bool isTwoSecondImpulse() const { return $self->isTwoSecondImpulse(); }
    bool isVoxelContentLoaded() const { return $self->isVoxelContentLoaded(); }
    bool isEntityClassEnabled(const CQelString& className) const { return $self->isEntityClassEnabled(className); }
    // The server's tables by index: none (or an empty name) outside them.
    int getTrackedClassCount() const { return $self->getTrackedClassCount(); }
    QelGame::EntityClass* getTrackedClass(int index) const { return $self->getTrackedClass(index); }
    int getBuiltInClassCount() const { return $self->getBuiltInClassCount(); }
    QelGame::EntityClass* getBuiltInClass(int slot) const { return $self->getBuiltInClass(slot); }
    int getNamedEffectCount() const { return $self->getNamedEffectCount(); }
    CQelString getNamedEffectName(int index) const { return $self->getNamedEffectName(index); }
    // Takes the entity out of the world (state none); none is ignored.
    void removeEntityFromWorld(QelGame::Entity* entity) { $self->removeEntityFromWorld(entity); }
    // Wakes the resting bodies in the box.
    void wakeUpEntities(const CBox& box) { $self->wakeUpEntities(box); }
    void hurtEntityAtVoxel(const CIVector3& voxel) { $self->hurtEntityAtVoxel(voxel); }
    // A player's values by number (getPlayerVector(player, 22): its place).
    bool getPlayerBool(QelGame::NetPlayer* player, int id) { return $self->getPlayerBool(player, id); }
    void setPlayerBool(QelGame::NetPlayer* player, int id, bool value) { $self->setPlayerBool(player, id, value); }
    int getPlayerInt(QelGame::NetPlayer* player, int id) { return $self->getPlayerInt(player, id); }
    void setPlayerInt(QelGame::NetPlayer* player, int id, int value) { $self->setPlayerInt(player, id, value); }
    float getPlayerFloat(QelGame::NetPlayer* player, int id) { return $self->getPlayerFloat(player, id); }
    void setPlayerFloat(QelGame::NetPlayer* player, int id, float value) { $self->setPlayerFloat(player, id, value); }
    CQelString getPlayerString(QelGame::NetPlayer* player, int id) { return $self->getPlayerString(player, id); }
    void setPlayerString(QelGame::NetPlayer* player, int id, const CQelString& value)
    {
        $self->setPlayerString(player, id, value);
    }
    CVector3 getPlayerVector(QelGame::NetPlayer* player, int id) { return $self->getPlayerVector(player, id); }
    void setPlayerVector(QelGame::NetPlayer* player, int id, const CVector3& value)
    {
        $self->setPlayerVector(player, id, value);
    }
    bool getPlayerValueBool(QelGame::NetPlayer* player, int id) { return $self->getPlayerValueBool(player, id); }
    void setPlayerValueBool(QelGame::NetPlayer* player, int id, bool value)
    {
        $self->setPlayerValueBool(player, id, value);
    }
    int getPlayerValueInt(QelGame::NetPlayer* player, int id) { return $self->getPlayerValueInt(player, id); }
    void setPlayerValueInt(QelGame::NetPlayer* player, int id, int value)
    {
        $self->setPlayerValueInt(player, id, value);
    }
    float getPlayerValueFloat(QelGame::NetPlayer* player, int id) { return $self->getPlayerValueFloat(player, id); }
    void setPlayerValueFloat(QelGame::NetPlayer* player, int id, float value)
    {
        $self->setPlayerValueFloat(player, id, value);
    }
    CQelString getPlayerValueString(QelGame::NetPlayer* player, int id)
    {
        return $self->getPlayerValueString(player, id);
    }
    void setPlayerValueString(QelGame::NetPlayer* player, int id, const CQelString& value)
    {
        $self->setPlayerValueString(player, id, value);
    }
    CVector3 getPlayerValueVector(QelGame::NetPlayer* player, int id)
    {
        return $self->getPlayerValueVector(player, id);
    }
    void setPlayerValueVector(QelGame::NetPlayer* player, int id, const CVector3& value)
    {
        $self->setPlayerValueVector(player, id, value);
    }
}

// A world object: its frames, its motion, its movement's state and its
// shown model, read; its motion, collision and view changed like its
// place (permission_entities), its animations and model like its model
// (permission_engine).
%define ORB_NET_MOTION(Member)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetEntity::Member)
%enddef
%define ORB_NET_SHOWN(Member)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetEntity::Member)
%enddef
ORB_NET_MOTION(addAngularImpulse)
ORB_NET_MOTION(addImpulseAtPos)
ORB_NET_MOTION(setBoundingBox)
ORB_NET_MOTION(setWaterMoveType)
ORB_NET_MOTION(setFlyMode)
ORB_NET_MOTION(setCrouchIndex)
ORB_NET_MOTION(setCollisionType)
ORB_NET_MOTION(setViewMode)
ORB_NET_MOTION(setPriority)
ORB_NET_MOTION(setChildPosition)
ORB_NET_MOTION(setChildRotation)
ORB_NET_MOTION(setSubRotation)
ORB_NET_MOTION(setSolidOneAxis)
ORB_NET_MOTION(setSolidOneAxisReturn)
ORB_NET_MOTION(setSolidTwoAxis)
ORB_NET_MOTION(setSolidPathOneAxis)
ORB_NET_MOTION(setSolidPathTwoAxis)
ORB_NET_MOTION(setSolidPathMoveType)
ORB_NET_SHOWN(animation_play)
ORB_NET_SHOWN(animation_setNewBlendingTime)
ORB_NET_SHOWN(animation_setData)
ORB_NET_SHOWN(resetModel)
ORB_NET_SHOWN(setHangIn)
ORB_NET_SHOWN(setHangInCoordinates)
ORB_NET_SHOWN(resetHangIn)
ORB_NET_SHOWN(playAnimation)
ORB_NET_SHOWN(resetAnimation)
ORB_NET_SHOWN(setNone)
ORB_NET_SHOWN(playRagDollAnimation)
ORB_NET_SHOWN(setAnimationSpeed)
ORB_NET_MOTION(resetBoundingBox)
ORB_NET_MOTION(deattachRail)
%extend NetEntity {
    // Local to world and group frames (the view's for a player).
    CVector3 toWorld(const CVector3& local) { return $self->toWorld(local); }
    CVector3 toWorldNormal(const CVector3& local) { return $self->toWorldNormal(local); }
    CVector3 toWorldFromView(const CVector3& local) { return $self->toWorldFromView(local); }
    CVector3 toWorldFromViewNormal(const CVector3& local) { return $self->toWorldFromViewNormal(local); }
    CVector3 toGroup(const CVector3& local) { return $self->toGroup(local); }
    CVector3 toGroupNormal(const CVector3& local) { return $self->toGroupNormal(local); }
    CMatrix getMatrix() { return $self->getMatrix(); }
    CMatrix getInverse() { return $self->getInverse(); }
    CVector3 getPointVelocity(const CVector3& local) { return $self->getPointVelocity(local); }
    CVector3 getForce() { return $self->getForce(); }
    CVector3 getAngularVelocity() { return $self->getAngularVelocity(); }
    CVector3 getAngularSpeed() { return $self->getAngularSpeed(); }
    CVector3 getAngularPosition() { return $self->getAngularPosition(); }
    CVector3 getOriginalPosition() { return $self->getOriginalPosition(); }
    QelGame::NetRotation getOriginalRotation() { return $self->getOriginalRotation(); }
    float getPathPosition() { return $self->getPathPosition(); }
    float getPathSpeed() { return $self->getPathSpeed(); }
    QelGame::NetWaterLevel getWaterLevel() { return $self->getWaterLevel(); }
    int getMoveType() { return $self->getMoveType(); }
    int getCollisionType() { return $self->getCollisionType(); }
    int getViewMode() { return $self->getViewMode(); }
    int getPriority() { return $self->getPriority(); }
    int getCrouchIndex() { return $self->getCrouchIndex(); }
    bool isCrouchFree(int stance, int flag) { return $self->isCrouchFree(stance, flag); }
    int getEntityMeshMode() { return $self->getEntityMeshMode(); }
    CQelString getModel() { return $self->getModel(); }
    float animation_getData(int index) { return $self->animation_getData(index); }
    float animation_getCurve(const CQelString& name) { return $self->animation_getCurve(name); }

    void addAngularImpulse(const CVector3& impulse) { $self->addAngularImpulse(impulse); }
    void addImpulseAtPos(const CVector3& position, const CVector3& impulse)
    {
        $self->addImpulseAtPos(position, impulse);
    }
    void setBoundingBox(const CVector3& minimum, const CVector3& maximum) { $self->setBoundingBox(minimum, maximum); }
    void setWaterMoveType(float value) { $self->setWaterMoveType(value); }
    void setFlyMode(bool fly) { $self->setFlyMode(fly); }
    void setCrouchIndex(int stance) { $self->setCrouchIndex(stance); }
    void setCollisionType(int type) { $self->setCollisionType(type); }
    void setViewMode(int mode) { $self->setViewMode(mode); }
    void setPriority(int priority) { $self->setPriority(priority); }
    void setChildPosition(const CVector3& position) { $self->setChildPosition(position); }
    void setChildRotation(const QelGame::NetRotation& rotation) { $self->setChildRotation(rotation); }
    void setSubRotation(const QelGame::NetRotation& rotation, const CQelString& name)
    {
        $self->setSubRotation(rotation, name);
    }
    void setSolidOneAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis, float minimum, float maximum, float force, bool flag)
    {
        $self->setSolidOneAxis(position, rotation, pivot, axis, minimum, maximum, force, flag);
    }
    void setSolidOneAxisReturn(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                               const CVector3& axis, float minimum, float maximum, float force, bool flag)
    {
        $self->setSolidOneAxisReturn(position, rotation, pivot, axis, minimum, maximum, force, flag);
    }
    void setSolidTwoAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis1, const CVector3& axis2, float low1, float low2, float high1,
                         float high2, float force, bool flag)
    {
        $self->setSolidTwoAxis(position, rotation, pivot, axis1, axis2, low1, low2, high1, high2, force, flag);
    }
    void setSolidPathOneAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& source,
                             const CVector3& destination, float pathForce, const CVector3& pivot,
                             const CVector3& axis, float minimum, float maximum, float force, bool flag)
    {
        $self->setSolidPathOneAxis(position, rotation, source, destination, pathForce, pivot, axis, minimum, maximum,
                                   force, flag);
    }
    void setSolidPathTwoAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& source,
                             const CVector3& destination, float pathForce, const CVector3& pivot,
                             const CVector3& axis1, const CVector3& axis2, float low1, float low2, float high1,
                             float high2, float force, bool flag)
    {
        $self->setSolidPathTwoAxis(position, rotation, source, destination, pathForce, pivot, axis1, axis2, low1,
                                   low2, high1, high2, force, flag);
    }
    void setSolidPathMoveType(const CVector3& source, const CVector3& destination, float force,
                              const QelGame::NetRotation& rotation, bool flag)
    {
        $self->setSolidPathMoveType(source, destination, force, rotation, flag);
    }
    void animation_play(int trace, int animation) { $self->animation_play(trace, animation); }
    void animation_setNewBlendingTime(int trace, float seconds) { $self->animation_setNewBlendingTime(trace, seconds); }
    void animation_setData(int index, float value) { $self->animation_setData(index, value); }
    void resetModel(int slot) { $self->resetModel(slot); }
    void setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh)
    {
        $self->setHangIn(name, file, mesh);
    }
    void setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scal)
    {
        $self->setHangInCoordinates(name, file, mesh, position, rotation, scal);
    }
    void resetHangIn(const CQelString& name) { $self->resetHangIn(name); }
    void playAnimation(int layer, const CQelString& animation, float speed, float a, float b)
    {
        $self->playAnimation(layer, animation, speed, a, b);
    }
    void resetAnimation(int layer) { $self->resetAnimation(layer); }
    // Shows no model.
    void setNone() { $self->setNone(); }
    CQelString getSkelet() { return $self->getSkelet(); }
    void playRagDollAnimation(int kind) { $self->playRagDollAnimation(kind); }
    float getAnimationSpeed(int layer) { return $self->getAnimationSpeed(layer); }
    void setAnimationSpeed(int layer, float speed) { $self->setAnimationSpeed(layer, speed); }
    // The box of its model again.
    void resetBoundingBox() { $self->resetBoundingBox(); }
    // Leaves the rail it runs on, and the direction it faces on it.
    void deattachRail() { $self->deattachRail(); }
    CVector3 railFrontDir() { return $self->railFrontDir(); }
}

// A player's view and shown models: the view like its eye position
// (permission_entities), the models permission_engine. The world place of
// a skeleton's or hung-in model's node is written into the mod's vectors.
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetPlayer::setBobbingPosition)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetPlayer::setViewOffset)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, NetPlayer::setViewThirdPersonPlayerDistance)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::setModel)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::resetModel)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::setHangIn)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::setHangInCoordinates)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::resetHangIn)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::playAnimation)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::resetAnimation)
ORB_NEEDS(MOD_PERMISSION_ENGINE, NetPlayer::setNone)
%extend NetPlayer {
    void setBobbingPosition(const CVector3& offset) { $self->setBobbingPosition(offset); }
    void setViewOffset(const CVector3& position, const CVector3& angles) { $self->setViewOffset(position, angles); }
    void setViewThirdPersonPlayerDistance(float distance) { $self->setViewThirdPersonPlayerDistance(distance); }
    void getSkeletPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection)
    {
        $self->getSkeletPosition(node, position, direction, worldPosition, worldDirection);
    }
    void getHangInPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection)
    {
        $self->getHangInPosition(node, position, direction, worldPosition, worldDirection);
    }
    void setModel(int slot, const CQelString& skin) { $self->setModel(slot, skin); }
    void resetModel(int slot) { $self->resetModel(slot); }
    void setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh)
    {
        $self->setHangIn(name, file, mesh);
    }
    void setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scal)
    {
        $self->setHangInCoordinates(name, file, mesh, position, rotation, scal);
    }
    void resetHangIn(const CQelString& name) { $self->resetHangIn(name); }
    void playAnimation(int layer, const CQelString& animation, float speed, float a, float b)
    {
        $self->playAnimation(layer, animation, speed, a, b);
    }
    void resetAnimation(int layer) { $self->resetAnimation(layer); }
    void setNone() { $self->setNone(); }
}

// A class's first-person rules: their settings and an entity's values read;
// changed (the game's own classes' too) as permission_entities, like the
// health. An entity's values are read where the rules' class lays them out.
%define ORB_RULES_CHANGE(Member)
ORB_NEEDS(MOD_PERMISSION_ENTITIES, FirstPersonGameRules::Member)
%enddef
ORB_RULES_CHANGE(setHurtAble)
ORB_RULES_CHANGE(setMaxHealth)
ORB_RULES_CHANGE(setStartHealth)
ORB_RULES_CHANGE(setUseShield)
ORB_RULES_CHANGE(setMaxShield)
ORB_RULES_CHANGE(setStartShield)
ORB_RULES_CHANGE(setShield)
ORB_RULES_CHANGE(setResurrectionType)
ORB_RULES_CHANGE(setAllowInSafeZone)
ORB_RULES_CHANGE(setRegeneration)
ORB_RULES_CHANGE(setMaterialType)
ORB_RULES_CHANGE(setExperiencePoints)
ORB_RULES_CHANGE(setDamageFactor)
ORB_RULES_CHANGE(setAllDamage)
ORB_RULES_CHANGE(setUseAbleValue)
ORB_RULES_CHANGE(setRegenerationStrengthValue)
ORB_RULES_CHANGE(setFireDamageValue)
ORB_RULES_CHANGE(setResurrectionTimeValue)
%extend FirstPersonGameRules {
    bool getUseShield() const { return $self->getUseShield(); }
    float getMaxShield() const { return $self->getMaxShield(); }
    float getStartShield() const { return $self->getStartShield(); }
    int getResurrectionType() const { return $self->getResurrectionType(); }
    bool getAllowInSafeZone() const { return $self->getAllowInSafeZone(); }
    bool getRegeneration() const { return $self->getRegeneration(); }
    int getMaterialType() const { return $self->getMaterialType(); }
    // What the killer gains in "gameabilities_exp".
    int getExperiencePoints() const { return $self->getExperiencePoints(); }
    bool hasHealthItem() const { return $self->hasHealthItem(); }
    bool hasShieldItem() const { return $self->hasShieldItem(); }
    float getCalcedMaxHealth(QelGame::EntityInterface* entity) { return $self->getCalcedMaxHealth(entity); }
    float getCalcedMaxShield(QelGame::EntityInterface* entity) { return $self->getCalcedMaxShield(entity); }
    float getShield(QelGame::EntityInterface* entity) { return $self->getShield(entity); }
    // The air left under water, in percent.
    float getRestAirProcent(QelGame::EntityInterface* entity) { return $self->getRestAirProcent(entity); }
    // The multiplier of the entity's hits of the damage type (0 .. 16).
    float getFloatHurtAmount(QelGame::EntityInterface* entity, int type)
    {
        return $self->getFloatHurtAmount(entity, type);
    }
    float getResurrectionTimeValue(QelGame::Entity* entity) { return $self->getResurrectionTimeValue(entity); }
    float getRegenerationStrengthValue(QelGame::Entity* entity)
    {
        return $self->getRegenerationStrengthValue(entity);
    }
    float getFireDamageValue(QelGame::Entity* entity) { return $self->getFireDamageValue(entity); }
    bool getUseAbleValue(QelGame::Entity* entity) { return $self->getUseAbleValue(entity); }
    // The experience the level after the level needs, and the learning
    // points a level-up gives.
    int getLevelUp(QelGame::EntityInterface* entity, int level) { return $self->getLevelUp(entity, level); }
    int getNewLearningPoints(QelGame::EntityInterface* entity) { return $self->getNewLearningPoints(entity); }

    void setHurtAble(bool on) { $self->setHurtAble(on); }
    void setMaxHealth(float value) { $self->setMaxHealth(value); }
    void setStartHealth(float value) { $self->setStartHealth(value); }
    void setUseShield(bool on) { $self->setUseShield(on); }
    void setMaxShield(float value) { $self->setMaxShield(value); }
    void setStartShield(float value) { $self->setStartShield(value); }
    void setShield(QelGame::EntityInterface* entity, float shield) { $self->setShield(entity, shield); }
    void setResurrectionType(int type) { $self->setResurrectionType(type); }
    void setAllowInSafeZone(bool allow) { $self->setAllowInSafeZone(allow); }
    void setRegeneration(bool on) { $self->setRegeneration(on); }
    void setMaterialType(int material) { $self->setMaterialType(material); }
    void setExperiencePoints(int points) { $self->setExperiencePoints(points); }
    // A type outside 0 .. 16 changes nothing.
    void setDamageFactor(int type, float factor) { $self->setDamageFactor(type, factor); }
    void setAllDamage(float factor) { $self->setAllDamage(factor); }
    void setUseAbleValue(QelGame::Entity* entity, bool value) { $self->setUseAbleValue(entity, value); }
    void setRegenerationStrengthValue(QelGame::Entity* entity, float value)
    {
        $self->setRegenerationStrengthValue(entity, value);
    }
    void setFireDamageValue(QelGame::Entity* entity, float value) { $self->setFireDamageValue(entity, value); }
    void setResurrectionTimeValue(QelGame::Entity* entity, float value)
    {
        $self->setResurrectionTimeValue(entity, value);
    }
}

// More of an entity and its class: its places in the server's lists, its
// think state, the class that made it, and a class's name and standard
// modules. Switching its thinking is permission_entities.
ORB_ENTITIES(Entity::enableThink)
ORB_ENTITIES(Entity::disableThink)
%extend Entity {
    // -1 while it is in none of the lists.
    int getWorldIndex() const { return $self->getWorldIndex(); }
    int getPlayerIndex() const { return $self->getPlayerIndex(); }
    int getThinkIndex() const { return $self->getThinkIndex(); }
    bool isThinkEnabled() const { return $self->isThinkEnabled(); }
    void enableThink() { $self->enableThink(); }
    void disableThink() { $self->disableThink(); }
    // Left out of the world's queries (the class editor's previews).
    bool isQueryExcluded() const { return $self->isQueryExcluded(); }
    double getLoadTimeShift() const { return $self->getLoadTimeShift(); }
    QelGame::EntityClass* getGameEntity() { return $self->getGameEntity(); }
    QelGame::Entity* getEntityBase() { return $self->getEntityBase(); }
    QelGame::NetEntity* getEntity() { return $self->getEntity(); }
}
%extend GameEntity {
    QelGame::GameRulesModul* getGameRulesModul() const { return $self->getGameRulesModul(); }
    // The shown name with its rules' level and state.
    CQelString getCalcedVisibleName() { return $self->getCalcedVisibleName(); }
    int getModuleCount() const { return $self->getModuleCount(); }
}
%extend EntityClass {
    CQelString getName() const { return $self->getName(); }
    QelGame::GameEntity* asGameEntityClass() { return $self->asGameEntityClass(); }
    QelGame::EntityModul* getStandardModul(int kind) { return $self->getStandardModul(kind); }
}

// A class's item module: its slot groups, commands and building level, and
// a static model's flags.
ORB_CHECKED(ItemModul::getSlotGroup, arg2 < 0 || arg2 >= arg1->getSlotGroupCount(), SWIG_JavaIndexOutOfBoundsException,
            "slot group index out of range")
%extend ItemModul {
    int getSlotGroupCount() const { return $self->getSlotGroupCount(); }
    int getSlotGroup(int index) const { return $self->getSlotGroup(index); }
    int getCommandCount() const { return $self->getCommandCount(); }
    // The technology level building the item needs.
    int getBuildingTechnologyLevel() const { return $self->getBuildingTechnologyLevel(); }
}
%extend StaticModel {
    bool getNoMass() const { return $self->getNoMass(); }
    bool getInVisible() const { return $self->getInVisible(); }
    bool getUseVisible() const { return $self->getUseVisible(); }
}

// A module's place in its class and the abilities' settings, read.
%extend EntityModul {
    // Whether the module is a child of a class or another module, and its
    // class compiled it.
    bool isRegistered() { return $self->isRegistered(); }
    bool isCompiled() { return $self->isCompiled(); }
    QelGame::EntityClass* getGameClass() { return $self->getGameClass(); }
    // The module's name made unique within its class.
    CQelString getUniqueName() { return $self->getUniqueName(); }
    int getModulIndex() const { return $self->getModulIndex(); }
    int getClassModulIndex() const { return $self->getClassModulIndex(); }
}
%extend GameAbilityGroup {
    // Whether the page shows its false flags too.
    bool getShowFalse() const { return $self->getShowFalse(); }
}
%extend BaseGameAbility {
    bool getShowInPage() const { return $self->getShowInPage(); }
    bool getCheckForLevelUp() const { return $self->getCheckForLevelUp(); }
    bool getDisplayMessage() const { return $self->getDisplayMessage(); }
    // The entity's value as the abilities page shows it.
    CQelString getAbilityValueAsString(QelGame::Entity* entity, int learningPoints)
    {
        return $self->getAbilityValueAsString(entity, learningPoints);
    }
}
%extend BoolGameAbility {
    int getLearningPoints() const { return $self->getLearningPoints(); }
}
%extend IntGameAbility {
    int getLearningPoints() const { return $self->getLearningPoints(); }
}
%extend LevelGameAbility {
    int getDefaultValue() const { return $self->getDefaultValue(); }
    int getViewMode() const { return $self->getViewMode(); }
    // Whether the learning points buy the entity's next level.
    bool canLevelUp(QelGame::Entity* entity, int learningPoints) { return $self->canLevelUp(entity, learningPoints); }
}

// An inventory element's selection and crafting state for the entity it
// shows, read from the element's slots (the entity's values where the
// element's class keeps them).
%extend HUDInventory {
    int getSelectionIndex(QelGame::Entity* entity) { return $self->getSelectionIndex(entity); }
    CQelString getSelectionClass(QelGame::Entity* entity) { return $self->getSelectionClass(entity); }
    bool getSelectionEquipped(QelGame::Entity* entity) { return $self->getSelectionEquipped(entity); }
    // The most items of the selected recipe the ingredients make, and the
    // block type of the selected block item.
    int getMaxCount(QelGame::Entity* entity) { return $self->getMaxCount(entity); }
    int getBlockType(QelGame::Entity* entity) { return $self->getBlockType(entity); }
    bool isCraftable(QelGame::Entity* entity) { return $self->isCraftable(entity); }
    bool isCraftable10(QelGame::Entity* entity) { return $self->isCraftable10(entity); }
    bool isCraftable100(QelGame::Entity* entity) { return $self->isCraftable100(entity); }
    bool isAutomaticCraftable(QelGame::Entity* entity) { return $self->isAutomaticCraftable(entity); }
}

} // namespace QelGame

// A loaded bitmap's reference: its names, flags and priority, read.
%extend CResourceReference {
    CQelString getName() { return $self->getName(); }
    CQelString getFullName() { return $self->getFullName(); }
    CQelString getText() const { return $self->getText(); }
    float getPriority() { return $self->getPriority(); }
    int getSize() { return $self->getSize(); }
    int getFlags() const { return $self->getFlags(); }
    bool getFirstFlag() const { return $self->getFirstFlag(); }
    bool getSecondFlag() const { return $self->getSecondFlag(); }
    bool isListed() const { return $self->isListed(); }
}
%extend CBitmapReference {
    // The alpha file of a colour-plus-alpha bitmap.
    CQelString getSecondName() const { return $self->getSecondName(); }
    CQelString getSecondText() const { return $self->getSecondText(); }
    int getLoadMode() const { return $self->getLoadMode(); }
    int getLayerIndex() const { return $self->getLayerIndex(); }
}

// The physics materials by name and id (the counted typemap of the material
// is the global namespace's).
%extend QelGame::Server {
    CQelPHMaterial* getPhysicsMaterial(const CQelString& name) const { return $self->getPhysicsMaterial(name); }
    CQelPHMaterial* getPhysicsMaterialByID(int id) const { return $self->getPhysicsMaterialByID(id); }
}
