// Sprites and backgrounds added from URLs: the slot exists at once and the
// download completes on the asynchronous pass as event 60 with its map.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AsyncEvents.h"
#include "LoopbackHttpServer.h"
#include "RecordingDevice.h"
#include "TestSupport.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Http/Http.h"
#include "graphics/Background/Background.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "platform/http/Http_Curl.h"

using namespace gfxtest;

namespace
{
using SFired = testsupport::SAsyncEvent;
// A reference to the support library's own list, not a copy, so a clear here empties the same list
// that PumpUntil counts.
std::vector<SFired>& g_Fired = testsupport::AsyncEvents();
constexpr auto Capture = testsupport::CaptureAsyncEvent;

class ImageDownload : public ::testing::Test
{
protected:
    // The proxy exception is set before the HTTP layer is installed, so requests to the loopback
    // server go direct even on a machine with a proxy configured. The ASSERT stops a test from
    // running with an empty fixture image.
    void SetUp() override
    {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        HttpCurl_Install();
        g_Fired.clear();
        std::string png = testsupport::ReadFile(std::string(TQ_FIXTURES_DIR) + "/minimal/page0.png");
        ASSERT_FALSE(png.empty());
        server.Route("/a.png", png);
    }
    // HTTP goes down first, so no download can complete into tables that are being freed. Textures
    // go last, after the sprites and backgrounds. The device member is still alive here, since
    // gtest destroys the fixture after TearDown.
    void TearDown() override
    {
        Http_Shutdown();
        Sprite_Free();
        Background_Free();
        Texture_FreeAll();
    }
    // Runs the completion pass every 5 ms until n events are in the list or 20 seconds have gone
    // by. n is the total since the list was last cleared, not a number of new events, and the
    // closing check also fails when one pass delivers more than n.
    void PumpUntil(size_t n)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_Fired.size() < n && std::chrono::steady_clock::now() < end)
        {
            HTTP_ProcessCompleted(Capture);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(g_Fired.size(), n);
    }
    ScopedRecordingDevice dev;
    LoopbackHttpServer server;
};

// The index must name a filled slot, as Sprite_Data gives null for an empty or out-of-range one.
int32_t SpriteWidth(int32_t index)
{
    return Sprite_Data(index)->m_Width;
}

int32_t BackgroundWidth(int32_t index)
{
    return Background_Data(index)->GetWidth();
}

// What each table does with each answer: the map and the size afterwards.
TEST_F(ImageDownload, AddCompletesAsEvent60WithItsMap)
{
    struct SCase
    {
        const char* what;
        const char* path;
        std::function<int32_t(const char*)> add;
        std::function<int32_t(int32_t)> width;
        // Two separate results: a body that arrives but cannot be decoded still reports 200 and 0,
        // and in this table just the empty body reports -1.
        double httpStatus, status;
        // 64 is the width of the fixture image and means it was loaded. Other values are the width
        // of the untouched slot, 1 for a sprite and 0 for a background.
        int32_t widthAfter;
        // Text expected on stdout during the pass; an empty string skips the check.
        const char* console;
    };
    auto addSprite = [](const char* url) { return Sprite_Add(url, {}); };
    auto addBackground = [](const char* url) { return Background_Add(url, false, false, true); };
    const SCase cases[] = {
        {"sprite png", "/a.png", addSprite, SpriteWidth, 200, 0, 64, ""},
        {"background png", "/a.png", addBackground, BackgroundWidth, 200, 0, 64, ""},
        {"sprite text", "/hello", addSprite, SpriteWidth, 200, 0, 1, "Failed to decode data in Sprite_Add"},
        {"background text", "/hello", addBackground, BackgroundWidth, 200, 0, 0,
         "Failed to decode data in Background_Add"},
        {"sprite 404", "/missing", addSprite, SpriteWidth, 404, 0, 1, ""},
        {"sprite empty", "/empty", addSprite, SpriteWidth, 200, -1, 1, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one list, so it is emptied for PumpUntil(1) to count this case's event
        // alone. The tables are not emptied, so each case works on a new slot.
        g_Fired.clear();
        std::string url = server.Url(c.path);
        int32_t index = c.add(url.c_str());
        ASSERT_GE(index, 0);
        // Read before the completion pass runs, so it is the width of the slot without its image.
        int32_t before = c.width(index);
        ::testing::internal::CaptureStdout();
        PumpUntil(1);
        std::string log = ::testing::internal::GetCapturedStdout();
        const SFired& e = g_Fired[0];
        EXPECT_EQ(e.subtype, 60);
        EXPECT_EQ(e.texts.at("filename"), url);
        EXPECT_EQ(e.reals.at("id"), index);
        EXPECT_EQ(e.reals.at("http_status"), c.httpStatus);
        EXPECT_EQ(e.reals.at("status"), c.status);
        EXPECT_EQ(c.width(index), c.widthAfter);
        if (c.widthAfter != 64)
            EXPECT_EQ(c.width(index), before);  // stays as it was
        if (*c.console)
            EXPECT_NE(log.find(c.console), std::string::npos) << log;
    }
}

TEST_F(ImageDownload, SlotIsThereAtOnceAndEmptyUntilTheDownloadCompletes)
{
    // The server holds the answer to /gate until Release, which makes the state before completion
    // observable without a race.
    std::string url = server.Url("/gate");
    int32_t index = Sprite_Add(url.c_str(), {});
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Sprite_Exists(index));
    EXPECT_EQ(SpriteWidth(index), 1);
    // The new slot is the last one in the table, so the count is one past its index.
    EXPECT_EQ(Sprite_Count(), index + 1);
    server.Release(1);
    PumpUntil(1);
}

TEST_F(ImageDownload, ReplaceAnswersFalseAndLoadsLater)
{
    int32_t index = Sprite_AddEmpty();
    std::string url = server.Url("/a.png");
    // False does not mean failure here: the call has started a download and the image arrives with
    // a later pass. The out-of-range call below also gives false, so the result cannot tell the
    // two apart.
    EXPECT_FALSE(Sprite_Replace(index, url.c_str(), {}));
    EXPECT_FALSE(Sprite_Replace(index + 5, url.c_str(), {}));  // out of range: no download
    int32_t b = Background_AddEmpty();
    EXPECT_FALSE(Background_Replace(b, url.c_str(), false, false, true));
    // Two events for three calls: one for the sprite, one for the background.
    PumpUntil(2);
    EXPECT_EQ(SpriteWidth(index), 64);
    EXPECT_EQ(BackgroundWidth(b), 64);
}

// The event still fires with the old index, but the completion must not bring the deleted slot
// back.
TEST_F(ImageDownload, SpriteDeletedBeforeCompletionIsLeftAlone)
{
    std::string url = server.Url("/gate");
    int32_t index = Sprite_Add(url.c_str(), {});
    ASSERT_TRUE(Sprite_Delete(index));
    server.Release(1);
    PumpUntil(1);
    EXPECT_FALSE(Sprite_Exists(index));
    EXPECT_EQ(g_Fired[0].reals.at("id"), index);
}
}  // namespace
