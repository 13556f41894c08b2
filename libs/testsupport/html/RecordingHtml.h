// HTML services that record what is asked of them, for code that shows HTML
// through the interfaces of html/Html.h (help pages) while no renderer is
// installed. Parsing keeps the text; rendering paints nothing.
//
//   qel_refptr<testsupport::RecordingHtmlServices> html = new testsupport::RecordingHtmlServices();
//   CEDesktopHelpText page(u"Title", icon, file, html.get());
//   page.paint(&canvas, 10, 20, 400, 0.5f);
//   EXPECT_EQ(html->renders.at(0).width, 390.0f);
//   EXPECT_EQ(html->log, (std::vector<std::string>{"parser null", "parse <text>", ...}));
//
// Log lines: "resolver creator" / "resolver null" (createDocResolver),
// "parser resolver" / "parser null", "parse <text as UTF-8>",
// "resolve <base path> resolver" / "... null", "renderer", "setPaint 0|1";
// every render call is kept in renders. A render on a RecordingCanvas also
// writes the note "html <document text> alpha <colour alpha>" into its journal, so
// tests see it among the draws.
#pragma once

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "html/Html.h"

namespace testsupport {

class RecordingHtmlServices;

// A parsed document: the text it was made of.
class RecordingHtmlTag : public CHtmlTag {
public:
    RecordingHtmlTag(RecordingHtmlServices* owner, std::string text) : text(std::move(text)), m_owner(owner) {}
    void resolve(const CQelString& basePath, CHtmlDocResolver* resolver) override;

    std::string text;

private:
    qel_refptr<RecordingHtmlServices> m_owner;
};

struct HtmlRenderCall {
    CQelCanvas* canvas = nullptr;
    std::string document; // the text of the recorded tag; "?" for another tag
    float width = 0.0f;
    CMatrix transform;
    CVector4 colour;
    CVector4 secondColour;
    bool painting = false; // the last setPaint before the call
};

class RecordingHtmlServices : public CHtmlServices {
public:
    CHtmlDocResolver* createDocResolver(CCanvasCreator* creator) override;
    CHtmlParser* createParser(CHtmlDocResolver* resolver) override;
    CHtmlRenderer* createRenderer() override;

    std::vector<std::string> log;
    std::vector<HtmlRenderCall> renders;
    // What render answers.
    float height = 100.0f;
};

} // namespace testsupport
