// options.ini beside the game file: section DEFAULT.
#pragma once
#include <map>
#include <string>

// The keys of one section of an options.ini text: name -> value.
using OptionsIniSection = std::map<std::string, std::string>;

// Reads options.ini (already known to exist) and applies section DEFAULT.
void Options_ReadIniFile(const char* path);
// Applies the keys of section DEFAULT: the orientation keys go to the
// platform (nothing to do here), Debug and Trace override the command line.
void LoadOptionsIni(const OptionsIniSection& defaults);
// The first section of that name in an INI text (first key of a name wins).
OptionsIniSection Options_ParseIniSection(const std::string& text, const std::string& section);
