// The audible map classes: the sound source that plays while switched on,
// its gain and pitch fading in and out and following a periodic function,
// and the shake that shakes the view of those near it on each activation.
#include "audio/AudioActivator.h"
#include "entity/GameEntity.h"
#include "event/FrameworkEvents.h"
#include "logic/CaseEvents.h"
#include "logic/DefaultEventSender.h"
#include "logic/EventCaseModul.h"
#include "logic/FadeInOutEvents.h"
#include "logic/FadeInOutModul.h"
#include "logic/TriggerActivatorEvents.h"
#include "logic/ValueGenerators.h"
#include "mapclass/MapClassKit.h"
#include "mapclass/MapWiring.h"
#include "relay/RelayModuls.h"
#include "sense/Shake.h"
#include "sense/TriggerEmitterEvents.h"
#include "server/Server.h"

namespace QelGame {

using namespace mapwiring;

namespace {

// The function kinds a map chooses from, in the editor's order.
EnumProperty* functionKind(GameEntity* cls, const char16_t* name, const char16_t* publicName)
{
    // The default has to be one of the listed kinds; a map object that leaves the property alone
    // gets fkBottom, the first entry.
    return enumProperty(cls, name, publicName, FloatFunction::fkBottom,
                        {{u"bottom", FloatFunction::fkBottom}, {u"top", FloatFunction::fkTop},
                         {u"noise", FloatFunction::fkNoise}, {u"sinus", FloatFunction::fkSine},
                         {u"block", FloatFunction::fkSquare}, {u"triangle", FloatFunction::fkRamp}});
}

// A periodic factor between the two percentages of its properties.
FloatFunction* periodicFactor(GameEntity* cls, const char16_t* name, const char16_t* period, const char16_t* min,
                              const char16_t* max)
{
    // The function's kind is left unset here; each caller assigns it from functionKind right after
    // the call, so a new caller has to do the same.
    auto* function = add<FloatFunction>(cls, name);
    function->period = valueProperty<float>(cls, period, period, 1.0f);
    // The limits are fractions, although the property names say procent: the defaults 0.5 and 1.0
    // span half to full value. The result goes into the controller as a plain multiplier, so
    // entering 50 for half would multiply by fifty.
    function->bottom = valueProperty<float>(cls, min, min, 0.5f);
    function->top = valueProperty<float>(cls, max, max, 1.0f);
    return function;
}

// (minimum + fade * (maximum - minimum)) * factor.
FloatFunction* controller(GameEntity* cls, const char16_t* name, IValue<float>* maximum, IValue<float>* minimum,
                          FadeInOutModul* fade, IValue<float>* factor)
{
    // With maximum 0.8, minimum 0.2, a fade of 0.5 and a factor of 0.5 the result is (0.2 + 0.5 *
    // 0.6) * 0.5 = 0.25. The factor scales the minimum too, so a faded-out value still follows the
    // periodic function unless the minimum is zero.
    auto* function = add<FloatFunction>(cls, name);
    function->kind = fixed<int>(cls, FloatFunction::fkScaledBlend);
    function->top = maximum;
    function->bottom = minimum;
    // The fade module is read as a value here, while the class builder also wires it as a receiver
    // of fade events. One object therefore has to serve both uses.
    function->blend = fade;
    function->factor = factor;
    return function;
}

} // namespace

// Builds a class in which start and stop requests meet in two distributors, startSound and
// stopSound. Each distributor drives the volume and the pitch fade together, and only the volume
// fade switches the audio module on and off. The fades also feed the two controllers that give the
// audio module its gain and pitch.
GameEntity* Server::createSoundSourceClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"SoundSource"));
    auto* audio = add<AudioActivator>(cls, u"audio");
    audio->setStrength(valueProperty<float>(cls, u"strength", u"strength", 1.0f));
    GameProperty<float>* volume = valueProperty<float>(cls, u"volume", u"volume", 1.0f);
    GameProperty<float>* pitch = valueProperty<float>(cls, u"pitch", u"pitch", 1.0f);
    audio->setRolloffSource(valueProperty<float>(cls, u"rolloff", u"rolloff", 1.0f));
    GameBoolProperty* startOn = boolProperty(cls, u"startOn", u"startOn", false);

    FloatFunction* volumeFunction = periodicFactor(cls, u"function_volume", u"volume_frequence",
                                                   u"volume_min_procent", u"volume_max_procent");
    volumeFunction->kind = functionKind(cls, u"volume_function_property", u"volume_function");
    FloatFunction* pitchFunction = periodicFactor(cls, u"function_pitch", u"pitch_frequence", u"pitch_min_procent",
                                                  u"pitch_max_procent");
    pitchFunction->kind = functionKind(cls, u"pitch_function_property", u"pitch_function");

    auto* volumeFade = add<FadeInOutModul>(cls, u"volume_fade");
    auto* pitchFade = add<FadeInOutModul>(cls, u"pitch_fade");
    // The four fade times default to zero, so a map object fades only where its own values ask for
    // it.
    pitchFade->setFadeInTime(valueProperty<float>(cls, u"pitch_fadein_time", u"pitch_fadein_time", 0.0f));
    pitchFade->setFadeOutTime(valueProperty<float>(cls, u"pitch_fadeout_time", u"pitch_fadeout_time", 0.0f));
    volumeFade->setFadeInTime(valueProperty<float>(cls, u"volume_fadein_time", u"volume_fadein_time", 0.0f));
    volumeFade->setFadeOutTime(valueProperty<float>(cls, u"volume_fadeout_time", u"volume_fadeout_time", 0.0f));
    // Both minimums default to zero, so a fade runs between nothing and the full value. For pitch
    // that means a slide up from zero; setting pitch_minfade equal to pitch makes the difference
    // zero and leaves only the periodic factor at work.
    GameProperty<float>* volumeMin = valueProperty<float>(cls, u"volume_minfade", u"volume_minfade", 0.0f);
    GameProperty<float>* pitchMin = valueProperty<float>(cls, u"pitch_minfade", u"pitch_minfade", 0.0f);
    audio->setMaxGainSource(controller(cls, u"volume_controller", volume, volumeMin, volumeFade, volumeFunction));
    audio->setPitchSource(controller(cls, u"pitch_controller", pitch, pitchMin, pitchFade, pitchFunction));
    audio->setBoolParamSource(fixed<bool>(cls, true));

    auto* startSound = add<EventDistributorModul>(cls, u"startSound");
    auto* stopSound = add<EventDistributorModul>(cls, u"stopSound");
    auto* checkStart = add<EventIf>(cls, u"checkStart");
    auto* startEvent = add<DefaultEventSender>(cls, u"startevent");

    // The audio module listens to the volume fade and not to startSound, so it is switched on by
    // the fade that controls its gain.
    connect<Event_TriggerActivator_activate>(volumeFade->getFadeInStartEvent(), audio);
    // Switching off waits for the end of the volume fade-out; reacting to stopSound directly would
    // cut the sound before the fade could be heard. The pitch fade has no say in this, so a pitch
    // fade-out longer than the volume's is cut short.
    connect<Event_TriggerActivator_deactivate>(volumeFade->getFadeOutDoneEvent(), audio);
    connect<Event_FadeInOutModul_fadeIn>(startSound->getEventSource(), volumeFade);
    connect<Event_FadeInOutModul_fadeIn>(startSound->getEventSource(), pitchFade);
    connect<Event_FadeInOutModul_fadeOut>(stopSound->getEventSource(), volumeFade);
    connect<Event_FadeInOutModul_fadeOut>(stopSound->getEventSource(), pitchFade);
    checkStart->setCondition(startOn);
    // Only the then branch is connected. With startOn false the initial check leads nowhere, and
    // the source waits for a remote activate; with startOn true it takes the same path through
    // startSound as that remote event.
    connect<Event_EventDistributorModul_activate>(checkStart->getThenSource(), startSound);
    connect<Event_EventIf_activate>(startEvent->getInitSource(), checkStart);
    RemoteEventReceiver* receiver = addReceiver(cls);
    connect<Event_EventDistributorModul_activate>(remoteEvent(receiver, u"activate"), startSound);
    connect<Event_EventDistributorModul_activate>(remoteEvent(receiver, u"deactivate"), stopSound);
    return cls;
}

// Builds a class with a single emitter and a single remote event. No deactivate is connected: how
// long a shake lasts comes from the duration property.
GameEntity* Server::createShakeClass()
{
    GameEntity* cls = newInfoClass(this, CQelString(u"Shake"));
    auto* emitter = add<ShakeEmitter>(cls, u"emitter");
    emitter->setAmplitude(valueProperty<float>(cls, u"amplitude", u"amplitude", 1.0f));
    emitter->setFrequency(valueProperty<float>(cls, u"frequence", u"frequence", 1.0f));
    emitter->setLifetimeSource(valueProperty<float>(cls, u"duration", u"duration", 1.0f));
    emitter->setStrengthSource(valueProperty<float>(cls, u"strength", u"strength", 8.0f));
    connect<Event_TriggerEmitter_emitTrigger>(remoteEvent(addReceiver(cls), u"activate"), emitter);
    return cls;
}

} // namespace QelGame
