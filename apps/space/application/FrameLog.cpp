/*
 * Writes one HTML page through a stream that stays open just as long as the page is unfinished.
 * The constructor writes the head, the add methods append to the body and finish writes the tail;
 * after a failed open or a finish, further calls do nothing.
 */
#include "FrameLog.h"

#include <string>

#include "text/TextConvert.h"

CFrameLogFile::CFrameLogFile(const CQelString& fileName, int32_t frame)
    : m_out(toUtf8(fileName), std::ios::out | std::ios::trunc | std::ios::binary)
{
    if (!m_out)
        return;
    m_out << "<html dir=\"ltr\" xml:lang=\"en\" lang=\"en\" xmlns=\"http://www.w3.org/1999/xhtml\">\n"
          << "<head>\n</head>\n<body>\n"
          << "Frame " << frame << "<br>\n";
}

CFrameLogFile::~CFrameLogFile() { finish(); }

void CFrameLogFile::addMessage(const CQelString& text, int, int)
{
    if (m_out.is_open())
        m_out << toUtf8(text) << "\n";
}

void CFrameLogFile::addSection(const CQelString& title, const CQelString& text)
{
    if (m_out.is_open())
        m_out << "<h2>" << toUtf8(title) << "</h2>\n" << toUtf8(text) << "\n";
}

void CFrameLogFile::finish()
{
    // The destructor calls this again after an explicit finish, and the tail must not be written
    // twice.
    if (!m_out.is_open())
        return;
    m_out << "</body>\n</html>\n";
    m_out.close();
}
