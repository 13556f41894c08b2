#include "graphic-editor/ViewRegistry.h"

#include "graphic-editor/GraphicView.h"
#include "graphic-editor/PanelUpdate.h"

QelGraphicViewController* QelGraphicViewController::getInstance()
{
    static QelGraphicViewController* instance = [] {
        auto* made = new QelGraphicViewController();
        made->incRef(); // kept for the life of the process
        return made;
    }();
    return instance;
}

QelGraphicViewController::~QelGraphicViewController()
{
    shutdown();
}

bool QelGraphicViewController::NameLess::operator()(const CQelString& a, const CQelString& b) const
{
    const int la = a.length();
    const int lb = b.length();
    const int n = la < lb ? la : lb;
    const char16_t* ta = a.c_str();
    const char16_t* tb = b.c_str();
    for (int i = 0; i < n; ++i) {
        const char16_t ca = ta[i];
        const char16_t cb = tb[i];
        if (ca != cb)
            return ca < cb;
    }
    return la < lb;
}

QelGraphicView* QelGraphicViewController::findView(const CQelString& name)
{
    auto it = m_views.find(name);
    return it == m_views.end() ? nullptr : it->second.get();
}

void QelGraphicViewController::registerView(const CQelString& name, QelGraphicView* view)
{
    if (!view)
        return;
    qel_refptr<QelGraphicView> hold(view);
    view->setName(name);
    if (m_views.find(name) == m_views.end())
        m_views.emplace(name, hold);
}

QelDefaultPanelUpdate* QelGraphicViewController::createPanelUpdate(const CQelString& name, QelViewControl* control,
                                                                   QelGraphicModel* model, QelPaintInterface* paint,
                                                                   QelTransform* transform, ReferenceQelOB* owner)
{
    QelGraphicView* view = findView(name);
    if (!view)
        return nullptr;
    return QelDefaultPanelUpdate::create(view, control, model, paint, transform, owner);
}

void QelGraphicViewController::shutdown()
{
    auto views = std::move(m_views);
    m_views.clear();
    views.clear();
}
