// The fixed-function texture stages of the OpenGL canvas: per unit a bound
// bitmap, the texture environment with the combine stage, four coordinate
// generators and a texture matrix. Values live in the render-state record;
// a stage is sent whole the first time it is touched after a 3D mode was
// entered, single values afterwards, and a value equal to the stored one is
// not sent at all.
#include <algorithm>
#include <cstring>
#include <string>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasShared.h"
#include "gl/GLCanvas.h"
#include "gl/texture/GLBitmap.h"

namespace glcanvas {

GLenum textureTargetOfKind(int kind, const SGLCanvasExtensions& ext)
{
    switch (kind) {
    case 0: return GL_TEXTURE_1D;
    case 1: return GL_TEXTURE_2D;
    // The 0 makes callers skip glEnable, glDisable and glBindTexture, which would raise an error
    // for a target the driver does not know.
    case 2: return ext.texture3D ? GL_TEXTURE_3D : 0;
    case 3: return ext.cubeMap ? GL_TEXTURE_CUBE_MAP : 0;
    default: return 0;
    }
}

bool textureStillBound(CQelBitmap* bound, uint64_t serial, CQelBitmap* bitmap)
{
    // A different pointer settles it. When the pointers are equal, the rest checks whether the
    // picture's texture changed since the bind.
    if (bound != bitmap)
        return false;
    auto* gl = dynamic_cast<CGLBitmap*>(bitmap);
    // Reached for two nulls as well as for the same picture of another class. Neither has a
    // texture serial to compare, so equal pointers are enough, and unbinding an empty unit sends
    // nothing.
    if (!gl)
        return true;
    auto* object = dynamic_cast<CBaseGLObject*>(gl->getTextureObject());
    // Without a texture object the answer holds just for serial 0, the value bindTexture records
    // before it binds.
    if (!object)
        return serial == 0;
    return object->isCreated() && !object->isDirty() && object->getTextureSerial() == serial;
}

} // namespace glcanvas

namespace {

using glcanvas::textureStillBound;
using glcanvas::textureTargetOfKind;

const GLenum kGenCaps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
const GLenum kGenCoords[4] = {GL_S, GL_T, GL_R, GL_Q};

// The modes in which the texture environment is sent. In the others, setters that go through
// stageSetterSends just store their value, and applyTextureStage leaves the environment out.
bool sendingMode(int mode) { return mode == 0 || mode == 1 || mode == 3 || mode == 4; }

// Every target the canvas switches on a unit.
void disableAllTargets(const SGLCanvasExtensions& ext, GLenum except = 0)
{
    for (int kind = 0; kind < 4; ++kind) {
        const GLenum target = textureTargetOfKind(kind, ext);
        if (target && target != except)
            ORB_GL(glDisable)(target);
    }
}

// False means there is nothing valid to send: an unknown mode, or mode 5 without the combine
// extension. out is then left unchanged.
bool envModeOf(int mode, bool combine, GLint& out)
{
    switch (mode) {
    case 0: out = GL_DECAL; return true;
    case 1: out = GL_REPLACE; return true;
    case 2: out = GL_MODULATE; return true;
    case 3: out = GL_BLEND; return true;
    case 4: out = GL_ADD; return true;
    case 5:
        if (!combine)
            return false;
        out = GL_COMBINE;
        return true;
    default: return false;
    }
}

// Combine operations; the dot products only with their extension and only
// for colour (OpenGL has none for alpha).
bool combineOperationOf(int code, bool dot3, bool alpha, GLint& out)
{
    static const GLint table[8] = {GL_REPLACE, GL_MODULATE,    GL_ADD,          GL_ADD_SIGNED,
                                   GL_INTERPOLATE, GL_SUBTRACT, GL_DOT3_RGB_EXT, GL_DOT3_RGBA_EXT};
    if (code < 0 || code > 7)
        return false;
    if (code >= 6 && (!dot3 || alpha))
        return false;
    out = table[code];
    return true;
}

// A code packs two choices: code % 8 picks the source and code / 8 the operand. Code 13 gives
// source 5, GL_CONSTANT, and operand 1, GL_ONE_MINUS_SRC_COLOR. Code 23 gives GL_PREVIOUS with
// GL_SRC_ALPHA. For alpha, codes below 16 are refused because their operands read colour.
bool combineSourceOf(int code, bool alpha, GLint& source, GLint& operand)
{
    static const GLint sources[8] = {GL_TEXTURE,  GL_TEXTURE0, GL_TEXTURE1,       GL_TEXTURE2,
                                     GL_TEXTURE3, GL_CONSTANT, GL_PRIMARY_COLOR, GL_PREVIOUS};
    static const GLint operands[4] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    if (code < 0 || code > 31)
        return false;
    const int op = code / 8;
    // Alpha arguments take alpha operands only.
    if (alpha && op < 2)
        return false;
    source = sources[code % 8];
    operand = operands[op];
    return true;
}

// OpenGL takes the scales 1, 2 and 4 only.
bool validScale(float s) { return s == 1.0f || s == 2.0f || s == 4.0f; }

// Exact comparison without a tolerance. A value holding a NaN never equals the stored one, so it
// is sent again on each call.
bool equal4(const float* a, const CVector4& b) { return a[0] == b.x && a[1] == b.y && a[2] == b.z && a[3] == b.w; }

void store4(float* to, const CVector4& v)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
    to[3] = v.w;
}

// 0 stands for no bitmap or one that is not an OpenGL picture. Callers read it after bindObject,
// so that it describes the texture as the bind left it.
uint64_t serialOf(CQelBitmap* bitmap)
{
    auto* gl = dynamic_cast<CGLBitmap*>(bitmap);
    return gl ? gl->getTextureSerial() : 0;
}

// Only OpenGL pictures have a texture object. Any other (a software
// picture, made before the OpenGL picture maker was registered) binds
// nothing and its faces come out black: said once per canvas, so that the
// cause shows in the log instead of as black faces.
void bindObject(CQelBitmap* bitmap, bool& reported)
{
    // The bind acts on the active texture unit, so the caller must have selected the unit before.
    if (auto* gl = dynamic_cast<CGLBitmap*>(bitmap)) {
        gl->bind();
        return;
    }
    if (!bitmap || reported)
        return;
    reported = true;
    qelLogLine("OpenGL canvas: a picture that is not an OpenGL picture (" + std::to_string(bitmap->getWidth()) + " x " +
               std::to_string(bitmap->getHeight()) +
               ") cannot be bound as a texture and draws black; the OpenGL picture maker must be registered "
               "(registerGLResourceCreator) before the first picture is made");
}

} // namespace

CQelBitmap* CGLCanvas::getBoundTexture(int unit) const
{
    // The limit is the size of the record, not the number of units the driver offers. The stage
    // keeps its reference, so a caller that holds the pointer past the next bind needs one of its
    // own.
    return unit >= 0 && unit < kMaxTextureUnits ? m_stageBitmaps[unit].get() : nullptr;
}

// Decides how a changed value reaches OpenGL. True means the unit is selected and the caller must
// send its single value. False means there is nothing left for the caller to send: the mode or the
// unit does not send, or the whole stage has just gone out. Callers must store the new value in
// the record before they ask, because applyTextureStage reads it from there. They also rule out
// negative units themselves.
bool CGLCanvas::stageSetterSends(int unit)
{
    if (!sendingMode(m_drawMode) || unit >= m_textureUnitCount)
        return false;
    if (!(m_appliedState & appliedStageBit(unit))) {
        applyTextureStage(unit);
        return false;
    }
    selectTextureUnit(unit);
    return true;
}

// Sends one generator from the record to the active unit. It does not select the unit, so both
// callers do that first.
void CGLCanvas::sendTexGen(int unit, int coordinate)
{
    const STexGen& gen = m_state.textureStages[unit].texGen[coordinate];
    const GLenum cap = kGenCaps[coordinate], coord = kGenCoords[coordinate];
    switch (gen.mode) {
    case 0: ORB_GL(glDisable)(cap); break;
    case 1:
        ORB_GL(glTexGenfv)(coord, GL_OBJECT_PLANE, gen.plane);
        ORB_GL(glTexGeni)(coord, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        ORB_GL(glEnable)(cap);
        break;
    case 2:
        // OpenGL multiplies an eye plane by the inverse of the modelview matrix current at this
        // call, so the matrix in force now is part of the result.
        ORB_GL(glTexGenfv)(coord, GL_EYE_PLANE, gen.plane);
        ORB_GL(glTexGeni)(coord, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        ORB_GL(glEnable)(cap);
        break;
    case 3:
    case 4:
        // OpenGL has these for S, T and R only.
        if (m_extensions.cubeMap && coordinate < 3) {
            ORB_GL(glTexGeni)(coord, GL_TEXTURE_GEN_MODE, gen.mode == 3 ? GL_REFLECTION_MAP : GL_NORMAL_MAP);
            ORB_GL(glEnable)(cap);
        } else {
            // Switched off rather than skipped, since a generator enabled by an earlier mode would
            // otherwise keep running for this coordinate.
            ORB_GL(glDisable)(cap);
        }
        break;
    case 5:
        // Sphere maps exist for S and T only.
        if (coordinate < 2) {
            ORB_GL(glTexGeni)(coord, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            ORB_GL(glEnable)(cap);
        } else {
            ORB_GL(glDisable)(cap);
        }
        break;
    default: break;
    }
}

// Sends the arguments first to first + count - 1, cut off at the third, from the record to the
// active unit. The codes must therefore be stored, and the unit selected, before the call.
void CGLCanvas::sendCombineSources(int unit, bool alpha, int first, int count)
{
    static const GLenum rgbSources[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
    static const GLenum rgbOperands[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static const GLenum alphaSources[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
    static const GLenum alphaOperands[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    const STextureStage& stage = m_state.textureStages[unit];
    const int32_t* codes = alpha ? stage.combineAlphaArgs : stage.combineColorArgs;
    for (int i = first; i < first + count && i < 3; ++i) {
        GLint source = 0, operand = 0;
        // A code that cannot be translated is passed over, and OpenGL keeps the source and operand
        // it had for this argument.
        if (!combineSourceOf(codes[i], alpha, source, operand))
            continue;
        ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, alpha ? alphaSources[i] : rgbSources[i], source);
        ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, alpha ? alphaOperands[i] : rgbOperands[i], operand);
    }
}

// Sends everything the record holds for one unit: targets and bitmap, texture matrix, generators
// and, in a sending mode, the environment. The setters call it on the first touch of a stage and
// afterwards send single values.
void CGLCanvas::applyTextureStage(int unit)
{
    if (unit < 0 || unit >= m_textureUnitCount)
        return;
    // From here on the setters treat the stage as known to OpenGL and send just what changes.
    m_appliedState |= appliedStageBit(unit);
    selectTextureUnit(unit);
    STextureStage& stage = m_state.textureStages[unit];

    if (CQelBitmap* bitmap = m_stageBitmaps[unit].get()) {
        const int kind = bitmap->getBitmapMode();
        if (kind >= 0 && kind <= 3) {
            const GLenum target = textureTargetOfKind(kind, m_extensions);
            // With several targets enabled on a unit, fixed-function OpenGL samples the highest
            // ranking one: cube map, then 3D, 2D and 1D. A 3D target left on would hide a 2D
            // bitmap, so the others go off first.
            disableAllTargets(m_extensions, target);
            if (target)
                ORB_GL(glEnable)(target);
            bindObject(bitmap, m_reportedForeignBitmap);
            m_stageSerials[unit] = serialOf(bitmap);
        }
    } else {
        disableAllTargets(m_extensions);
    }

    // Each unit has a texture matrix of its own, and this mode addresses the one of the active
    // unit. The unit must therefore be selected before the load. The mode then returns to
    // modelview, so that later matrix calls do not land in the texture matrix.
    ORB_GL(glMatrixMode)(GL_TEXTURE);
    CMatrix matrix;
    std::copy(stage.textureMatrix, stage.textureMatrix + 16, matrix.m);
    loadGLMatrix(matrix);
    ORB_GL(glMatrixMode)(GL_MODELVIEW);

    for (int coordinate = 0; coordinate < 4; ++coordinate)
        sendTexGen(unit, coordinate);

    if (sendingMode(m_drawMode)) {
        switch (stage.envMode) {
        case 0: ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); break;
        case 1: ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
        case 2: ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
        case 3:
            ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
            // The environment colour takes part in blend, and in combine as GL_CONSTANT, so it
            // goes out with these two modes.
            ORB_GL(glTexEnvfv)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, stage.envColor);
            break;
        case 4: ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
        case 5:
            if (m_extensions.envCombine) {
                ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
                ORB_GL(glTexEnvfv)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, stage.envColor);
                GLint operation = 0;
                // A refused operation, such as a dot product without its extension, is not sent,
                // and the one OpenGL had stays in force.
                if (combineOperationOf(stage.combineFunctionRgb, m_extensions.envDot3, false, operation))
                    ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_COMBINE_RGB, operation);
                if (combineOperationOf(stage.combineFunctionAlpha, m_extensions.envDot3, true, operation))
                    ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, operation);
                if (validScale(stage.colorScale))
                    ORB_GL(glTexEnvf)(GL_TEXTURE_ENV, GL_RGB_SCALE, stage.colorScale);
                if (validScale(stage.alphaScale))
                    ORB_GL(glTexEnvf)(GL_TEXTURE_ENV, GL_ALPHA_SCALE, stage.alphaScale);
                sendCombineSources(unit, false, 0, 3);
                sendCombineSources(unit, true, 0, 3);
            } else {
                // Without the combine extension the stage shows the plain texture, and the combine
                // values stay in the record unsent.
                ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            }
            break;
        default: break;
        }
    }
    // A stage sent in the middle of 3D drawing leaves OpenGL on the matrix
    // the canvas has selected.
    if ((m_drawMode == 0 || m_drawMode == 1) && !m_in2D && m_matrixMode != 0)
        selectMatrixMode();
}

// ---------------------------------------------------------------------------
// Binding

void CGLCanvas::bindTexture(int unit, CQelBitmap* bitmap)
{
    // Unlike the environment setters, a bind goes to OpenGL in every draw mode. It does not mark
    // the stage as sent, so a later applyTextureStage enables and binds the same bitmap again.
    if (unit < 0 || unit >= m_textureUnitCount)
        return;
    // Triangles collected for 2D drawing use what unit 0 has now.
    const bool batch2D = unit == 0 && (m_in2D || m_drawMode == 3 || m_drawMode == 4);
    if (batch2D)
        flushBatch();
    // The flag is cleared and the unit emptied first. The record then holds null, so the
    // comparison below cannot take the same bitmap for still bound, and the full path with enable
    // and bind runs. The inner call passes null and so cannot come back here.
    if (bitmap && bitmap->isChangePending()) {
        bitmap->setChangePending(false);
        bindTexture(unit, nullptr);
    }
    // Held until the end: the old bitmap's kind is read after the record
    // changed.
    qel_refptr<CQelBitmap> old = m_stageBitmaps[unit];
    // Also ends the call when null meets an empty unit. A batch flushed above stays flushed.
    if (textureStillBound(old.get(), m_stageSerials[unit], bitmap))
        return;
    selectTextureUnit(unit);
    // Keeps the three records of the unit in step. The serial is 0 until the bind is done, so no
    // serial of the previous bitmap remains beside the new one.
    auto record = [&](CQelBitmap* b) {
        m_stageBitmaps[unit] = b;
        m_state.textureStages[unit].boundBitmap = b;
        m_stageSerials[unit] = 0;
    };
    bool done = false;
    if (old) {
        // Bitmaps of the same kind share a target that is already enabled, so exchanging the
        // texture object is enough.
        if (bitmap && bitmap->getBitmapMode() == old->getBitmapMode()) {
            record(bitmap);
            bindObject(bitmap, m_reportedForeignBitmap);
            m_stageSerials[unit] = serialOf(bitmap);
            done = true;
        } else if (const GLenum target = textureTargetOfKind(old->getBitmapMode(), m_extensions)) {
            // The kind changes or the unit is emptied. When a cube map follows a 2D bitmap,
            // GL_TEXTURE_2D is unbound and disabled here, and GL_TEXTURE_CUBE_MAP is enabled
            // below.
            ORB_GL(glBindTexture)(target, 0);
            ORB_GL(glDisable)(target);
        }
    }
    if (!done) {
        record(bitmap);
        if (bitmap) {
            if (const GLenum target = textureTargetOfKind(bitmap->getBitmapMode(), m_extensions))
                ORB_GL(glEnable)(target);
            bindObject(bitmap, m_reportedForeignBitmap);
            m_stageSerials[unit] = serialOf(bitmap);
        }
    }
    if (batch2D) {
        // The 2D batch's view of unit 0 follows what the stage did.
        const bool is2D = bitmap && bitmap->getBitmapMode() == CQelBitmap::Mode2D;
        // The batch knows 2D bitmaps only. A 2D bitmap is entered with the serial just recorded,
        // and losing one clears the entry. If neither the old nor the new bitmap is 2D, the entry
        // stays as it was.
        if (is2D) {
            m_texture2D = true;
            m_bound2DBitmap = bitmap;
            m_bound2DSerial = m_stageSerials[0];
        } else if (old && old->getBitmapMode() == CQelBitmap::Mode2D) {
            m_texture2D = false;
            m_bound2DBitmap = nullptr;
            m_bound2DSerial = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Generators and environment

void CGLCanvas::setTexGen(int unit, int coordinate, int mode, const CVector4& plane)
{
    // Values are stored for each unit the record has room for, but sent just for units the driver
    // offers. The other setters keep to the same split.
    if (unit < 0 || unit >= kMaxTextureUnits || coordinate < 0 || coordinate > 3)
        return;
    STexGen& gen = m_state.textureStages[unit].texGen[coordinate];
    if (gen.mode == mode && equal4(gen.plane, plane))
        return;
    gen.mode = mode;
    store4(gen.plane, plane);
    if (unit >= m_textureUnitCount)
        return;
    // No draw mode is asked for here: generators go out in every mode, as they do in
    // applyTextureStage.
    if (!(m_appliedState & appliedStageBit(unit))) {
        applyTextureStage(unit);
        return;
    }
    selectTextureUnit(unit);
    sendTexGen(unit, coordinate);
}

// Changes the mode of coordinate 0 (S) alone and passes its stored plane back in, so the
// comparison in the other overload depends on the mode only.
void CGLCanvas::setTexGen(int unit, int mode)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    const float* p = m_state.textureStages[unit].texGen[0].plane;
    setTexGen(unit, 0, mode, CVector4(p[0], p[1], p[2], p[3]));
}

void CGLCanvas::setTextureEnvMode(int unit, int mode)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    STextureStage& stage = m_state.textureStages[unit];
    if (stage.envMode == mode)
        return;
    stage.envMode = mode;
    GLint value = 0;
    // The mode is translated first, so one that cannot be sent does not cause the whole stage to
    // be sent either. It is stored all the same.
    if (envModeOf(mode, m_extensions.envCombine, value) && stageSetterSends(unit))
        ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, value);
}

void CGLCanvas::setTextureEnvColor(int unit, const CVector4& colour)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    STextureStage& stage = m_state.textureStages[unit];
    if (equal4(stage.envColor, colour))
        return;
    // Stored before stageSetterSends is asked, because that call may send the whole stage from the
    // record.
    store4(stage.envColor, colour);
    if (stageSetterSends(unit))
        ORB_GL(glTexEnvfv)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, stage.envColor);
}

void CGLCanvas::setTextureScale(int unit, float colourScale, float alphaScale)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    STextureStage& stage = m_state.textureStages[unit];
    if (stage.colorScale == colourScale && stage.alphaScale == alphaScale)
        return;
    stage.colorScale = colourScale;
    stage.alphaScale = alphaScale;
    if (!stageSetterSends(unit))
        return;
    // A scale OpenGL does not take is stored but not sent. With 3 for colour and 2 for alpha, just
    // the alpha scale goes out and the colour scale in OpenGL stays as it was.
    if (validScale(colourScale))
        ORB_GL(glTexEnvf)(GL_TEXTURE_ENV, GL_RGB_SCALE, colourScale);
    if (validScale(alphaScale))
        ORB_GL(glTexEnvf)(GL_TEXTURE_ENV, GL_ALPHA_SCALE, alphaScale);
}

void CGLCanvas::setCombineOperations(int unit, int colourOperation, int alphaOperation)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    STextureStage& stage = m_state.textureStages[unit];
    if (stage.combineFunctionRgb == colourOperation && stage.combineFunctionAlpha == alphaOperation)
        return;
    stage.combineFunctionRgb = colourOperation;
    stage.combineFunctionAlpha = alphaOperation;
    // Without the combine extension the operations are only recorded, and the stage is not
    // touched.
    if (!m_extensions.envCombine || !stageSetterSends(unit))
        return;
    GLint operation = 0;
    if (combineOperationOf(colourOperation, m_extensions.envDot3, false, operation))
        ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_COMBINE_RGB, operation);
    if (combineOperationOf(alphaOperation, m_extensions.envDot3, true, operation))
        ORB_GL(glTexEnvi)(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, operation);
}

// Replaces the first count codes for colour or alpha and leaves the later ones alone. count must
// not exceed 3, since the copy does not check it. With 7, 6, 5 stored, the codes 7, 5 give 7, 5,
// 5, and arguments 0 and 1 are sent.
void CGLCanvas::setCombineSources(int unit, bool alpha, const int* codes, int count)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    STextureStage& stage = m_state.textureStages[unit];
    int32_t* stored = alpha ? stage.combineAlphaArgs : stage.combineColorArgs;
    // Compares just the codes passed in: with 7, 6, 5 stored, a single 7 changes nothing and sends
    // nothing.
    if (std::equal(codes, codes + count, stored))
        return;
    std::copy(codes, codes + count, stored);
    if (m_extensions.envCombine && stageSetterSends(unit))
        sendCombineSources(unit, alpha, 0, count);
}

// The second and third colour arguments keep their codes, so an operation that reads them goes on
// using the earlier ones.
void CGLCanvas::setCombineColorSource(int unit, int s0)
{
    const int codes[1] = {s0};
    setCombineSources(unit, false, codes, 1);
}

void CGLCanvas::setCombineColorSources2(int unit, int s0, int s1)
{
    const int codes[2] = {s0, s1};
    setCombineSources(unit, false, codes, 2);
}

void CGLCanvas::setCombineColorSources3(int unit, int s0, int s1, int s2)
{
    const int codes[3] = {s0, s1, s2};
    setCombineSources(unit, false, codes, 3);
}

// Alpha arguments need codes from 16 to 31. Code 23 sends GL_PREVIOUS with GL_SRC_ALPHA, while
// code 7 is stored but passed over when sending.
void CGLCanvas::setCombineAlphaSource(int unit, int s0)
{
    const int codes[1] = {s0};
    setCombineSources(unit, true, codes, 1);
}

void CGLCanvas::setCombineAlphaSources2(int unit, int s0, int s1)
{
    const int codes[2] = {s0, s1};
    setCombineSources(unit, true, codes, 2);
}

// Sets the arguments for an operation that reads three, such as GL_INTERPOLATE. Each code is
// checked by itself when sent, so one that is refused does not hold back the other two.
void CGLCanvas::setCombineAlphaSources3(int unit, int s0, int s1, int s2)
{
    const int codes[3] = {s0, s1, s2};
    setCombineSources(unit, true, codes, 3);
}
