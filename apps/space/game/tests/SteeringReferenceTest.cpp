/*
 * Replays recorded steering results against the game's own behaviours. The reference text is
 * parsed into cases of a kind and a flat run of numbers, which a cursor then consumes strictly in
 * order, so the reads in each branch of the test define the file's layout. One fixture entity, its
 * flock mates and the fixed values wired into the behaviours are shared by all cases, so every
 * case has to overwrite the state it depends on before the behaviour thinks. The last three
 * numbers are the expected vector, compared with a small tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/ValueText.h"
#include "math/Rotation.h"
#include "math/Vector.h"
#include "steering/Flocking.h"
#include "steering/SeekBehaviours.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/SteeringWorld.h"
#include "text/StringList.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// One line of the reference file: its kind and its numbers.
struct ReferenceCase {
    std::string kind;
    std::vector<float> numbers;
    int line = 0;
};

// The cases of tests/data/steering_reference.txt, read with the project's
// text list and number scanner; the first line names the package version.
std::vector<ReferenceCase> readReference(std::string& header)
{
    qel_refptr<CStringList> lines(new CStringList());
    lines->loadFromFile(fromUtf8(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/steering_reference.txt"));
    std::vector<ReferenceCase> cases;
    for (int i = 0; i < lines->size(); ++i) {
        const std::string text = toUtf8(lines->getConst(i));
        if (i == 0) {
            header = text;
            continue;
        }
        if (text.empty())
            continue;
        ReferenceCase c;
        c.line = i + 1;
        std::string_view rest(text);
        const size_t blank = rest.find(' ');
        c.kind = std::string(rest.substr(0, blank));
        // The rest keeps its leading blank: "seek 1 2" gives the kind "seek" and the rest " 1 2".
        // A line without a blank gives a kind with no numbers.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
        while (!rest.empty()) {
            double value = 0;
            const size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos)
                break;
            rest = rest.substr(start);
            // Parsing ends at the first token that doesn't start with a number, and whatever
            // follows it on the line is dropped. The shortened case then shows up in the
            // comparison, not here.
            if (!qel_text::parseLeadingDouble(rest, value))
                break;
            c.numbers.push_back(static_cast<float>(value));
            // Skips to the next blank rather than to the end of the parsed number, so characters
            // glued to a number are passed over with it.
            const size_t next = rest.find(' ');
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// Reads the numbers of a case in order.
struct Cursor {
    const std::vector<float>& n;
    size_t at = 0;
    // Reading past the end yields NAN without moving on. The expected vector is read last, so a
    // case that is too short ends in a NAN there, and EXPECT_NEAR fails on it.
    float next() { return at < n.size() ? n[at++] : NAN; }
    CVector3 vector()
    {
        // x and y are read in their own statement because the order in which function arguments
        // are evaluated is unspecified; three next() calls in the constructor call could swap
        // components.
        const float x = next(), y = next();
        return CVector3(x, y, next());
    }
    bool done() const { return at == n.size(); }
};

// Within 1e-5 of the reference, relative to its size (absolute below 1).
void expectAgrees(const CVector3& ours, const CVector3& theirs)
{
    // An expected vector of length 50 allows 5e-4 per component, one of length 0.2 allows 1e-5.
    const float tolerance = 1e-5f * std::max(1.0f, theirs.length());
    EXPECT_NEAR(ours.x, theirs.x, tolerance);
    EXPECT_NEAR(ours.y, theirs.y, tolerance);
    EXPECT_NEAR(ours.z, theirs.z, tolerance);
}

// Upper limit for the mates a flock case may place; the test checks the count against it before
// indexing.
constexpr int kMates = 8;

struct SteeringReferenceTest : ::testing::Test, gametest::SteeringWorld {
    SteeringReferenceTest()
    {
        addFlock();
        seek = add<SeekModul>(u"seek");
        flee = add<FleeModul>(u"flee");
        for (SpeedBehaviour* b : {static_cast<SpeedBehaviour*>(seek), static_cast<SpeedBehaviour*>(flee)}) {
            b->setFlat(false);
            // The behaviours get the addresses of fixture members, so a case changes their input
            // by assigning to value, with no rewiring.
            b->setTarget(&target);
            b->setSpeed(&speed);
        }
        flee->setDistance(&distance);
        separation = add<SeperationModul>(u"separation");
        alignment = add<AlignmentModul>(u"alignment");
        cohesion = add<CohesionModul>(u"cohesion");
        cohesion->setSpeed(&speed);
        for (FlockingBehaviour* b : {static_cast<FlockingBehaviour*>(separation),
                                     static_cast<FlockingBehaviour*>(alignment),
                                     static_cast<FlockingBehaviour*>(cohesion)}) {
            b->setFlat(false);
            b->setSenseUnit(flock);
            b->setMaxDistance(&radius);
        }
        // Every member senses every other; members a case does not use stand
        // far out of reach.
        self = spawnFlockMember(CVector3(0, 0, 0));
        for (int i = 0; i < kMates; ++i)
            mates.push_back(spawnFlockMember(CVector3(static_cast<float>(i), 0, 1)));
    }
    void face(Entity* entity, const CVector3& direction)
    {
        bodyOf(entity)->rotation.angles = directionToEulerAngles(direction);
    }
    // The flock of the case: the count, the entity's position, then what
    // the kind reads.
    void placeFlock(Cursor& in, int& count)
    {
        // The reads here must stay in this order and come before those of the kind's branch, since
        // all share one cursor.
        radius.value = in.next();
        count = static_cast<int>(in.next());
        bodyOf(self)->position = in.vector();
        // Clears the velocity left by an earlier case; cohesion sets its own afterwards.
        bodyOf(self)->velocity = CVector3(0, 0, 0);
        // Parks all mates again at x = 1000, 1010 and so on up to 1070, so positions from the
        // previous case don't linger. The branches then move the first count mates back in.
        for (int i = 0; i < kMates; ++i)
            bodyOf(mates[static_cast<size_t>(i)])->position = CVector3(1000.0f + 10 * i, 0, 0);
    }

    SeekModul* seek;
    FleeModul* flee;
    SeperationModul* separation;
    AlignmentModul* alignment;
    CohesionModul* cohesion;
    EntityInstance* self;
    std::vector<EntityInstance*> mates;
    gametest::FixedValue<CVector3> target{CVector3()};
    gametest::FixedValue<float> speed{1}, distance{1}, radius{1};
};

TEST_F(SteeringReferenceTest, AgreesWithAnIndependentSteeringLibrary)
{
    std::string header;
    const std::vector<ReferenceCase> cases = readReference(header);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(header.rfind("# yuka ", 0), 0u) << header;
    ASSERT_EQ(cases.size(), 200u);
    // Cases seen per kind, in the order seek, flee, separation, alignment, cohesion.
    int kinds[5] = {};
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.kind);
        Cursor in{c.numbers};
        CVector3 ours;
        if (c.kind == "seek" || c.kind == "flee") {
            const bool seeking = c.kind == "seek";
            ++kinds[seeking ? 0 : 1];
            bodyOf(self)->position = in.vector();
            bodyOf(self)->velocity = in.vector();
            target.value = in.vector();
            speed.value = in.next();
            // Flee cases carry one number more than seek cases, between the speed and the expected
            // vector.
            if (!seeking)
                distance.value = in.next();
            BaseAIMovementModul* behaviour = seeking ? static_cast<BaseAIMovementModul*>(seek) : flee;
            behaviour->think(self, 0.1);
            ours = behaviour->getValue(self);
        } else {
            int count = 0;
            placeFlock(in, count);
            ASSERT_LE(count, kMates);
            BaseAIMovementModul* behaviour = nullptr;
            if (c.kind == "separation") {
                ++kinds[2];
                behaviour = separation;
                for (int i = 0; i < count; ++i)
                    bodyOf(mates[static_cast<size_t>(i)])->position = in.vector();
            } else if (c.kind == "alignment") {
                ++kinds[3];
                behaviour = alignment;
                // The entity's own direction comes first, then position and direction alternate
                // for each mate.
                face(self, in.vector());
                for (int i = 0; i < count; ++i) {
                    bodyOf(mates[static_cast<size_t>(i)])->position = in.vector();
                    face(mates[static_cast<size_t>(i)], in.vector());
                }
            } else if (c.kind == "cohesion") {
                ++kinds[4];
                behaviour = cohesion;
                bodyOf(self)->velocity = in.vector();
                speed.value = in.next();
                for (int i = 0; i < count; ++i)
                    bodyOf(mates[static_cast<size_t>(i)])->position = in.vector();
            }
            // Reached with a null pointer when no branch knew the kind; the assertion leaves the
            // test before the pointer is used.
            ASSERT_NE(behaviour, nullptr) << "unknown kind";
            behaviour->think(self, 0.1);
            ours = behaviour->getValue(self);
            // The library normalises the cohesion force: its direction is
            // what is compared.
            if (behaviour == cohesion)
                ours.normalize();
        }
        const CVector3 theirs = in.vector();
        // Catches a case with too many numbers; too few are caught by the NAN from the cursor.
        ASSERT_TRUE(in.done()) << "numbers left over";
        expectAgrees(ours, theirs);
    }
    // Five kinds of 40 make up the 200 cases, so a surplus of one kind can't hide a shortage of
    // another.
    for (int count : kinds)
        EXPECT_EQ(count, 40);
}

} // namespace
