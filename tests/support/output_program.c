/* A program whose output the capture tests know, built for both layers.
 * Its arguments are steps, done in order:
 *   sleep <ms>        waits
 *   repeat <n> <c>    writes the character c n times
 *   bytes <hex>       writes the bytes given in hexadecimal
 *   cwd               writes the working directory and a line feed
 *   args              writes each argument after it on a line of its own
 *   spawn <ms> <path> starts a copy of itself, not waited for, that waits ms
 *                     and then creates the file path
 *   touch <path>      creates the file path
 * The output is written as bytes, with no line-end translation. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define getcwd _getcwd
#else
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

static void pause_for(long ms) {
#ifdef _WIN32
    Sleep((DWORD)ms);
#else
    usleep((useconds_t)ms * 1000);
#endif
}

/* Starts "self sleep ms touch path" with its output going nowhere. */
static void spawn_copy(const char* self, const char* ms, const char* path) {
#ifdef _WIN32
    wchar_t program[MAX_PATH], line[2 * MAX_PATH + 64];
    wchar_t wms[32], wpath[MAX_PATH];
    STARTUPINFOW startup;
    PROCESS_INFORMATION info;
    (void)self;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    if (!GetModuleFileNameW(NULL, program, MAX_PATH)) return;
    MultiByteToWideChar(CP_ACP, 0, ms, -1, wms, 32);
    MultiByteToWideChar(CP_ACP, 0, path, -1, wpath, MAX_PATH);
    _snwprintf(line, sizeof line / sizeof *line, L"\"%ls\" sleep %ls touch \"%ls\"", program, wms, wpath);
    if (CreateProcessW(program, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
#else
    posix_spawn_file_actions_t actions;
    pid_t pid;
    char* args[] = {(char*)self, (char*)"sleep", (char*)ms, (char*)"touch", (char*)path, NULL};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn(&pid, self, &actions, NULL, args, environ);
    posix_spawn_file_actions_destroy(&actions);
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
        } else if (strcmp(argv[i], "spawn") == 0 && i + 2 < argc) {
            spawn_copy(argv[0], argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (strcmp(argv[i], "touch") == 0 && i + 1 < argc) {
            FILE* file = fopen(argv[++i], "w");
            if (file) fclose(file);
        } else if (strcmp(argv[i], "args") == 0) {
            while (++i < argc) printf("%s\n", argv[i]);
        } else {
            return 2;
        }
    }
    return 0;
}
