// Extension packages: functions that TQL calls by name, carried out by an
// external DLL, by TQL code or by nothing, read from the EXTN chunk.
#pragma once
#include <cstdint>

class CCode;
class CInstance;
class CGameDataView;
struct SValue;

// Extension function ids are this plus the function's own id.
constexpr int32_t EXTENSION_FUNCTION_BASE = 500000;

// File kinds.
constexpr int32_t EXTENSION_KIND_DLL = 1;
constexpr int32_t EXTENSION_KIND_TQL = 2;
constexpr int32_t EXTENSION_KIND_NONE = 4;

// Call kinds of the per-id table.
constexpr int32_t EXTENSION_CALL_DLL = 0;
constexpr int32_t EXTENSION_CALL_TQL = 1;
constexpr int32_t EXTENSION_CALL_NONE = 2;

constexpr int32_t EXTENSION_MAX_ARGS = 16;

class CExtensionPackage;

class CExtensionFunction
{
public:
    CExtensionFunction() = default;
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    void SetName(const char* text);
    void SetExternalName(const char* text);
    void SetCodeText(const char* text);
    // New copies the caller frees (null when unset).
    char* GetName() const;
    char* GetExternalName() const;
    char* GetCodeText() const;
    int32_t GetArgKind(int32_t position) const;  // 2 beyond position 15

    char* m_pName = nullptr;
    char* m_pExternalName = nullptr;
    int32_t m_CallConvention = 0;
    int32_t m_Id = 0;
    int32_t m_ArgCount = -1;
    int32_t m_ArgKinds[EXTENSION_MAX_ARGS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t m_ResultKind = 2;
    char* m_pCodeText = nullptr;
    CExtensionPackage* m_pPackage = nullptr;
};

class CExtensionConstant
{
public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;

    void SetName(const char* text);
    void SetValue(const char* text);

    char* m_pName = nullptr;
    char* m_pValue = nullptr;
};

class CExtensionFile
{
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    void SetFileName(const char* text);
    void SetInitName(const char* text);
    void SetFinalName(const char* text);
    void SetFunctionCount(int32_t n);
    void SetConstantCount(int32_t n);
    CExtensionFunction* FindFunction(const char* name) const;

    char* m_pFileName = nullptr;
    int32_t m_Kind = 0;
    char* m_pInitName = nullptr;
    char* m_pFinalName = nullptr;
    int32_t m_FunctionCapacity = 0;
    int32_t m_FunctionCount = 0;
    CExtensionFunction** m_Functions = nullptr;
    int32_t m_ConstantCapacity = 0;
    int32_t m_ConstantCount = 0;
    CExtensionConstant** m_Constants = nullptr;
};

class CExtensionPackage
{
public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    void SetName(const char* text);
    void SetFirstString(const char* text);
    void SetFileCount(int32_t n);
    CExtensionFunction* FindFunctionByName(const char* name) const;
    CExtensionFunction* FindFunctionById(int32_t id) const;

    char* m_pName = nullptr;
    char* m_pFirstString = nullptr;
    char* m_pText2 = nullptr;  // never set by the loader
    char* m_pText3 = nullptr;
    int32_t m_FileCapacity = 0;
    int32_t m_FileCount = 0;
    CExtensionFile** m_Files = nullptr;
};

// Reads the EXTN chunk body at the container offset.
bool Extension_Load(CGameDataView& view, uint32_t body, uint32_t size);
// Defines the packages' constants and makes the per-id tables; DLL files
// are looked for in the program folder (ending with '/').
bool Extension_Prepare(const char* programFolder);
void Extension_Free();

int32_t Extension_PackageCount();
CExtensionPackage* Extension_GetPackage(int32_t index);  // null for a skipped package
int32_t Extension_FindFunction(const char* name);      // own id, -1 when none
int32_t Extension_GetArgCount(int32_t id);             // -100 when no function has the id
char* Extension_GetFunctionName(int32_t id);           // new copy or null
bool Extension_CallVM(int32_t id, int32_t argc, const SValue* args, SValue* result);
bool Extension_Call(int32_t id, CInstance* self, CInstance* other, int32_t argc, const SValue* args,
                    SValue* result);

// Per-id tables made by Extension_Prepare (for tests and the debugger).
int32_t Extension_MaxId();
int32_t Extension_CallKind(int32_t id);  // -1 outside the tables
int32_t Extension_DllHandle(int32_t id);
