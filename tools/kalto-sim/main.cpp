/*
 * Makes the value that RunKaltoSim returns the exit status of the process.
 */
#include <cstdio>

#include "tools/kalto-sim/KaltoSim.h"

int main(int argc, char **argv)
{
    return RunKaltoSim(argc, argv, stdout, stderr);
}
