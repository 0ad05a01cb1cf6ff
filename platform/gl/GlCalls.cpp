/*
 * Defines the GL and GLU functions that callers link to and forwards each call to the renderer
 * through the table Renderer() returns. Viewport, matrix, vertex and colour calls are also logged,
 * just before they are forwarded, while recording is on; glMultMatrixd, state setup, clears and
 * glFinish leave no entry. RecordGlCalls starts and stops the log, and RecordedGlCalls reads it.
 */
#include "platform/gl/Gl.h"

#include "platform/gl/GlInternal.h"

#include <initializer_list>

namespace {

using platform::gl::Renderer;

bool recording = false;

std::vector<platform::GlCall>& Log()
{
    // Built on first use, so it is ready even for a call made during another file's static
    // initialisation.
    static std::vector<platform::GlCall> log;
    return log;
}

void Append(const char* name, std::initializer_list<double> args)
{
    Log().push_back(platform::GlCall{name, std::vector<double>(args)});
}

// Tested where the call is made: a vertex or colour costs one test of the flag while nothing records.
template <class... Args>
inline void Record(const char* name, Args... args)
{
    // Doubles hold int, 32-bit enum and float arguments exactly, but a float keeps its own
    // rounding: 0.1f is logged as about 0.1000000015, not 0.1. A call without arguments logs an
    // empty list.
    if (recording) [[unlikely]]
        Append(name, {static_cast<double>(args)...});
}

} // namespace

namespace platform {

void RecordGlCalls(bool on)
{
    // Only the change from off to on clears. Switching on twice keeps the entries so far, and
    // switching off leaves them readable.
    if (on && !recording)
        Log().clear();
    recording = on;
}

// Refers to the live log, not a snapshot: later recorded calls extend it and the next start
// empties it, so copy it to keep it.
const std::vector<GlCall>& RecordedGlCalls()
{
    return Log();
}

} // namespace platform

extern "C" {

void glShadeModel(GLenum mode)
{
    // No null test is needed here or below, since an entry the renderer lacks is bound to a
    // function that does nothing.
    Renderer().shadeModel(mode);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    Renderer().clearColor(red, green, blue, alpha);
}

void glClearDepth(GLclampd depth)
{
    Renderer().clearDepth(depth);
}

void glEnable(GLenum capability)
{
    Renderer().enable(capability);
}

void glDepthFunc(GLenum function)
{
    Renderer().depthFunc(function);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    Record("glViewport", x, y, width, height);
    Renderer().viewport(x, y, width, height);
}

void glMatrixMode(GLenum mode)
{
    Record("glMatrixMode", mode);
    Renderer().matrixMode(mode);
}

void glLoadIdentity()
{
    Record("glLoadIdentity");
    Renderer().loadIdentity();
}

// GLU's matrix helpers multiply through here; they are recorded as themselves.
void glMultMatrixd(const GLdouble* matrix)
{
    Renderer().multMatrixd(matrix);
}

void glClear(GLbitfield mask)
{
    Renderer().clear(mask);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glTranslatef", x, y, z);
    Renderer().translatef(x, y, z);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    Record("glRotatef", angle, x, y, z);
    Renderer().rotatef(angle, x, y, z);
}

void glBegin(GLenum mode)
{
    Record("glBegin", mode);
    Renderer().begin(mode);
}

void glEnd()
{
    Record("glEnd");
    Renderer().end();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Record("glVertex3f", x, y, z);
    Renderer().vertex3f(x, y, z);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    Record("glColor3f", red, green, blue);
    Renderer().color3f(red, green, blue);
}

void glFinish()
{
    Renderer().finish();
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    Record("gluPerspective", fovy, aspect, zNear, zFar);
    Renderer().perspective(fovy, aspect, zNear, zFar);
}

} // extern "C"
