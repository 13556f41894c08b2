// One interface sound (hover, click, a form opening or closing, a list
// change), played through the named-sound player of the game's sound engine.
// Made by CEDesktop::createSound and shared by counted reference between the
// painters and timed controls that play it.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

class CGeneralSoundInterface;

class CGUISound : public ReferenceQelOB {
public:
    // Precaches the file with the provider when there is one. The provider is
    // not owned and must outlive the sound.
    CGUISound(const CQelString& fileName, CGeneralSoundInterface* provider);
    ~CGUISound() override = default;

    // Starts the sound on the provider (flag 0, the channel is not kept);
    // silent without a provider.
    void play();

    const CQelString& getFileName() const { return m_fileName; }
    CGeneralSoundInterface* getProvider() const { return m_provider; }

private:
    CGeneralSoundInterface* m_provider;
    CQelString m_fileName;
};
