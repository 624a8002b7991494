#include <cstdio>

int main()
{
    std::fprintf(stderr, "tabwell-export: not built yet\n");
    return 1;
}
