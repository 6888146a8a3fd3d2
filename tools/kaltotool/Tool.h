// kaltotool: one command with a subcommand per job. Each subcommand lives in its
// own Tool<Name>.cpp and has one line in the table in main.cpp.
#pragma once

// A subcommand gets its own arguments: argv[0] is the subcommand's name.
// Returns 0 on success, 1 on failure, 2 on bad usage.
typedef int (*PFN_TOOL)(int argc, char **argv);

struct STool
{
    const char *szName;    // "pack"
    PFN_TOOL pfnRun;
    const char *szUsage;   // arguments, for example "OUT FILE..."
    const char *szSummary; // one line for the help
};

constexpr int K_TOOL_OK = 0;
constexpr int K_TOOL_FAILED = 1;
constexpr int K_TOOL_USAGE = 2;

// Prints "kaltotool: <command>: <message>" to the error stream; returns K_TOOL_FAILED.
int ToolError(const char *szCommand, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));
// Prints the usage of one subcommand to the error stream; returns K_TOOL_USAGE.
int ToolUsage(const char *szCommand);

// Opens a file to read (a pack, a picture): regular files only, so a FIFO or a device never
// blocks the tool. On failure prints the error and returns null.
#include <cstdio>
FILE *ToolOpenInput(const char *szCommand, const char *szPath);

int ToolPack(int argc, char **argv);
int ToolList(int argc, char **argv);
int ToolExtract(int argc, char **argv);
int ToolImage(int argc, char **argv);
int ToolMesh(int argc, char **argv);
int ToolShape(int argc, char **argv);
