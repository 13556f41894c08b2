// L-systems of the older world files: CLSystem (a stored object of type
// 0x10000) and its description CLSystemInfo, an axiom, rewrite rules, a list
// of codes and five animated values, the fourth of which is the number of
// rewriting iterations. Whenever the description is read it compiles itself:
// the axiom is rewritten (expandLSystem) and the result is parsed into a
// program of 16-bit symbol units with optional float arguments. Nothing here
// draws an L-system; the program stays with its description. It is not the
// turtle input of the lathe (math/Lathe.h), which is a separate format.
//
//   qel_refptr<CLSystem> plant = new CLSystem(group, world, group->getVertices());
//   plant->read(stream, 0, 18);               // base, description, orientation
//   const std::vector<uint16_t>& p = plant->getInfo()->getProgram();
//
// Program units: a symbol is its 16-bit character code. A symbol followed by
// "(" takes the text up to the next ")" as argument: its unit has bit 7 (0x80)
// set, the next two units hold the argument as a 32-bit float (the bytes of
// the float in memory order) and two zero units follow, five units in all.
// Blanks are left out.
//
// Rewriting is bounded: at most kLSystemMaxIterations iterations and texts of
// at most kLSystemMaxLength characters; a rewrite that would pass either cap
// stops there with a log line and keeps the last complete text.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Persistent.h"
#include "text/QelString.h"

class CLSystem;

// Iterations that a rewrite runs at most.
inline constexpr int kLSystemMaxIterations = 64;
// Characters that a rewritten text holds at most.
inline constexpr int64_t kLSystemMaxLength = int64_t(1) << 20;

// The axiom rewritten iterations times: every character is replaced by the
// replacement of the first rule (in rule order) whose letter equals it, or
// copied when no rule matches. With 0 or fewer iterations the result is
// empty, not the axiom. Iterations above kLSystemMaxIterations are cut to it,
// and an iteration whose text would exceed kLSystemMaxLength is not made;
// each cut writes one log line.
CQelString expandLSystem(const CQelString& axiom, int iterations, const char16_t* letters,
                         const CQelString* replacements, int ruleCount);

class CLSystemInfo : public CQelOBAnimated {
public:
    // Rules after the first this many lines are ignored.
    static constexpr int kMaxRules = 256;
    // Index of the animated value that holds the iteration count.
    static constexpr int kIterationMember = 3;

    // Axiom "F", rules "F=F", the five floats 10, 20, 20, 1 (iterations), 1;
    // a new object code, format 1, no codes, no program.
    explicit CLSystemInfo(CLSystem* owner);
    ~CLSystemInfo() override;

    // The animated part, axiom and rules, int32 n and n entries (int32, code),
    // then compile. A count the bytes left cannot hold is refused with
    // kSceneReadBadValue before anything is allocated; a short stream gives
    // kSceneReadShort. Either way the program is rebuilt from what was read.
    int read(CStream* stream, int flags, int version) override;
    // The animated part, axiom, rules (UTF-16 with length), int32 count and
    // every entry's own record.
    int write(CStream* stream, int flags, int version) override;

    // Rebuilds the program from axiom, rules and the iteration value.
    void compile();

    const CQelString& getAxiom() const { return m_axiom; }
    void setAxiom(const CQelString& axiom) { m_axiom = axiom; }
    const CQelString& getRules() const { return m_rules; }
    void setRules(const CQelString& rules) { m_rules = rules; }
    // The iteration count as stored (a float; compile truncates it toward
    // zero, NaN and negatives give 0).
    CAnimationValueClass_float* iterationValue() const;
    void setIterations(float n);
    // The iteration count that compile uses.
    int getIterationCount() const;

    // The code list (owns its CLMatPos entries).
    CCacheList& codes() { return m_codes; }
    const std::vector<uint16_t>& getProgram() const { return m_program; }
    int getProgramLength() const { return static_cast<int>(m_program.size()); }
    // The text of the last rewrite (what compile parsed).
    const CQelString& getExpanded() const { return m_expanded; }

private:
    CQelString m_axiom;
    CQelString m_rules;
    CCacheList m_codes;
    CQelString m_expanded;
    std::vector<uint16_t> m_program;
};

class CLSystem : public C3DPersistent {
public:
    // The type id of the group record's object factory.
    static constexpr int32_t kTypeId = 0x10000;

    CLSystem(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~CLSystem() override;

    // The stored base, the description (which compiles itself), then the
    // orientation from the plane of corners 0, 1, 2 when they lie in the
    // vertex list (else the angles stay 0). Answers the first failing read's
    // result code.
    int read(CStream* stream, int flags, int version) override;
    // The stored base, then the description.
    int write(CStream* stream, int flags, int version) override;
    // Forwards to the description's animated values.
    void handleAnimationMessage(SAnimationMessage& message) override;
    // Always the empty box, minimum (1e10, 1e10, 1e10) and maximum
    // (-1e10, -1e10, -1e10), wherever the corners lie.
    CBox computeBoundingBox() override;
    void attachToWorld() override {}

    CLSystemInfo* getInfo() const { return m_info.get(); }
    // Angles in degrees about x, y and z.
    CVector3 getOrientation() const { return m_orientation; }
    // The orientation from the plane of corners 0, 1, 2 by the
    // direction-to-angles rule of C3DTriple::setDirection.
    void computeOrientation();

private:
    qel_refptr<CLSystemInfo> m_info;
    CVector3 m_orientation;
};
