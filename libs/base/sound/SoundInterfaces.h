// The sound services as the code above the sound library sees them: the
// engine the application holds and hands to the desktop, and its player of
// named sounds, which menus, the GUI and the editors use. Declared here so
// that no library needs the sound library to use them; the sound library
// (libs/sound) implements both and the application installs its engine.
#pragma once

#include "core/QelOB.h"
#include "text/QelString.h"

// Plays sounds by file name.
class CGeneralSoundInterface : public ReferenceQelOB {
public:
    // Loads the named sound ahead of use.
    virtual void precacheSound(const CQelString& file) = 0;
    // Starts the named sound on a free channel, or on the oldest one, and
    // keeps the flag with the channel (non-zero: protected); returns the
    // handle of the started sound. The GUI passes 0 and ignores the handle.
    virtual int playSound(const CQelString& file, int flag) = 0;
    virtual void stopSound(int handle) = 0;
    virtual bool isPlaying(int handle) = 0;
    // Advances the player by the elapsed seconds (called every frame).
    virtual void update(double seconds) = 0;
    virtual void stopAll() = 0;
};

// The sound engine as the application holds it.
class CSoundEngineInterface : public ReferenceQelOB {
public:
    // Keeps a counted reference to the player.
    virtual void setSoundProvider(CGeneralSoundInterface* provider) = 0;
    // The player; may be null.
    virtual CGeneralSoundInterface* getSoundProvider() = 0;
};
