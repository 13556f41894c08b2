// An entity through a node of an archive document, as the server's readers
// and writers use one: written into a fresh node with its own code, read
// back with the link pass.
#pragma once

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"

namespace entitytest {

inline CXNode* saveEntityNode(QelGame::Entity* entity, CXDocument& doc)
{
    CXNode* node = doc.getRoot()->addNode(u"Entity");
    qel_refptr<CWriteInfo> write(new CWriteInfo());
    write->registerObject(entity, entity->getObjectCode());
    entity->xwrite(node, write.get());
    return node;
}

inline void loadEntityNode(QelGame::Entity* entity, CXNode* node)
{
    qel_refptr<CReadInfo> read(new CReadInfo());
    entity->xread(node, read.get());
    read->resolveLinks();
}

} // namespace entitytest
