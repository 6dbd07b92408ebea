/*
 * Checks that a layer's reset puts back the start values of the state registered on it and leaves
 * other layers alone. Three file-scope TLayerState objects, on the World, Script and Core layers,
 * serve both tests; the structs with a Reset of their own log each call in g_Order, which the
 * second test compares with the expected order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/State/State.h"

namespace
{
std::vector<std::string> g_Order;

// A struct that frees what it owns its own way.
struct SOwning
{
    int* buffer = nullptr;
    int resets = 0;
    void Reset()
    {
        delete[] buffer;
        buffer = nullptr;
        ++resets;
        g_Order.push_back("world");
    }
};
// A plain struct, assigned a fresh one.
struct SPlain
{
    std::string text = "start";
    int count = 3;
};
struct SOrderProbe
{
    void Reset() { g_Order.push_back("core"); }
};

TLayerState<SOwning> g_Owning(EStateLayer::World, "test owning");
TLayerState<SPlain> g_Plain(EStateLayer::Script, "test plain");
TLayerState<SOrderProbe> g_Probe(EStateLayer::Core, "test probe");

TEST(LayerState, ResetReturnsEachStructToItsStartValues)
{
    g_Plain.text = "changed";
    g_Plain.count = 99;
    g_Owning.buffer = new int[4];
    State_ResetLayer(EStateLayer::Script);
    EXPECT_EQ(g_Plain.text, "start");
    EXPECT_EQ(g_Plain.count, 3);
    EXPECT_NE(g_Owning.buffer, nullptr) << "another layer's state was reset";

    const int before = g_Owning.resets;
    State_ResetLayer(EStateLayer::World);
    EXPECT_EQ(g_Owning.buffer, nullptr);
    EXPECT_EQ(g_Owning.resets, before + 1);
}

TEST(LayerState, ResetAllGoesFromTheTopLayerDown)
{
    g_Order.clear();
    State_ResetAll();
    // The Script layer leaves no entry, because SPlain has no Reset to log one.
    const std::vector<std::string> expected = {"world", "core"};
    EXPECT_EQ(g_Order, expected);
}
}  // namespace
