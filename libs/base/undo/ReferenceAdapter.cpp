/*
 * Turns an archived out-connection into an edge between two property nodes of the change graph,
 * and logs objects whose class does not fit. A bad target or property name throws, while a refused
 * edge is dropped without a message. Each flag change here keeps a property's bits in step with
 * the graph.
 */
#include "undo/ReferenceAdapter.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "text/TextConvert.h"
#include "viewer/DataContainer.h"
#include "text/Translation.h"

void CPropertyReferenceAdapter::set(ReferenceQelOB* object)
{
    auto* target = dynamic_cast<DataContainer*>(object);
    if (!target)
        throw CQelReadErrorException(CQelString(u"Property '") + m_name + u"': Ziel ist kein DataContainer.");
    ChangeGraph& graph = ChangeGraph::instance();
    // The archived flags word may carry the has-node bit although this graph holds no node for the
    // property.
    if (!graph.hasNode(m_property))
        m_property->clearFlag0x02();
    ChangeNode* source = graph.getOrCreateNode(m_owner, m_index);

    const int index = target->getPropertyIndex(m_name);
    BaseProperty* p = index >= 0 ? target->getProperty(index) : nullptr;
    if (!p)
        throw CQelReadErrorException(CQelString(u"Property '") + m_name + translated(u"' wurde nicht gefunden."));
    p->setFlag0x08(true);
    if (!graph.hasNode(p))
        p->clearFlag0x02();
    ChangeNode* node = graph.getOrCreateNode(target, index);
    // A target that already has a source keeps it, along with its input bit.
    if (node->getPredecessorCount() == 0) {
        if (!graph.wouldCloseConnectionLoop(m_property, p)) {
            graph.addEdge(source, node);
            return;
        }
        // Refused: the target stays unconnected.
        p->setFlag0x08(false);
        // A node that has other edges must stay.
        if (node->isIsolated())
            graph.removeNodeOf(node);
    }
    if (source->getSuccessorCount() == 0) {
        m_property->setFlag0x10(false);
        m_owner->markChanged(m_index, m_property);
    }
}

void qel_adapter_detail::reportWrongElementClass(ReferenceQelOB* object)
{
    CQelString name = object->getClassName();
    qelLogLine("Reference of the wrong class ignored: " + toUtf8(name));
}
