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
#endif
