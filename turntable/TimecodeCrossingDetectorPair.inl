// The body of the pair detection, included twice by TimecodeCrossingDetector.cpp: once for every
// processor (SSE2), once for processors with AVX2 and FMA, where the same code takes three-operand
// instructions and the band fuses its multiply-adds. Both keep the same state in the same lanes.
void TimecodeCrossingDetector::GRAVIK_TIMECODE_PAIR_FUNCTION (TimecodeCrossingDetector (&pair)[2], float* left,
                                                              float* right, int numSamples, TimecodeBandFilter* band,
                                                              const Settings& settings, float (&averages)[2],
                                                              float* distancesOfPair, Flip* foundLeft, Flip* foundRight,
                                                              int (&counts)[2]) noexcept
{
    // Lanes 0 and 1 are the left and the right channel. The state of both detectors stays in
    // registers through the block, flips included; only what a flip reports goes to memory.
    Flip* found[2]{foundLeft, foundRight};
    const auto gain = _mm_set1_ps (settings.gain), keep = _mm_set1_ps (settings.keep);
    const auto take = _mm_set1_ps (settings.take), floor = _mm_set1_ps (settings.floor);
    const auto threshold = _mm_set1_ps (settings.threshold);
    const auto sign = _mm_set1_ps (-0.0f), zero = _mm_setzero_ps();
    const auto pairLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
    const auto spikeOver = _mm_set1_ps (spikeOverHysteresis);
    const auto fade = _mm_setr_ps (pair[0].fade, pair[1].fade, pair[0].fade, pair[1].fade);
    auto mean = _mm_setr_ps (averages[0], averages[1], 0.0f, 0.0f);
    auto highest = _mm_setr_ps (pair[0].peak, pair[1].peak, 0.0f, 0.0f);
    auto amplitude = _mm_setr_ps (pair[0].amplitude, pair[1].amplitude, 0.0f, 0.0f);
    // Lanes 0 and 1 the hysteresis, 2 and 3 the amplitude, both fading since each channel's last flip.
    auto faded =
        _mm_setr_ps (pair[0].fadedHysteresis, pair[1].fadedHysteresis, pair[0].fadedAmplitude, pair[1].fadedAmplitude);

    // The comparator looks at the distance with the sign it needs to flip: negated while above.
    const auto flipSign = [] (const TimecodeCrossingDetector& d) { return d.above ? -0.0f : 0.0f; };
    auto toward = _mm_setr_ps (flipSign (pair[0]), flipSign (pair[1]), 0.0f, 0.0f);
    // No spike while a channel's amplitude is not known.
    auto spikeWatch = _mm_and_ps (_mm_cmpgt_ps (amplitude, zero), pairLanes);

    TimecodeBandFilter::cleanInput (left, numSamples);
    TimecodeBandFilter::cleanInput (right, numSamples);
    TimecodeBandFilter::Runner runner (band);

    for (int k = 0; k < numSamples; ++k)
    {
#if GRAVIK_TIMECODE_PAIR_FUSED
        const auto x = _mm_mul_ps (gain, runner.stepFused (left + k, right + k, true));
#else
        const auto x = _mm_mul_ps (gain, runner.step (left + k, right + k, true));
#endif
        mean = _mm_add_ps (_mm_mul_ps (keep, mean), _mm_mul_ps (take, x));
        const auto d = _mm_sub_ps (x, mean);
        _mm_storel_pi (reinterpret_cast<__m64*> (distancesOfPair + 2 * k), d);

        const auto size = _mm_andnot_ps (sign, d);
        highest = _mm_max_ps (highest, size);
        faded = _mm_mul_ps (faded, fade);
        const auto h = _mm_max_ps (faded, floor);
        const auto spike = _mm_and_ps (_mm_cmpgt_ps (size, _mm_mul_ps (spikeOver, h)), spikeWatch);
        const auto flips = _mm_and_ps (_mm_cmpgt_ps (_mm_xor_ps (d, toward), h), pairLanes);
        const auto flipped = _mm_movemask_ps (flips);
        const auto lanes = _mm_movemask_ps (spike) | flipped;

        if (lanes == 0)
            continue;

        // The flipped lanes' new amplitude and hysteresis, as flipped() makes them.
        const auto fadedSize = _mm_movehl_ps (faded, faded);
        const auto rises = _mm_cmpgt_ps (highest, fadedSize);
        const auto fell = _mm_add_ps (fadedSize, _mm_mul_ps (_mm_set1_ps (0.3f), _mm_sub_ps (highest, fadedSize)));
        const auto grown = _mm_or_ps (_mm_and_ps (rises, highest), _mm_andnot_ps (rises, fell));
        const auto hysteresis = _mm_max_ps (_mm_min_ps (threshold, _mm_mul_ps (_mm_set1_ps (0.5f), grown)),
                                            _mm_mul_ps (_mm_set1_ps (0.3f), grown));
        const auto flippedBoth = _mm_movelh_ps (flips, flips);
        amplitude = _mm_or_ps (_mm_and_ps (flips, grown), _mm_andnot_ps (flips, amplitude));
        faded =
            _mm_or_ps (_mm_and_ps (flippedBoth, _mm_movelh_ps (hysteresis, grown)), _mm_andnot_ps (flippedBoth, faded));
        highest = _mm_andnot_ps (flips, highest);
        toward = _mm_xor_ps (toward, _mm_and_ps (flips, sign));
        spikeWatch = _mm_and_ps (_mm_cmpgt_ps (amplitude, zero), pairLanes);

        alignas (16) float amplitudes[4];
        _mm_store_ps (amplitudes, amplitude);
        const auto spiked = _mm_movemask_ps (spike);

        for (int ch = 0; ch < 2; ++ch)
        {
            if ((lanes & (1 << ch)) == 0)
                continue;

            auto& flip = found[ch][counts[ch]++];
            flip.index = k;
            flip.spike = (spiked & (1 << ch)) != 0;
            flip.direction = 0;
            flip.amplitude = amplitudes[ch];

            if ((flipped & (1 << ch)) != 0)
            {
                auto& detector = pair[ch];
                flip.age = detector.ageOfFlip (distancesOfPair + ch, 2, k);
                detector.above = !detector.above;
                flip.direction = detector.above ? 1 : -1;
            }
        }
    }

    runner.finish();
    alignas (16) float means[4], peaks[4], fadeds[4], amplitudes[4];
    _mm_store_ps (means, mean);
    _mm_store_ps (peaks, highest);
    _mm_store_ps (fadeds, faded);
    _mm_store_ps (amplitudes, amplitude);

    for (int ch = 0; ch < 2; ++ch)
    {
        averages[ch] = means[ch];
        pair[ch].peak = peaks[ch];
        pair[ch].fadedHysteresis = fadeds[ch];
        pair[ch].fadedAmplitude = fadeds[ch + 2];
        pair[ch].amplitude = amplitudes[ch];
        pair[ch].carryOver (distancesOfPair + ch, 2, numSamples);
    }
}
