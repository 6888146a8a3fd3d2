// The text log: every line also goes to the error stream.
#pragma once
#include <cstddef>
#include <cstdint>

// Empties the log file. Only a regular file is a log, and opening it never waits: anything else
// at the path (a FIFO, a device, a folder) or a file that cannot be made leaves the log on the
// error stream only, and one line there says why.
void LogCreate(const wchar_t *szPath);
// Formats with wide printf conventions (%ls for wide strings); at most 1023 characters.
// Nothing happens when the path is missing or the level is 0. Never pass outside text as szFormat.
void LogMessage(const wchar_t *szPath, uint8_t byLevel, const wchar_t *szFormat, ...);
// A byte count as text, for example "1.5 Ko" with divisor 1024.
void FormatSize(uint64_t qwCount, wchar_t *szOut, size_t nOutChars, double dDivisor);
