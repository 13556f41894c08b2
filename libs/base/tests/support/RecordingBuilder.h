// A view of a description that writes what it hears into a shared journal, so
// that tests can check which views heard what, and in which order.
#pragma once

#include <string>
#include <vector>

#include "gui-description/Description.h"

namespace basetest {

class RecordingBuilder : public CGUIBuilder {
public:
    // Lines are "<name> begin", "<name> end" and "<name> changed".
    RecordingBuilder(std::vector<std::string>* journal, std::string name)
        : m_journal(journal), m_name(std::move(name))
    {
    }

    void beginUpdate() override { m_journal->push_back(m_name + " begin"); }
    void endUpdate() override { m_journal->push_back(m_name + " end"); }
    void descriptionChanged() override { m_journal->push_back(m_name + " changed"); }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

} // namespace basetest
