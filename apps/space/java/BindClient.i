// The client side a mod's client part reaches: the canvas of the 2D frame
// with its pen, brush and font, the drawing records, the bitmaps the loaders
// hand out, and the mouse events of its hooks.
// The canvas and its tools belong to the client: no constructor, no
// delete_, and they answer only while the part's predraw or draw runs
// (IllegalStateException "<native> called outside the drawing hooks"
// otherwise: from think, from a thread, after the game ended).
%{
#include "JavaCanvas.h"
#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceReference.h"
#include "server/NetClient.h"

namespace {

void throwJavaOutsideDrawing(JNIEnv* jenv, const char* native)
{
    if (jenv->ExceptionCheck())
        jenv->ExceptionClear();
    jclass kind = jenv->FindClass("java/lang/IllegalStateException");
    if (kind) {
        const std::string message = std::string(native) + " called outside the drawing hooks";
        jenv->ThrowNew(kind, message.c_str());
        jenv->DeleteLocalRef(kind);
    }
}

} // namespace
%}

// A client access after the game ended answers no canvas.
%exception Orbendal::CClientAccess::getCanvas {
    ORB_THREAD_CHECK
    if (arg1->isDetached())
        return $null;
    ORB_CALL
}

// A mouse event a hook is handed (the hook's to read; no constructor).
namespace QelGame {
%nodefaultctor NetMouseEvent;
%nodefaultdtor NetMouseEvent;
%immutable;
struct NetMouseEvent {
    int32_t x;
    int32_t y;
    float fx;
    float fy;
    int32_t button;
};
%mutable;
} // namespace QelGame

// How a draw combines its colour and alpha with what is there; a record
// Java owns (the shared default di_normal is handed out as a copy). Its
// colour read from Java is a copy Java owns, like a box's corners.
%typemap(out) CVector3* color %{ *($&1_ltype)&$result = new $*1_ltype(*$1); %}
%typemap(javaout) CVector3* color {
    long cPtr = $jnicall;
    return (cPtr == 0) ? null : new $javaclassname(cPtr, true);
  }
struct DrawInfo {
    DrawInfo();
    CVector3 color;
    float alpha;
    bool mulwithcolor;
    bool mulalphawithalpha;
    bool mulcolorwithalpha;
    int32_t alphatest;
    int32_t blendingmode;
};
%rename(di_normal) orbJavaDrawNormal;
%inline %{
DrawInfo orbJavaDrawNormal() { return di_normal(); }
%}
DrawInfo di_add();
DrawInfo di_add(float alpha);
DrawInfo di_alpha_combine();
DrawInfo di_alpha_combine(float alpha);
DrawInfo di_alpha_test_less();
DrawInfo di_alpha_test_less(const CVector3& colour);
DrawInfo di_alpha_test_greater();
DrawInfo di_alpha_test_greater(const CVector3& colour);

// Bitmaps and the handles of the bitmap caches (the loaders' results): each
// proxy holds a reference.
ORB_COUNTED(CQelBitmap)
ORB_COUNTED(CResourceReference)
ORB_COUNTED(CBitmapReference)
%nodefaultctor CQelBitmap;
class CQelBitmap : public ReferenceADR {
public:
    virtual int getWidth();
    virtual int getHeight();
};
%nodefaultctor CResourceReference;
class CResourceReference : public ReferenceADR {
};
%nodefaultctor CBitmapReference;
class CBitmapReference : public CResourceReference {
public:
    // Loads on first use; null for a handle without a bitmap.
    virtual CQelBitmap* getBitmap();
    int getWidth();
    int getHeight();
};

// From here to the end of the file every native also checks the drawing
// mod's permission and the drawing phase: the canvas and its tools are the
// drawing mod's (GUI and engine are exclusive, so one mod of a game draws),
// its readers too.
%define ORB_DRAWING_CHECK
    ORB_PERMISSION_CHECK(MOD_PERMISSION_GUI)
    if (!Orbendal::javaDrawingPhase()) {
        throwJavaOutsideDrawing(jenv, "$symname");
        return $null;
    }
%enddef
%exception {
    ORB_THREAD_CHECK
    ORB_DRAWING_CHECK
    ORB_CALL
}

%nodefaultctor CQelPen;
%nodefaultdtor CQelPen;
class CQelPen : public CQelOB {
public:
    virtual void setColor(const CVector3& c);
    virtual CVector3 getColor();
    virtual void setWidth(float w);
    virtual float getWidth();
    virtual void setAlpha(float a);
    virtual float getAlpha();
    virtual void reset();
};

%nodefaultctor CQelBrush;
%nodefaultdtor CQelBrush;
class CQelBrush : public CQelOB {
public:
    virtual void setColor(const CVector3& c);
    virtual CVector3 getColor();
    virtual void setAlpha(float a);
    virtual float getAlpha();
    virtual void reset();
};

%nodefaultctor CQelFont;
%nodefaultdtor CQelFont;
class CQelFont : public CQelOB {
public:
    virtual void setColor(const CVector3& c);
    virtual void setSize(float size);
    virtual void setAlpha(float alpha);
    virtual float getAlpha();
    virtual bool getItalic();
    virtual void setItalic(bool on);
    virtual bool getBold();
    virtual void setBold(bool on);
    virtual void setName(const CQelString& name);
    virtual void reset();
    CVector3 getColor() const;
    float getSize() const;
    const CQelString& getName() const;
};

// The canvas of the client's 2D frame (the HUD's), in its pixels.
%nodefaultctor CQelCanvas;
%nodefaultdtor CQelCanvas;
class CQelCanvas : public ReferenceQelOB {
public:
    virtual int getWidth();
    virtual int getHeight();
    virtual CQelPen* Pen();
    virtual CQelBrush* Brush();
    virtual CQelFont* Font();
    virtual void Line(float x1, float y1, float x2, float y2);
    virtual void RectangleLine(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void Rectangle(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void RectangleFill(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void FrameRect(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void CircleFill(float cx, float cy, float r, const DrawInfo& di);
    virtual void CircleLine(float cx, float cy, float r, const DrawInfo& di);
    virtual void EllipseFill(float x1, float y1, float x2, float y2, const DrawInfo& di);
    virtual void Draw(float x, float y, CQelBitmap* bitmap, const DrawInfo& di);
    virtual void DrawRepeat(float x, float y, float w, float h, CQelBitmap* bitmap, const DrawInfo& di);
    virtual void DrawStretch(const CRect& destination, const CRect& source, CQelBitmap* bitmap, const DrawInfo& di);
    virtual void TextOutXY(float x, float y, const CQelString& text);
    virtual float TextWidth(const CQelString& text);
    virtual float TextHeight(const CQelString& text);
    virtual bool PushWindow(float left, float top, float right, float bottom);
    virtual bool PopWindow();
};

// The rest of the binding checks only its thread again.
%exception {
    ORB_THREAD_CHECK
    ORB_CALL
}
