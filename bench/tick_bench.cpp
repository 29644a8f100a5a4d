// The cost of one tick's work in the core: the split, the texts, and the whole refresh.
#include <benchmark/benchmark.h>

#include "fake/fake_platform.h"
#include "mainwindow/frm_quorvel.h"
#include "readout/running_time.h"

namespace quorvel {
namespace {

// A count a day and a bit in, advanced by a second each iteration as the real ticks are.
constexpr std::uint64_t kStart = 93'784'000;

void BM_SplitRunningTime(benchmark::State& state) {
  std::uint64_t count = kStart;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SplitRunningTime(count));
    count += 1000;
  }
}
BENCHMARK(BM_SplitRunningTime);

void BM_MakeReadoutTexts(benchmark::State& state) {
  std::uint64_t count = kStart;
  ReadoutTexts texts;
  for (auto _ : state) {
    MakeReadoutTexts(SplitRunningTime(count), texts);
    benchmark::DoNotOptimize(texts.tip.data());
    count += 1000;
  }
}
BENCHMARK(BM_MakeReadoutTexts);

// Timer1_Timer end to end into the recording fake (whose own logging is part of the figure).
void BM_Timer1Timer(benchmark::State& state) {
  fake::FakePlatform platform;
  FrmQuorvel form(platform.Parts());
  form.Start();
  platform.clock.now = kStart;
  for (auto _ : state) {
    form.Timer1_Timer();
    platform.ClearLog();
    platform.clock.now += 1000;
  }
}
BENCHMARK(BM_Timer1Timer);

}  // namespace
}  // namespace quorvel
