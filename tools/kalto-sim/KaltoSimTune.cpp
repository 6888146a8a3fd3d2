/*
 * Turns self-play games into samples and fits the evaluation's weights to them. Worker threads
 * play the games, each with its own search and sample vector; after they are joined the samples
 * are merged, sorted and fitted three times: the given weights by their common factor, all
 * coefficients freely from there, and the rounded weights by their factor again. Coefficient 0
 * belongs to the seeds ahead and the rest to the features, in one order that PlayGame, FromWeights
 * and the rounding table in KaltoTune must share.
 */
#include "tools/kalto-sim/KaltoSimTune.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoBoard.h"
#include "core/Random.h"

namespace
{
const int FEATURES = 4;
const int PLY_LIMIT = 400;
// Positions with fewer seeds are the tables' (kalto-sim tables builds 16 by default).
const int FEWEST_SEEDS = 17;

struct SSample
{
    float afX[FEATURES + 1];   // seeds won ahead of the opponent, then the evaluation's features
    float fResult;             // the mover's result: 1 won, 0.5 drawn, 0 lost
    bool bTest;
};

// One self-play game from a random opening: its quiet positions with the result for their mover.
void PlayGame(CKaltoSearch &search, const SKaltoTuneOptions &options, long nGame, std::vector<SSample> &out)
{
    SRandomState random;
    // The seed depends on the game's number and not on the thread, so a game can be played again
    // alike. Seed 1 with game 3 gives 7922; runs with neighbouring seeds share no start as long as
    // they have at most 7919 games.
    SeedRandom(random, options.dwSeed * 7919u + (uint32_t)nGame);
    SKaltoPosition pos = {};
    for (int i = 0; i < KALTO_HOLES; ++i)
        pos.aSeeds[i] = KALTO_SEEDS / KALTO_HOLES;
    pos.bTurnPlayerOne = RandomBelow(random, 2);
    KaltoPreparePosition(pos);
    search.Clear();
    SKaltoSearchLimits limits;
    limits.nMaxNodes = options.nNodes;
    std::vector<SKaltoPosition> line;   // since the last capture, the current one left out
    std::map<std::vector<uint8_t>, int> seen;
    struct SKept
    {
        SSample sample;
        bool bPlayerOne;
    };
    std::vector<SKept> kept;
    for (int nPly = 0; !pos.bOver && nPly < PLY_LIMIT; ++nPly)
    {
        std::vector<uint8_t> key(pos.aSeeds, pos.aSeeds + KALTO_HOLES);
        key.push_back(pos.bTurnPlayerOne);
        // Counts the current position too, so the game ends when the same board with the same
        // mover stands for the third time.
        if (++seen[key] >= 3)
        {
            KaltoEndByRepetition(pos);
            break;
        }
        uint8_t aView[KALTO_HOLES];
        KaltoViewOf(pos, aView);
        SKaltoLine aLines[KALTO_SIDE_HOLES];
        int nTerminal;
        int nLines = KaltoLines(aView, aLines, nTerminal, pos.nRules);
        bool bQuiet = true;
        for (int i = 0; i < nLines; ++i)
            bQuiet &= aLines[i].nGain == 0;
        if (nPly >= options.nRandomPlies && nLines > 1 && bQuiet && KaltoBoardSeeds(aView) >= FEWEST_SEEDS)
        {
            SKept k = {};
            int an[FEATURES];
            CKaltoSearch::EvalFeatures(aView, nLines, an);
            int nMover = pos.bTurnPlayerOne ? 0 : 1;
            // From the mover's side: with 12 seeds to 9 and player two to move this is -3.
            k.sample.afX[0] = (float)(pos.aScores[nMover] - pos.aScores[1 - nMover]);
            for (int f = 0; f < FEATURES; ++f)
                k.sample.afX[f + 1] = (float)an[f];
            k.bPlayerOne = pos.bTurnPlayerOne != 0;
            kept.push_back(k);
        }
        int nHole;
        if (nPly < options.nRandomPlies)
        {
            int anHoles[KALTO_HOLES], n = 0;
            for (int h = 0; h < KALTO_HOLES; ++h)
                if (KaltoCanPlay(pos, h))
                    anHoles[n++] = h;
            nHole = anHoles[RandomBelow(random, (uint32_t)n)];
        }
        else
            nHole = search.ChooseMove(pos, limits, &random, &line);
        int nBefore = KaltoBoardSeeds(pos.aSeeds);
        SKaltoPosition before = pos;
        KaltoPlayMove(pos, nHole);
        if (KaltoBoardSeeds(pos.aSeeds) != nBefore)
        {
            // A capture leaves fewer seeds on the board for good, so no earlier position can come
            // back and both records start anew.
            line.clear();
            seen.clear();
        }
        else
            line.push_back(before);
    }
    // A game stopped at PLY_LIMIT is judged by the score it had reached, like any other.
    float fOne = pos.aScores[0] > pos.aScores[1] ? 1.0f : (pos.aScores[0] < pos.aScores[1] ? 0.0f : 0.5f);
    // The split is by whole games: positions of one game share a result, and having some in both
    // sets would flatter the test figures. Games 4, 9, 14 and so on are held out.
    bool bTest = nGame % 5 == 4;
    for (SKept &k : kept)
    {
        k.sample.fResult = k.bPlayerOne ? fOne : 1.0f - fOne;
        k.sample.bTest = bTest;
        out.push_back(k.sample);
    }
}

double Sigmoid(double z)
{
    return 1.0 / (1.0 + std::exp(-z));
}

// The model's z of a sample: the coefficients of the seeds ahead and of each feature.
double Z(const SSample &s, const double adBeta[FEATURES + 1])
{
    double z = 0.0;
    for (int f = 0; f <= FEATURES; ++f)
        z += adBeta[f] * s.afX[f];
    return z;
}

// Log-loss and mean squared error of one set.
void Judge(const std::vector<SSample> &samples, bool bTest, const double adBeta[FEATURES + 1], double &dLoss,
           double &dError)
{
    double dL = 0.0, dE = 0.0;
    size_t n = 0;
    for (const SSample &s : samples)
    {
        if (s.bTest != bTest)
            continue;
        // Keeps both logarithms finite: a wrong prediction at full certainty costs about 27.6
        // instead of infinity.
        double p = std::min(1.0 - 1e-12, std::max(1e-12, Sigmoid(Z(s, adBeta))));
        dL -= s.fResult * std::log(p) + (1.0 - s.fResult) * std::log(1.0 - p);
        dE += (p - s.fResult) * (p - s.fResult);
        ++n;
    }
    dLoss = n ? dL / (double)n : 0.0;
    dError = n ? dE / (double)n : 0.0;
}

double TrainLoss(const std::vector<SSample> &samples, const double adBeta[FEATURES + 1])
{
    double dLoss, dError;
    Judge(samples, false, adBeta, dLoss, dError);
    return dLoss;
}

// Newton's method on the training set's log-loss, a step halved until the loss falls. With
// bScaleOnly the coefficients keep their proportions and only their common factor is fitted.
void Fit(const std::vector<SSample> &samples, double adBeta[FEATURES + 1], bool bScaleOnly)
{
    const int N = FEATURES + 1;
    double dLoss = TrainLoss(samples, adBeta);
    // Tries the full step and then halves it, 20 tries at most, and takes the first that lowers
    // the training loss. False tells Fit to stop: either no try helped or the gain, though kept,
    // was 1e-10 or less.
    auto TakeStep = [&](const double adStep[FEATURES + 1]) {
        double adTry[FEATURES + 1];
        for (double dPart = 1.0; dPart > 1e-6; dPart /= 2)
        {
            for (int f = 0; f < N; ++f)
                adTry[f] = adBeta[f] - dPart * adStep[f];
            double dTry = TrainLoss(samples, adTry);
            if (dTry < dLoss)
            {
                bool bMoved = dLoss - dTry > 1e-10;
                memcpy(adBeta, adTry, sizeof(adTry));
                dLoss = dTry;
                return bMoved;
            }
        }
        return false;
    };
    for (int nStep = 0; nStep < 50; ++nStep)
    {
        if (bScaleOnly)
        {
            // Here z is dNorm * g, with g fixed by the proportions, so the fit has one unknown; dG
            // and dH are the first and second derivatives of the summed loss by it.
            double dG = 0.0, dH = 0.0, dNorm = adBeta[0];
            for (const SSample &s : samples)
            {
                if (s.bTest)
                    continue;
                double g = Z(s, adBeta) / dNorm, p = Sigmoid(dNorm * g);
                dG += (p - s.fResult) * g;
                dH += p * (1.0 - p) * g * g;
            }
            // Newton gives a new factor, turned into a step that TakeStep can subtract: going from
            // 1 to 0.25, a coefficient of 0.5 gets the step 0.375 and lands on 0.125.
            double dNew = dNorm - dG / std::max(dH, 1e-12), adStep[FEATURES + 1];
            for (int f = 0; f < N; ++f)
                adStep[f] = adBeta[f] * (1.0 - dNew / dNorm);
            if (!TakeStep(adStep))
                return;
            continue;
        }
        // Sums, not means, over the training samples: the missing division would change both
        // alike, so the step is the same. The extra column holds the right side.
        double adG[N] = {}, adH[N][N + 1] = {};
        for (const SSample &s : samples)
        {
            if (s.bTest)
                continue;
            double p = Sigmoid(Z(s, adBeta)), w = p * (1.0 - p);
            for (int i = 0; i < N; ++i)
            {
                adG[i] += (p - s.fResult) * s.afX[i];
                for (int j = 0; j < N; ++j)
                    adH[i][j] += w * s.afX[i] * s.afX[j];
            }
        }
        // Solve H d = g by elimination with partial pivoting.
        for (int i = 0; i < N; ++i)
            adH[i][N] = adG[i];
        for (int c = 0; c < N; ++c)
        {
            int nPivot = c;
            for (int r = c + 1; r < N; ++r)
                if (std::fabs(adH[r][c]) > std::fabs(adH[nPivot][c]))
                    nPivot = r;
            for (int k = 0; k <= N; ++k)
                std::swap(adH[c][k], adH[nPivot][k]);
            // No usable pivot, as when a feature is 0 in every training sample or there are no
            // samples: the coefficients stay as the last step left them.
            if (std::fabs(adH[c][c]) < 1e-12)
                return;
            for (int r = 0; r < N; ++r)
            {
                // Rows above the pivot are cleared as well, so the matrix ends up diagonal and
                // each unknown is a single division.
                if (r == c)
                    continue;
                double m = adH[r][c] / adH[c][c];
                for (int k = c; k <= N; ++k)
                    adH[r][k] -= m * adH[c][k];
            }
        }
        double adStep[FEATURES + 1];
        for (int i = 0; i < N; ++i)
            adStep[i] = adH[i][N] / adH[i][i];
        if (!TakeStep(adStep))
            return;
    }
}

// The coefficients of weights in eighths of a seed, before their common factor is fitted.
void FromWeights(const SKaltoEvalWeights &w, double adBeta[FEATURES + 1])
{
    // Brings the weights to whole seeds, the unit of coefficient 0: a weight of 4 becomes 0.5.
    const double dEighth = 1.0 / CKaltoSearch::SCALE;
    adBeta[0] = 1.0;   // scaled by the fit
    adBeta[1] = w.nSideSeeds * dEighth;
    adBeta[2] = w.nTargets * dEighth;
    adBeta[3] = w.nMobility * dEighth;
    adBeta[4] = w.nHoard * dEighth;
}
} // namespace

SKaltoTuneReport KaltoTune(const SKaltoTuneOptions &options, FILE *pProgress)
{
    SKaltoTuneReport report;
    report.nGames = options.nGames;
    int nThreads = std::max(1, options.nThreads);
    std::vector<std::vector<SSample>> perThread(nThreads);
    std::atomic<long> nNext(0), nDone(0);
    std::mutex progressLock;
    auto start = std::chrono::steady_clock::now();
    double dShown = -1.0;
    auto Work = [&](int t) {
        CKaltoSearch search(nullptr, 18);
        search.SetBook(nullptr);
        search.SetWeights(options.weights);
        for (long g; (g = nNext++) < options.nGames;)
        {
            PlayGame(search, options, g, perThread[t]);
            long n = ++nDone;
            std::lock_guard<std::mutex> lock(progressLock);
            double dNow = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (pProgress && (dNow - dShown >= 0.5 || n == options.nGames))
            {
                dShown = dNow;
                fprintf(pProgress, "\rtune: %ld of %ld games, %.0f s, about %.0f s left   ", n, options.nGames, dNow,
                        dNow / (double)n * (double)(options.nGames - n));
                fflush(pProgress);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < nThreads; ++t)
        threads.emplace_back(Work, t);
    Work(0);
    for (std::thread &thread : threads)
        thread.join();
    if (pProgress)
        fprintf(pProgress, "\n");
    // Game by game in their order, whatever thread played them: the same games give the same fit.
    std::vector<SSample> samples;
    for (const auto &v : perThread)
        samples.insert(samples.end(), v.begin(), v.end());
    // Sorted by values alone, which fixes the order in which the sums are rounded. Samples that
    // compare equal can differ only in bTest, and Judge and Fit pick one set, so their order does
    // not matter.
    std::stable_sort(samples.begin(), samples.end(), [](const SSample &a, const SSample &b) {
        return std::lexicographical_compare(a.afX, a.afX + FEATURES + 1, b.afX, b.afX + FEATURES + 1) ||
               (std::equal(a.afX, a.afX + FEATURES + 1, b.afX) && a.fResult < b.fResult);
    });
    for (const SSample &s : samples)
        (s.bTest ? report.nTestPositions : report.nTrainPositions)++;

    double adBefore[FEATURES + 1];
    FromWeights(options.weights, adBefore);
    Fit(samples, adBefore, true);
    Judge(samples, true, adBefore, report.dLossBefore, report.dErrorBefore);

    double adAfter[FEATURES + 1];
    // Starting from the scaled weights means the free fit cannot end with a higher training loss
    // than they have.
    memcpy(adAfter, adBefore, sizeof(adAfter));
    Fit(samples, adAfter, false);
    Judge(samples, true, adAfter, report.dLossAfter, report.dErrorAfter);
    int *apn[FEATURES] = { &report.rounded.nSideSeeds, &report.rounded.nTargets, &report.rounded.nMobility,
                           &report.rounded.nHoard };
    for (int f = 0; f < FEATURES; ++f)
    {
        // Division by the coefficient of won seeds takes the common factor out: 0.05 against 0.2
        // is a quarter of a seed, reported as 2. Without a positive coefficient 0 there is no such
        // unit and zeros are reported.
        report.adFitted[f] = adAfter[0] > 0.0 ? CKaltoSearch::SCALE * adAfter[f + 1] / adAfter[0] : 0.0;
        *apn[f] = (int)std::lround(report.adFitted[f]);
    }
    double adRounded[FEATURES + 1];
    FromWeights(report.rounded, adRounded);
    // Rounding moves the best common factor, so it is fitted again before the rounded weights are
    // judged.
    Fit(samples, adRounded, true);
    Judge(samples, true, adRounded, report.dLossRounded, report.dErrorRounded);
    return report;
}
