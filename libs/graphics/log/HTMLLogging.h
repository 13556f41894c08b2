// CHTMLLogging: a visual log of the running program as a series of XHTML
// pages. Each frame begins with a heading; messages carry the part of the
// system that sent them; captures of the canvas's buffers are saved as JPEG
// files beside the pages and shown in a table with their caption. Every 30
// frames the current page is written to <base name><frame count>.html and a
// new page begins.
#pragma once

#include <cstdint>

#include "core/BaseLogging.h"
#include "core/RefPtr.h"
#include "text/StringList.h"

class CQelCanvas;

class CHTMLLogging : public CBaseLogging {
public:
    // The canvas (may be null: images then capture nothing) is not counted;
    // it must outlive the log's addImage calls.
    CHTMLLogging(CQelCanvas* canvas, const CQelString& baseName);

    int getFrameCount() override { return m_frameCount; }
    void newFrame() override;
    void addPlayer(const CVector3& a, const CVector3& b) override;
    void addMessage(const CQelString& text, int reserved, int kind) override;
    CVector4 addImage(const CQelString& caption, const CVector3& position, int number, int width, int height,
                      int kind) override;

    // The lines of the page being written.
    CStrings* getLines() const { return m_lines.get(); }
    int getImageCount() const { return m_imageCount; }
    int getFramesPerPage() const { return m_framesPerPage; }
    // Where the last page was saved (empty before the first) and whether it
    // was written successfully.
    const CQelString& getLastPageName() const { return m_lastPage; }
    bool lastSaveSucceeded() const { return m_lastSaveOk; }

private:
    void writeHeader();
    void savePage();
    // The folder part of the base name, with its separator (may be empty).
    CQelString folderOfBaseName() const;

    qel_refptr<CStrings> m_lines;
    CQelString m_baseName;
    int32_t m_framesPerPage = 30;
    int32_t m_frameCount = 0;
    int32_t m_imageCount = 0;
    CQelCanvas* m_canvas = nullptr;
    CQelString m_lastPage;
    bool m_lastSaveOk = true;
};
