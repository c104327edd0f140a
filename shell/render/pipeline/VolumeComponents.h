#pragma once

// Makes the shell's volume component types known by name (for profiles read from packages),
// in a fixed order. Safe to call more than once.
void registerShellVolumeComponents();
