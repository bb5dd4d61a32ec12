// The bus monitor's ring: what recording costs per exchange (a request and its reply), and the heap it
// holds, which its size fixes: the bytes allocated after 100,000 exchanges are compared with those
// after 10,000 (a ring of the default 10,000 entries).
#include "BusMonitor.h"
#include "RtuFrame.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

namespace {

constexpr uint8_t Station = 1;

// A read of `count` registers from `address` and its reply, recorded as the link records them.
class Exchange
{
public:
    explicit Exchange(uint16_t count)
        : m_request{Station, 0x03, 0x10, 0x00, uint8_t(count >> 8), uint8_t(count)},
          m_reply(BuildReadReply(Station, std::vector<uint16_t>(count, 0x1234)))
    {}

    void RecordInto(BusMonitor& monitor) const
    {
        monitor.RecordRequest(m_request);
        monitor.RecordReceived(m_reply.data(), int(m_reply.size()), false, false);
    }

private:
    std::vector<uint8_t> m_request;
    std::vector<uint8_t> m_reply;
};

// The bytes allocated: from the heap's arenas and, for a block as large as the ring's, mapped apart.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The time of one exchange's two entries, for a single register and for a block of 125.
void RecordAnExchange(benchmark::State& state)
{
    BusMonitor monitor;
    const Exchange exchange(uint16_t(state.range(0)));
    for (auto _ : state)
        exchange.RecordInto(monitor);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RecordAnExchange)->Arg(1)->Arg(125);

void HeapAfter10000And100000Exchanges(benchmark::State& state)
{
    for (auto _ : state) {
        const size_t before = HeapInUse();
        BusMonitor monitor;
        const Exchange exchange(125);
        const size_t empty = HeapInUse() - before;
        for (int i = 0; i < 10'000; ++i)
            exchange.RecordInto(monitor);
        const size_t after10k = HeapInUse() - before;
        for (int i = 0; i < 90'000; ++i)
            exchange.RecordInto(monitor);
        const size_t after100k = HeapInUse() - before;
        state.counters["entries_kept"] = double(monitor.Size());
        state.counters["heap_bytes_new"] = double(empty);
        state.counters["heap_bytes_after_10k"] = double(after10k);
        state.counters["heap_bytes_after_100k"] = double(after100k);
        state.counters["growth_bytes"] = double(after100k) - double(after10k);
    }
}
BENCHMARK(HeapAfter10000And100000Exchanges)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
