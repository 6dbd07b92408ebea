// Splitting texts into lines, measuring them and drawing them aligned.
#include "graphics/Text/Graphics_Text.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Text/TextUtil.h"
#include "core/Text/UTF8.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Font/Font.h"
#include "graphics/Device/Graphics_FrameTiming.h"
#include "graphics/Text/Text_BuiltinFont.h"
#include "graphics/Texture/Graphics_Texture.h"

namespace
{
// Turns a UTF-8 text into lines and measures or draws them with the active font. SplitWith decodes
// the text into one buffer and cuts it in place, and the TStringList holds pointers into that
// buffer along with the buffer itself. Text_StringWidth and Text_StringHeight walk the list to
// measure it, while DrawLines and DrawLinesTransformed place each line by the alignment in g_Text
// and hand it to a callback that picks the font's drawing method. Text_ActiveFont supplies the
// font and builds the default one when the chosen id doesn't exist.
constexpr int32_t kNoWrap = 10000000;
constexpr char16_t kCR = 13, kLF = 10, kSpace = 32;

// The font and alignment a run set.
struct STextState
{
    // An id, not a pointer, and looked up on each use. Any id that names no font, such as -1,
    // leads to the default font.
    int32_t font = -1;
    int32_t halign = 0, valign = 0;
};
TLayerState<STextState> g_Text(EStateLayer::Graphics, "text");

// The default font draws from a device texture: made once the device exists,
// freed by Text_End.
struct STextDefaultFont
{
    CFontTQ* font = nullptr;
};
STextDefaultFont g_DefaultFont;

// A private copy: the "#" rewrite must not reach the caller's text.
struct STextCopy
{
    // A null text gives null data, which the destructor then skips.
    explicit STextCopy(const char* text) : data(text ? MEM_STRDUP(text) : nullptr) {}
    ~STextCopy()
    {
        if (data)
            MEM_FREE(data);
    }
    STextCopy(const STextCopy&) = delete;
    STextCopy& operator=(const STextCopy&) = delete;
    char* data;
};

int32_t Separation(CFontTQ* font, int32_t separation)
{
    // A negative separation asks for the font's own line height. Zero is kept as given and puts
    // the lines on top of each other.
    return separation < 0 ? font->TextHeight(nullptr) : separation;
}

// The line's offset along the text axis for the horizontal alignment.
int32_t HOffset(CFontTQ* font, const char16_t* line)
{
    int32_t w = font->TextWidth(line);
    return g_Text.halign == 1 ? -(w / 2) : g_Text.halign == 2 ? -w : 0;
}

float HOffsetScaled(CFontTQ* font, const char16_t* line, float xs)
{
    float w = static_cast<float>(font->TextWidth(line));
    return g_Text.halign == 1 ? -(w * xs * 0.5f) : g_Text.halign == 2 ? -(w * xs) : 0.0f;
}

void SplitWith(CFontTQ* font, const char* text, int32_t width, TStringList& list)
{
    list.Clear();
    if (!text)
        return;
    if (width < 0)
        width = kNoWrap;
    // Passing exactly kNoWrap as the width also turns wrapping off, just as a negative width does.
    bool wrap = width != kNoWrap;
    STextCopy copy(text);
    // The returned n serves as the number of characters, not bytes, since the loop below decodes
    // one character for each step.
    int32_t n = VCL_HashToNewline(copy.data);
    // Two bytes for each character and two for the closing zero: 5 characters take 12 bytes. That
    // extra element lets a line end at index n be written like any other.
    auto* buffer = static_cast<char16_t*>(MEM_ALLOC(2 * static_cast<size_t>(n) + 2));
    std::memset(buffer, 0, 2 * static_cast<size_t>(n) + 2);
    const char* cursor = copy.data;
    for (int32_t k = 0; k < n; ++k)
        buffer[k] = static_cast<char16_t>(UTF8_DecodeChar(&cursor));
    buffer[n] = 0;
    // The list takes over the buffer, and its lines point into it, so they stay valid only until
    // the list is cleared.
    list.buffer = buffer;
    int32_t s = 0;
    while (s < n)
    {
        int32_t i = s;
        if (!wrap)
        {
            while (i < n && buffer[i] != kCR && buffer[i] != kLF)
                ++i;
            // The zero replaces the separator, so the line needs no copy. Two separators in a row
            // give an empty line, but one at the very end adds none: "a", CR, CR, "b" makes three
            // lines, "a", CR just one.
            buffer[i] = 0;
            list.Append(buffer + s);
            s = i + 1;
            continue;
        }
        // Leading spaces don't count towards the width, though they remain part of the line.
        while (i < n && buffer[i] == kSpace)
            ++i;
        int32_t sum = 0;
        while (i < n && sum < width && buffer[i] != kCR)
        {
            sum += font->CharShift(static_cast<uint16_t>(buffer[i]));
            ++i;
        }
        // The loop stops at or just past the width, so only a real overrun gives the last
        // character back. With characters 10 wide, width 20 keeps two exactly, and width 25
        // reaches 30 after three and drops back to two.
        if (sum > width)
            --i;
        if (i < n && buffer[i] == kCR)
        {
            buffer[i] = 0;
            list.Append(buffer + s);
            s = i + 1;
            continue;
        }
        if (i == s)
            break;  // not even the first character fits
        // The line may end at i if the text ends or a space stands there. Otherwise the cut goes
        // back to the last space: "ab cd" at 10 a character and width 40 stops at "d", so the
        // lines become "ab" and "cd".
        int32_t b = s;
        if (i >= n || buffer[i] == kSpace)
            b = i;
        else
        {
            for (int32_t k = i - 1; k >= s; --k)
                if (buffer[k] == kSpace)
                {
                    b = k;
                    break;
                }
        }
        if (b > s)
        {
            // Trailing spaces stay off the line.
            while (b > s && buffer[b - 1] == kSpace)
                --b;
        }
        else
        {
            // The first word goes whole, however wide.
            b = s;
            while (b < n && buffer[b] != kSpace)
                ++b;
        }
        // When the line starts with a space and the word behind it is too wide, b is still s.
        // Nothing is appended, and stepping past the space lets the word start the next round.
        if (b != s)
        {
            buffer[b] = 0;
            list.Append(buffer + s);
        }
        s = b + 1;
    }
}

template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t width, DrawLine draw)
{
    CFontTQ* font = Text_ActiveFont();
    TStringList list;
    SplitWith(font, text, width, list);
    int32_t sep = Separation(font, separation);
    // Three lines at a separation of 20 count as 60 high, so middle alignment moves y up by 30 and
    // bottom alignment by 60.
    if (g_Text.valign == 1)
        y -= static_cast<float>((list.count * sep) / 2);
    else if (g_Text.valign == 2)
        y -= static_cast<float>(list.count * sep);
    for (TStringList::Node* n = list.head; n; n = n->next)
    {
        // An empty line draws nothing but still takes up its height.
        if (n->text[0] != 0)
            draw(font, x + static_cast<float>(HOffset(font, n->text)), y, n->text);
        y += static_cast<float>(sep);
    }
}

template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xs, float ys,
                          float angle, DrawLine draw)
{
    CFontTQ* font = Text_ActiveFont();
    TStringList list;
    SplitWith(font, text, width, list);
    float r = static_cast<float>(static_cast<double>(angle) * 3.1415927 / 180.0);
    float s = std::sin(r), c = std::cos(r);
    int32_t sep = Separation(font, separation);
    // The step from one line to the next, turned with the text. At angle 0 it is (0, ys * sep),
    // straight down; at 90 it is (ys * sep, 0), so lines follow each other to the right.
    float dx = s * ys * static_cast<float>(sep), dy = c * ys * static_cast<float>(sep);
    float count = static_cast<float>(list.count);
    if (g_Text.valign == 1)
    {
        x -= count * dx * 0.5f;
        y -= count * dy * 0.5f;
    }
    else if (g_Text.valign == 2)
    {
        x -= count * dx;
        y -= count * dy;
    }
    for (TStringList::Node* n = list.head; n; n = n->next)
    {
        if (n->text[0] != 0)
        {
            float h = HOffsetScaled(font, n->text, xs);
            // The alignment offset runs along the turned text: at 90 degrees a centred line with h
            // at -50 starts 50 lower, at y + 50.
            draw(font, x + h * c, y - h * s, n->text);
        }
        x += dx;
        y += dy;
    }
}

// The draw colour 0xBBGGRR of the colour state.
uint32_t DrawColour()
{
    // The top byte is masked off because alpha travels separately, through GR_GetAlpha.
    return GR_GetColour() & 0xFFFFFFu;
}
}  // namespace

void TStringList::Clear()
{
    // The next pointer is read before the node is freed. The lines' text is not freed one by one,
    // since it belongs to the shared buffer.
    for (Node* n = head; n;)
    {
        Node* next = n->next;
        MEM_FREE(n);
        n = next;
    }
    head = tail = nullptr;
    count = 0;
    if (buffer)
        MEM_FREE(buffer);
    // With the pointers and count reset, the list can be cleared again or filled anew.
    buffer = nullptr;
}

void TStringList::Append(const char16_t* line)
{
    // Only the pointer is stored, so the characters must outlive the node.
    auto* node = static_cast<Node*>(MEM_ALLOC(sizeof(Node)));
    node->next = nullptr;
    node->text = line;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
}

void Text_CreateDefaultFont()
{
    if (g_DefaultFont.font)
        return;
    std::vector<uint32_t> pixels = BuiltinFont_Pixels();
    // Without a device the font still measures; it draws nothing.
    int32_t texture =
        Texture_CreateFromPixels(BUILTIN_FONT_WIDTH, BUILTIN_FONT_HEIGHT, pixels.data(), pixels.size() * 4);
    g_DefaultFont.font = new CFontTQ();
    g_DefaultFont.font->CFontTQ_Builtin(BuiltinFont_Records(), BUILTIN_FONT_FIRST, BUILTIN_FONT_COUNT, texture);
}

void Text_End()
{
    delete g_DefaultFont.font;
    g_DefaultFont.font = nullptr;
}

CFontTQ* Text_ActiveFont()
{
    // The chosen font may have gone since Text_SetFont accepted it, so its existence is checked at
    // each use.
    if (Font_Exists(g_Text.font))
        return Font_Data(g_Text.font);
    Text_CreateDefaultFont();
    return g_DefaultFont.font;
}

void Text_SetFont(int32_t font)
{
    if (Font_Exists(font))
        g_Text.font = font;
    else
    {
        Text_CreateDefaultFont();
        g_Text.font = -1;
    }
}

int32_t Text_GetFont()
{
    return g_Text.font;
}

void Text_SetHAlign(int32_t value)
{
    g_Text.halign = (value == 1 || value == 2) ? value : 0;
}

int32_t Text_GetHAlign()
{
    return g_Text.halign;
}

void Text_SetVAlign(int32_t value)
{
    g_Text.valign = (value == 1 || value == 2) ? value : 0;
}

int32_t Text_GetVAlign()
{
    return g_Text.valign;
}

void Text_SplitLines(const char* text, int32_t width, TStringList& list)
{
    SplitWith(Text_ActiveFont(), text, width, list);
}

int32_t Text_StringWidth(const char* text, int32_t, int32_t width)
{
    CFontTQ* font = Text_ActiveFont();
    TStringList list;
    SplitWith(font, text, width, list);
    // The result is at least 1, even for an empty or null text.
    int32_t widest = 1;
    for (TStringList::Node* n = list.head; n; n = n->next)
    {
        int32_t w = font->TextWidth(n->text);
        if (w > widest)
            widest = w;
    }
    return widest;
}

int32_t Text_StringHeight(const char* text, int32_t separation, int32_t width)
{
    CFontTQ* font = Text_ActiveFont();
    TStringList list;
    SplitWith(font, text, width, list);
    if (list.count == 0)
        return 1;
    return font->TextHeight(nullptr) + Separation(font, separation) * (list.count - 1);
}

void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width)
{
    GR_Timing_Push("Text", 0xFFFF00u);
    // Colour and alpha are read from the colour state for each line drawn, whereas the Colour
    // variants below take both from the caller.
    DrawLines(x, y, text, separation, width, [](CFontTQ* font, float lx, float ly, const char16_t* line) {
        font->DrawText(lx, ly, line, DrawColour(), GR_GetAlpha());
    });
    GR_Timing_Pop();
}

void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xs, float ys,
                          float angle)
{
    GR_Timing_Push("Text", 0xFFFF00u);
    DrawLinesTransformed(x, y, text, separation, width, xs, ys, angle,
                         [&](CFontTQ* font, float lx, float ly, const char16_t* line) {
                             font->DrawTextTransformed(lx, ly, line, xs, ys, angle, DrawColour(), GR_GetAlpha());
                         });
    GR_Timing_Pop();
}

void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, double alpha)
{
    DrawLines(x, y, text, separation, width, [&](CFontTQ* font, float lx, float ly, const char16_t* line) {
        font->DrawTextColour(lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xs,
                                float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                double alpha)
{
    DrawLinesTransformed(x, y, text, separation, width, xs, ys, angle,
                         [&](CFontTQ* font, float lx, float ly, const char16_t* line) {
                             font->DrawTextTransformedColour(lx, ly, line, xs, ys, angle, c1, c2, c3, c4, alpha);
                         });
}
