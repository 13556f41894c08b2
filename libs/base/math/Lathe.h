// Lathe and turtle meshes: a string of L-system symbols drives a 3D turtle
// that moves and turns through the current matrix of a matrix-call sink and
// sweeps a cross-section (the lathe profile) along its path. Each forward
// step yields one tube segment, drawn as a triangle strip between the
// previous and the new cross-section ring; a profile can also be a box per
// step, a flat ribbon or a V-shaped gutter. Bracketed symbols collect flat
// polygons and cap symbols close a tube. Every primitive goes to a mesh sink.
//
// The profile tables are static and filled by initLatheProfiles (also done on
// first use); the interpreter runs on one thread at a time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "containers/Array.h"
#include "core/QelOB.h"
#include "math/MatrixStack.h"
#include "math/Plane.h"

// The matrix calls the turtle makes; the 3D engine implements them over its
// active matrix stack, CMatrixStackCalls over a MatrixStack.
class CMatrixCallSink {
public:
    virtual ~CMatrixCallSink() = default;
    // Saves the current matrix; false when the stack is full (nothing saved).
    virtual bool pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void loadIdentity() = 0;
    virtual void translate(float x, float y, float z) = 0;
    // Rotations about the x, y and z axes, in degrees.
    virtual void rotate(float x, float y, float z) = 0;
    // The point's position by the current matrix.
    virtual void transformPoint(S3DPoint* p) = 0;
    // The point's normal by the inverse 3 x 3 part of the current matrix
    // (as a row vector, so rotations turn normals like positions).
    virtual void transformNormalInverse(S3DPoint* p) = 0;
};

class CMatrixStackCalls : public CMatrixCallSink {
public:
    explicit CMatrixStackCalls(MatrixStack& stack) : m_stack(stack) {}
    bool pushMatrix() override;
    void popMatrix() override { m_stack.pop(); }
    void loadIdentity() override { m_stack.loadIdentity(); }
    void translate(float x, float y, float z) override { m_stack.translate(x, y, z); }
    void rotate(float x, float y, float z) override { m_stack.rotate(x, y, z); }
    void transformPoint(S3DPoint* p) override;
    void transformNormalInverse(S3DPoint* p) override;

private:
    MatrixStack& m_stack;
};

// Primitive modes handed to the sink.
constexpr int kLatheStrip = 1024; // a triangle strip
constexpr int kLathePolygon = 0;  // one polygon

class LatheMeshSink {
public:
    virtual ~LatheMeshSink() = default;
    // points[first .. first + count - 1] as a strip or one polygon.
    virtual void addPoints(std::span<const S3DPoint> points, int first, int count, int mode, int colour) = 0;
    // A cap over the ring buffer: the points at flag + indices[k].
    virtual void addIndexedPoints(std::span<const S3DPoint> points, int flag, std::span<const int> indices, int count,
                                  int first, int colour, int vertexMode) = 0;
};

// A sink that turns the primitives into triangles: strips pairwise, polygons
// as fans. A cap is the fan over the ring points flag + indices[k] for the
// indices below count (the ring positions of one cross-section); indices
// that fall outside the point array are refused.
class CLatheTriangleCollector : public LatheMeshSink {
public:
    struct Triangle {
        S3DPoint p[3];
        int colour;
    };

    void addPoints(std::span<const S3DPoint> points, int first, int count, int mode, int colour) override;
    void addIndexedPoints(std::span<const S3DPoint> points, int flag, std::span<const int> indices, int count, int first,
                          int colour, int vertexMode) override;

    std::vector<Triangle> triangles;
    int refusedIndices = 0;

private:
    void fan(const std::vector<S3DPoint>& points, int colour);
};

// One symbol of the turtle string; the low 8 bits of the character select
// the command, a symbol without parameter uses the command's default.
struct LatheSymbol {
    uint16_t character = 0;
    float parameter = 0.0f;
    bool hasParameter = false;

    LatheSymbol() = default;
    explicit LatheSymbol(char16_t c) : character(c) {}
    LatheSymbol(char16_t c, float p) : character(c), parameter(p), hasParameter(true) {}
};

// The turtle's state.
struct LatheTurtleState {
    float textureDistance = 0.0f;
    float textureStep = 1.0f;
    float radius = 1.0f;
    float step = 1.0f;
    float angle = 0.0f;
    float widthFactor = 1.0f;
    int32_t profile = 5;
    int32_t colour = 0;
    bool stripParity = true;
};

constexpr int kLatheRingSize = 21;
constexpr int kLatheProfileCount = 16;
constexpr int kLatheProfilePoints = 11;
constexpr int kLatheStackDepth = 32;
constexpr int kLathePolygonPoints = 50;

// One entry of the branch stack: the ring buffer and the turtle state.
class TLatheInfo : public ReferenceQelOB {
public:
    TLatheInfo() : ring(kLatheRingSize) {}
    Array<S3DPoint> ring;
    LatheTurtleState state;
    bool matrixPushed = false;
};

// Fills the profile tables (circles, chamfered squares, ribbon and V).
void initLatheProfiles();
// The eleven points and normals of a chamfered square of parameter x.
// Profiles outside 0 .. 15 are refused.
void setChamferedSquareProfile(int profile, float x);
// The segment count of a profile, -1 outside 0 .. 15.
int getLatheProfileSegments(int profile);
// Point i of a profile: position (x, y) and normal (nx, ny).
void getLatheProfilePoint(int profile, int i, float& x, float& y, float& nx, float& ny);

// Writes one ring into every other entry of the buffer (21 entries),
// starting at parity, transformed by the current matrix.
void emitLatheRing(S3DPoint* ring, CMatrixCallSink& engine, int parity, const LatheTurtleState& state);
// Rewrites and transforms the 24 points of the box table: a box of half size
// b around (0, 0, a).
void emitLatheBox(float a, float b, CMatrixCallSink& engine);
// The box table (24 points, four per face).
std::span<const S3DPoint> getLatheBoxTable();

// Interprets count symbols (at most the array's size). The sink's current
// matrix is the same after the call as before.
void buildLatheMesh(const Array<LatheSymbol>& symbols, int count, CMatrixCallSink& engine, LatheMeshSink& sink,
                    int colourCount, float radius, float step, float angle, float textureStep);
