// Column records and saved entities in their stream form: a fresh record's
// bytes (checked against Python's zlib), the state rules of reading, the
// parked and live entities of a height segment, a record written field by
// field by an independent script, and hostile records that must change
// nothing.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "support/VoxelWorldFixture.h"
#include "system/TestProcesses.h"
#include "voxel/world/SavedEntity.h"

namespace {

using scenetest::FakeEntity;

// The write result is checked with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The bytes are copied out because the stream and its buffer end with this call.
std::vector<uint8_t> bytesOf(const COstrelSegmentData128& record)
{
    CMemoryStream out;
    EXPECT_EQ(record.write(&out, 21), 0);
    return std::vector<uint8_t>(out.getData(), out.getData() + out.getLength());
}

// Hands back the code from read instead of asserting on it, so that tests of refused records can
// compare the exact error. The const_cast is there because the stream's constructor takes a
// writable pointer.
int readInto(COstrelSegmentData128& record, const std::vector<uint8_t>& bytes)
{
    CMemoryStream in(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), false);
    return record.read(&in, 21);
}

std::string script() { return std::string(ORB_SCENEMANAGER_SCRIPTS) + "/segment_writer.py"; }

// The size is an upper limit as well as a guess: data that inflates to more makes uncompress fail,
// while data that inflates to less shortens the result through n. Callers therefore compare
// contents or size afterwards to notice short data.
std::vector<uint8_t> inflated(const Array<unsigned char>& packed, size_t size)
{
    std::vector<uint8_t> out(size);
    uLongf n = uLongf(size);
    EXPECT_EQ(uncompress(out.data(), &n, packed.getData(), uLong(packed.size())), Z_OK);
    out.resize(n);
    return out;
}

class ColumnRecordTest : public scenetest::VoxelWorldFixture {};

} // namespace

TEST_F(ColumnRecordTest, AFreshRecordIsSixteenEmptySegmentsUnsetHeightsAndZlibOfZeroTables)
{
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
    const std::vector<uint8_t> bytes = bytesOf(*record);
    // A segment without entities takes 6 bytes: flags at 0, state at 1 and an int32 entity count
    // at 2. Sixteen of them fill bytes 0 to 95, which is why the heights start at 96. The fixed
    // offsets here hold only while no segment carries entities.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(bytes[size_t(i) * 6], 0) << i;     // flags
        EXPECT_EQ(bytes[size_t(i) * 6 + 1], 1) << i; // state 1: to be generated
        EXPECT_EQ(qel_le::get<int32_t>(&bytes[size_t(i) * 6 + 2]), 0) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qel_le::get<int32_t>(&bytes[96 + size_t(i) * 4]), -1) << i;
    // The four heights end at 96 + 4 * 4 = 112, where the packed length of the generation data
    // stands; the packed bytes follow from 116.
    const uint32_t n1 = qel_le::get<uint32_t>(&bytes[112]);
    // Python's zlib inflates the generation data to 393,216 zero bytes.
    const std::string file = m_folder.file("fresh.col");
    putFile("fresh.col", std::string(bytes.begin(), bytes.end()));
    std::string out;
    // The script is told where the length field stands (112) and inflates the data itself, so a
    // mistake shared by this program's writer and reader would still show. 393,216 is 128 * 128
    // cells of 24 bytes.
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "check", file, "112"}, &out), 0);
    EXPECT_EQ(out, "393216 0\n");
    // Past the 4 length bytes and the n1 packed bytes. From here come the object count, then the
    // packed length n2 of the object table, then its bytes at after + 8.
    const size_t after = 116 + n1;
    EXPECT_EQ(qel_le::get<uint32_t>(&bytes[after]), 0u); // objects
    const uint32_t n2 = qel_le::get<uint32_t>(&bytes[after + 4]);
    const uint8_t emptyZlib[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    ASSERT_EQ(n2, sizeof(emptyZlib));
    EXPECT_EQ(std::memcmp(&bytes[after + 8], emptyZlib, n2), 0);
    // Nothing may trail the object table; an extra field at the end would pass the checks above
    // but not this one.
    EXPECT_EQ(bytes.size(), after + 8 + n2);

    qel_refptr<COstrelSegmentData128> back(new COstrelSegmentData128(nullptr));
    ASSERT_EQ(readInto(*back, bytes), 0);
    EXPECT_EQ(bytesOf(*back), bytes);
}

TEST_F(ColumnRecordTest, MeshedStatesComeBackToBeMeshedAgainAndOthersAsTheyWere)
{
    struct Case {
        int state, written, read;
    };
    // States 0 and 4 are both written as 0, and a stored 0 is read as 3, so a segment that had its
    // mesh when saved does not claim to have one after loading. States 1, 2 and 3 pass through
    // unchanged.
    for (const Case& c : {Case{0, 0, 3}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 3}, Case{4, 0, 3}}) {
        qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
        record->getSegment(5)->setState(c.state);
        // The record is read back into itself below, so a read that left the old work step alone
        // would still show 9 instead of 0.
        record->getSegment(5)->setWorkStep(9);
        const std::vector<uint8_t> bytes = bytesOf(*record);
        // Segment 5 starts at 5 * 6 = 30 because the five before it hold no entities; its state is
        // byte 31.
        EXPECT_EQ(bytes[5 * 6 + 1], c.written) << c.state;
        ASSERT_EQ(readInto(*record, bytes), 0);
        EXPECT_EQ(record->getSegment(5)->getState(), c.read) << c.state;
        EXPECT_EQ(record->getSegment(5)->getWorkStep(), 0);
    }
}

TEST_F(ColumnRecordTest, ASegmentWritesItsParkedEntitiesThenSnapshotsOfTheLiveOnes)
{
    activateBigSegment(CIVector2(0, 0));
    COstrelHeightSegment* s = segment(1, 2, 1);
    // Two parked, three standing in the block's box (32..64, 32..48, 32..64).
    for (const char* name : {"parked1", "parked2"}) {
        // Built directly and not through addLive, so these two never stand in the world. Capturing
        // with false takes the snapshot without removing anything from it.
        qel_refptr<FakeEntity> e(new FakeEntity(name, CVector3(40, 40, 40), CBox(39, 39, 39, 41, 41, 41)));
        qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
        saved->capture(controller.get(), e.get(), false);
        s->addSavedEntities(saved.get());
    }
    entities->addLive("a", CVector3(33, 33, 33));
    entities->addLive("b", CVector3(50, 40, 60));
    // Just below the upper corner (64, 48, 64) of the block, so it still counts as inside, while x
    // = 70 of the next entity falls into the neighbouring block.
    entities->addLive("c", CVector3(63, 47, 63));
    entities->addLive("elsewhere", CVector3(70, 40, 40));

    CMemoryStream out;
    ASSERT_EQ(s->write(&out, 21), 0);
    // The count follows the flags and state bytes: 2 parked plus 3 live make 5.
    EXPECT_EQ(qel_le::get<int32_t>(out.getData() + 2), 5);
    // Writing must not disturb the running world: the live entities stay live, and their snapshots
    // do not join the parked list, or the next save would store them twice.
    EXPECT_EQ(entities->live.size(), 4u);
    EXPECT_EQ(s->getSavedEntitiesCount(), 2);

    out.seek(0, 0);
    qel_refptr<COstrelHeightSegment> back(new COstrelHeightSegment());
    ASSERT_EQ(back->read(&out, 21), 0);
    ASSERT_EQ(back->getSavedEntitiesCount(), 5);
    const char* names[] = {"parked1", "parked2", "a", "b", "c"};
    for (int i = 0; i < 5; ++i) {
        // The records are told apart by turning them back into entities. Parked ones come first in
        // the order they were added, then the live ones.
        qel_refptr<ReferenceQelOB> made = back->getSavedEntities(i)->restore(controller.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(static_cast<FakeEntity*>(made.get())->name, names[i]);
    }
}

TEST_F(ColumnRecordTest, AnEntityRecreatedFromItsRecordIsStoredAsThatRecordWhileItOnlyLivesOnItsOwn)
{
    activateBigSegment(CIVector2(0, 0));
    COstrelHeightSegment* s = segment(1, 2, 1); // box (32..64, 32..48, 32..64)
    // The block as a file holds it: a frog and a parked crate.
    std::vector<uint8_t> stored;
    {
        // A segment of its own, outside the world, produces the bytes, so the world's segment
        // starts without any knowledge of these entities.
        qel_refptr<COstrelHeightSegment> file(new COstrelHeightSegment());
        for (const char* name : {"frog", "crate"}) {
            qel_refptr<FakeEntity> e(new FakeEntity(name, CVector3(40, 40, 40), CBox(39, 39, 39, 41, 41, 41)));
            e->withState = true;
            e->count = 2;
            qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
            saved->capture(controller.get(), e.get(), false);
            file->addSavedEntities(saved.get());
        }
        CMemoryStream out;
        ASSERT_EQ(file->write(&out, 21), 0);
        stored.assign(out.getData(), out.getData() + out.getLength());
    }
    // This lambda returns nothing and may use ASSERT, though a failure leaves just the lambda and
    // not the test. The one below returns bytes and has to use EXPECT.
    const auto read = [&](COstrelHeightSegment* into, const std::vector<uint8_t>& bytes) {
        CMemoryStream in(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), false);
        ASSERT_EQ(into->read(&in, 21), 0);
    };
    const auto written = [&] {
        CMemoryStream out;
        EXPECT_EQ(s->write(&out, 21), 0);
        return std::vector<uint8_t>(out.getData(), out.getData() + out.getLength());
    };
    read(s, stored);
    // Turns the parked records into live entities, which the block goes on linking to the records
    // they came from. The frog is first because its record was stored first.
    s->restoreReady();
    ASSERT_EQ(entities->live.size(), 2u);
    FakeEntity* frog = entities->live[0].get();
    ASSERT_EQ(frog->name, "frog");

    // Moving about inside the block and getting hungry is the frog's own life.
    frog->position = CVector3(55, 45, 33);
    // The box is moved along with the position, one unit to each side of (55, 45, 33), and stays
    // within the block's 32..64, 32..48, 32..64.
    frog->box = CBox(54, 44, 32, 56, 46, 34);
    frog->hunger = 0.75f;
    EXPECT_EQ(written(), stored) << "a frog that only lived on its own changed the block's records";
    // Across into the next block of the big segment: still stored here, and
    // not there.
    frog->position = CVector3(70, 40, 40);
    EXPECT_EQ(written(), stored) << "a frog that wandered into the next block changed its own block's records";
    {
        CMemoryStream out;
        // The frog now stands at x = 70, inside this block's 64..96, but the block it was
        // recreated from still stores it. If both wrote it, the next load would make two frogs.
        ASSERT_EQ(segment(2, 2, 1)->write(&out, 21), 0);
        EXPECT_EQ(qel_le::get<int32_t>(out.getData() + 2), 0) << "the frog was stored twice";
    }

    // What it holds is its state: the snapshot is stored, where it stands.
    struct SCase {
        const char* what;
        std::function<void()> change;
        // The entity count expected at byte 2 of the block. With one more item held there are
        // still 2 records, and the change shows in the bytes alone; in the other two cases the
        // crate is left by itself.
        int records;
    };
    const std::vector<SCase> cases = {
        {"holds one more", [&] { frog->count = 3; }, 2},
        {"left the big segment", [&] { frog->position = CVector3(-70, 40, 40); }, 1},
        {"is gone", [&] { entities->removeEntity(frog); }, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the stored bytes. Without clearing the live list, the
        // entities of the case before would still be there when the next two are restored, and the
        // size check would fail.
        read(s, stored);
        entities->live.clear();
        s->restoreReady();
        ASSERT_EQ(entities->live.size(), 2u);
        // The frog of the previous round went with the cleared list. The changes capture this
        // variable by reference, so it has to point at the new frog before c.change() runs.
        frog = entities->live[0].get();
        c.change();
        const std::vector<uint8_t> now = written();
        EXPECT_NE(now, stored);
        EXPECT_EQ(qel_le::get<int32_t>(now.data() + 2), c.records);
    }

    // Parked as it is when it only lived on its own: its record as read.
    read(s, stored);
    entities->live.clear();
    s->restoreReady();
    entities->live[0]->hunger = 0.5f;
    entities->live[0]->position = CVector3(60, 40, 60);
    for (int y = 0; y < 16; ++y)
        segment(1, y, 1)->setActive(false);
    // With all sixteen heights of column (1, 1) switched off, the block the two entities stand in
    // is inactive as well, so both are parked. The frog's new hunger and place must not reach its
    // record, because neither counts as a change of state.
    s->captureLeaving();
    EXPECT_TRUE(entities->live.empty());
    EXPECT_EQ(written(), stored) << "parking the frog and the crate changed the block's records";
}

TEST_F(ColumnRecordTest, ACapturedRecordRoundTripsItsPlaceBoxAndDescription)
{
    // A half size of 0.25 around the position gives the box checked below, such as 1.5 - 0.25 =
    // 1.25 in x. These values have exact binary forms, so they can be compared without a
    // tolerance.
    FakeEntity* live = entities->addLive("crate", CVector3(1.5f, 2.5f, -3.5f), 0.25f);
    qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
    saved->capture(controller.get(), live, true);
    EXPECT_TRUE(entities->live.empty()); // removed
    CMemoryStream out;
    ASSERT_EQ(saved->write(&out, 0, 21), 0);
    EXPECT_EQ(qel_le::get<int32_t>(out.getData()), 0);
    out.seek(0, 0);
    qel_refptr<COzeSavedEntity> back(new COzeSavedEntity());
    ASSERT_EQ(back->read(&out, 0, 21), 0);
    EXPECT_EQ(back->getReserved(), 0);
    EXPECT_EQ(back->getPosition(), CVector3(1.5f, 2.5f, -3.5f));
    EXPECT_EQ(back->getBox().m_min, CVector3(1.25f, 2.25f, -3.75f));
    EXPECT_EQ(back->getBox().m_max, CVector3(1.75f, 2.75f, -3.25f));
    // Fatal on purpose: memcmp below reads the saved length from both buffers and would run past
    // the end of a shorter one.
    ASSERT_EQ(back->getDescription()->getLength(), saved->getDescription()->getLength());
    EXPECT_EQ(std::memcmp(back->getDescription()->getData(), saved->getDescription()->getData(),
                          size_t(saved->getDescription()->getLength())),
              0);
    EXPECT_FALSE(back->getDescription()->getUserFlag());
}

TEST_F(ColumnRecordTest, ARecordOfAnIndependentWriterReadsBackFieldByField)
{
    const std::string file = m_folder.file("script.col");
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", script(), "column", file}), 0);
    const std::string raw = fileBytes("script.col");
    const std::vector<uint8_t> bytes(raw.begin(), raw.end());
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(controller.get()));
    ASSERT_EQ(readInto(*record, bytes), 0);

    COstrelHeightSegment* s0 = record->getSegment(0);
    EXPECT_TRUE(s0->getGenerated());
    EXPECT_FALSE(s0->getRecalculated());
    EXPECT_TRUE(s0->getPrebuilt());
    EXPECT_EQ(s0->getState(), 2);
    ASSERT_EQ(s0->getSavedEntitiesCount(), 1);
    COzeSavedEntity* e = s0->getSavedEntities(0);
    // A nonzero value shows that the field is kept as read and not reset to the 0 that a fresh
    // capture writes.
    EXPECT_EQ(e->getReserved(), 7);
    EXPECT_EQ(e->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(e->getBox().m_min, CVector3(0.5f, 1.5f, 2.5f));
    EXPECT_EQ(e->getBox().m_max, CVector3(1.5f, 2.5f, 3.5f));
    Array<unsigned char> description(e->getDescription()->getLength());
    std::memcpy(description.getData(), e->getDescription()->getData(), size_t(description.size()));
    EXPECT_EQ(inflated(description, 5), (std::vector<uint8_t>{'c', 'r', 'a', 't', 'e'}));
    EXPECT_TRUE(record->getSegment(1)->getRecalculated());
    EXPECT_EQ(record->getSegment(1)->getState(), 3); // stored 4
    // 9 is not among the states the other tests use; reading turns it into 3, like a stored 4, and
    // does not refuse the record.
    EXPECT_EQ(record->getSegment(2)->getState(), 3); // stored 9
    EXPECT_EQ(record->getSegment(15)->getState(), 1);
    // The four heights all differ, so two fields read in swapped order would be noticed.
    EXPECT_EQ(record->m_heightMin, 10);
    EXPECT_EQ(record->m_heightMax, 20);
    EXPECT_EQ(record->m_heightMin2, 11);
    EXPECT_EQ(record->m_heightMax2, 21);
    // Taken over packed; the bytes inflate to the script's records.
    EXPECT_EQ(record->generationInfo().getState(), ZipArrayStore::StateCompressed);
    const std::vector<uint8_t> cells =
        inflated(record->generationInfo().getCompressedBytes(), size_t(COstrelSegmentData128::kGenerationBytes));
    ASSERT_EQ(cells.size(), size_t(393216));
    for (int z : {0, 5, 127})
        for (int x : {0, 9, 127})
            EXPECT_EQ(qel_le::get<uint32_t>(&cells[size_t(x + 128 * z) * 24]), uint32_t(x + 1000 * z)) << x << z;
    ASSERT_EQ(record->getObjectCount(), 2);
    // The table is opened with beginRead before its entries are fetched, and the matching end()
    // below closes it again.
    ASSERT_TRUE(record->objectInfo().beginRead());
    const TObjectGenInfo& o = record->objectInfo().get(0);
    EXPECT_EQ(o.word, 0x00050003u);
    EXPECT_EQ(o.x, 4);
    // 300 does not fit in one byte, so this fails if the height is read too narrowly.
    EXPECT_EQ(o.y, 300);
    EXPECT_EQ(o.z, 9);
    EXPECT_EQ(record->objectInfo().get(1).x, 127);
    record->objectInfo().end();

    // Written again, the record is the script's (its blocks keep the form
    // they were read in); without their stored form it differs only in the
    // states it reads differently (4 and 9 became 3).
    EXPECT_EQ(bytesOf(*record), bytes);
    // Until this call the segments repeat the bytes they were read from, which would hide the
    // changed states. Dropping that form makes them write from their current values.
    for (int by = 0; by < COstrelSegmentData128::kSegmentCount; ++by)
        record->getSegment(by)->dropStoredForm();
    std::vector<uint8_t> expected = bytes;
    // The first segment's header takes 6 bytes, then its entity follows: 4 reserved bytes, 12 for
    // the position and 24 for the box put the description length at 40, and the description itself
    // at 44.
    const size_t entityBytes = 44 + qel_le::get<uint32_t>(&bytes[6 + 40]);
    // Segment 1 begins after segment 0's header and entity, with its state one byte in. It holds
    // no entities, so segment 2 begins 6 bytes later.
    expected[6 + entityBytes + 1] = 3;
    expected[6 + entityBytes + 6 + 1] = 3;
    EXPECT_EQ(bytesOf(*record), expected);
}

TEST_F(ColumnRecordTest, HostileCountsAndTruncationsAreRefusedAndChangeNothing)
{
    qel_refptr<COstrelSegmentData128> source(new COstrelSegmentData128(nullptr));
    // Makes the good bytes differ from the target, whose height is still -1. If a refused read had
    // already taken over the heights, the before and after comparison would show it.
    source->m_heightMin = 5;
    const std::vector<uint8_t> good = bytesOf(*source);
    const uint32_t n1 = qel_le::get<uint32_t>(&good[112]);
    const size_t objects = 116 + n1;
    struct Case {
        const char* what;
        // 8 is a marker too: the loop below then puts the value at byte 2, the first segment's
        // entity count.
        size_t offset; // 0: truncate to `value` bytes instead
        uint32_t value;
        int result;
    };
    // Counts that are negative or huge are malformed at once. Values that could be real, such as 3
    // entities or 4096 bytes, are accepted as counts and fail as truncated when the data runs out.
    // The cut at 100 falls in the heights, which fill bytes 96 to 111.
    const Case cases[] = {
        {"entity count", 2, 0x7FFFFFFF, kVoxelStreamMalformed},
        {"negative entity count", 2, 0xFFFFFFFF, kVoxelStreamMalformed},
        {"entity count beyond the bytes", 8, 3, kVoxelStreamTruncated},
        {"N1", 112, 0x7FFFFFFF, kVoxelStreamMalformed},
        {"N1 beyond the bytes", 112, 1u << 20, kVoxelStreamTruncated},
        {"object count", objects, 0x7FFFFFFF, kVoxelStreamMalformed},
        {"N2", objects + 4, 0x7FFFFFFF, kVoxelStreamMalformed},
        {"N2 beyond the bytes", objects + 4, 4096, kVoxelStreamTruncated},
        {"cut in the heights", 0, 100, kVoxelStreamTruncated},
        {"cut in the generation data", 0, 200, kVoxelStreamTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        if (c.offset == 0)
            bad.resize(c.value);
        else if (c.offset == 8) {
            // The first segment claims three entities but the next segment's
            // bytes follow.
            qel_le::put<int32_t>(&bad[2], int32_t(c.value));
        } else
            qel_le::put<uint32_t>(&bad[c.offset], c.value);
        qel_refptr<COstrelSegmentData128> target(new COstrelSegmentData128(nullptr));
        // Differs from the state 1 in the source's first segment, so a partly applied segment
        // would be visible as well.
        target->getSegment(0)->setState(2);
        const std::vector<uint8_t> before = bytesOf(*target);
        EXPECT_EQ(readInto(*target, bad), c.result);
        EXPECT_EQ(bytesOf(*target), before);
    }
    // A description length beyond the file, and beyond the cap.
    for (uint32_t length : {1000u, 0xFFFFFFF0u}) {
        CMemoryStream entity;
        qel_refptr<COzeSavedEntity> e(new COzeSavedEntity());
        e->write(&entity, 0, 21);
        // Offset 40 holds the description length. 1000 is more than the stream has; 0xFFFFFFF0
        // would be -16 if taken as a signed number, and must not slip past a limit that way.
        qel_le::put<uint32_t>(entity.getData() + 40, length);
        entity.seek(0, 0);
        EXPECT_LT(e->read(&entity, 0, 21), 0);
        EXPECT_EQ(e->getDescription()->getLength(), 0);
    }
}

TEST_F(ColumnRecordTest, GenerationDataThatDoesNotInflateToTheGridBecomesZerosWithALogLine)
{
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
    std::vector<uint8_t> bytes = bytesOf(*record);
    // A valid zlib stream of 100 bytes in place of the grid.
    std::vector<uint8_t> small(100, 0x11);
    // compressBound gives the largest size the packed form can have; compress then sets n to the
    // size used, and the buffer is cut to it.
    uLongf n = compressBound(100);
    std::vector<uint8_t> packed(n);
    ASSERT_EQ(::compress(packed.data(), &n, small.data(), 100), Z_OK);
    packed.resize(n);
    const uint32_t n1 = qel_le::get<uint32_t>(&bytes[112]);
    // The new record keeps the segments and heights, puts in the new length and stream, and goes
    // on with the old object table from 116 + n1. Its framing is correct throughout, so just the
    // inflated size is wrong.
    std::vector<uint8_t> bad(bytes.begin(), bytes.begin() + 112);
    bad.resize(116);
    qel_le::put<uint32_t>(&bad[112], uint32_t(packed.size()));
    bad.insert(bad.end(), packed.begin(), packed.end());
    bad.insert(bad.end(), bytes.begin() + 116 + n1, bytes.end());
    // Reading succeeds because the packed bytes are taken over without being inflated. The damage
    // comes to light in beginRead below, which is why the log capture can start after this line.
    ASSERT_EQ(readInto(*record, bad), 0);
    testsupport::LogCapture log;
    EXPECT_FALSE(record->generationInfo().beginRead());
    EXPECT_TRUE(record->generationInfo().hasError());
    EXPECT_EQ(record->generationInfo().get(100, 100).word[0], 0u);
    EXPECT_EQ(record->generationInfo().get(0, 0).word[0], 0u);
    record->generationInfo().end();
    // One line in the log, although two cells were fetched after the failure.
    EXPECT_EQ(log.countContaining("compressed array is damaged"), 1);
}
