// The settings update control and the interface of the sources it collects:
// each row of the settings panels edits a pending copy of one setting; OK
// commits every pending value at once and learns the largest update class,
// Cancel reverts them, and the quality preset buttons write their values into
// the pending value and the setting at once. The deferred sources are in
// gui-description/DeferredSource.h.
//
// Update classes returned by a commit: 0 nothing changed, 1 takes effect at
// once, 3 needs a restart (the dialog says so), 4 needs a restart and the
// display mode is applied again at once.
#pragma once

#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"

class CSettingsUpdateInterface {
public:
    enum : int { UpdateNone = 0, UpdateImmediate = 1, UpdateRestart = 3, UpdateDisplayMode = 4 };
    enum : int { PresetReset = 0, PresetLow = 1, PresetMiddle = 2, PresetHigh = 3, PresetUltra = 4 };

    virtual ~CSettingsUpdateInterface() = default;
    // Writes a differing pending value into the setting and returns the update
    // class; 0 (and nothing written) when they are equal, unless a preset
    // changed the setting since the last commit: then the class as well.
    virtual int commit() = 0;
    // The pending value becomes the setting's value.
    virtual void revert() = 0;
    // Level 0 writes the reset value, 1..4 the Low, Middle, High or Ultra value
    // when the source has presets, into the pending value and the setting.
    virtual void applyPreset(int level) = 0;
};

// The ordered set of the sources of one settings dialog. Registration keeps a
// counted reference, so a source lives as long as its registration.
class CSettingsUpdateControl : public ReferenceQelOB {
public:
    CSettingsUpdateControl() = default;
    ~CSettingsUpdateControl() override = default;

    // A source that is registered already is not added again.
    void registerSource(CSettingsUpdateInterface* source);
    // Drops the source (and the control's reference to it).
    void unregisterSource(CSettingsUpdateInterface* source);
    int getSourceCount() const { return static_cast<int>(m_sources.size()); }
    // Commits every source; the largest result (0 when nothing changed).
    int commitAll();
    void revertAll();
    // Applies the preset level to every registered source.
    void applyPresetAll(int level);

private:
    struct Entry {
        CSettingsUpdateInterface* source;
        qel_refptr<ReferenceQelOB> hold;
    };
    std::vector<Entry> m_sources;
};
