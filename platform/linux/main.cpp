// The process entry. The command line is ignored, as the program takes none.
#include "platform/platform.h"

int main() { return appEntry(); }
