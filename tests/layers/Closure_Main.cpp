// A program of one layer and the layers below it only. Every object of those
// libraries is linked, so a symbol that only a higher layer defines fails the
// link: no upward call can hide behind a forward declaration.
#include <cstdio>

int main()
{
    std::puts("linked");
    return 0;
}
