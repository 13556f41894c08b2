// The container and viewer kinds of HUD bridge: a form placed on the screen
// by its placement value, a plain panel, a notebook with its page tabs, and
// an HTML page whose callback links act on the HUD element.
#pragma once

#include "core/RefPtr.h"
#include "html/HtmlView.h"
#include "hudbridge/BaseHUDBridge.h"

namespace QelGame {

class FormHUDBridge : public BaseHUDBridge {
public:
    // The sounds of the animated look; a form with frame style 0 opens and
    // closes silently.
    static constexpr const char16_t* openSound = u"sound/ui/menuopen.wav";
    static constexpr const char16_t* closeSound = u"sound/ui/menuclose.wav";

    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"FormHUDBridge"); }
    // The form is made, placed once for the desktop size of this moment,
    // captioned and shown (hidden again when the element is not visible).
    void setupWidget() override;
};

class PanelHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"PanelHUDBridge"); }
    void setupWidget() override;
};

class NotebookHUDBridge : public BaseHUDBridge {
public:
    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"NotebookHUDBridge"); }
    // One page per title of the element; the element's children become the
    // notebook's child windows.
    void setupWidget() override;
};

// The page text is the element's caption; the element's page source names
// the folder from which the view's page list loads pages. A clicked callback
// link goes to the element as message 1000 with the link text, and the page
// is built again from the caption.
class HtmlHUDBridge : public BaseHUDBridge {
public:
    // The link handler the view calls; it reaches the bridge only while the
    // bridge lives.
    class LandscapeData_class : public CLandscapePaintCallback {
    public:
        explicit LandscapeData_class(HtmlHUDBridge* bridge) : m_bridge(bridge) {}
        CQelString getClassName() override { return CQelString(u"HtmlHUDBridge::LandscapeData_class"); }
        void paint(CEBaseWindow*, CQelCanvas*, const CVector2&, const CVector2&, const CVector2&) override {}
        void onCallback(const CQelString& id) override;
        HtmlHUDBridge* getBridge() const { return m_bridge; }
        void forget() { m_bridge = nullptr; }

    private:
        HtmlHUDBridge* m_bridge;
    };

    using BaseHUDBridge::BaseHUDBridge;
    // The view and the link handler go before the base destruction.
    ~HtmlHUDBridge() override;
    CQelString getClassName() override { return CQelString(u"HtmlHUDBridge"); }
    void setupWidget() override;
    // The page again from the caption.
    void updateSelf() override;
    // Any message of its own element rebuilds the page; answers 0.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    // A clicked link: the text is passed on unchanged (the element checks it).
    void onLink(const CQelString& text);

    CHtmlView* getView() const { return m_view.get(); }
    LandscapeData_class* getLinkHandler() const { return m_linkHandler.get(); }

private:
    // The caption as the page, unless the view lists a folder's pages and
    // the caption is empty.
    void showCaption();

    qel_refptr<LandscapeData_class> m_linkHandler;
    qel_refptr<CHtmlView> m_view;
};

} // namespace QelGame
