#include "effect_chain/InternalPluginFactory.h"

#include "effects/dynamics/GainProcessor.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/ReverbProcessor.h"
#include "effects/time_pitch/Vocoder.h"
#include "plugin_base/InternalPlugin.h"

#include <array>

namespace
{
using Maker = std::unique_ptr<InternalPlugin> (*)();

struct BuiltInEffect
{
    int typeId;
    Maker make;
};

template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}

// One entry per built-in effect, added with the effect itself: { id, &make<ItsProcessor> }. The ids
// are stored in presets and chains; a processor made here must record exactly its id as its type id.
constexpr std::array<BuiltInEffect, 9> builtInEffects{{
    {EnvFollowerProcessor::followerTypeId, &make<EnvFollowerProcessor>},
    {AutoFilterProcessor::autoFilterTypeId, &make<AutoFilterProcessor>},
    {FFTProcessor::fftTypeId, &make<FFTProcessor>},
    {WarpulseProcessor::warpulseTypeId, &make<WarpulseProcessor>},
    {TremoloProcessor::tremoloTypeId, &make<TremoloProcessor>},
    {GainProcessor::gainTypeId, &make<GainProcessor>},
    {ReverbProcessor::reverbTypeId, &make<ReverbProcessor>},
    {Vocoder::vocoderTypeId, &make<Vocoder>},
    {CavernixProcessor::cavernixTypeId, &make<CavernixProcessor>},
}};
} // namespace

std::unique_ptr<InternalPlugin> createInternalPlugin (int typeId)
{
    for (const auto& entry : builtInEffects)
    {
        if (entry.typeId != typeId)
            continue;

        auto processor = entry.make();
        processor->finishConstruction();
        return processor;
    }

    return nullptr;
}
