/*
 * Maps integer keys to counted program references; to replace a program, remove its key first,
 * since add never overwrites.
 */
#include "shader/forward/ProgramManager.h"

void CBaseProgramManager::add(int32_t key, ReferenceQelOB* program)
{
    if (!program || m_programs.count(key) != 0)
        return;
    m_programs.emplace(key, program);
}

ReferenceQelOB* CBaseProgramManager::find(int32_t key) const
{
    auto it = m_programs.find(key);
    return it == m_programs.end() ? nullptr : it->second.get();
}

void CBaseProgramManager::remove(int32_t key) { m_programs.erase(key); }
