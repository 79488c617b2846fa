/* A program whose output the capture tests know, built for both layers.
 * Its arguments are steps, done in order:
 *   sleep <ms>        waits
 *   repeat <n> <c>    writes the character c n times
 *   bytes <hex>       writes the bytes given in hexadecimal
 *   cwd               writes the working directory and a line feed
 *   args              writes each argument after it on a line of its own
 * The output is written as bytes, with no line-end translation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define getcwd _getcwd
#else
#include <unistd.h>
#endif

static void pause_for(long ms) {
#ifdef _WIN32
    Sleep((DWORD)ms);
#else
    usleep((useconds_t)ms * 1000);
#endif
}

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "sleep") == 0 && i + 1 < argc) {
            fflush(stdout);
            pause_for(atol(argv[++i]));
        } else if (strcmp(argv[i], "repeat") == 0 && i + 2 < argc) {
            const long n = atol(argv[i + 1]);
            for (long k = 0; k < n; ++k) putchar(argv[i + 2][0]);
            i += 2;
        } else if (strcmp(argv[i], "bytes") == 0 && i + 1 < argc) {
            const char* hex = argv[++i];
            for (size_t k = 0; hex[k] && hex[k + 1]; k += 2) {
                char pair[3] = {hex[k], hex[k + 1], 0};
                putchar((int)strtol(pair, NULL, 16));
            }
        } else if (strcmp(argv[i], "cwd") == 0) {
            char folder[4096];
            if (getcwd(folder, sizeof folder)) printf("%s\n", folder);
        } else if (strcmp(argv[i], "args") == 0) {
            while (++i < argc) printf("%s\n", argv[i]);
        } else {
            return 2;
        }
    }
    return 0;
}
