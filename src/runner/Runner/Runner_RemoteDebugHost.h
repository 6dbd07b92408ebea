// What the remote debugger's records read of the running game: the scratch
// instance of its watches, the objects and the game data's strings.
#pragma once

struct SDebugHost;

void Runner_InstallRemoteDebugHost(SDebugHost& host);
