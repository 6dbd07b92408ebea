// Text layout and drawing with the current font: "#" line breaks ("\#" is a
// plain "#"), wrapping at spaces within a width, alignment, and the built-in
// font that stands in whenever no valid font is set.
#pragma once
#include <cstdint>

class CFontTQ;

// The lines of one measuring or drawing operation. The lines point into
// one decoded buffer, each ended where its break was.
class TStringList
{
public:
    struct Node
    {
        Node* next;
        const char16_t* text;
    };

    TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Clear();
    void Append(const char16_t* line);

    Node* head = nullptr;
    Node* tail = nullptr;
    int32_t count = 0;
    char16_t* buffer = nullptr;  // owned
};

// Font and alignment (0 left/top, 1 centre/middle, 2 right/bottom).
void Text_SetFont(int32_t font);
int32_t Text_GetFont();
void Text_SetHAlign(int32_t value);
int32_t Text_GetHAlign();
void Text_SetVAlign(int32_t value);
int32_t Text_GetVAlign();

// A width below 0 turns wrapping off; a separation below 0 is the font's
// line height. Texts are UTF-8 and are not changed.
int32_t Text_StringWidth(const char* text, int32_t separation, int32_t width);
int32_t Text_StringHeight(const char* text, int32_t separation, int32_t width);
void Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xs, float ys,
                          float angle);
// Corner colours 0xBBGGRR (top-left, top-right, bottom-right, bottom-left of
// each line) and alpha 0..1 in place of the draw colour and alpha.
void Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, double alpha);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xs,
                                float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                double alpha);

// Splits with the current font (the built-in one when none is valid).
void Text_SplitLines(const char* text, int32_t width, TStringList& list);
// The font operations measure and draw with: the current font when it
// exists, else the built-in font.
CFontTQ* Text_ActiveFont();
void Text_CreateDefaultFont();
void Text_End();
