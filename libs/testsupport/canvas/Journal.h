// The journal of the recording doubles: one list of records, in call order,
// that the recording canvas (and any other recording double of a frame)
// appends to, and that tests query.
//
//   testsupport::Journal journal;
//   testsupport::RecordingCanvas canvas(&journal);
//   ... code under test paints on &canvas ...
//   for (const Record& r : journal.withBitmap(skin))  // what it drew with skin
//       EXPECT_EQ(r.info.blendingmode, 0);
//   EXPECT_EQ(journal.labels(), (std::vector<std::string>{"begin", "A.paint", "end"}));
//
// Each record has a depth: 0 for a call made by the code under test, one more
// for each recorded call that was being carried out when it was made (the
// canvas base builds Draw from DrawSegment, text from its glyph source, a
// rectangle from fills). outer() and the bitmap query keep depth 0 only;
// children(i) gives what record i was made of.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "canvas/DrawInfo.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "math/Vector.h"

class CQelBitmap;

namespace testsupport {

struct Record {
    enum Kind {
        // The primitives of a canvas back end.
        Fill,         // PolygonFill: points, mode, info, pen, brush
        Segment,      // DrawSegment: destination, source, bitmap, info
        Stretch,      // DrawStretch: destination, source, bitmap, info
        Rotate,       // DrawRotate: points = origin, x axis, y axis; texture, bitmap, info
        Quad,         // drawQuad: points = the four corners, info
        TexturedQuad, // drawTexturedQuad: points = the corners, then the four texture points; bitmap, info
        Sprite,       // drawSprite: position (destination.m_min = size), bitmap, info
        ModelView,    // setModelViewMatrix: matrix
        Projection,   // setProjectionMatrix: matrix
        Texture,      // setTextureMatrix: unit, matrix
        // Operations the canvas base builds from primitives.
        Draw,         // Draw: destination = (x, y, x + width, y + height) of the bitmap, bitmap, info
        Repeat,       // DrawRepeat: destination, bitmap, info
        RotateSimple, // DrawRotateSimple: destination, source, points = pivot, angle in value, bitmap, info
        Text,         // textOutChars (TextOutXY ends there): position in points[0], text, font, fontSize, colour,
                      // matrix = the font's matrix (the glyphs are placed through it)
        PushWindow,   // destination = the requested window; accepted
        PopWindow,    // accepted
        RectangleFill, Rectangle, RectangleLine, FrameRect, // destination, pen, brush, info
        // The frame.
        Begin, // beginPaint
        End,   // endPaint
        EndLater, // endPaintLater
        // Free text written by a test or by another recording double.
        Note,
        // A render-state call of the canvas or a call of another recording
        // double (scene manager, shader interface): text is the call written
        // as name(arguments), e.g. "setDepthMode(12)", "bindTexture(0,none)";
        // args holds the numbers, bitmap a bound bitmap.
        Call,
    };

    Kind kind = Note;
    int depth = 0;
    std::vector<CVector2> points;
    int mode = 0;
    int unit = 0;
    float value = 0.0f;
    bool accepted = true;
    CRect destination, source;
    CMatrix matrix;
    CValueRect texture;
    CQelBitmap* bitmap = nullptr;
    DrawInfo info;
    CVector4 pen;    // the pen's colour and alpha at the call (rectangles, fills)
    CVector4 brush;  // the brush's colour and alpha at the call (rectangles, fills)
    CVector4 colour; // Text: the font's colour and alpha
    std::string text; // Text: the characters (UTF-8); Note: the note
    std::string font; // Text: the font's name (UTF-8)
    std::vector<float> args; // Call: the numeric arguments
    float fontSize = 0.0f;

    bool isPrimitive() const { return kind <= Texture; }
    bool drawsBitmap() const { return bitmap != nullptr; }
};

// A number as call records write it: the shortest text that reads back as
// the same float ("12", "-0.5", "nan").
std::string callNumber(float value);

// The name of a kind in lower case ("fill", "segment", ..., "begin", "end").
const char* kindName(Record::Kind kind);

class Journal {
public:
    Record& add(Record::Kind kind, int depth = 0);
    void note(std::string text);
    void clear() { records.clear(); }
    bool empty() const { return records.empty(); }
    size_t size() const { return records.size(); }
    const Record& operator[](size_t i) const { return records[i]; }

    // Records of a kind at any depth, and their number.
    std::vector<Record> all(Record::Kind kind) const;
    int count(Record::Kind kind) const;
    // The records made by the code under test (depth 0), of every kind or of one.
    std::vector<Record> outer() const;
    std::vector<Record> outer(Record::Kind kind) const;
    // The calls of the code under test that drew the bitmap.
    std::vector<Record> withBitmap(const CQelBitmap* bitmap) const;
    // The back end's primitives at any depth, in order.
    std::vector<Record> primitives() const;
    // The records made while record `index` was carried out.
    std::vector<Record> children(size_t index) const;
    // One line per record: the text for notes and calls, else the kind's name.
    std::vector<std::string> labels() const;
    // The texts of the calls, in order; with a prefix only the calls whose
    // text starts with it ("set", "shader.", ...).
    std::vector<std::string> calls(const std::string& prefix = {}) const;
    // Appends a call record: name(a0,a1,...) with the numbers written in
    // their shortest form.
    Record& call(const std::string& name, std::initializer_list<float> args = {}, int depth = 0);

    std::vector<Record> records;
};

} // namespace testsupport
