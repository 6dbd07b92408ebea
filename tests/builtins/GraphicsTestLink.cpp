// The drawing built-in tests share the graphics tests' device helpers.
#include "../graphics/GraphicsTestSupport.cpp"
