#pragma once

#include "services/pcm_output.h"

#include <memory>
#include <vector>

namespace zp::test {

// What the fake output saw; outlives the output so a test can read it after uninit.
struct PcmOutputLog {
    int inits = 0;
    int uninits = 0;
    int initResult = 0; // what init answers
    int bufferMs = 0;
    int startThresholdMs = 0;
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::size_t> pieces; // the size of every push, in samples
    std::vector<float> samples;      // every sample pushed, in order
};

class FakePcmOutput final : public PcmOutput {
public:
    explicit FakePcmOutput(std::shared_ptr<PcmOutputLog> log) : m_log(std::move(log)) {}

    int init(int bufferMs, int startThresholdMs, int channels, int sampleRate) override
    {
        ++m_log->inits;
        m_log->bufferMs = bufferMs;
        m_log->startThresholdMs = startThresholdMs;
        m_log->channels = channels;
        m_log->sampleRate = sampleRate;
        return m_log->initResult;
    }
    void push(std::span<const float> samples) override
    {
        m_log->pieces.push_back(samples.size());
        m_log->samples.insert(m_log->samples.end(), samples.begin(), samples.end());
    }
    void uninit() override { ++m_log->uninits; }

private:
    std::shared_ptr<PcmOutputLog> m_log;
};

// A factory for the player's options that hands out fake outputs writing into one log.
inline PcmOutputFactory fakeOutputs(const std::shared_ptr<PcmOutputLog> &log)
{
    return [log] { return std::make_unique<FakePcmOutput>(log); };
}

} // namespace zp::test
