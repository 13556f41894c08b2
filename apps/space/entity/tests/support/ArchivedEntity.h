// An entity that the class registry can make (class code 987500, class name
// "ArchivedEntity"), on the process-wide server. Its record holds its entity
// code under "code", as entity records do, and a label under "label".
#pragma once

#include "entity/Entity.h"
#include "server/ServerCore.h"
#include "text/QelString.h"

namespace entitytest {

class ArchivedEntity : public QelGame::EntityInterface {
public:
    static constexpr int classNumber = 987500;
    ArchivedEntity() : EntityInterface(QelGame::ServerCore::getInstance()) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ArchivedEntity"); }
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    CQelString label;
};

} // namespace entitytest
