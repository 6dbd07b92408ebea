// Names of events, keys, mouse, other and asynchronous events for error
// reports and for the names of compiled event code.
#include <cstdio>
#include <cstring>

#include "core/Error/Code_Error.h"

namespace
{
// Where the composed names are written; each call's text lasts until the next.
struct SEventNameScratch
{
    // Kept apart from the two buffers below because Event_GetDescription and Event_GetName pass a
    // key text from here as a snprintf argument; with one shared buffer the source and the target
    // would overlap, which snprintf does not allow.
    char key[64];
    char description[512];
    char name[512];
};
// One instance serves every caller, so code that needs two texts of the same kind at once has to
// copy the first before asking for the second.
SEventNameScratch g_NameScratch;

// Never returns null: an absent hook and a hook that knows no name both end as "<undefined>", so
// the result can go straight to a %s.
const char* ObjectNameOf(int32_t index)
{
    auto proc = Code_Error_Hooks().objectName;
    const char* name = proc ? proc(index) : nullptr;
    return name ? name : "<undefined>";
}

// Each row carries its own number, so a table may have gaps and its position in the array means
// nothing.
struct SNamed
{
    int32_t number;
    const char* name;
};

// Linear search in which the first row with the number wins. A number in a gap gives "<unknown>"
// and not null, so callers print the result unchecked.
const char* Lookup(const SNamed* table, size_t count, int32_t number)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].number == number)
            return table[i].name;
    return "<unknown>";
}
}  // namespace

// Gives only the prefix that Event_GetName puts before "Step". Numbers other than 1 and 2 give an
// empty text, which leaves the plain "Step".
const char* Event_GetStepKindName(int32_t number)
{
    return number == 1 ? "Begin" : number == 2 ? "End" : "";
}

// Runs of consecutive codes are computed, the rest come from the table. A computed text sits in
// the shared key buffer and changes with the next computed key, while a table text is a literal
// and stays valid.
const char* Event_GetKeyName(int32_t key)
{
    static const SNamed kNamed[] = {
        {0, "<no key>"},      {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},       {13, "<Enter>"},
        {16, "<Shift>"},      {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},   {32, "<Space>"},
        {33, "<Page Up>"},    {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},     {37, "<Left>"},
        {38, "<Up>"},         {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},   {46, "<Delete>"},
        {106, "Keypad *"},    {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."},  {111, "Keypad /"},
    };
    // In these two ranges the code equals the ASCII character, digits first and then capitals, so
    // it prints directly: 65 gives "A-key" and 48 gives "0-key".
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
    {
        std::snprintf(g_NameScratch.key, sizeof g_NameScratch.key, "%c-key", static_cast<char>(key));
        return g_NameScratch.key;
    }
    // Subtracting 96 leaves the digit: 96 gives "Keypad-0" and 105 gives "Keypad-9". The keypad
    // operators from 106 on are in the table.
    if (key >= 96 && key <= 105)
    {
        std::snprintf(g_NameScratch.key, sizeof g_NameScratch.key, "Keypad-%d", key - 96);
        return g_NameScratch.key;
    }
    // 111 is one below the first code, so the count starts at one: 112 gives "F1" and 123 gives
    // "F12".
    if (key >= 112 && key <= 123)
    {
        std::snprintf(g_NameScratch.key, sizeof g_NameScratch.key, "F%d", key - 111);
        return g_NameScratch.key;
    }
    return Lookup(kNamed, sizeof kNamed / sizeof kNamed[0], key);
}

// The result is always a literal, so it outlives later calls. The numbering has holes, for example
// 20 and 35, and those give "<unknown>".
const char* Event_GetMouseName(int32_t number)
{
    static const SNamed kNamed[] = {
        {0, "Left Button"},          {1, "Right Button"},          {2, "Middle Button"},
        {3, "No Button"},            {4, "Left Pressed"},          {5, "Right Pressed"},
        {6, "Middle Pressed"},       {7, "Left Released"},         {8, "Right Released"},
        {9, "Middle Released"},      {10, "Mouse Enter"},          {11, "Mouse Leave"},
        {16, "Joystick 1 Left"},     {17, "Joystick 1 Right"},     {18, "Joystick 1 Up"},
        {19, "Joystick 1 Down"},     {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
        {23, "Joystick 1 Button 3"}, {24, "Joystick 1 Button 4"},  {25, "Joystick 1 Button 5"},
        {26, "Joystick 1 Button 6"}, {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
        {31, "Joystick 2 Left"},     {32, "Joystick 2 Right"},     {33, "Joystick 2 Up"},
        {34, "Joystick 2 Down"},     {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
        {38, "Joystick 2 Button 3"}, {39, "Joystick 2 Button 4"},  {40, "Joystick 2 Button 5"},
        {41, "Joystick 2 Button 6"}, {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
        {50, "Glob Left Button"},    {51, "Glob Right Button"},    {52, "Glob Middle Button"},
        {53, "Glob Left Pressed"},   {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
        {56, "Glob Left Released"},  {57, "Glob Right Released"},  {58, "Glob Middle Released"},
        {60, "Mouse Wheel Up"},      {61, "Mouse Wheel Down"},
    };
    return Lookup(kNamed, sizeof kNamed / sizeof kNamed[0], number);
}

// User events are shifted by ten, so number 10 is "User Defined 0" and 25 is "User Defined 15"; 26
// to 29 have no row. Callers send numbers from 60 up to Event_GetAsyncName instead.
const char* Event_GetOtherName(int32_t number)
{
    static const SNamed kNamed[] = {
        {0, "Outside Room"},       {1, "Intersect Boundary"}, {2, "Game Start"},      {3, "Game End"},
        {4, "Room Start"},         {5, "Room End"},           {6, "No More Lives"},   {7, "Animation End"},
        {8, "End Of Path"},        {9, "No More Health"},     {10, "User Defined 0"}, {11, "User Defined 1"},
        {12, "User Defined 2"},    {13, "User Defined 3"},    {14, "User Defined 4"}, {15, "User Defined 5"},
        {16, "User Defined 6"},    {17, "User Defined 7"},    {18, "User Defined 8"}, {19, "User Defined 9"},
        {20, "User Defined 10"},   {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
        {24, "User Defined 14"},   {25, "User Defined 15"},   {30, "Close Button"},   {40, "Outside View 0"},
        {41, "Outside View 1"},    {42, "Outside View 2"},    {43, "Outside View 3"}, {44, "Outside View 4"},
        {45, "Outside View 5"},    {46, "Outside View 6"},    {47, "Outside View 7"}, {50, "Boundary View 0"},
        {51, "Boundary View 1"},   {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
        {55, "Boundary View 5"},   {56, "Boundary View 6"},   {57, "Boundary View 7"},
    };
    return Lookup(kNamed, sizeof kNamed / sizeof kNamed[0], number);
}

const char* Event_GetAsyncName(int32_t number)
{
    static const SNamed kNamed[] = {
        {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},   {63, "Dialog"}, {67, "Cloud"},
        {68, "Networking"},   {69, "Steam"},        {70, "Social"}, {71, "Push"},
    };
    return Lookup(kNamed, sizeof kNamed / sizeof kNamed[0], number);
}

// Returns either a literal or the description buffer, so a composed text must be used or copied
// before the next call. The key types 5, 9 and 10 overwrite the key buffer as well.
const char* Event_GetDescription(int32_t type, int32_t number)
{
    char* b = g_NameScratch.description;
    const size_t n = sizeof g_NameScratch.description;
    switch (type)
    {
    case 0:
        return "Create Event";
    case 1:
        return "Destroy Event";
    case 2:
        std::snprintf(b, n, "Alarm Event for alarm %d", number);
        return b;
    case 3:
        std::snprintf(b, n, " Step Event%d", number);
        return b;
    case 4:
        std::snprintf(b, n, " Step Event%s", ObjectNameOf(number));
        return b;
    case 5:
        std::snprintf(b, n, "%s%s%s", "Keyboard Event for ", Event_GetKeyName(number), " Key");
        return b;
    case 6:
        std::snprintf(b, n, "%s%s", "Mouse Event for ", Event_GetMouseName(number));
        return b;
    // Type 7 covers two tables split at 60: 62 gives "Web Event: HTTP" and 7 gives "Other Event:
    // Animation End". Event_GetName splits at the same number, and the two must move together.
    case 7:
        if (number >= 60)
            std::snprintf(b, n, "Web Event: %s", Event_GetAsyncName(number));
        else
            std::snprintf(b, n, "%s%s", "Other Event: ", Event_GetOtherName(number));
        return b;
    case 8:
        return "Draw Event";
    case 9:
        std::snprintf(b, n, "%s%s%s", "Key Press Event for ", Event_GetKeyName(number), " Key");
        return b;
    case 10:
        std::snprintf(b, n, "%s%s%s", "Key Release Event for ", Event_GetKeyName(number), " Key");
        return b;
    default:
        return "<Unknown Event>";
    }
}

// Writes to a buffer of its own, so a name and a description of the same event can be held side by
// side.
const char* Event_GetName(int32_t type, int32_t number)
{
    char* b = g_NameScratch.name;
    const size_t n = sizeof g_NameScratch.name;
    switch (type)
    {
    case 0:
        return "Create";
    case 1:
        return "Destroy";
    case 2:
        std::snprintf(b, n, "Alarm %d", number);
        return b;
    // Number 0 gives "Step", 1 gives "BeginStep" and 2 gives "EndStep".
    case 3:
        std::snprintf(b, n, "%sStep", Event_GetStepKindName(number));
        return b;
    // The object's name is copied, so the returned text does not depend on how long the hook keeps
    // its own; beyond 511 characters it is cut.
    case 4:
        std::snprintf(b, n, "%s", ObjectNameOf(number));
        return b;
    case 5:
        std::snprintf(b, n, "%s", Event_GetKeyName(number));
        return b;
    case 6:
        return Event_GetMouseName(number);
    case 7:
        return number > 59 ? Event_GetAsyncName(number) : Event_GetOtherName(number);
    case 8:
        return "Draw";
    // The prefix keeps the three keyboard types distinct for one key: 65 gives "A-key" for type 5,
    // "press A-key" here and "release A-key" for type 10.
    case 9:
        std::snprintf(b, n, "press %s", Event_GetKeyName(number));
        return b;
    case 10:
        std::snprintf(b, n, "release %s", Event_GetKeyName(number));
        return b;
    default:
        return "<Unknown Event>";
    }
}
