// The "File.." group: INI documents, files and folders, programs, the registry, HTTP, file handles and JSON.
// Pending until the file built-ins land.
#include "builtins/Function_Frame.h"
#include "builtins/Builtins.h"

#define FILE_FUNCTIONS(X) \
    X(ini_open, 1) \
    X(ini_open_from_string, 1) \
    X(ini_close, 0) \
    X(ini_read_string, 3) \
    X(ini_read_real, 3) \
    X(ini_write_string, 3) \
    X(ini_write_real, 3) \
    X(ini_key_exists, 2) \
    X(ini_section_exists, 1) \
    X(ini_key_delete, 2) \
    X(ini_section_delete, 1) \
    X(file_exists, 1) \
    X(file_delete, 1) \
    X(file_rename, 2) \
    X(file_copy, 2) \
    X(directory_exists, 1) \
    X(directory_create, 1) \
    X(file_find_first, 2) \
    X(file_find_next, 0) \
    X(file_find_close, 0) \
    X(file_attributes, 2) \
    X(filename_name, 1) \
    X(filename_path, 1) \
    X(filename_dir, 1) \
    X(filename_drive, 1) \
    X(filename_ext, 1) \
    X(filename_change_ext, 2) \
    X(execute_program, 3) \
    X(execute_shell, 2) \
    X(parameter_count, 0) \
    X(parameter_string, 1) \
    X(environment_get_variable, 1) \
    X(registry_write_string, 2) \
    X(registry_write_real, 2) \
    X(registry_read_string, 1) \
    X(registry_read_real, 1) \
    X(registry_exists, 1) \
    X(registry_write_string_ext, 3) \
    X(registry_write_real_ext, 3) \
    X(registry_read_string_ext, 2) \
    X(registry_read_real_ext, 2) \
    X(registry_exists_ext, 2) \
    X(registry_set_root, 1) \
    X(http_get, 1) \
    X(http_post_string, 2) \
    X(file_bin_open, 2) \
    X(file_bin_rewrite, 1) \
    X(file_bin_close, 1) \
    X(file_bin_size, 1) \
    X(file_bin_position, 1) \
    X(file_bin_seek, 2) \
    X(file_bin_read_byte, 1) \
    X(file_bin_write_byte, 2) \
    X(file_text_open_from_string, 1) \
    X(file_text_open_read, 1) \
    X(file_text_open_write, 1) \
    X(file_text_open_append, 1) \
    X(file_text_close, 1) \
    X(file_text_read_string, 1) \
    X(file_text_read_real, 1) \
    X(file_text_readln, 1) \
    X(file_text_eof, 1) \
    X(file_text_eoln, 1) \
    X(file_text_write_string, 2) \
    X(file_text_write_real, 2) \
    X(file_text_writeln, 1) \
    X(file_open_read, 1) \
    X(file_open_write, 1) \
    X(file_open_append, 1) \
    X(file_close, 0) \
    X(file_read_string, 0) \
    X(file_read_real, 0) \
    X(file_readln, 0) \
    X(file_eof, 0) \
    X(file_write_string, 1) \
    X(file_write_real, 1) \
    X(file_writeln, 0) \
    X(json_encode, 1) \
    X(json_decode, 1)

FILE_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitFileFunctions()
{
    static const SFunctionEntry table[] = {FILE_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}

// ---- direct entry of compiled game code; pending with the INI built-ins ----

void Compiled_IniOpen(const char* fileName)
{
    if (fileName)
        Function_Pending("ini_open");
}
