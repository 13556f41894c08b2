#include "desktop/GUISound.h"

CGUISound::CGUISound(const CQelString& fileName, CGeneralSoundInterface* provider)
    : m_provider(provider), m_fileName(fileName)
{
}

void CGUISound::play() {}
