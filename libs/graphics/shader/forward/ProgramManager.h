// CBaseProgramManager: an ordered map from an integer key to a counted
// program object. Every shader interface of the family embeds one; the
// shaders here keep their program in a reference of their own and leave it
// empty.
#pragma once

#include <cstdint>
#include <map>

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CBaseProgramManager : public ReferenceQelOB {
public:
    CBaseProgramManager() = default;
    CBaseProgramManager(const CBaseProgramManager&) = delete;
    CBaseProgramManager& operator=(const CBaseProgramManager&) = delete;

    // Keeps a reference under the key unless the key is present (the present
    // entry stays). A null program is not stored.
    void add(int32_t key, ReferenceQelOB* program);
    ReferenceQelOB* find(int32_t key) const;
    void remove(int32_t key);
    int size() const { return static_cast<int>(m_programs.size()); }

private:
    std::map<int32_t, qel_refptr<ReferenceQelOB>> m_programs;
};
