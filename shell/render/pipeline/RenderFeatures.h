#pragma once

// Makes the shell's renderer feature types known by name (for pipeline settings read from
// packages). Safe to call more than once.
void registerShellRenderFeatures();
