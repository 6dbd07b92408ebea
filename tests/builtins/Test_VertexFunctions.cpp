// The vertex format and vertex buffer built-ins: format building, vertex
// writing, submitting through the batcher, and a triangle in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../graphics/GraphicsTestSupport.h"
#include "../graphics/RecordingDevice.h"
#include "MathTestSupport.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/VertexFormat/Graphics_VertexFormat.h"

using namespace mathtest;

namespace
{
// Built-ins are called by name through R, which keeps only the real part of the result. Failures
// show up in the stored error text, so a test follows a doubtful call with TakeError before it
// makes the next one.
class VertexFunctions : public GroupTest
{
protected:
    // The formats a test registered go with it.
    void TearDown() override
    {
        VertexFormat_FreeAll();
        GroupTest::TearDown();
    }
    double R(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    // Copies the message out before clearing it, so each check sees only what was raised since the
    // previous TakeError. An empty string therefore means that no call in between reported an
    // error.
    std::string TakeError()
    {
        std::string e = LastError();
        Code_Error_Reset();
        return e;
    }
    // A registered format of 2D position and colour.
    double PositionColour()
    {
        // The adds count only between begin and end, and end hands back the id that vertex_begin
        // takes. Every vertex written with this format needs both elements before the next one can
        // start.
        R("vertex_format_begin", {});
        R("vertex_format_add_position", {});
        R("vertex_format_add_colour", {});
        return R("vertex_format_end", {});
    }
    // A buffer holding one triangle of the format, ended.
    double Triangle(double format, double x0, double y0, double size, double colour)
    {
        // The caller owns the returned buffer and deletes it. The right angle sits at (x0, y0):
        // for 10, 10 and size 40 the corners are (10, 10), (50, 10) and (10, 50).
        double b = R("vertex_create_buffer", {});
        R("vertex_begin", {b, format});
        const double corners[3][2] = {{x0, y0}, {x0 + size, y0}, {x0, y0 + size}};
        for (const auto& c : corners)
        {
            R("vertex_colour", {b, colour, 1});  // colour first: any order within a vertex
            R("vertex_position", {b, c[0], c[1]});
        }
        R("vertex_end", {b});
        return b;
    }
};
}  // namespace

TEST_F(VertexFunctions, BuildingAFormat)
{
    // Without an open format an add is refused, and end returns -1 instead of an id.
    R("vertex_format_add_position", {});
    EXPECT_NE(TakeError().find("vertex_format_add_position(): haven't started a new format."), std::string::npos);
    EXPECT_EQ(R("vertex_format_end", {}), -1);
    EXPECT_NE(TakeError().find("vertex_format_end(): Can't end format, you haven't started one yet."),
              std::string::npos);

    R("vertex_format_begin", {});
    // The second begin fails but leaves the first format open, and the adds below go into that
    // one.
    R("vertex_format_begin", {});
    EXPECT_NE(TakeError().find("vertex_format_begin(): Can't start a new format, still creating another one."),
              std::string::npos);
    // Types 0 and 7 and usage 15 lie just outside the ranges 1 to 6 and 1 to 14 that the loop
    // further down uses. The last two rows cover a missing argument and a string where a number is
    // needed.
    const struct
    {
        std::vector<Arg> args;
        const char* error;
    } custom[] = {
        {{0, 1}, "vertex_format_add_custom(): illegal types"},
        {{7, 1}, "vertex_format_add_custom(): illegal types"},
        {{1, 15}, "vertex_format_add_custom(): illegal usage"},
        {{1}, "vertex_format_add_custom(): Illegal argument count"},
        {{"1", 1}, "vertex_format_add_custom(): incorrect formats."},
    };
    for (const auto& c : custom)
    {
        R("vertex_format_add_custom", c.args);
        std::string e = TakeError();
        EXPECT_NE(e.find(c.error), std::string::npos) << c.error << ": " << e;
        // A refused add must stay an ordinary error, not one marked fatal.
        EXPECT_EQ(e.find("FATAL"), std::string::npos);
    }
    // 32 elements fit, the 33rd does not.
    for (int i = 0; i < 31; ++i)
        R("vertex_format_add_custom", {1 + i % 6, 1 + i % 14});
    // No error here also shows that the five refused adds took no slot: had one been counted,
    // these 31 would not leave room for the normal as the 32nd.
    EXPECT_EQ(TakeError(), "");
    R("vertex_format_add_normal", {});
    EXPECT_EQ(TakeError(), "");
    R("vertex_format_add_textcoord", {});
    EXPECT_NE(TakeError().find("vertex_format_add_textcoord(): Too many elements"), std::string::npos);
    // The refused 33rd add does not spoil the format, which can still be ended and gets a valid
    // id.
    double id = R("vertex_format_end", {});
    EXPECT_GE(id, 0x1000000);
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VertexFunctions, WritingVertices)
{
    double format = PositionColour();
    double b = R("vertex_create_buffer_ext", {10});
    R("vertex_position", {b, 1, 2});
    EXPECT_NE(TakeError().find("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"), std::string::npos);
    R("vertex_begin", {b, 12345});
    EXPECT_NE(TakeError().find("vertex_create_buffer: Illegal vertex format specified"), std::string::npos);
    // From here one vertex is deliberately left half written: its position is in, its colour is
    // missing. The repeated position and the normal are both refused without completing it, so
    // vertex_end fails as well.
    R("vertex_begin", {b, format});
    R("vertex_position", {b, 1, 2});
    R("vertex_position", {b, 1, 2});
    EXPECT_NE(TakeError().find("VERTEX BUILDER: element already written, must write the whole vertex first"),
              std::string::npos);
    R("vertex_normal", {b, 0, 0, 1});
    EXPECT_NE(TakeError().find("VERTEX BUILDER: Vertex format does not contain selected type."), std::string::npos);
    R("vertex_end", {b});
    std::string e = TakeError();
    EXPECT_NE(e.find("vertex_end: Must finish writing vertex before end."), std::string::npos);
    EXPECT_NE(e.find("FATAL"), std::string::npos);
    // Still writable: finish the vertex, and write enough to outgrow 256 bytes.
    R("vertex_argb", {b, 4278255360.0});
    // The vertex_argb call before this loop supplied the missing colour, 4278255360 being
    // 0xFF00FF00, and so completed the first vertex. With these 40 the buffer holds 41, and
    // vertex_end now succeeds.
    for (int i = 0; i < 40; ++i)
    {
        R("vertex_position", {b, i, i});
        R("vertex_colour", {b, 255, 1});
    }
    R("vertex_end", {b});
    EXPECT_EQ(TakeError(), "");

    // This buffer never saw vertex_begin or vertex_end, so freezing and submitting it both fail.
    double never = R("vertex_create_buffer", {});
    R("vertex_freeze", {never});
    EXPECT_NE(TakeError().find("vertex_freeze: Illegal vertex buffer specified."), std::string::npos);
    R("vertex_submit", {never, 4, -1});
    EXPECT_NE(TakeError().find("vertex_submit: Must finish with vertex_end() before submitting."), std::string::npos);
    // b has been ended, so the submit gets past that check and is refused for its primitive type.
    // The next call uses the accepted type 4 and is refused for its texture instead.
    R("vertex_submit", {b, 6, -1});
    EXPECT_NE(TakeError().find("vertex_submit: Primitive type error."), std::string::npos);
    R("vertex_submit", {b, 4, 999999});
    EXPECT_NE(TakeError().find("vertex_submit: Illegal texture specified."), std::string::npos);
    R("vertex_delete_buffer", {never});
    // The second delete of the same handle must report an error, not free anything twice.
    R("vertex_delete_buffer", {never});
    EXPECT_NE(TakeError().find("vertex_delete_buffer: Invalid vertex buffer specified"), std::string::npos);
    R("vertex_delete_buffer", {b});
}

TEST_F(VertexFunctions, EverySubmitIsItsOwnDrawCall)
{
    gfxtest::ScopedRecordingDevice dev;
    double format = PositionColour();
    double b = Triangle(format, 0, 0, 10, 255);
    R("vertex_submit", {b, 4, -1});
    R("vertex_submit", {b, 4, -1});
    // Submitted work may still wait in the batcher, so the recorded calls are read only after the
    // flush.
    GR_Batch_Flush();
    EXPECT_EQ(TakeError(), "");
    auto draws = dev->Named("DrawPrimitive");
    // Stops the test on a mismatch, because draws[0] is read next.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].c, 1u);  // one triangle each
    R("vertex_delete_buffer", {b});
}

class VertexScene : public gfxtest::TDeviceTest<VertexFunctions>
{
protected:
    // Clears to opaque black, the value the pixel checks expect wherever no triangle lies.
    void SetUpOnDevice() override { gfxtest::BeginFrame(0xFF000000u); }
};

TEST_F(VertexScene, ATriangleLandsOnItsPixels)
{
    double format = PositionColour();
    double red = Triangle(format, 10, 10, 40, 255);
    // Colours passed to the built-ins hold red in the low byte, so 0xFF0000 is blue here, while
    // the screen is read as 0xAARRGGBB and shows 0xFF0000FF.
    double blue = Triangle(format, 100, 10, 40, 0xFF0000);
    R("vertex_submit", {red, 4, -1});
    // Only the blue buffer is frozen, so both the plain and the frozen path have to draw
    // correctly.
    R("vertex_freeze", {blue});
    R("vertex_submit", {blue, 4, -1});
    EXPECT_EQ(TakeError(), "");
    GR_Batch_Flush();
    std::vector<uint32_t> s = gfxtest::ReadScreen();
    // The long edge of the red triangle runs along x + y = 60: 15 + 15 lies inside and 45 + 45
    // outside. For the blue one the limit is 150, and 105 + 15 lies inside.
    EXPECT_EQ(gfxtest::Pixel(s, 15, 15), 0xFFFF0000u);
    EXPECT_EQ(gfxtest::Pixel(s, 45, 45), 0xFF000000u);  // past the diagonal
    EXPECT_EQ(gfxtest::Pixel(s, 105, 15), 0xFF0000FFu);
    EXPECT_EQ(gfxtest::Pixel(s, 5, 5), 0xFF000000u);
    R("vertex_delete_buffer", {red});
    R("vertex_delete_buffer", {blue});
}
