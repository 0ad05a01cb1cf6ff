// Leaks the sanitizer build is told to ignore, for every test program.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    // The off-screen GL renderer keeps one framebuffer record per pixel layout for the process's life.
    return "leak:libOSMesa.so\n";
}
