// options.ini beside the game file: section DEFAULT.
#pragma once

class IniFile;

// Reads options.ini (already known to exist), logs its text and applies it.
void Options_ReadIniFile(const char* path);
// Section DEFAULT: the orientation keys go to the platform (nothing to do
// here); Debug and Trace, when present, override the command line.
void LoadOptionsIni(IniFile* ini);
