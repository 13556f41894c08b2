// Plain entity pointers in archives (a queued event's destination, an
// entity's inventory parent). They are written as references by entity code
// only, never as a whole entity: an entity has its own record, and reading
// must not make a second live copy of it. Reading takes the live entity with
// that code at once, or else links to the entity read under that code later
// in the same document; an object of another class is dropped with a log
// line.
#pragma once

#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

namespace QelGame {

class Entity;

void xwriteEntityPointer(Entity* entity, CXNode* node, CWriteReadInterface* context, const CQelString& key);
// *target is set now or when the read context resolves its links; it must
// stay valid until the read ends.
void xreadEntityPointer(Entity** target, CXNode* node, CWriteReadInterface* context, const CQelString& key);

} // namespace QelGame
