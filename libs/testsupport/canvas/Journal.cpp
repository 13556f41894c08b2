/*
 * Appends records to one vector in call order and answers queries by scanning it from the front,
 * so results keep that order. New records go through add, directly or by way of note and call,
 * with the depth the caller passes. The queries hand back copies, which outlive later changes to
 * the journal, while add and call return a reference into the vector itself.
 */
#include "canvas/Journal.h"

#include <charconv>

namespace testsupport {

const char* kindName(Record::Kind kind)
{
    switch (kind) {
    case Record::Fill: return "fill";
    case Record::Segment: return "segment";
    case Record::Stretch: return "stretch";
    case Record::Rotate: return "rotate";
    case Record::Quad: return "quad";
    case Record::TexturedQuad: return "texturedQuad";
    case Record::Sprite: return "sprite";
    case Record::ModelView: return "modelView";
    case Record::Projection: return "projection";
    case Record::Texture: return "texture";
    case Record::Draw: return "draw";
    case Record::Repeat: return "repeat";
    case Record::RotateSimple: return "rotateSimple";
    case Record::Text: return "text";
    case Record::PushWindow: return "pushWindow";
    case Record::PopWindow: return "popWindow";
    case Record::RectangleFill: return "rectangleFill";
    case Record::Rectangle: return "rectangle";
    case Record::RectangleLine: return "rectangleLine";
    case Record::FrameRect: return "frameRect";
    case Record::Begin: return "begin";
    case Record::End: return "end";
    case Record::EndLater: return "end later";
    case Record::Note: return "note";
    case Record::Call: return "call";
    }
    // With no default label, a compiler can warn when a new kind has no name here.
    return "?";
}

// The reference holds only until the next append, because growth can move the elements. Fill in
// the record before anything else is added.
Record& Journal::add(Record::Kind kind, int depth)
{
    Record& r = records.emplace_back();
    r.kind = kind;
    r.depth = depth;
    return r;
}

void Journal::note(std::string text) { add(Record::Note).text = std::move(text); }

std::vector<Record> Journal::all(Record::Kind kind) const
{
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

int Journal::count(Record::Kind kind) const
{
    int n = 0;
    for (const Record& r : records)
        n += r.kind == kind;
    return n;
}

std::vector<Record> Journal::outer() const
{
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.depth == 0)
            out.push_back(r);
    return out;
}

std::vector<Record> Journal::outer(Record::Kind kind) const
{
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.depth == 0 && r.kind == kind)
            out.push_back(r);
    return out;
}

std::vector<Record> Journal::withBitmap(const CQelBitmap* bitmap) const
{
    std::vector<Record> out;
    // A null argument matches nothing. Depth 0 keeps the Segment below a Draw from reporting the
    // same bitmap twice.
    for (const Record& r : records)
        if (r.depth == 0 && r.bitmap && r.bitmap == bitmap)
            out.push_back(r);
    return out;
}

std::vector<Record> Journal::primitives() const
{
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.isPrimitive())
            out.push_back(r);
    return out;
}

std::vector<Record> Journal::children(size_t index) const
{
    std::vector<Record> out;
    if (index >= records.size())
        return out;
    const int depth = records[index].depth;
    // The run ends at the first record no deeper than the parent. With depths 0,1,2,1,0, index 0
    // yields records 1 to 3, grandchildren included, and index 1 yields record 2.
    for (size_t i = index + 1; i < records.size() && records[i].depth > depth; ++i)
        out.push_back(records[i]);
    return out;
}

std::vector<std::string> Journal::labels() const
{
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const Record& r : records)
        out.emplace_back(r.kind == Record::Note || r.kind == Record::Call ? r.text : std::string(kindName(r.kind)));
    return out;
}

std::vector<std::string> Journal::calls(const std::string& prefix) const
{
    std::vector<std::string> out;
    // A text shorter than the prefix compares unequal; the empty default prefix matches every
    // call.
    for (const Record& r : records)
        if (r.kind == Record::Call && r.text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(r.text);
    return out;
}

std::string callNumber(float value)
{
    char buffer[32];
    // to_chars writes no terminator, so the string is cut at the returned end pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

Record& Journal::call(const std::string& name, std::initializer_list<float> args, int depth)
{
    Record& r = add(Record::Call, depth);
    r.args.assign(args.begin(), args.end());
    r.text = name + "(";
    // Arguments 1, 2 and 0.5 for scale give "scale(1,2,0.5)"; an empty list gives "scale()".
    for (size_t i = 0; i < r.args.size(); ++i)
        r.text.append(i ? "," : "").append(callNumber(r.args[i]));
    r.text += ")";
    return r;
}

} // namespace testsupport
