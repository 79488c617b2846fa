// The steps of the program's start, as the benchmark's timeline shows them.
// Nothing is recorded unless a test flavour of the program installs a
// recorder; the shipped program has none.
#pragma once

using StartupRecorder = void (*)(const char* step, const char* detail);
void setStartupRecorder(StartupRecorder recorder);
void markStartup(const char* step, const char* detail = "");
