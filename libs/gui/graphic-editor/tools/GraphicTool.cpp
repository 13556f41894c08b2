#include "graphic-editor/tools/GraphicTool.h"

QelGraphicTool::QelGraphicTool() = default;
QelGraphicTool::~QelGraphicTool() = default;

CQelString QelGraphicTool::getClassName()
{
    return CQelString(u"QelGraphicTool");
}

void QelGraphicTool::createGUI(CGUICreator* creator, int argument, int part)
{
    QelGraphicElement::createGUI(creator, argument, part);
    const auto extras = m_extras;
    for (const auto& extra : extras)
        extra->createGUI(creator, argument, part);
}

void QelGraphicTool::activate()
{
    if (m_view)
        m_view->setEditKind(m_editKind);
}

QelGraphicElement* QelGraphicTool::getExtra(int index) const
{
    if (index < 0 || index >= getExtraCount())
        return nullptr;
    return m_extras[static_cast<size_t>(index)].get();
}

void QelGraphicTool::addExtra(QelGraphicElement* element)
{
    if (element)
        m_extras.emplace_back(element);
}
