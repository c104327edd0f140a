#pragma once

// Makes the shell's renderer feature types known by name (for pipeline settings read from
// packages), once for the process however often it is called.
void registerShellRenderFeatures();
