// The crafting recipe a recipe item shows, as far as the item reads it: the
// tool or station it needs (empty: none). The content's recipes complete it.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class COstrelRecipe : public ReferenceADR {
public:
    const CQelString& getTool() const { return m_tool; }
    void setTool(const CQelString& tool) { m_tool = tool; }

private:
    CQelString m_tool;
};
