// The hooks of the debugger window, the frame timing and the debug overlay.
#pragma once

void Runner_InstallDebugHooks();
