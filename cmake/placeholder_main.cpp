// Stands in for a program of the suite that is not built yet.
#include <cstdio>

int main()
{
    std::fprintf(stderr, "%s: not built yet\n", PS_PROGRAM_NAME);
    return 1;
}
