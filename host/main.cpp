// The desktop program's entry.
#include "shell.h"

int main(int argc, char** argv) { return qs::host::run(argc, argv); }
