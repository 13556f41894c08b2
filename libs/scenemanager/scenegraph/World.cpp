#include "scenegraph/World.h"

#include "engine/SoftEngine.h"

CWorld::CWorld(C3DEngine* engine, CQelCanvas* canvas) : m_engine(engine), m_softEngine(new CSoftEngine(canvas)) {}

CWorld::~CWorld() = default;
