// The process's registry of graphic views by name. The host enters the view
// of every graphic editor panel under the description's name; the curve
// editor finds its tool-bar view here. The views are given up by shutdown(),
// which the application calls while its canvas and GL context still live
// (graphic-editor/GraphicEditorHost.h installs it), not when the process ends.
#pragma once

#include <map>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class QelDefaultPanelUpdate;
class QelGraphicModel;
class QelGraphicView;
class QelPaintInterface;
class QelTransform;
class QelViewControl;

class QelGraphicViewController : public ReferenceQelOB {
public:
    // The single registry, made empty on first use.
    static QelGraphicViewController* getInstance();

    QelGraphicViewController() = default;
    ~QelGraphicViewController() override;
    QelGraphicViewController(const QelGraphicViewController&) = delete;
    QelGraphicViewController& operator=(const QelGraphicViewController&) = delete;

    // Null when nothing is entered under the name.
    QelGraphicView* findView(const CQelString& name);
    // The view takes the name in any case; it is entered (and held) only
    // when the name is free.
    void registerView(const CQelString& name, QelGraphicView* view);
    // A panel update for the view entered under the name; null when there
    // is none.
    QelDefaultPanelUpdate* createPanelUpdate(const CQelString& name, QelViewControl* control, QelGraphicModel* model,
                                             QelPaintInterface* paint, QelTransform* transform, ReferenceQelOB* owner);
    int getViewCount() const { return static_cast<int>(m_views.size()); }
    // Releases every view; the registry stays usable.
    void shutdown();

private:
    struct NameLess {
        bool operator()(const CQelString& a, const CQelString& b) const;
    };
    std::map<CQelString, qel_refptr<QelGraphicView>, NameLess> m_views;
};
