// The renderer's own entry points behind the platform's GL and GLU functions. Private to platform/gl.
//
// The platform exports the GL names itself (so that every caller, GLU included, comes through it), so
// the renderer's functions of the same names are reached through these pointers, looked up once.
#pragma once

namespace platform::gl {

struct RendererEntries {
    void (*shadeModel)(unsigned mode);
    void (*clearColor)(float red, float green, float blue, float alpha);
    void (*clearDepth)(double depth);
    void (*enable)(unsigned capability);
    void (*depthFunc)(unsigned function);
    void (*viewport)(int x, int y, int width, int height);
    void (*matrixMode)(unsigned mode);
    void (*loadIdentity)();
    void (*multMatrixd)(const double* matrix);
    void (*clear)(unsigned mask);
    void (*translatef)(float x, float y, float z);
    void (*rotatef)(float angle, float x, float y, float z);
    void (*begin)(unsigned mode);
    void (*end)();
    void (*vertex3f)(float x, float y, float z);
    void (*color3f)(float red, float green, float blue);
    void (*finish)();
    void (*perspective)(double fovy, double aspect, double zNear, double zFar);
};

// Looks the entries up (once); an entry the renderer lacks is a function that does nothing.
const RendererEntries& LookUpRenderer();

inline const RendererEntries& Renderer()
{
    static const RendererEntries& entries = LookUpRenderer();
    return entries;
}

} // namespace platform::gl
