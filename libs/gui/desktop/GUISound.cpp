/*
 * Passes one file name to the sound provider, for precaching at construction and for playing on
 * request.
 */
#include "desktop/GUISound.h"

#include "sound/SoundInterfaces.h"

CGUISound::CGUISound(const CQelString& fileName, CGeneralSoundInterface* provider)
    : m_provider(provider), m_fileName(fileName)
{
    if (m_provider)
        m_provider->precacheSound(m_fileName);
}

void CGUISound::play()
{
    if (m_provider)
        m_provider->playSound(m_fileName, 0);
}
