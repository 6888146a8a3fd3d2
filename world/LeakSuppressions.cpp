// Mesa's software driver allocates a little set-up memory inside eglInitialize and is unloaded by
// eglTerminate, after which the leak checker of the sanitized build finds that memory unreferenced
// (Mesa has no frame pointers, so the report cannot be suppressed by name). Keeping the driver
// module mapped for the whole process keeps the memory reachable. Compiled into the programs and
// test binaries that use EGL, not into any library; it does nothing outside sanitized builds.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

namespace
{
__attribute__((constructor)) void KeepGLDriverLoaded()
{
    const char *const aPaths[] = {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                  "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                                  "/usr/lib/dri/swrast_dri.so"};
    for (const char *szPath : aPaths)
        if (dlopen(szPath, RTLD_NOW | RTLD_NODELETE))
            return;
}
} // namespace

// The sanitizer's record of dynamically allocated thread-local blocks (kept by intercepting
// __tls_get_addr) can hold a block with a bogus address after the driver's modules come and go, in
// some memory layouts of the binary; the leak checker then faults while scanning it ("Tracer
// caught signal 11") and the run fails although nothing leaked. Without the interception the
// checker scans the threads' static TLS and stacks as before.
extern "C" const char *__asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
