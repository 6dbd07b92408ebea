// Helpers of the particle tests: empty tables and a seeded generator for
// every test, and a console that records the engine's lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Console/Console.h"
#include "core/Random/Random.h"
#include "scene/Particle/Particle.h"
#include "scene/Particle/Particle_Effect.h"

namespace particletest
{
class ConsoleRecorder : public tagIConsole
{
public:
    ConsoleRecorder() : m_Saved(DebugConsole) { DebugConsole = this; }
    ~ConsoleRecorder() override { DebugConsole = m_Saved; }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;
    void OutputV(const char* format, va_list args) override
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    std::string text;

private:
    tagIConsole* m_Saved;
};

class ParticleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Particle_Init();
        Random_Seed(12345);
    }
    void TearDown() override { Particle_Init(); }

    // A system with one particle of a new type set up by `setup`.
    SParticle* One(int32_t* system, int32_t* type, float x = 0, float y = 0)
    {
        *system = ParticleSystem_Create();
        *type = ParticleType_Create();
        ParticleSystem_CreateParticles(*system, x, y, *type, 1);
        return &ParticleSystem_Get(*system)->particles[0];
    }
    static SParticle* At(int32_t system, int32_t i) { return &ParticleSystem_Get(system)->particles[i]; }
};
}  // namespace particletest
