// printf to stdout or stderr, through the console (see console_write), so
// that UTF-8 shows as its characters on any console.
#pragma once
#include <cstdio>

void print_to(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
