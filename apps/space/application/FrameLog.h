// The frame log: an HTML file that the scene manager's port writes what it
// does during one frame into (CBaseLogging's messages, one a line).
#pragma once

#include <fstream>

#include "core/BaseLogging.h"
#include "text/QelString.h"

class CFrameLogFile : public CBaseLogging {
public:
    // Opens (replacing) the file and writes the page's head and "Frame <n><br>";
    // isOpen tells whether that worked.
    CFrameLogFile(const CQelString& fileName, int32_t frame);
    ~CFrameLogFile() override;
    bool isOpen() const { return m_out.is_open() && m_out.good(); }
    void addMessage(const CQelString& text, int reserved, int kind) override;
    void addSection(const CQelString& title, const CQelString& text) override;
    // Ends the page and closes the file.
    void finish() override;

private:
    std::ofstream m_out;
};
