// Packages, files, functions and constants of extension packages. Every
// text field is a private memory-manager copy.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "script/Extension/Extension_Main.h"

namespace
{
// The caller owns the copy and must release it with MEM_FREE. Null stays null, so an unset text
// can be told from an empty one.
char* CopyText(const char* text)
{
    return text ? MEM_STRDUP(text) : nullptr;
}

// Resizes an owned pointer list: entries from n on are deleted, new places
// get fresh objects.
template <typename T>
void ResizeList(T**& items, int32_t& count, int32_t& capacity, int32_t n)
{
    if (n < 0)
        n = 0;
    for (int32_t i = n; i < count; ++i)
    {
        delete items[i];
        items[i] = nullptr;
    }
    // Capacity grows to exactly n and is kept when the list shrinks: going from 5 to 2 and back to
    // 4 allocates no new array.
    if (n > capacity)
    {
        items = static_cast<T**>(MEM_REALLOC(items, sizeof(T*) * n));
        capacity = n;
    }
    // Only places beyond the old count are filled, so growing from 3 to 5 keeps objects 0 to 2 and
    // makes 3 and 4.
    for (int32_t i = count; i < n; ++i)
        items[i] = new T();
    count = n;
    // A count of 0 also releases the array, so the destructors need only set their counts to 0.
    if (n == 0)
    {
        MEM_FREE(items);
        items = nullptr;
        capacity = 0;
    }
}
}  // namespace

// ---- CExtensionFunction ----

CExtensionFunction::~CExtensionFunction()
{
    MEM_FREE(m_pName);
    MEM_FREE(m_pExternalName);
    MEM_FREE(m_pCodeText);
}

void CExtensionFunction::SetName(const char* text) { String_Set(&m_pName, text); }
void CExtensionFunction::SetExternalName(const char* text) { String_Set(&m_pExternalName, text); }
void CExtensionFunction::SetCodeText(const char* text) { String_Set(&m_pCodeText, text); }
char* CExtensionFunction::GetName() const { return CopyText(m_pName); }
char* CExtensionFunction::GetExternalName() const { return CopyText(m_pExternalName); }
char* CExtensionFunction::GetCodeText() const { return CopyText(m_pCodeText); }

// A position out of range answers 2, which is not the kind 1 that Extension_Prepare passes on as
// text.
int32_t CExtensionFunction::GetArgKind(int32_t position) const
{
    return (position >= 0 && position < EXTENSION_MAX_ARGS) ? m_ArgKinds[position] : 2;
}

// ---- CExtensionConstant ----

CExtensionConstant::~CExtensionConstant()
{
    MEM_FREE(m_pName);
    MEM_FREE(m_pValue);
}

void CExtensionConstant::SetName(const char* text) { String_Set(&m_pName, text); }
void CExtensionConstant::SetValue(const char* text) { String_Set(&m_pValue, text); }

// ---- CExtensionFile ----

CExtensionFile::~CExtensionFile()
{
    // Deletes the functions the file owns, so pointers handed out by FindFunction end with the
    // file.
    SetFunctionCount(0);
    SetConstantCount(0);
    MEM_FREE(m_pFileName);
    MEM_FREE(m_pInitName);
    MEM_FREE(m_pFinalName);
}

void CExtensionFile::SetFileName(const char* text) { String_Set(&m_pFileName, text); }
void CExtensionFile::SetInitName(const char* text) { String_Set(&m_pInitName, text); }
void CExtensionFile::SetFinalName(const char* text) { String_Set(&m_pFinalName, text); }

void CExtensionFile::SetFunctionCount(int32_t n)
{
    ResizeList(m_Functions, m_FunctionCount, m_FunctionCapacity, n);
}

void CExtensionFile::SetConstantCount(int32_t n)
{
    ResizeList(m_Constants, m_ConstantCount, m_ConstantCapacity, n);
}

// Returns the first function with exactly this name, upper and lower case being distinct. Unnamed
// functions are passed over, and the file keeps ownership of the result.
CExtensionFunction* CExtensionFile::FindFunction(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_FunctionCount; ++i)
        if (m_Functions[i]->m_pName && std::strcmp(m_Functions[i]->m_pName, name) == 0)
            return m_Functions[i];
    return nullptr;
}

// ---- CExtensionPackage ----

CExtensionPackage::CExtensionPackage()
{
    char text[32];
    // Gives a new package a first string from "temp0" to "temp998". Two packages can draw the same
    // one, so it is no unique key.
    std::snprintf(text, sizeof text, "temp%d", std::rand() % 999);
    String_Set(&m_pFirstString, text);
}

CExtensionPackage::~CExtensionPackage()
{
    // Deleting the files deletes their functions and constants in turn.
    SetFileCount(0);
    MEM_FREE(m_pName);
    MEM_FREE(m_pFirstString);
    MEM_FREE(m_pText2);
    MEM_FREE(m_pText3);
}

void CExtensionPackage::SetName(const char* text) { String_Set(&m_pName, text); }
void CExtensionPackage::SetFirstString(const char* text) { String_Set(&m_pFirstString, text); }

void CExtensionPackage::SetFileCount(int32_t n)
{
    ResizeList(m_Files, m_FileCount, m_FileCapacity, n);
}

// Files are searched in list order, so a name found in two of them resolves to the earlier file.
CExtensionFunction* CExtensionPackage::FindFunctionByName(const char* name) const
{
    for (int32_t i = 0; i < m_FileCount; ++i)
        if (CExtensionFunction* f = m_Files[i]->FindFunction(name))
            return f;
    return nullptr;
}

// Walks all functions and needs no per-id tables, so it also works before Extension_Prepare. The
// first function with the id wins.
CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const
{
    for (int32_t i = 0; i < m_FileCount; ++i)
        for (int32_t j = 0; j < m_Files[i]->m_FunctionCount; ++j)
            if (m_Files[i]->m_Functions[j]->m_Id == id)
                return m_Files[i]->m_Functions[j];
    return nullptr;
}
