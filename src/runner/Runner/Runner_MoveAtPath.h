// Files named with a leading '@' on the command line move into place.
#pragma once

bool MoveAtPathFile(const char* fileName);
void MoveAtPathFiles();
