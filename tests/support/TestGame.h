// Ends a game run by a test and frees what its load and run made, as the
// runner's shutdown does, so the next test starts from empty tables.
#pragma once

namespace testsupport
{
void EndAndFreeGame();
}
