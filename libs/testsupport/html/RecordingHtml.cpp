/*
 * Stands in for an HTML engine by writing down the calls it receives. The services object creates
 * the resolver, parser and renderer; parser, tags and renderer hold a reference back to it and
 * append to its shared log in call order. A document's text travels from parse into the tag and
 * from there into the recorded render call.
 */
#include "html/RecordingHtml.h"

#include "canvas/RecordingCanvas.h"
#include "text/TextConvert.h"

namespace testsupport {

namespace {

class RecordingResolver : public CHtmlDocResolver {
public:
    // Every bitmap lookup finds nothing, and the lookup is not logged.
    CBitmapReference* resolveBitmap(const CQelString&) override { return nullptr; }
};

class RecordingParser : public CHtmlParser {
public:
    explicit RecordingParser(RecordingHtmlServices* owner) : m_owner(owner) {}
    CHtmlTag* parse(const CQelString& text) override
    {
        std::string utf8 = toUtf8(text);
        // Logged before the text is moved into the tag, which leaves utf8 unusable.
        m_owner->log.push_back("parse " + utf8);
        return new RecordingHtmlTag(m_owner.get(), std::move(utf8));
    }

private:
    qel_refptr<RecordingHtmlServices> m_owner;
};

class RecordingRenderer : public CHtmlRenderer {
public:
    explicit RecordingRenderer(RecordingHtmlServices* owner) : m_owner(owner) {}
    void setPaint(bool paint) override
    {
        // Kept until the next setPaint and copied into each render call; false until the first
        // one.
        m_painting = paint;
        m_owner->log.push_back(paint ? "setPaint 1" : "setPaint 0");
    }
    float render(CQelCanvas* canvas, CHtmlTag* root, float width, const CMatrix& transform, const CVector4& colour,
                 const CVector4& secondColour) override
    {
        HtmlRenderCall call;
        call.canvas = canvas;
        // A null root or a tag of another class fails the cast and is recorded as "?".
        auto* tag = dynamic_cast<RecordingHtmlTag*>(root);
        call.document = tag ? tag->text : "?";
        call.width = width;
        call.transform = transform;
        call.colour = colour;
        call.secondColour = secondColour;
        call.painting = m_painting;
        // std::to_string writes six decimals, so text "Hi" at alpha 0.5 gives "html Hi alpha
        // 0.500000". Other canvases get no note, but the call is still recorded.
        if (auto* recording = dynamic_cast<RecordingCanvas*>(canvas))
            recording->journal().note("html " + call.document + " alpha " + std::to_string(colour.w));
        m_owner->renders.push_back(call);
        return m_owner->height;
    }

private:
    qel_refptr<RecordingHtmlServices> m_owner;
    bool m_painting = false;
};

} // namespace

void RecordingHtmlTag::resolve(const CQelString& basePath, CHtmlDocResolver* resolver)
{
    m_owner->log.push_back("resolve " + toUtf8(basePath) + (resolver ? " resolver" : " null"));
}

CHtmlDocResolver* RecordingHtmlServices::createDocResolver(CCanvasCreator* creator)
{
    log.push_back(creator ? "resolver creator" : "resolver null");
    return new RecordingResolver();
}

CHtmlParser* RecordingHtmlServices::createParser(CHtmlDocResolver* resolver)
{
    log.push_back(resolver ? "parser resolver" : "parser null");
    return new RecordingParser(this);
}

CHtmlRenderer* RecordingHtmlServices::createRenderer()
{
    log.push_back("renderer");
    return new RecordingRenderer(this);
}

} // namespace testsupport
