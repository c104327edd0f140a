#pragma once

namespace engine::gl {

// Mesa unloads its driver when the last context or display goes (eglTerminate; SDL unloading
// EGL). Kept resident instead, it is loaded once per process rather than once per context, and
// the allocations it never frees stay attributable to it in leak reports, rather than to an
// unmapped "<unknown module>". Call with a context made.
void keepDriverResident();

}  // namespace engine::gl
