// The vertex built-in tests count draw calls on the graphics tests' recording device.
#include "../graphics/RecordingDevice.cpp"
