// Stands in for the device Application Manager in the launcher's Wine test. It writes how it was
// started to the file named by KALTO_STUB_RECORD (a Windows path), one item a line: its own file
// name, its raw command line, then each argument the C runtime split off after the program name.
// The record does not depend on where the stub lies, so a stub under a very long folder still reports.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const char *szRecord = getenv("KALTO_STUB_RECORD");
    if (szRecord == nullptr || szRecord[0] == 0)
        return 1;
    char szModule[1024] = {};
    GetModuleFileNameA(nullptr, szModule, sizeof(szModule) - 1);

    // Written aside and moved into place, so a reader never sees half a record.
    char szPartial[1024];
    snprintf(szPartial, sizeof(szPartial), "%s.part", szRecord);
    FILE *pFile = fopen(szPartial, "wb");
    if (pFile == nullptr)
        return 1;
    fprintf(pFile, "%s\n%s\n", szModule, GetCommandLineA());
    for (int i = 1; i < __argc; i++)
        fprintf(pFile, "%s\n", __argv[i]);
    fclose(pFile);
    return MoveFileExA(szPartial, szRecord, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
