// OpenGL 1.1 and GLU as the module calls them. The functions forward to the renderer behind the WGL
// contexts (platform/gl/Wgl.h); without a current context they do nothing. While a test records, the
// calls that shape a picture (primitives, vertices, colours, the matrix stack and the viewport) are
// also written to a log.
#pragma once

#include <string>
#include <vector>

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLboolean = unsigned char;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;

// Primitives
constexpr GLenum GL_POINTS = 0x0000;
constexpr GLenum GL_LINES = 0x0001;
constexpr GLenum GL_LINE_STRIP = 0x0003;
constexpr GLenum GL_TRIANGLES = 0x0004;
constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
constexpr GLenum GL_QUADS = 0x0007;
// Depth functions
constexpr GLenum GL_LESS = 0x0201;
constexpr GLenum GL_LEQUAL = 0x0203;
// Capabilities
constexpr GLenum GL_DEPTH_TEST = 0x0B71;
// Shading
constexpr GLenum GL_FLAT = 0x1D00;
constexpr GLenum GL_SMOOTH = 0x1D01;
// Matrix stacks
constexpr GLenum GL_MODELVIEW = 0x1700;
constexpr GLenum GL_PROJECTION = 0x1701;
// glClear
constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

extern "C" {
void glShadeModel(GLenum mode);
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClearDepth(GLclampd depth);
void glEnable(GLenum capability);
void glDepthFunc(GLenum function);
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glMultMatrixd(const GLdouble* matrix);
void glClear(GLbitfield mask);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glBegin(GLenum mode);
void glEnd();
void glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void glFinish();

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
}

namespace platform {

// One recorded call: its name and its arguments in order (enums as numbers).
struct GlCall {
    std::string name;
    std::vector<double> args;
};

// Recording of glBegin, glEnd, glVertex3f, glColor3f, glViewport, glMatrixMode, glLoadIdentity,
// glTranslatef, glRotatef and gluPerspective. Turning it on starts an empty log; turning it off keeps
// the log until the next start.
void RecordGlCalls(bool on);
const std::vector<GlCall>& RecordedGlCalls();

} // namespace platform
