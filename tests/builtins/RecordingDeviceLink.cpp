// The vertex built-in and path drawing tests count draw calls and vertices on
// the graphics tests' recording device.
#include "../graphics/RecordingDevice.cpp"
