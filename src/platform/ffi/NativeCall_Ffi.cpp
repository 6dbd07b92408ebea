// Shared libraries through dlopen and calls through libffi.
#include "platform/ffi/NativeCall.h"

#include <dlfcn.h>
#include <ffi.h>

// Loads shared libraries and calls their functions through libffi. A caller opens a library, looks
// up a symbol in it and passes that pointer to NativeCall_Invoke, so the library must stay open
// while its functions are in use.
void* NativeLib_Open(const char* path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    // RTLD_NOW resolves symbols here, so a missing one fails the load and not a later call.
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void NativeLib_Close(void* module)
{
    if (module)
        dlclose(module);
}

void* NativeLib_Symbol(void* module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

bool NativeCall_Invoke(void* function, int32_t argc, const int32_t* textArgs, const double* realArgs,
                       const char* const* textArgValues, bool textResult, double* realResult, const char** textOut)
{
    if (function == nullptr || argc < 0 || argc > NATIVE_MAX_ARGS)
        return false;
    ffi_type* types[NATIVE_MAX_ARGS];
    void* values[NATIVE_MAX_ARGS];
    // libffi takes the address of each argument, so the values are kept in these arrays until
    // ffi_call returns.
    double reals[NATIVE_MAX_ARGS];
    const char* texts[NATIVE_MAX_ARGS];
    for (int32_t i = 0; i < argc; ++i)
    {
        if (textArgs[i])
        {
            texts[i] = textArgValues[i] ? textArgValues[i] : "";
            types[i] = &ffi_type_pointer;
            values[i] = &texts[i];
        }
        else
        {
            reals[i] = realArgs[i];
            types[i] = &ffi_type_double;
            values[i] = &reals[i];
        }
    }
    ffi_cif cif;
    ffi_type* resultType = textResult ? &ffi_type_pointer : &ffi_type_double;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argc), resultType, types) != FFI_OK)
        return false;
    // The result lands in a local of the type given to ffi_prep_cif, and only the matching output
    // pointer is written.
    if (textResult)
    {
        void* text = nullptr;
        ffi_call(&cif, FFI_FN(function), &text, values);
        *textOut = static_cast<const char*>(text);
    }
    else
    {
        double real = 0;
        ffi_call(&cif, FFI_FN(function), &real, values);
        *realResult = real;
    }
    return true;
}
