/*
 * Turns games into tagged text and back. Two writers, one building a string and one filling a
 * caller's buffer, share the diagram and hole letter functions, and the reader uses their
 * reverses. The reader collects the tags, splits the rest into words, settles the start position
 * and its rules, and then replays the moves in a CKaltoHistory. Its results are handed over only
 * after the whole game has been played through.
 */
#include "game/KaltoRecord.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/KaltoHistory.h"

namespace
{
const size_t WRAP_COLUMNS = 80;
// Tag returns a reference, so the value of a missing tag has to be an object that outlives the
// call.
const std::string NO_TAG;

// The hole of a diagram's k-th count: A-F (player one's 6-11), then a-f (player two's 0-5).
int DiagramHole(int k)
{
    // The halves are swapped against the hole numbers: k = 0 is hole 6 and k = 11 is hole 5.
    // Writing and parsing both go through here, which keeps them in step.
    return k < KALTO_SIDE_HOLES ? KALTO_SIDE_HOLES + k : k - KALTO_SIDE_HOLES;
}

bool IsResult(const std::string &strToken)
{
    if (strToken == "*")
        return true;
    // Besides "*", a result is two runs of digits around one dash, such as "25-23". "25-" fails
    // for its empty side and "1-2-3" because the second dash is no digit.
    size_t nDash = strToken.find('-');
    if (nDash == std::string::npos || nDash == 0 || nDash + 1 == strToken.size())
        return false;
    for (size_t i = 0; i < strToken.size(); ++i)
        if (i != nDash && !isdigit((unsigned char)strToken[i]))
            return false;
    return true;
}

std::string Quoted(const std::string &strValue)
{
    std::string s = "\"";
    for (char c : strValue)
    {
        if (c == '"' || c == '\\')
            s += '\\';
        // The reader takes tags line by line, so a line break inside a value would cut the tag in
        // two. It is written as a space and does not come back on reading.
        s += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return s + "\"";
}

// [Name "value"], spaces allowed around the parts; false when the line is no tag.
bool ParseTag(const std::string &strLine, std::string *pName, std::string *pValue)
{
    size_t i = strLine.find('[');
    // The caller passes only lines whose first visible character is "[", so find has succeeded
    // here.
    size_t n = i + 1;
    while (n < strLine.size() && (isalnum((unsigned char)strLine[n]) || strLine[n] == '_'))
        ++n;
    if (n == i + 1)
        return false;
    *pName = strLine.substr(i + 1, n - i - 1);
    while (n < strLine.size() && strLine[n] == ' ')
        ++n;
    if (n >= strLine.size() || strLine[n] != '"')
        return false;
    pValue->clear();
    // Undoes the escapes of Quoted: a backslash makes the next character part of the value, so an
    // escaped quote does not end it. Reaching the end of the line without a closing quote refuses
    // the tag.
    for (++n; n < strLine.size() && strLine[n] != '"'; ++n)
    {
        if (strLine[n] == '\\' && n + 1 < strLine.size())
            ++n;
        *pValue += strLine[n];
    }
    if (n >= strLine.size())
        return false;
    for (++n; n < strLine.size() && strLine[n] == ' '; ++n)
    {
    }
    if (n >= strLine.size() || strLine[n] != ']')
        return false;
    for (++n; n < strLine.size(); ++n)
        if (!isspace((unsigned char)strLine[n]))
            return false;
    return true;
}

// The move text's words with their lines, comments (";" to the end of the line, "{...}") left out.
struct SWord
{
    std::string strText;
    int nLine;
};

void SplitWords(const std::string &strText, size_t nFrom, int nLine, std::vector<SWord> *pWords)
{
    std::string strWord;
    auto flush = [&]() {
        if (!strWord.empty())
            pWords->push_back({ strWord, nLine });
        strWord.clear();
    };
    for (size_t i = nFrom; i < strText.size(); ++i)
    {
        char c = strText[i];
        if (c == ';')
        {
            flush();
            while (i < strText.size() && strText[i] != '\n')
                ++i;
            // Steps back so that the loop's own ++i lands on the newline, which must still reach
            // the whitespace branch to be counted.
            --i;
        }
        else if (c == '{')
        {
            flush();
            // Newlines inside braces are counted here because the outer loop never sees them. A
            // brace that is not closed takes the rest of the text.
            while (i < strText.size() && strText[i] != '}')
                nLine += strText[i++] == '\n';
        }
        else if (isspace((unsigned char)c))
        {
            // The word goes out before the newline is counted, so it carries the number of the
            // line it stands on.
            flush();
            nLine += c == '\n';
        }
        else
            strWord += c;
    }
    flush();
}
} // namespace

char KaltoHoleLetter(int nHole)
{
    if (nHole >= KALTO_SIDE_HOLES && nHole < KALTO_HOLES)
        return (char)('A' + nHole - KALTO_SIDE_HOLES);
    if (nHole >= 0 && nHole < KALTO_SIDE_HOLES)
        return (char)('a' + nHole);
    return 0;
}

int KaltoLetterHole(char c)
{
    if (c >= 'A' && c < 'A' + KALTO_SIDE_HOLES)
        return KALTO_SIDE_HOLES + (c - 'A');
    if (c >= 'a' && c < 'a' + KALTO_SIDE_HOLES)
        return c - 'a';
    return -1;
}

bool KaltoDiagramTo(const SKaltoPosition &pos, char *szOut, size_t nOut)
{
    size_t n = 0;
    for (int k = 0; k < KALTO_HOLES + 2; ++k)
    {
        const int nCount = k < KALTO_HOLES ? pos.aSeeds[DiagramHole(k)] : pos.aScores[k - KALTO_HOLES];
        const int nWritten = snprintf(szOut + n, nOut - n, "%d-", nCount);
        // snprintf returns the length it needed, so a value that reaches the room left means the
        // text was cut. The test also keeps n below nOut, so nOut - n cannot wrap round.
        if (nWritten < 0 || (size_t)nWritten >= nOut - n)
            return false;
        n += (size_t)nWritten;
    }
    return snprintf(szOut + n, nOut - n, "%c", pos.bTurnPlayerOne ? 'S' : 'N') == 1;
}

std::string KaltoDiagram(const SKaltoPosition &pos)
{
    // Fourteen counts of up to three digits with their dashes, the letter and the terminator need
    // 14 * 4 + 2 = 58 characters.
    char sz[64];
    return KaltoDiagramTo(pos, sz, sizeof(sz)) ? std::string(sz) : std::string();
}

bool KaltoParseDiagram(const std::string &strText, SKaltoPosition *pPos)
{
    SKaltoPosition pos = {};
    size_t i = 0;
    int nTotal = 0;
    for (int k = 0; k < KALTO_HOLES + 2; ++k)
    {
        size_t nStart = i;
        // At most two digits are taken, so in "100-" the third one stands where the dash must be
        // and the text is refused.
        while (i < strText.size() && isdigit((unsigned char)strText[i]) && i - nStart < 2)
            ++i;
        if (i == nStart || i >= strText.size() || strText[i] != '-')
            return false;
        int n = atoi(strText.substr(nStart, i - nStart).c_str());
        ++i;
        nTotal += n;
        if (n > KALTO_SEEDS)
            return false;
        if (k < KALTO_HOLES)
            pos.aSeeds[DiagramHole(k)] = (uint8_t)n;
        else
            pos.aScores[k - KALTO_HOLES] = (uint8_t)n;
    }
    // i now stands behind the fourteenth dash and exactly one character must remain; the length is
    // tested first because it guards strText[i]. The total covers holes and stores together, as in
    // 12 * 4 + 0 + 0 = 48.
    if (i + 1 != strText.size() || (strText[i] != 'S' && strText[i] != 'N') || nTotal != KALTO_SEEDS)
        return false;
    pos.bTurnPlayerOne = strText[i] == 'S';
    KaltoPreparePosition(pos);
    *pPos = pos;
    return true;
}

// The reference points into aTags, so do not hold it across a SetTag, which may move the pairs or
// change the text.
const std::string &SKaltoRecord::Tag(const std::string &strName) const
{
    for (const auto &tag : aTags)
        if (tag.first == strName)
            return tag.second;
    return NO_TAG;
}

// A name set twice keeps its first place and takes the later value, which is also how the reader
// treats a repeated tag.
void SKaltoRecord::SetTag(const std::string &strName, const std::string &strValue)
{
    for (auto &tag : aTags)
        if (tag.first == strName)
        {
            tag.second = strValue;
            return;
        }
    aTags.emplace_back(strName, strValue);
}

std::string KaltoRecordText(const SKaltoRecord &rec)
{
    std::string s;
    bool bPosition = false;
    for (const auto &tag : rec.aTags)
    {
        if (tag.first == "Position")
        {
            // The reader knows a deal by the missing tag, so a leftover "Position" must not be
            // written.
            if (rec.bDeal)
                continue;
            bPosition = true;
        }
        // The position is always written from rec.start, whatever text its tag holds.
        s += "[" + tag.first + " " + Quoted(tag.first == "Position" ? KaltoDiagram(rec.start) : tag.second) + "]\n";
    }
    if (!rec.bDeal && !bPosition)
        s += "[Position " + Quoted(KaltoDiagram(rec.start)) + "]\n";
    s += "\n";

    std::string strLine;
    auto add = [&](const std::string &strWord) {
        // The 1 is the joining space: a line of 78 characters still takes a single letter (80),
        // but not "12." (82).
        if (!strLine.empty() && strLine.size() + 1 + strWord.size() > WRAP_COLUMNS)
        {
            s += strLine + "\n";
            strLine.clear();
        }
        strLine += (strLine.empty() ? "" : " ") + strWord;
    };
    for (size_t k = 0; k < rec.aMoves.size(); ++k)
    {
        // Two entries share a number, whoever played them: k = 4 opens "3.". The number is a word
        // of its own here, so a line may break between it and its move.
        if (k % 2 == 0)
            add(std::to_string(k / 2 + 1) + ".");
        add(std::string(1, KaltoHoleLetter(rec.aMoves[k])));
    }
    const std::string &strResult = rec.Tag("Result");
    // A tag such as "draw" gives "*", because the reader would take the word for a move and refuse
    // the record.
    add(IsResult(strResult) ? strResult : "*");
    return s + strLine + "\n";
}

// pstrWhy must not be null, since the failures write to it. pRec and pEnd stay untouched unless
// the whole record is accepted.
bool KaltoParseRecord(const std::string &strText, SKaltoRecord *pRec, std::string *pstrWhy, SKaltoPosition *pEnd)
{
    SKaltoRecord rec;
    size_t i = 0;
    int nLine = 1;
    // Tag lines first: a line whose first character (after spaces) is "[".
    for (;;)
    {
        // Blank lines and lines starting with ";" do not end the tags. The first line of moves
        // does, leaving i at its start and nLine at its number for SplitWords to go on from.
        size_t nEnd = strText.find('\n', i);
        std::string strLine = strText.substr(i, nEnd == std::string::npos ? std::string::npos : nEnd - i);
        size_t nFirst = strLine.find_first_not_of(" \t\r");
        if (nFirst != std::string::npos && strLine[nFirst] == '[')
        {
            std::string strName, strValue;
            if (!ParseTag(strLine, &strName, &strValue))
            {
                *pstrWhy = "line " + std::to_string(nLine) + ": a tag is written [Name \"value\"]";
                return false;
            }
            rec.SetTag(strName, strValue);
        }
        else if (nFirst != std::string::npos && strLine[nFirst] != ';')
            break;
        if (nEnd == std::string::npos)
        {
            i = strText.size();
            break;
        }
        i = nEnd + 1;
        ++nLine;
    }

    std::vector<SWord> words;
    SplitWords(strText, i, nLine, &words);
    for (const SWord &word : words)
    {
        std::string s = word.strText;
        // A move number, alone or before its move ("12." "12..." "12.C").
        size_t nDigits = 0;
        while (nDigits < s.size() && isdigit((unsigned char)s[nDigits]))
            ++nDigits;
        // Digits without a dot are kept, as they may begin a result like "25-23". "12.C" leaves
        // "C", and "12..." leaves nothing and is passed over.
        if (nDigits > 0 && nDigits < s.size() && s[nDigits] == '.')
        {
            size_t nDots = nDigits;
            while (nDots < s.size() && s[nDots] == '.')
                ++nDots;
            s.erase(0, nDots);
            if (s.empty())
                continue;
        }
        // The result closes the moves; words after it are not read.
        if (IsResult(s))
            break;
        if (s.size() != 1 || KaltoLetterHole(s[0]) < 0)
        {
            *pstrWhy = "line " + std::to_string(word.nLine) + ": \"" + word.strText + "\" is no move (A-F or a-f)";
            return false;
        }
        rec.aMoves.push_back((uint8_t)KaltoLetterHole(s[0]));
    }

    const std::string &strPosition = rec.Tag("Position");
    if (!strPosition.empty())
    {
        if (!KaltoParseDiagram(strPosition, &rec.start))
        {
            *pstrWhy = "the position \"" + strPosition + "\" is no board of 48 seeds";
            return false;
        }
        rec.bDeal = false;
    }
    else
    {
        for (int h = 0; h < KALTO_HOLES; ++h)
            rec.start.aSeeds[h] = KALTO_SEEDS / KALTO_HOLES;
        // Nothing else tells who began from the deal, so the first hole does: "C" is hole 8 and
        // gives player one, "c" is hole 2 and gives player two.
        rec.start.bTurnPlayerOne = rec.aMoves.empty() || rec.aMoves[0] >= KALTO_SIDE_HOLES;
        KaltoPreparePosition(rec.start);
    }

    const std::string &strRules = rec.Tag("Rules");
    const int nRules = strRules.empty() ? KALTO_RULES_KALTO : KaltoRulesFromName(strRules.c_str());
    if (nRules < 0)
    {
        *pstrWhy = "the rules \"" + strRules + "\" are none of kalto, abapa";
        return false;
    }
    rec.start.nRules = (uint8_t)nRules;
    // Both branches above prepared the position while nRules was still 0, so it is prepared again
    // under the rules named by the record.
    KaltoPreparePosition(rec.start);

    CKaltoHistory history;
    history.Start(rec.start);
    for (size_t k = 0; k < rec.aMoves.size(); ++k)
    {
        const SKaltoPosition &pos = history.Last().pos;
        std::string strMove = "move " + std::to_string(k + 1) + " (" + KaltoHoleLetter(rec.aMoves[k]) + ")";
        // Tested before Play, so that a move after the end gets a reason of its own and not the
        // one for a hole that may not be played.
        if (pos.bOver)
        {
            *pstrWhy = strMove + (history.EndsByRepetition() ? ": the game has ended by repetition"
                                                             : ": the game is already over");
            return false;
        }
        if (!history.Play(rec.aMoves[k]))
        {
            *pstrWhy = strMove + ": player " + (pos.bTurnPlayerOne ? "one" : "two") + " may not play it";
            return false;
        }
    }
    if (pEnd)
        *pEnd = history.Last().pos;
    *pRec = std::move(rec);
    return true;
}

size_t KaltoFormatMoveLog(const SKaltoPosition &start, const uint8_t *pMoves, size_t nMoves, unsigned nNoRecord,
                          char *pOut, size_t nOut)
{
    char szDiagram[64];
    if (!KaltoDiagramTo(start, szDiagram, sizeof(szDiagram)))
        return 0;
    const char *szRules = KaltoRulesName(start.nRules);
    // The position is written even for the deal, so a reader takes the player to move from the
    // diagram and not from the first hole.
    int n = snprintf(pOut, nOut,
                     "[Event \"Kalto\"]\n[Rules \"%s\"]\n[Position \"%s\"]\n[NoRecord \"%u\"]\n[Result \"*\"]\n\n",
                     szRules ? szRules : "kalto", szDiagram, nNoRecord);
    // A length equal to nOut already means a lost character, as the terminator needs one too.
    // After a return of 0 the buffer may hold part of the text.
    if (n < 0 || (size_t)n >= nOut)
        return 0;
    size_t nAt = (size_t)n;
    size_t nColumn = 0;
    // One round more than there are moves: the last writes "*" through the same wrapping, also
    // when nMoves is 0.
    for (size_t k = 0; k <= nMoves; ++k)
    {
        char szWord[32];
        if (k == nMoves)
            snprintf(szWord, sizeof(szWord), "*");
        else if (k % 2 == 0)
            snprintf(szWord, sizeof(szWord), "%zu. %c", k / 2 + 1, KaltoHoleLetter(pMoves[k]));
        else
            snprintf(szWord, sizeof(szWord), "%c", KaltoHoleLetter(pMoves[k]));
        const size_t nWord = strlen(szWord);
        // Number and move are one word here, so no line ends in a bare number.
        const bool bBreak = nColumn > 0 && nColumn + 1 + nWord > WRAP_COLUMNS;
        n = snprintf(pOut + nAt, nOut - nAt, "%s%s", nColumn == 0 ? "" : bBreak ? "\n" : " ", szWord);
        if (n < 0 || (size_t)n >= nOut - nAt)
            return 0;
        nAt += (size_t)n;
        // For "1. C d 2. E" the column goes 4, 6, 11; after a break it starts again at the length
        // of the word.
        nColumn = bBreak || nColumn == 0 ? nWord : nColumn + 1 + nWord;
    }
    n = snprintf(pOut + nAt, nOut - nAt, "\n");
    if (n != 1)
        return 0;
    return nAt + 1;
}

bool KaltoLooksLikeRecord(const std::string &strText)
{
    bool bComment = false;
    bool bLineStart = true;
    for (char c : strText)
    {
        if (c == '\n')
        {
            bComment = false;
            bLineStart = true;
            continue;
        }
        if (bComment)
            continue;
        // The rest of the line is passed over, so "3 5 # bed" is no record although its comment
        // has hole letters, while "3 b" is one.
        if (c == '#')
            bComment = true;
        else if (c == '[' && bLineStart)
            return true;
        else if (KaltoLetterHole(c) >= 0)
            return true;
        // Spaces leave bLineStart set: an indented "[" still counts as a tag, but the one in "3 ["
        // does not.
        if (!isspace((unsigned char)c))
            bLineStart = false;
    }
    return false;
}
