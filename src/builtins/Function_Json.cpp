// json_encode and json_decode: data-structure maps and lists to and from
// JSON text through json-c.
#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Function_Frame.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Operator/IntConvert.h"

namespace
{
// The structures on the path being written: a map or list that holds
// itself, directly or further down, is written as null there instead of
// recursing without end.
struct SJsonPath
{
    std::vector<const void*> open;
    bool Enter(const void* s)
    {
        for (const void* o : open)
            if (o == s)
                return false;
        open.push_back(s);
        return true;
    }
    void Leave() { open.pop_back(); }
};

json_object* Json_FromValue(const SValue* value, SJsonPath& path);

// Null (JSON null) for a map already on the path.
json_object* Json_FromMap(CDS_Map* map, SJsonPath& path)
{
    if (!path.Enter(map))
        return nullptr;
    json_object* object = json_object_new_object();
    for (CDS_MapElement* e = map->FindFirst(); e; e = map->FindNext(&e->key))
    {
        std::string name;
        if (SValue_IsString(&e->key))
            name = SValue_AsText(&e->key);
        else
            name = std::to_string(Real_ToInt32(SValue_AsReal(&e->key)));
        json_object_object_add(object, name.c_str(), Json_FromValue(&e->value, path));
    }
    path.Leave();
    return object;
}

json_object* Json_FromList(CDS_List* list, SJsonPath& path)
{
    if (!path.Enter(list))
        return nullptr;
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i)
        json_object_array_add(array, Json_FromValue(list->GetItem(i), path));
    path.Leave();
    return array;
}

// Every element of every row, in one flat array.
json_object* Json_FromArray(const SValue* value, SJsonPath& path)
{
    json_object* array = json_object_new_array();
    const SArray* block = value->array;
    for (int32_t r = 0; block && r < block->rowCount; ++r)
        for (int32_t c = 0; c < block->rows[r].length; ++c)
            json_object_array_add(array, Json_FromValue(&block->rows[r].values[c], path));
    return array;
}

json_object* Json_FromValue(const SValue* value, SJsonPath& path)
{
    int32_t handle = Real_ToInt32(value->real);
    if ((value->kind & VALUE_FLAG_MAP) && DS_MapTable.Get(handle))
        return Json_FromMap(DS_MapTable.Get(handle), path);
    if ((value->kind & VALUE_FLAG_LIST) && DS_ListTable.Get(handle))
        return Json_FromList(DS_ListTable.Get(handle), path);
    if (value->kind & (VALUE_FLAG_MAP | VALUE_FLAG_LIST))
        return nullptr;  // names a structure that is gone
    switch (SValue_Kind(value))
    {
    case VALUE_REAL:
        return json_object_new_double(value->real);
    case VALUE_STRING:
        return json_object_new_string(SValue_AsText(value));
    case VALUE_ARRAY:
        return Json_FromArray(value, path);
    default:
        return nullptr;
    }
}

SValue Json_ToValue(json_object* j)
{
    switch (json_object_get_type(j))
    {
    case json_type_boolean:
        return SValue_MakeReal(json_object_get_boolean(j) ? 1.0 : 0.0);
    case json_type_double:
        return SValue_MakeReal(json_object_get_double(j));
    case json_type_int:
        return SValue_MakeReal(static_cast<double>(json_object_get_int64(j)));
    case json_type_string:
        return SValue_MakeString(json_object_get_string(j));
    default:
        return SValue_MakeReal(0.0);
    }
}

int32_t Json_ToMap(json_object* object);
int32_t Json_ToList(json_object* array);

SValue Marked(uint32_t mark, int32_t handle)
{
    SValue v = SValue_MakeReal(static_cast<double>(handle));
    v.kind |= mark;
    return v;
}

// Nested structures are registered as they are made, before their holder.
SValue Json_ToNested(json_object* j)
{
    if (json_object_is_type(j, json_type_object))
        return Marked(VALUE_FLAG_MAP, Json_ToMap(j));
    if (json_object_is_type(j, json_type_array))
        return Marked(VALUE_FLAG_LIST, Json_ToList(j));
    return Json_ToValue(j);
}

void Json_FillMap(json_object* object, CDS_Map* map)
{
    json_object_object_foreach(object, name, member)
    {
        if (member == nullptr)
            continue;  // JSON null: no entry
        SValue key = SValue_MakeString(name);
        SValue value = Json_ToNested(member);
        map->Add(&key, &value);
        SValue_Free(&key);
        SValue_Free(&value);
    }
}

void Json_FillList(json_object* array, CDS_List* list)
{
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i)
    {
        json_object* element = json_object_array_get_idx(array, i);
        SValue value = element ? Json_ToNested(element) : SValue_MakeReal(0.0);
        list->Add(&value);
        SValue_Free(&value);
    }
}

int32_t Json_ToMap(json_object* object)
{
    auto* map = new CDS_Map();
    Json_FillMap(object, map);
    return DS_MapTable.Add(map);
}

int32_t Json_ToList(json_object* array)
{
    auto* list = new CDS_List();
    Json_FillList(array, list);
    return DS_ListTable.Add(list);
}

// The first (step 1) or last (step -1) character that is not white space.
int32_t Json_SkipBlanks(const char* text, int32_t step, int32_t length)
{
    int32_t i = step > 0 ? 0 : length - 1;
    while (i >= 0 && i < length && std::isspace(static_cast<unsigned char>(text[i])))
        i += step;
    return i;
}

// The text's one JSON value, or null when json-c cannot parse it or stops
// before its end.
json_object* Json_ParseWhole(const std::string& text)
{
    json_tokener* tokener = json_tokener_new();
    if (!tokener)
        return nullptr;
    json_object* j = json_tokener_parse_ex(tokener, text.c_str(), static_cast<int>(text.size()));
    bool whole = j != nullptr && json_tokener_get_error(tokener) == json_tokener_success;
    if (whole)
    {
        size_t at = json_tokener_get_parse_end(tokener);
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        whole = at == text.size();
    }
    json_tokener_free(tokener);
    if (!whole && j)
    {
        json_object_put(j);
        j = nullptr;
    }
    return j;
}

// A new map whose one entry "default" holds the value.
int32_t Json_DefaultMap(SValue value)
{
    auto* map = new CDS_Map();
    SValue key = SValue_MakeString("default");
    map->Add(&key, &value);
    SValue_Free(&key);
    SValue_Free(&value);
    return DS_MapTable.Add(map);
}
}  // namespace

void F_JsonEncode(FUNCTION_ARGS)
{
    CDS_Map* map = DS_MapTable.Get(Arg_Trunc(args, 0));
    if (!map)
    {
        Result_String(result, "");
        return;
    }
    SJsonPath path;
    json_object* object = Json_FromMap(map, path);
    Result_String(result, json_object_to_json_string(object));
    json_object_put(object);
}

// An object text becomes a map, an array text a map holding it as "default",
// any other text (or a real's "%.2f") the "default" entry itself: the text is
// never spliced into JSON, where its quotes could make keys. A text without
// quotes that is not whole JSON (an object or array left open, "[error] 404")
// is such a word too. With quotes, an object, array or string text left
// unterminated gives -1.
void F_JsonDecode(FUNCTION_ARGS)
{
    if (argc > 0 && SValue_IsReal(&args[0]))
    {
        char number[64];
        std::snprintf(number, sizeof number, "%.2f", SValue_AsReal(&args[0]));
        Result_Real(result, Json_DefaultMap(SValue_MakeString(number)));
        return;
    }
    std::string text = Arg_Text(args, argc, 0);
    const bool quoted = text.find('"') != std::string::npos;
    int32_t length = static_cast<int32_t>(text.size());
    int32_t first = Json_SkipBlanks(text.c_str(), 1, length);
    int32_t last = Json_SkipBlanks(text.c_str(), -1, length);
    char a = (first >= 0 && first < length) ? text[static_cast<size_t>(first)] : 0;
    char b = (last >= 0 && last < length) ? text[static_cast<size_t>(last)] : 0;
    const bool object = a == '{' && b == '}' && first < last;
    const bool array = a == '[' && b == ']' && first < last;
    if (!object && !array)
    {
        // A text that opens an object, an array or a string and never closes
        // it is broken JSON, not a word, once quotes in it could be JSON's.
        bool unterminated = quoted && (a == '{' || a == '[');
        if (a == '"')
        {
            json_object* j = Json_ParseWhole(text);
            unterminated = !json_object_is_type(j, json_type_string);
            json_object_put(j);
        }
        Result_Real(result, unterminated ? -1 : Json_DefaultMap(SValue_MakeString(text.c_str())));
        return;
    }
    json_object* j = Json_ParseWhole(text);
    if (object && json_object_is_type(j, json_type_object))
        Result_Real(result, Json_ToMap(j));
    else if (array && json_object_is_type(j, json_type_array))
        Result_Real(result, Json_DefaultMap(Marked(VALUE_FLAG_LIST, Json_ToList(j))));
    else
        Result_Real(result, quoted ? -1 : Json_DefaultMap(SValue_MakeString(text.c_str())));
    json_object_put(j);
}
