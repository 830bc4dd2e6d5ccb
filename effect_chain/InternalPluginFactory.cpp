#include "effect_chain/InternalPluginFactory.h"

#include "effects/dynamics/GainProcessor.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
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
constexpr std::array<BuiltInEffect, 10> builtInEffects{{
    {EnvFollowerProcessor::followerTypeId, &make<EnvFollowerProcessor>},
    {AutoFilterProcessor::autoFilterTypeId, &make<AutoFilterProcessor>},
    {FFTProcessor::fftTypeId, &make<FFTProcessor>},
    {WarpulseProcessor::warpulseTypeId, &make<WarpulseProcessor>},
    {TremoloProcessor::tremoloTypeId, &make<TremoloProcessor>},
    {GainProcessor::gainTypeId, &make<GainProcessor>},
    {FlangerProcessor::flangerTypeId, &make<FlangerProcessor>},
    {ChorusProcessor::chorusTypeId, &make<ChorusProcessor>},
    {VibratoProcessor::vibratoTypeId, &make<VibratoProcessor>},
    {RingModProcessor::ringModTypeId, &make<RingModProcessor>},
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
