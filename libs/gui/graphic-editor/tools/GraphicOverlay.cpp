#include "graphic-editor/tools/GraphicOverlay.h"

#include "graphic-editor/tools/GraphicTool.h"

QelGraphicOverlay::QelGraphicOverlay() = default;
QelGraphicOverlay::~QelGraphicOverlay() = default;

CQelString QelGraphicOverlay::getClassName()
{
    return CQelString(u"QelGraphicOverlay");
}

bool QelGraphicOverlay::isActive()
{
    if (m_tools.empty())
        return true;
    QelGraphicTool* current = m_view ? m_view->getTool() : nullptr;
    for (const auto& tool : m_tools) {
        if (tool.get() == current)
            return true;
    }
    return false;
}

QelGraphicTool* QelGraphicOverlay::getTool(int index) const
{
    if (index < 0 || index >= getToolCount())
        return nullptr;
    return m_tools[static_cast<size_t>(index)].get();
}

void QelGraphicOverlay::addTool(QelGraphicTool* tool)
{
    if (tool)
        m_tools.emplace_back(tool);
}
