// Mesa keeps a few bytes of its driver set-up for the life of the process (allocated once inside
// eglInitialize; the driver is unloaded by eglTerminate, so nothing points to them any more). The
// leak checker of the sanitized build is told so. Mesa is built without frame pointers, so the
// allocation's stack is only known through the full unwinder. Compiled into the programs and test
// binaries that use EGL, not into any library.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:_dri.so\n";
}
