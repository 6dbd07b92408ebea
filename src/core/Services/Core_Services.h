// Core services that start-up and shutdown call.
#pragma once

void CRC32_InitTable();
bool File_CreateRunTempFolder();
void File_DeleteRunTempFolder();
void Function_FreeTable();
void Variable_FreeAll();
void Variable_CreateGlobalList();
