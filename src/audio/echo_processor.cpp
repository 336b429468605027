/*
 * Cleans a mono microphone signal with WebRTC's audio processing. farEnd feeds in what the
 * speakers play, and capture uses it as the reference for removing the echo from the microphone's
 * frame. Both go through one processor and share one stream format, so their frames have the same
 * rate and length.
 */
#include "audio/audio_parts.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace zp {

namespace {

class WebrtcEcho final : public EchoProcessor {
public:
    // The format is one channel in frames of 10 ms: at 16000 Hz each buffer given to farEnd and
    // capture must hold 160 floats.
    WebrtcEcho(int rate, bool echoCancellation, bool noiseSuppression, bool automaticGain)
        : m_config(rate, 1)
    {
        // The config takes ownership of the options created with new below.
        webrtc::Config config;
        // The far end is given when it is played, which is only roughly when it is heard.
        config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
        config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
        m_apm.reset(webrtc::AudioProcessing::Create(config));
        m_apm->high_pass_filter()->Enable(true);
        m_apm->echo_cancellation()->enable_drift_compensation(false);
        m_apm->echo_cancellation()->set_suppression_level(
            webrtc::EchoCancellation::kHighSuppression);
        m_apm->echo_cancellation()->Enable(echoCancellation);
        m_apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate);
        m_apm->noise_suppression()->Enable(noiseSuppression);
        m_apm->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
        m_apm->gain_control()->Enable(automaticGain);
    }

    // `scratch` receives the library's output for the far end and must hold a whole frame as well.
    void farEnd(const float *frame, float *scratch) override
    {
        const float *src[] = {frame};
        float *dst[] = {scratch};
        m_apm->ProcessReverseStream(src, m_config, m_config, dst);
    }

    bool capture(const float *in, float *out, int streamDelayMs) override
    {
        const float *src[] = {in};
        float *dst[] = {out};
        // Set again before every frame: the library forgets the delay after processing, and with
        // echo cancellation on it refuses a frame without one.
        m_apm->set_stream_delay_ms(streamDelayMs);
        return m_apm->ProcessStream(src, m_config, m_config, dst) == 0;
    }

private:
    webrtc::StreamConfig m_config;
    std::unique_ptr<webrtc::AudioProcessing> m_apm;
};

} // namespace

std::unique_ptr<EchoProcessor> makeModuleEchoProcessor(int rate, bool echoCancellation,
                                                       bool noiseSuppression, bool automaticGain)
{
    // These are the library's native rates; for any other the caller gets null and must do without
    // processing.
    if (rate != 8000 && rate != 16000 && rate != 32000 && rate != 48000)
        return nullptr;
    return std::make_unique<WebrtcEcho>(rate, echoCancellation, noiseSuppression, automaticGain);
}

} // namespace zp
