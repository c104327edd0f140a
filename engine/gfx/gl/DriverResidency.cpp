/*
 * Pins already loaded libraries whose path marks them as Mesa drivers, so a later dlclose() does
 * not unmap them. A driver loaded after the call is not covered.
 */
#include "engine/gfx/gl/DriverResidency.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace engine::gl {

void keepDriverResident() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* path = info->dlpi_name;
            size_t n = path ? std::strlen(path) : 0;
            if ((n > 7 && std::strcmp(path + n - 7, "_dri.so") == 0) ||
                (path && std::strstr(path, "libEGL_mesa.so"))) {
                // Only marks the loaded driver; loads nothing.
                dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero lets the walk continue.
            return 0;
        },
        nullptr);
}

}  // namespace engine::gl
