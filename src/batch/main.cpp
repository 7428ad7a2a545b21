#include <cstdio>
int main() {
    std::fputs("usage: tamix-batch COMMAND TABLE [options]\n", stderr);
    return 2;
}
