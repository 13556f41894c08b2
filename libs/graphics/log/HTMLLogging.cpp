/*
 * Builds an XHTML page line by line in memory and writes it out when the frame counter reaches a
 * multiple of the page length. The constructor puts the page's head in the list, newFrame advances
 * the counter, and the add methods append to the page that is open. savePage closes the page,
 * stores it and starts the next, so between calls the list holds a page with its body still open.
 * Image captures are requested from the canvas at once, and the page just links their files.
 */
#include "log/HTMLLogging.h"

#include "canvas/Canvas.h"
#include "core/Log.h"
#include "io/ValueText.h"
#include "text/NumberFormat.h"

CHTMLLogging::CHTMLLogging(CQelCanvas* canvas, const CQelString& baseName)
    : m_lines(new CStringList()), m_baseName(baseName), m_canvas(canvas)
{
    writeHeader();
}

void CHTMLLogging::writeHeader()
{
    m_lines->add(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"");
    m_lines->add(u"  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    m_lines->add(u"<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    m_lines->add(u"<head>");
    m_lines->add(u"<title>Orbendal frame log</title>");
    m_lines->add(u"<link rel=\"stylesheet\" type=\"text/css\" href=\"framelog.css\" />");
    m_lines->add(u"</head>");
    m_lines->add(u"<body>");
}

void CHTMLLogging::savePage()
{
    m_lines->add(u"</body>");
    m_lines->add(u"</html>");
    m_lastPage = m_baseName + fromInt(m_frameCount) + u".html";
    m_lastSaveOk = m_lines->saveToFile(m_lastPage);
    if (!m_lastSaveOk)
        qelLogLine(u"CHTMLLogging: could not save " + m_lastPage);
    // The lines go even if the save failed, so a failed page does not run into the next one.
    m_lines->clear();
    writeHeader();
}

void CHTMLLogging::newFrame()
{
    ++m_frameCount;
    // The counter has already moved on, so the page saved as 30 ends with frame 29, and the
    // heading of frame 30 opens the next one. The test for a positive page length also keeps the
    // remainder from dividing by zero.
    if (m_framesPerPage > 0 && m_frameCount % m_framesPerPage == 0)
        savePage();
    m_lines->add(u"<h1> Frame " + fromInt(m_frameCount) + u"</h1><br>");
}

void CHTMLLogging::addPlayer(const CVector3& a, const CVector3& b)
{
    m_lines->add(u"<h3>Player: " + vector3ToString(a) + u"-" + vector3ToString(b) + u"</h3><br>");
}

void CHTMLLogging::addMessage(const CQelString& text, int reserved, int kind)
{
    CQelString label;
    switch (kind) {
    case 0: label = u"Engine"; break;
    case 1: label = u"Main"; break;
    case 2: label = u"Game Logic"; break;
    case 3: label = u"Sound"; break;
    default: break;
    }
    m_lines->add(label + u": " + text + u"<br>");
}

CQelString CHTMLLogging::folderOfBaseName() const
{
    // The last separator of either sort counts: logs/run gives logs/, and a bare run gives an
    // empty folder.
    int cut = -1;
    const CQelString& name = m_baseName;
    for (int i = 0; i < name.length(); ++i)
        if (*name.at(i) == u'/' || *name.at(i) == u'\\')
            cut = i;
    CQelString folder;
    if (cut >= 0)
        m_baseName.copySubstring(folder, 0, cut + 1);
    return folder;
}

CVector4 CHTMLLogging::addImage(const CQelString& caption, const CVector3& position, int number, int width,
                                int height, int kind)
{
    const CQelString text = caption + u"(" + fromInt(number) + u") " + u" - " + vector3ToString(position) + u": " +
                            fromInt(width) + u"x" + fromInt(height);
    // The image count is not reset with the page or the frame, so two captures of one log do not
    // share a name.
    const CQelString fileName = u"image" + fromInt(m_frameCount) + u"_" + fromInt(m_imageCount) + u".jpg";
    // The page links the bare name, so the capture goes beside the pages.
    const CQelString path = folderOfBaseName() + fileName;

    CVector4 result(0, 0, 0, 0);
    // Without a canvas, or for an unknown kind, nothing is captured and the zero vector is
    // returned, but the table is still added.
    if (m_canvas) {
        switch (kind) {
        case 0: result = m_canvas->readColorBuffer(path, width, height); break;
        case 1: result = m_canvas->readDepthBuffer(path, width, height, 0, 1.0f); break;
        case 2: result = m_canvas->readBufferRegion(path, width, height); break;
        case 3: result = m_canvas->readDepthBuffer(path, width, height, 0, 10.0f); break;
        case 4: result = m_canvas->readDepthBuffer(path, width, height, 0, 100.0f); break;
        default: break;
        }
    }

    m_lines->add(u"<table border=\"0\" cellpadding=\"5\" cellspacing=\"0\" style=\"border-collapse: collapse\" "
                 u"bordercolor=\"#111111\">");
    m_lines->add(u"    <tr>");
    m_lines->add(u"      <td width=\"320\">");
    m_lines->add(u"        <a href=\"" + fileName + u"\">");
    m_lines->add(u"        <img src=\"" + fileName +
                 u"\" alt=\"XXX\" align=\"middle\" width=\"320\" border=\"0\"/></a></td>");
    m_lines->add(u"      <td width=\"337\" align=\"middle\">");
    m_lines->add(u"      <h2 style=\"text-align: center\">" + text + u"</h2>");
    m_lines->add(u"      </td>");
    m_lines->add(u"    </tr>");
    m_lines->add(u"  </table>");
    ++m_imageCount;
    return result;
}
