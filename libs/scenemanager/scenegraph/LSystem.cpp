/*
 * Rewrites an L-system's axiom by its rules and parses the resulting text into 16-bit program
 * units. CLSystem reads its stored base first and then its CLSystemInfo, which reads axiom, rules
 * and codes and ends by calling compile(). compile() splits the rule text into letters and
 * replacements, has expandLSystem() do the rewriting and turns the text into units. The setters
 * for axiom, rules and iterations do not compile, so compile() must be called after them before
 * the program is used.
 */
#include "scenegraph/LSystem.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/Log.h"
#include "io/Stream.h"
#include "math/Plane.h"
#include "text/NumberFormat.h"
#include "text/TextFile.h"

namespace {

// Bytes of one code-list entry: an int32 and a code.
int64_t entrySize(int version) { return 4 + (version >= 11 ? 16 : 8); }

// The float argument of a program symbol: doubles beyond the float range
// become the infinity of their sign.
float argumentValue(const char16_t* text, int length)
{
    CQelString argument;
    if (length > 0)
        argument.assign(text, length);
    const double d = toDouble(argument);
    // NaN compares false with both limits below, so it is answered here instead of reaching the
    // cast.
    if (std::isnan(d))
        return std::numeric_limits<float>::quiet_NaN();
    // Converting a double outside the float range is undefined in C++, so such values are caught
    // before the cast: 1e39 becomes infinity, -1e39 minus infinity.
    if (d > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (d < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

} // namespace

// ---------------------------------------------------------------------------
CQelString expandLSystem(const CQelString& axiom, int iterations, const char16_t* letters,
                         const CQelString* replacements, int ruleCount)
{
    if (iterations <= 0)
        return CQelString();
    if (iterations > kLSystemMaxIterations) {
        qelLogLine("L-system: " + std::to_string(iterations) + " iterations cut to " +
                   std::to_string(kLSystemMaxIterations));
        iterations = kLSystemMaxIterations;
    }
    // With no usable rules every character is copied, so the result is the axiom itself as long as
    // at least one iteration is made.
    if (!letters || !replacements || ruleCount < 0)
        ruleCount = 0;

    // The first rule of every letter.
    std::vector<int16_t> ruleOf(0x10000, -1);
    // Running from the last rule to the first lets the earliest rule for a letter overwrite later
    // ones. The table stores 16-bit indices, so ruleCount must stay below 32768; compile() passes
    // at most kMaxRules.
    for (int r = ruleCount - 1; r >= 0; --r)
        ruleOf[letters[r]] = static_cast<int16_t>(r);

    std::u16string current(axiom.c_str(), static_cast<size_t>(axiom.length()));
    std::u16string next;
    bool made = false;
    for (int k = 0; k < iterations; ++k) {
        // The new length is summed before anything is built, so an oversized text is never
        // allocated. With axiom "F" and the rule F to "F+F" the lengths run 1, 3, 7, 15; the 19th
        // iteration gives 1048575 characters and is made, the 20th would give 2097151 and ends the
        // loop.
        int64_t length = 0;
        for (char16_t c : current) {
            const int r = ruleOf[c];
            length += r < 0 ? 1 : replacements[r].length();
        }
        if (length > kLSystemMaxLength) {
            qelLogLine("L-system: rewriting stopped after " + std::to_string(k) + " of " +
                       std::to_string(iterations) + " iterations, the text would grow to " +
                       std::to_string(length) + " characters (at most " + std::to_string(kLSystemMaxLength) + ")");
            break;
        }
        next.clear();
        next.reserve(static_cast<size_t>(length));
        for (char16_t c : current) {
            const int r = ruleOf[c];
            if (r < 0)
                next.push_back(c);
            else
                next.append(replacements[r].c_str(), static_cast<size_t>(replacements[r].length()));
        }
        current.swap(next);
        made = true;
    }
    CQelString result;
    // When even the first iteration is refused, made is still false and the result is empty. The
    // cast to int holds because a made text has at most kLSystemMaxLength characters.
    if (made && !current.empty())
        result.assign(current.data(), static_cast<int>(current.size()));
    return result;
}

// ---------------------------------------------------------------------------
CLSystemInfo::CLSystemInfo(CLSystem* owner) : CQelOBAnimated(owner), m_axiom(u"F"), m_rules(u"F=F")
{
    setObjectCode(createCode());
    setFormat(1);
    // The order matters: the iteration count is looked up by position, so the fourth value must
    // stay at index kIterationMember.
    for (float v : {10.0f, 20.0f, 20.0f, 1.0f, 1.0f}) {
        CAnimationValueClass_float* f = addFloat();
        f->setValue(v);
        f->setBaseValue(v);
    }
    // The list owns its entries, so clearing it also releases the CLMatPos objects that read()
    // allocates.
    m_codes.m_owning = true;
}

CLSystemInfo::~CLSystemInfo()
{
    m_codes.clear();
    m_program.clear();
}

CAnimationValueClass_float* CLSystemInfo::iterationValue() const
{
    return dynamic_cast<CAnimationValueClass_float*>(getMember(kIterationMember));
}

void CLSystemInfo::setIterations(float n)
{
    if (CAnimationValueClass_float* v = iterationValue())
        v->setValue(n);
}

int CLSystemInfo::getIterationCount() const
{
    const CAnimationValueClass_float* v = iterationValue();
    const float f = v ? v->getValue() : 0.0f;
    if (!(f >= 1.0f)) // NaN, negatives and fractions below 1
        return 0;
    // The constant rounds to 2^31 as a float, one more than an int can hold. The next smaller
    // float, 2147483520, still fits, so the cast below is in range; 2.9 gives 2.
    if (f >= 2147483647.0f)
        return INT_MAX;
    return static_cast<int>(f); // toward zero
}

int CLSystemInfo::read(CStream* stream, int flags, int version)
{
    int result = CQelOBAnimated::read(stream, flags, version);
    if (result == kSceneReadOk) {
        readStringVersioned(stream, m_axiom, version);
        readStringVersioned(stream, m_rules, version);
        int32_t n = 0;
        if (!scene_io::readInt(stream, &n)) {
            qelLogLine("L-system record is cut short");
            // The count is checked against the bytes left before the loop allocates entries. On
            // refusal the old code list stays, because it is cleared only in the branch below.
            result = kSceneReadShort;
        } else if (!scene_io::fitsInStream(stream, n, entrySize(version), INT32_MAX)) {
            qelLogLine("L-system record names " + std::to_string(n) + " codes that the data cannot hold");
            result = kSceneReadBadValue;
        } else {
            m_codes.clear();
            for (int32_t i = 0; i < n; ++i) {
                auto* entry = new CLMatPos;
                if (const int r = entry->read(stream, flags, version); r != kSceneReadOk) {
                    // The failed entry is not in the owning list yet, so it is deleted by hand;
                    // entries read before it stay in the list.
                    delete entry;
                    result = r;
                    break;
                }
                m_codes.add(entry);
            }
        }
    }
    // Runs after failures too, so the program matches whatever axiom, rules and iteration value
    // are now held.
    compile();
    return result;
}

int CLSystemInfo::write(CStream* stream, int flags, int version)
{
    CQelOBAnimated::write(stream, flags, version);
    writeStringVersioned(stream, m_axiom, version);
    writeStringVersioned(stream, m_rules, version);
    stream->writeInt(m_codes.getCount());
    for (int i = 0; i < m_codes.getCount(); ++i)
        if (CQelOB* entry = m_codes.get(i))
            entry->write(stream, flags, version);
    return 0;
}

void CLSystemInfo::compile()
{
    m_program.clear();

    // Rules: one per line, "#" lines and empty lines skipped; the letter is
    // the first character, the replacement everything after the separator.
    std::vector<char16_t> letters;
    std::vector<CQelString> replacements;
    // The limit counts lines, not rules, so comment lines and empty lines use it up as well.
    const int lines = std::min(getLineCount(m_rules), kMaxRules);
    CQelString line;
    for (int i = 0; i < lines; ++i) {
        getLine(m_rules, i, line);
        if (line.length() == 0 || line.c_str()[0] == u'#')
            continue;
        letters.push_back(line.c_str()[0]);
        CQelString replacement;
        // The character at index 1 is skipped whatever it is. "F=F+F" gives the letter F and the
        // replacement "F+F"; "F=" or a lone "F" gives an empty replacement, which deletes the
        // letter during rewriting.
        if (line.length() > 2)
            replacement.assign(line.c_str() + 2, line.length() - 2);
        replacements.push_back(replacement);
    }

    m_expanded = expandLSystem(m_axiom, getIterationCount(), letters.data(), replacements.data(),
                               static_cast<int>(letters.size()));

    // Parse: a symbol is one unit; a symbol followed by "(" takes the text up
    // to ")" as a float argument and five units.
    const char16_t* text = m_expanded.c_str();
    const int n = m_expanded.length();
    std::vector<uint16_t> units;
    units.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n;) {
        const char16_t c = text[i];
        if (c == u' ') {
            ++i;
            continue;
        }
        // The bracket must follow its symbol directly. In "F (1)" the blank parts them, so F, "(",
        // "1" and ")" become four plain symbols.
        if (i + 1 < n && text[i + 1] == u'(') {
            int close = i + 2;
            // The search stops at the first ")", so brackets do not nest.
            while (close < n && text[close] != u')')
                ++close;
            const float value = argumentValue(text + i + 2, close - (i + 2));
            uint16_t halves[2];
            std::memcpy(halves, &value, sizeof value);
            // "F(1.5)+" gives 0xC6 (0x46 with bit 7 set), then on a little-endian machine 0x0000
            // and 0x3FC0 for 1.5, two zero units, and 0x2B for the plus sign.
            units.insert(units.end(), {static_cast<uint16_t>(c | 0x80), halves[0], halves[1], 0, 0});
            if (close >= n)
                break; // an unclosed "(": its argument was the rest of the text
            i = close + 1;
            continue;
        }
        units.push_back(c);
        ++i;
    }
    units.shrink_to_fit();
    m_program.swap(units);
}

// ---------------------------------------------------------------------------
CLSystem::CLSystem(CGroup* parent, CWorld* world, CVertices* vertices)
    : C3DPersistent(parent, world, vertices), m_info(new CLSystemInfo(this))
{
}

CLSystem::~CLSystem() { m_info = nullptr; }

int CLSystem::read(CStream* stream, int flags, int version)
{
    // A failed base read returns before the description is touched, which then keeps its earlier
    // contents.
    if (const int r = C3DPersistent::read(stream, flags, version); r != kSceneReadOk)
        return r;
    const int r = m_info->read(stream, flags, version);
    // Needs the corners from the base read but nothing from the description, so it runs even when
    // the description failed.
    computeOrientation();
    return r;
}

int CLSystem::write(CStream* stream, int flags, int version)
{
    C3DPersistent::write(stream, flags, version);
    m_info->write(stream, flags, version);
    return 0;
}

void CLSystem::handleAnimationMessage(SAnimationMessage& message) { m_info->handleAnimationMessage(message); }

// The minimum lies above the maximum, so merging this box into another by smallest and largest
// coordinates leaves the other unchanged.
CBox CLSystem::computeBoundingBox() { return CBox(1e10f, 1e10f, 1e10f, -1e10f, -1e10f, -1e10f); }

void CLSystem::computeOrientation()
{
    // Without three usable corners the previous orientation is kept, not reset.
    if (m_cornerCount < 3 || !hasCornerVertex(0) || !hasCornerVertex(1) || !hasCornerVertex(2))
        return;
    const CVector3 n = triangleNormal(getCornerPosition(0), getCornerPosition(1), getCornerPosition(2));
    qel_refptr<C3DTriple> angles = new C3DTriple();
    angles->setDirection(n.x, n.y, n.z);
    m_orientation = angles->getValue();
}
