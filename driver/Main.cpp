// Entry point of tintlab-os2 and tintlab-dos.
#include "console/Console.h"

int main() {
    return 0;
}
