// The server's table from unique module name (entity class name, "_",
// module name) to module. It holds no references: modules enter it when they
// are named and leave it when they are renamed or destroyed.
#pragma once

#include <map>

#include "core/QelOB.h"
#include "text/QelString.h"

class CXNode;

namespace QelGame {

class EntityModul;

class EntityModulManager : public ReferenceQelOB {
public:
    ~EntityModulManager() override = default;

    // Enters name -> modul unless the name is taken; true when entered.
    bool add(const CQelString& name, EntityModul* modul);
    // Removes the entry only when it points at modul.
    void remove(const CQelString& name, EntityModul* modul);
    // The module named so, null when none.
    EntityModul* find(const CQelString& name) const;
    int getCount() const { return static_cast<int>(m_table.size()); }

    // Archives name a module by its unique name. Reading: the module named
    // by the text under key, null for the empty text or an unknown name.
    EntityModul* readModulReference(CXNode& node, const CQelString& key) const;
    // Writing: the module's unique name, the empty text for null.
    static void writeModulReference(CXNode& node, const CQelString& key, EntityModul* modul);

private:
    std::map<CQelString, EntityModul*> m_table;
};

} // namespace QelGame
