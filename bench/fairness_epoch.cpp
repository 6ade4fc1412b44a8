// The epoch seed chain: building, checkpointing and signing a chain of a
// million links, and the worst-case lookup of one round's seed (the link just
// below a checkpoint, one span of hashes away from it); and a round's delay:
// the stream key's D sequential SHA-256 iterations, D measured as the server
// measures it at start for the configured time.

#include <sodium.h>

#include "Figures.h"
#include "gameserver/ServerConfig.h"
#include "games/Epochs.h"
#include "games/Fairness.h"
#include "games/FairnessChain.h"

namespace {

using gameserver::Epoch;
using gameserver::FairnessChain;

// Serves as both the chain's length and the round count in the signed epoch, so the two agree.
constexpr std::int64_t kLength = 1'000'000;

// Returns 32 fresh random bytes held in a string, which may include zero bytes, so use its size
// and not a terminator. Needs sodium_init() to have run, as main does first.
std::string Secret()
{
    std::string secret(32, '\0');
    randombytes_buf(secret.data(), secret.size());
    return secret;
}

void BM_fairness_epoch_build(benchmark::State& state)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // The key pair is made once, outside the loop, so the timing covers signing but not key
    // generation.
    crypto_sign_keypair(publicKey, secretKey);
    for (auto _ : state) {
        // A new secret each time makes every iteration build a whole new chain.
        FairnessChain chain(Secret(), kLength);
        Epoch epoch;
        epoch.game = "dragon_tiger";
        epoch.number = 1;
        epoch.rounds = kLength;
        epoch.headHex = gameserver::Fairness::ToHex(chain.Head());
        // The text is made from the fields set above, the chain's head among them, so they must be
        // filled in before this call.
        std::string text = epoch.SignedText();
        unsigned char signature[crypto_sign_BYTES];
        // The length pointer may be null because a detached signature has a fixed size,
        // crypto_sign_BYTES.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secretKey);
        benchmark::DoNotOptimize(signature);
    }
}
BENCHMARK(BM_fairness_epoch_build)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_fairness_seed_lookup(benchmark::State& state)
{
    FairnessChain chain(Secret(), kLength);
    std::int64_t hashes = 0;
    // If checkpoints were 1,000 links apart, this would be round 999,001. Asking for the same
    // round each time keeps the work equal between iterations.
    std::int64_t worst = kLength - FairnessChain::kCheckpointEvery + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(chain.Seed(worst, &hashes));
    state.counters["hashes"] = static_cast<double>(hashes);
}
BENCHMARK(BM_fairness_seed_lookup)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);

void BM_fairness_delay(benchmark::State& state)
{
    // The iteration count is measured once, before the timed loop, from the default
    // configuration's delay. The loop then repeats that fixed count, so its time shows how near
    // the measurement came to the configured delay.
    const std::int64_t delay = gameserver::Fairness::MeasureDelay(gameserver::ServerConfig().fairnessDelayMs);
    std::string seed = Secret(), salt = Secret(), digest = Secret();
    for (auto _ : state)
        benchmark::DoNotOptimize(gameserver::Fairness::StreamKey(seed, salt, digest, delay));
    state.counters["iterations"] = static_cast<double>(delay);
}
BENCHMARK(BM_fairness_delay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative value is
    // a failure.
    if (sodium_init() < 0)
        return 1;
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter& reporter) {
        auto build = reporter.msPerIteration.find("BM_fairness_epoch_build/iterations:5/real_time");
        // The reporter holds milliseconds whatever unit a benchmark displays, so each figure is
        // converted here: 2,500 ms prints as 2.5 s, and below a lookup of 0.05 ms prints as 50 us.
        if (build != reporter.msPerIteration.end())
            bench::PrintFigure("fairness_epoch_build_s", build->second / 1e3, "s");
        auto lookup = reporter.msPerIteration.find("BM_fairness_seed_lookup/iterations:2000/real_time");
        if (lookup != reporter.msPerIteration.end())
            bench::PrintFigure("fairness_seed_lookup_us", lookup->second * 1e3, "us");
        auto delay = reporter.msPerIteration.find("BM_fairness_delay/iterations:3/real_time");
        if (delay != reporter.msPerIteration.end())
            bench::PrintFigure("fairness_delay_ms", delay->second, "ms");
    });
}
