// What the module store describes of a registered module class: its member
// keys in description order and the default text of one of them.
#pragma once

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "support/DescribedModuls.h"
#include "text/TextConvert.h"

namespace gametest {

// The store keeps the description.
inline QelGame::EntityClassDesc* describedClass(int code)
{
    return entitytest::describedStore()->findType(SCode(code)).get();
}

inline std::vector<std::string> describedKeys(int code)
{
    std::vector<std::string> keys;
    if (QelGame::EntityClassDesc* desc = describedClass(code)) {
        auto& members = desc->getProperties();
        for (int i = 0; i < members.getCount(); ++i)
            keys.push_back(toUtf8(members.get(i)->getName()));
    }
    return keys;
}

// "<none>" for a member without a default text or no such member.
inline std::string describedDefault(int code, const char* key)
{
    QelGame::EntityClassDesc* desc = describedClass(code);
    auto* member = desc ? dynamic_cast<QelGame::EntityModulPropertyDesc*>(
                              desc->findProperty(fromUtf8(key)))
                        : nullptr;
    return member ? toUtf8(member->getDefault()) : std::string("<none>");
}

} // namespace gametest
