/*
 * Makes Bullet worlds, bodies and shapes behind engine-neutral pointers; the contact hooks go in
 * at construction, so they are in place before this engine can make a world.
 */
#include "bullet/BulletEngine.h"

#include "bullet/BulletAdapter.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "core/Log.h"

CQelPHBulletEngine::CQelPHBulletEngine() { QelBullet::installContactHooks(); }

CQelPHBulletEngine::~CQelPHBulletEngine() { shutdown(); }

CQelPHWorld* CQelPHBulletEngine::createWorld() { return new CQelBulletWorld(this); }

CQelPHBody* CQelPHBulletEngine::createBody(CQelPHWorld* world) { return new CQelBulletBody(world); }

CQelPHShape* CQelPHBulletEngine::createShape(CQelPHWorld*) { return new CQelBulletShape(); }
