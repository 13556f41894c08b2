// One part of a named screen effect of the player's view, with its own
// time envelope: after a delay the intensity rises to the attack level,
// decays to the sustain start level, moves to the sustain end level during
// the sustain and is released to 0. Every value comes from an optional
// source evaluated for the player's entity, or from its default. The kinds
// (colour, texture, blur, shake, text, sound, death camera) add what the
// client's effect instance draws or plays with that intensity; the server
// only keeps these descriptions.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
template <class T>
class IValue;

// An optional source with the value used without it.
template <class T>
class HUDEffectValue {
public:
    explicit HUDEffectValue(const T& fallback) : m_default(fallback) {}
    void setSource(IValue<T>* source) { m_source = source; }
    IValue<T>* getSource() const { return m_source; }
    T get(Entity* entity) const;

private:
    IValue<T>* m_source = nullptr;
    T m_default;
};

extern template class HUDEffectValue<float>;
extern template class HUDEffectValue<CVector3>;
extern template class HUDEffectValue<CVector4>;
extern template class HUDEffectValue<CQelString>;

// setXSource, getXSource and getX(entity) of the member m_x.
#define QEL_HUD_EFFECT_VALUE(Name, member, T)                                    \
    void set##Name##Source(IValue<T>* source) { member.setSource(source); }     \
    IValue<T>* get##Name##Source() const { return member.getSource(); }         \
    T get##Name(Entity* entity) const { return member.get(entity); }

class HUDOneEffect : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"HUDOneEffect"); }

    QEL_HUD_EFFECT_VALUE(Delay, m_delay, float)
    QEL_HUD_EFFECT_VALUE(AttackTime, m_attackTime, float)
    QEL_HUD_EFFECT_VALUE(DecayTime, m_decayTime, float)
    QEL_HUD_EFFECT_VALUE(SustainTime, m_sustainTime, float)
    QEL_HUD_EFFECT_VALUE(ReleaseTime, m_releaseTime, float)
    QEL_HUD_EFFECT_VALUE(AttackLevel, m_attackLevel, float)
    QEL_HUD_EFFECT_VALUE(SustainStartLevel, m_sustainStartLevel, float)
    QEL_HUD_EFFECT_VALUE(SustainEndLevel, m_sustainEndLevel, float)

    // The envelope at the time (seconds since the instance started), 0
    // before the delay and after the release. A phase of length 0 or less
    // (or no number) is skipped: it takes no time, and the next phase
    // starts from the level the skipped one would have reached.
    float getIntensity(Entity* entity, float time) const;
    // Whether the time is still within delay and the four phases (skipped
    // phases counting 0).
    bool isRunning(Entity* entity, float time) const;

private:
    HUDEffectValue<float> m_delay{0.0f};
    HUDEffectValue<float> m_attackTime{0.1f};
    HUDEffectValue<float> m_decayTime{0.1f};
    HUDEffectValue<float> m_sustainTime{1.0f};
    HUDEffectValue<float> m_releaseTime{0.3f};
    HUDEffectValue<float> m_attackLevel{1.0f};
    HUDEffectValue<float> m_sustainStartLevel{0.8f};
    HUDEffectValue<float> m_sustainEndLevel{0.6f};
};

// Fills the screen with the colour, its alpha scaled by the intensity.
class HUDColorEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDColorEffect"); }
    QEL_HUD_EFFECT_VALUE(Color, m_color, CVector4)

private:
    HUDEffectValue<CVector4> m_color{CVector4(0, 0, 0, 1)};
};

// Draws a part of a texture over the whole screen, tinted, with the alpha
// scaled by the intensity. The texture mode chooses where the client looks
// the name up (2, 3 with the second name, and 4 special caches, others the
// plain bitmap cache); the blend mode 1 or 2 one of two brush blends.
class HUDTextureEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDTextureEffect"); }
    void setTextureName(const CQelString& name) { m_textureName = name; }
    const CQelString& getTextureName() const { return m_textureName; }
    void setSecondTextureName(const CQelString& name) { m_secondTextureName = name; }
    const CQelString& getSecondTextureName() const { return m_secondTextureName; }
    void setTextureMode(int32_t mode) { m_textureMode = mode; }
    int32_t getTextureMode() const { return m_textureMode; }
    void setBlendMode(int32_t mode) { m_blendMode = mode; }
    int32_t getBlendMode() const { return m_blendMode; }
    QEL_HUD_EFFECT_VALUE(Alpha, m_alpha, float)
    QEL_HUD_EFFECT_VALUE(Tint, m_tint, CVector3)
    // Left, top, right, bottom; an empty rectangle (left = right or top =
    // bottom) means the whole texture.
    void setSourceRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        m_sourceRect[0] = left;
        m_sourceRect[1] = top;
        m_sourceRect[2] = right;
        m_sourceRect[3] = bottom;
    }
    const int32_t* getSourceRect() const { return m_sourceRect; }
    bool isWholeTexture() const { return m_sourceRect[0] == m_sourceRect[2] || m_sourceRect[1] == m_sourceRect[3]; }

private:
    CQelString m_textureName;
    CQelString m_secondTextureName;
    int32_t m_textureMode = 0;
    int32_t m_blendMode = 0;
    HUDEffectValue<float> m_alpha{1.0f};
    HUDEffectValue<CVector3> m_tint{CVector3(1, 1, 1)};
    int32_t m_sourceRect[4] = {0, 0, 0, 0};
};

// Raises the frame's blur and two further post-processing strengths to at
// least these values, not scaled by the intensity.
class HUDBlurEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDBlurEffect"); }
    QEL_HUD_EFFECT_VALUE(BlurStrength, m_blur, float)
    QEL_HUD_EFFECT_VALUE(SecondStrength, m_second, float)
    QEL_HUD_EFFECT_VALUE(ThirdStrength, m_third, float)

private:
    HUDEffectValue<float> m_blur{0.5f};
    HUDEffectValue<float> m_second{0.0f};
    HUDEffectValue<float> m_third{0.0f};
};

// Shakes the camera with the amplitude scaled by the intensity.
class HUDShakeEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDShakeEffect"); }
    QEL_HUD_EFFECT_VALUE(Amplitude, m_amplitude, float)
    QEL_HUD_EFFECT_VALUE(Frequency, m_frequency, float)

private:
    HUDEffectValue<float> m_amplitude{0.2f};
    HUDEffectValue<float> m_frequency{1.0f};
};

// Draws the text centred on the screen, its alpha scaled by the intensity.
class HUDTextEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDTextEffect"); }
    QEL_HUD_EFFECT_VALUE(Text, m_text, CQelString)
    QEL_HUD_EFFECT_VALUE(Color, m_color, CVector4)

private:
    HUDEffectValue<CQelString> m_text{CQelString()};
    HUDEffectValue<CVector4> m_color{CVector4(0, 0, 0, 1)};
};

// Plays the sound once the intensity is above 0, its volume scaled by the
// intensity.
class HUDSoundEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDSoundEffect"); }
    void setSoundName(const CQelString& name) { m_soundName = name; }
    const CQelString& getSoundName() const { return m_soundName; }
    QEL_HUD_EFFECT_VALUE(Volume, m_volume, float)
    QEL_HUD_EFFECT_VALUE(Pitch, m_pitch, float)
    void setChannel(int32_t channel) { m_channel = channel; }
    int32_t getChannel() const { return m_channel; }
    void setPlaybackFlags(uint8_t first, uint8_t second)
    {
        m_firstFlag = first;
        m_secondFlag = second;
    }
    uint8_t getFirstPlaybackFlag() const { return m_firstFlag; }
    uint8_t getSecondPlaybackFlag() const { return m_secondFlag; }

private:
    CQelString m_soundName;
    HUDEffectValue<float> m_volume{1.0f};
    HUDEffectValue<float> m_pitch{1.0f};
    int32_t m_channel = 0;
    uint8_t m_firstFlag = 0;
    uint8_t m_secondFlag = 0;
};

// The death camera: the view sinks and rolls with the intensity.
class HUDDieEffect : public HUDOneEffect {
public:
    CQelString getClassName() override { return CQelString(u"HUDDieEffect"); }
};

#undef QEL_HUD_EFFECT_VALUE

} // namespace QelGame
