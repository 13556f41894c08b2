/*
 * Stores and restores animations as binary records and drives which one of an object plays. An
 * animated CAnimationClass holds a CAnimationInfo, which lists the animations and refers to the
 * active one; a CAnimation in turn holds its points in Data. Reading runs down the same chain, and
 * AnimationClass is set on an animation before its read so that the class can make the data source
 * and the points. Playback comes in through receiveCommand, which picks, moves or ends the active
 * animation and hands the new position to setTime. A record cut short is logged and answered with
 * -1.
 */
#include "animation/Animation.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "io/Stream.h"

using namespace qel_anim;

namespace qel_anim {

SCode codeFromWords(int32_t c0, int32_t c1, int32_t c2, int32_t c3)
{
    uint8_t b[16];
    const int32_t w[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        uint32_t u = static_cast<uint32_t>(w[i]);
        // Puts the low byte first: 0x04030201 becomes 01 02 03 04.
        for (int k = 0; k < 4; ++k)
            b[i * 4 + k] = static_cast<uint8_t>(u >> (8 * k));
    }
    return SCode::fromBytes(b);
}

int64_t bytesLeft(CStream* stream)
{
    int size = stream->getSize();
    // -1 means the size is unknown, which callers must keep apart from 0 bytes left; a size of 0
    // counts as unknown too.
    if (size <= 0)
        return -1;
    int64_t left = static_cast<int64_t>(size) - stream->tellRead();
    return left < 0 ? 0 : left;
}

} // namespace qel_anim

namespace {

void logReadFailure(const char* what)
{
    qelLogLine(std::string("Animation record damaged: ") + what);
}

// The count fits the cap and, where the stream knows its size, the bytes left.
bool countFits(CStream* stream, int32_t n, int32_t cap, int64_t minBytesEach)
{
    if (n < 0 || n > cap)
        return false;
    int64_t left = bytesLeft(stream);
    // The product is taken in 64 bits so that a large count cannot wrap and pass. With 24 bytes
    // each and 100 left, 4 fits (96) and 5 does not (120). An unknown size leaves the cap as the
    // one upper limit.
    return left < 0 || static_cast<int64_t>(n) * minBytesEach <= left;
}

} // namespace

// ---------------------------------------------------------------------------
// CAnimation

void CAnimation::applyDefaultAnimation()
{
    if (AnimationClass)
        AnimationClass->addDefaultAnimation(this);
}

// The animation's own Flags choose the point format, not the parameter, because read takes them
// from the header before it meets the first point.
int CAnimation::write(CStream* stream, int /*flags*/, int version)
{
    writeCodeVersioned(stream, Code, version);
    stream->writeInt(Flags);
    stream->writeInt(secondsToMs(CurrentPosition));
    stream->writeInt(secondsToMs(TimeUsed));
    // A missing source or one that is no point list has no points to carry.
    auto* points = dynamic_cast<CAnimationDataPoints*>(Data.get());
    const int n = points ? points->getPointCount() : 0;
    stream->writeInt(n);
    for (int i = 0; i < n; ++i) {
        CAniPoint* p = points->getPoint(i);
        // A linear float point inherits CAniPoint's write, which stores just the time, so its
        // value is written here ahead of it. The matching branch in read must keep the same
        // layout.
        if (p->isLinearFloat()) {
            stream->writeDouble(static_cast<double>(static_cast<CLinearInterpolationPoint<float>*>(p)->Value));
            stream->writeInt(secondsToMs(p->Time));
            if (Flags & LongRecordFlag)
                writeLongTail(stream);
        } else {
            p->write(stream, Flags, version);
        }
    }
    return 0;
}

int CAnimation::read(CStream* stream, int /*flags*/, int version)
{
    qel_refptr<CAnimationDataSource> source = AnimationClass ? AnimationClass->createDataSource() : nullptr;
    // Order tracks give no source of their own: their points go into a plain list.
    if (!dynamic_cast<CAnimationDataPoints*>(source.get()))
        source = new CAnimationDataPoints();
    auto* points = static_cast<CAnimationDataPoints*>(source.get());
    // The new list replaces Data before any byte is read, so after a failed read the old points
    // are gone and only those added until then remain.
    Data = source;

    uint8_t code[16] = {};
    // Versions up to 10 store 8 bytes of the code; the other 8 stay zero from the initializer.
    const int codeBytes = version > 10 ? 16 : 8;
    if (!readExact(stream, code, codeBytes)) {
        logReadFailure("code");
        return -1;
    }
    Code = SCode::fromBytes(code);
    int32_t flags = 0, pos = 0, used = 0, n = 0;
    if (!readInt32(stream, &flags) || !readInt32(stream, &pos) || !readInt32(stream, &used) ||
        !readInt32(stream, &n)) {
        logReadFailure("header");
        return -1;
    }
    Flags = flags;
    CurrentPosition = msToSeconds(pos);
    TimeUsed = msToSeconds(used);
    // A lower bound for one point: the 4-byte time, or 24 bytes with the tail. A linear float adds
    // 8 for its value, so a count can pass here and the stream still end early, which the reads
    // below catch.
    const int64_t minEntry = 4 + ((Flags & LongRecordFlag) ? LongRecordTailBytes : 0);
    if (!countFits(stream, n, MaxPointsPerAnimation, minEntry)) {
        logReadFailure("point count");
        return -1;
    }
    for (int32_t i = 0; i < n; ++i) {
        qel_refptr<CAniPoint> p = AnimationClass ? AnimationClass->createPoint() : nullptr;
        if (!p)
            p = new CAniPoint();
        int rc = 0;
        if (p->isLinearFloat()) {
            double v = 0.0;
            int32_t ms = 0;
            if (!readDouble64(stream, &v) || !readInt32(stream, &ms) ||
                ((Flags & LongRecordFlag) && !skipLongTail(stream)))
                rc = -1;
            static_cast<CLinearInterpolationPoint<float>*>(p.get())->Value = narrowToFloat(v);
            p->Time = msToSeconds(ms);
        } else {
            rc = p->read(stream, Flags, version);
        }
        if (rc != 0) {
            logReadFailure("point");
            return -1;
        }
        // The refused point's bytes are already consumed, so the next point starts at the right
        // place and the read can go on.
        if (!points->addPoint(p))
            qelLogLine("Animation record: a point of another kind was dropped");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CAnimationInfo

CAnimation* CAnimationInfo::findAnimation(const SCode* code) const
{
    if (!code)
        return nullptr;
    for (const auto& a : Animations)
        if (a->Code == *code)
            return a.get();
    return nullptr;
}

CAnimation* CAnimationInfo::addAnimation(double length, int32_t c0, int32_t c1, int32_t c2, int32_t c3)
{
    auto* a = new CAnimation();
    a->TimeUsed = length;
    a->Code = codeFromWords(c0, c1, c2, c3);
    a->AnimationClass = AnimationClass;
    // A code already in the list is not refused; findAnimation then answers the earlier entry.
    Animations.emplace_back(a);
    return a;
}

CAnimation* CAnimationInfo::getAnimation(int index) const
{
    if (index < 0 || index >= getAnimationCount())
        return nullptr;
    return Animations[static_cast<size_t>(index)].get();
}

int CAnimationInfo::indexOfAnimation(CAnimation* a) const
{
    for (size_t i = 0; i < Animations.size(); ++i)
        if (Animations[i].get() == a)
            return static_cast<int>(i);
    return -1;
}

int CAnimationInfo::write(CStream* stream, int flags, int version)
{
    // These 9 bytes fill the head that read takes in and ignores; they keep the fields after them
    // in place.
    stream->writeDouble(0.0);
    stream->writeUChar(0);
    // An active animation that is not in the list is also stored as -1, and so comes back as none
    // active.
    stream->writeInt(Active ? indexOfAnimation(Active.get()) : -1);
    stream->writeInt(getAnimationCount());
    for (const auto& a : Animations)
        a->write(stream, flags, version);
    return 0;
}

int CAnimationInfo::read(CStream* stream, int flags, int version)
{
    Active.release();
    uint8_t head[9];
    int32_t activeIndex = -1, m = 0;
    if (!readExact(stream, head, 9) || !readInt32(stream, &activeIndex) || !readInt32(stream, &m)) {
        logReadFailure("info header");
        return -1;
    }
    // Smallest animation record: 8-byte code and four int32.
    if (!countFits(stream, m, MaxAnimationsPerInfo, 24)) {
        logReadFailure("animation count");
        return -1;
    }
    // A bad index costs the selection, not the read: with m = 2, the values -1, 0 and 1 are
    // accepted, while 5 is logged and treated as none active.
    if (activeIndex < -1 || activeIndex >= m) {
        logReadFailure("active index");
        activeIndex = -1;
    }
    for (int32_t i = 0; i < m; ++i) {
        qel_refptr<CAnimation> a = new CAnimation();
        a->AnimationClass = AnimationClass;
        if (a->read(stream, flags, version) != 0)
            return -1;
        // Appends to what the list already holds, so activeIndex is matched with the place in the
        // record, not in the list.
        Animations.push_back(a);
        if (i == activeIndex)
            Active = a;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CAnimationClass

void CAnimationClass::setAnimated(bool on)
{
    if (on) {
        // Switching on again keeps the existing info with its animations.
        if (!AniInfo) {
            AniInfo = new CAnimationInfo();
            AniInfo->AnimationClass = this;
        }
    } else {
        AniInfo.release();
    }
}

CAnimation* CAnimationClass::findAnimation(const SCode* code) const
{
    return AniInfo ? AniInfo->findAnimation(code) : nullptr;
}

CAnimation* CAnimationClass::getCurrentAnimation() const { return AniInfo ? AniInfo->Active.get() : nullptr; }

CAnimation* CAnimationClass::startAnimation(CAnimation* animation)
{
    // Without info nothing starts, yet the argument comes back, so a non-null result does not
    // prove a start.
    if (!AniInfo)
        return animation;
    AniInfo->Active = animation;
    setTime(0.0, false);
    return animation;
}

CAnimation* CAnimationClass::selectAnimation(const SCode* code)
{
    CAnimation* a = findAnimation(code);
    return a ? startAnimation(a) : nullptr;
}

void CAnimationClass::refreshTime()
{
    if (CAnimation* a = getCurrentAnimation())
        setTime(a->CurrentPosition, false);
}

CAnimation* CAnimationClass::createAnimation(double length, int32_t c0, int32_t c1, int32_t c2, int32_t c3,
                                             bool makeCurrent)
{
    setAnimated(true);
    // setAnimated has made sure that AniInfo exists. The local reference holds the animation while
    // addDefaultAnimation and setTime run; the caller gets a plain pointer.
    qel_refptr<CAnimation> keep = AniInfo->addAnimation(length, c0, c1, c2, c3);
    if (keep->AnimationClass)
        keep->AnimationClass->addDefaultAnimation(keep.get());
    if (makeCurrent) {
        AniInfo->Active = keep;
        setTime(0.0, false);
    }
    return keep.get();
}

void CAnimationClass::receiveCommand(SAnimationMessage& m)
{
    // Adds to m.count instead of setting it, so one message can gather a sum from several objects.
    if (m.code == 4) {
        if (AniInfo)
            m.count += AniInfo->getAnimationCount();
        return;
    }
    if (!AniInfo)
        return;
    switch (m.code) {
    case 2: {
        // A message without a code picks the first animation.
        CAnimation* a = m.animationCode ? AniInfo->findAnimation(m.animationCode) : AniInfo->getAnimation(0);
        if (!a)
            return;
        // The active animation is left alone when it is within a millisecond of its end: with a
        // length of 2.0, position 1.9995 stays, while 1.5 starts again from 0.
        if (a == AniInfo->Active.get() &&
            std::fabs(narrowToFloat(a->CurrentPosition - a->TimeUsed)) < 0.001f)
            return;
        startAnimation(a);
        return;
    }
    case 3:
        AniInfo->Active.release();
        return;
    case 9:
        queueAnimation(m.animationCode);
        return;
    case 0:
    case 1: {
        qel_refptr<CAnimation> a = AniInfo->Active;
        // A NaN time would fail the comparison with the length and be taken for the end, so times
        // that are not finite are dropped.
        if (!a || !std::isfinite(m.time))
            return;
        double t = m.time;
        // Code 0 moves on by m.time, code 1 goes to m.time itself.
        if (m.code == 0)
            t += a->CurrentPosition;
        if (a->isLooping() && !(a->TimeUsed > 0.0)) {
            // A loop of no length stands at its start.
            setTime(0.0, true);
        } else if (t < a->TimeUsed) {
            setTime(t, true);
        } else if (a->isLooping()) {
            // Takes one length off, which keeps the overshoot: at 1.9 of 2.0, a step of 0.3 gives
            // 2.2 and lands at 0.2.
            setTime(t - a->TimeUsed, true);
        } else {
            // The end position is set while the animation is still active, and only then is it let
            // go. AniInfo is tested again in case setTime removed it.
            setTime(a->TimeUsed, true);
            if (AniInfo)
                AniInfo->Active.release();
        }
        return;
    }
    default:
        // 5 (its change record is not carried by the message) and unknown codes.
        return;
    }
}

// ---------------------------------------------------------------------------
// The float value's binary form

template <>
int CAnimationValueClass<float>::write(CStream* stream, int flags, int version)
{
    // This byte tells read whether an info record follows the value.
    stream->writeUChar(AniInfo ? 1 : 0);
    stream->writeDouble(static_cast<double>(m_value));
    if (AniInfo)
        AniInfo->write(stream, flags, version);
    return 0;
}

template <>
int CAnimationValueClass<float>::read(CStream* stream, int flags, int version)
{
    // The old animations go first, so a record with flag 0 leaves the value without animations.
    // When the header is short they are gone too, while m_value keeps its old value.
    AniInfo.release();
    uint8_t flag = 0;
    double v = 0.0;
    if (!readExact(stream, &flag, 1) || !readDouble64(stream, &v)) {
        qelLogLine("Animated value record damaged");
        return -1;
    }
    m_value = m_baseValue = narrowToFloat(v);
    if (flag != 0) {
        createAnimationInfo();
        return AniInfo->read(stream, flags, version);
    }
    return 0;
}
