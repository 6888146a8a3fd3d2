// Opening books: a book the reader accepts writes back to the same bytes, finds each of its
// boards, and reads the same from a file as from memory.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/KaltoBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static CFuzzScratchFile s_file("kalto.book");
    CKaltoBook book;
    std::string strError;
    const bool bAccepted = book.Parse(pData, nSize, strError);
    FuzzCheck(bAccepted || (!strError.empty() && book.Entries() == 0), "a refused book without a reason");
    s_file.Write(pData, nSize);
    CKaltoBook fromFile;
    std::string strFileError;
    FuzzCheck(fromFile.Read(s_file.Path(), strFileError) == bAccepted, "the file and the bytes read otherwise");
    if (!bAccepted)
        return 0;
    FuzzAccepted();
    const std::vector<uint8_t> bytes = book.Bytes();
    FuzzCheck(bytes.size() == nSize && std::equal(bytes.begin(), bytes.end(), pData), "an accepted book writes back otherwise");
    for (const SKaltoBookEntry &entry : book.All())
        FuzzCheck(book.Find(entry.aBoard) == &entry, "an entry of the book is not found");
    return 0;
}
