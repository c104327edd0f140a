#pragma once

// Makes the shell's volume component types known by name (for profiles read from packages),
// in a fixed order. Each type registers on its first use, so calling again does nothing.
void registerShellVolumeComponents();
