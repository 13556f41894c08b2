/*
 * Turns OpenGL error codes into message texts and writes a pending error to the log as one line.
 */
#include "gl/GLErrors.h"

#include "core/Log.h"
#include "gl/GLApi.h"
#include "text/Translation.h"

const char16_t* glErrorMessage(uint32_t error)
{
    switch (error) {
    case GL_INVALID_ENUM: return u"Ein falscher Aufzaehlungstyp wurde als Parameter definiert.";
    case GL_INVALID_VALUE: return u"Ein numerischer Parameter hat einen unzulaesig.";
    case GL_INVALID_OPERATION: return u"Die aufgerufene Funktion ist an dieser Stelle nicht zulaessig.";
    case GL_STACK_OVERFLOW: return u"Die aufgerufene Funktion wurde zu einem uerlaufen des Stapels fhren.";
    case GL_STACK_UNDERFLOW: return u"Es wird versucht, von einem leeren Stapel zu lesen.";
    case GL_OUT_OF_MEMORY: return u"Nicht gengend Speicherplatz";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return u"Invalid Framebuffer operation";
    default: return u"";
    }
}

bool reportGLError(const CQelString& label)
{
    // glGetError hands out one error flag and clears it, so further pending errors wait for the
    // next call.
    const GLenum error = ORB_GL(glGetError)();
    if (error == GL_NO_ERROR)
        return false;
    // A code without a text of its own still logs a line and returns true.
    qelLogLine(label + u": " + translated(glErrorMessage(error)));
    return true;
}
