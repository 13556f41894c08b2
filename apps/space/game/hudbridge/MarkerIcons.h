// The marker icons a bridge draws, each loaded once through the GL resource
// controller and kept while the bridge lives.
#pragma once

#include <map>

#include "core/RefPtr.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "text/QelString.h"

namespace QelGame {

class MarkerIcons {
public:
    // Null for an empty file name or without a resource controller.
    CBitmapReference* get(const CQelString& file)
    {
        if (file.isEmpty())
            return nullptr;
        auto it = m_icons.find(file);
        if (it != m_icons.end())
            return it->second.get();
        CResourceController* resources = getGLResourceController();
        qel_refptr<CBitmapReference> icon(resources ? resources->getBitmap(1, file, CQelString(), false) : nullptr);
        m_icons.emplace(file, icon);
        return icon.get();
    }

private:
    std::map<CQelString, qel_refptr<CBitmapReference>> m_icons;
};

} // namespace QelGame
