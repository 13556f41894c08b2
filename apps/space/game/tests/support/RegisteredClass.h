// Checks that a class is registered as archives need it: one creator in the
// class registry under its type code and one under its name, making an
// object that reports both.
#pragma once

#include <gtest/gtest.h>

#include "core/RefPtr.h"
#include "io/ClassRegistry.h"
#include "text/TextConvert.h"

namespace gametest {

// The object the creator of the code makes, held; null (with a failure) when
// there is none.
inline qel_refptr<ReferenceQelOB> expectRegisteredOnce(int code, const char* name)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    int sameCode = 0, sameName = 0;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        sameCode += registry->getCreator(i)->getObjectCode() == SCode(code);
        sameName += toUtf8(registry->getCreator(i)->getClassName()) == name;
    }
    EXPECT_EQ(sameCode, 1) << name;
    EXPECT_EQ(sameName, 1) << name;
    CClassRTTI* creator = registry->findCreator(SCode(code));
    EXPECT_NE(creator, nullptr) << name;
    if (!creator)
        return nullptr;
    EXPECT_EQ(toUtf8(creator->getClassName()), name);
    qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(code), nullptr)));
    EXPECT_NE(made, nullptr) << name;
    if (made) {
        EXPECT_TRUE(made->GetTypeCode() == SCode(code)) << name;
        EXPECT_EQ(toUtf8(made->getClassName()), name);
    }
    return made;
}

} // namespace gametest
