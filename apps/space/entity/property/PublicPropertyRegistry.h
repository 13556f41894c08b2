// The server's table of numbered public properties: the names of the values
// that entities publish by id ("state", "intstate", the material ids, ...).
// Reading a value does not go through it: a publishing module registers its
// id with its entity class, and readers ask the target entity's class.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class PublicProperty : public CQelOB {
public:
    PublicProperty(const CQelString& name, int id) : m_name(name), m_id(id) {}
    const CQelString& getName() const { return m_name; }
    int getId() const { return m_id; }

private:
    CQelString m_name;
    int32_t m_id;
};

class PublicPropertyRegistry : public CQelOB {
public:
    PublicPropertyRegistry();
    ~PublicPropertyRegistry() override;
    PublicPropertyRegistry(const PublicPropertyRegistry&) = delete;
    PublicPropertyRegistry& operator=(const PublicPropertyRegistry&) = delete;

    // Appends a new property to the list; the index takes it unless the id
    // is there already (the first registration of an id keeps it).
    void registerPublicProperty(int id, const CQelString& name);
    // The property the index holds for the id; null when none.
    PublicProperty* findPublicProperty(int id) const;
    // Its name; the empty text for an unknown id.
    CQelString getPublicPropertyName(int id) const;
    // Every registration, in order (repeated ids included).
    int getCount() const { return static_cast<int>(m_properties.size()); }
    PublicProperty* getProperty(int index) const;

private:
    std::map<int, PublicProperty*> m_index; // not owning
    std::vector<std::unique_ptr<PublicProperty>> m_properties;
};

} // namespace QelGame
