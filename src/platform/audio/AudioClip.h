#pragma once
// AudioClip: a sound in memory as interleaved float PCM (-1..1). Clips are
// synthesised at start-up; no sound files are needed.

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
    std::string name;
    int sampleRate = 48000;
    int channels = 1;
    std::vector<float> samples;  // interleaved

    double Duration() const {
        return sampleRate > 0 && channels > 0 ? double(samples.size()) / channels / sampleRate : 0.0;
    }
};

using ClipRef = std::shared_ptr<const AudioClip>;

} // namespace platform
