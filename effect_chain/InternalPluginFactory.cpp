/*
 * Turns a type id into a new effect object through a constant table that pairs ids with function
 * pointers. A lookup walks the table from the top, calls the maker of the first matching row and
 * finishes the new object before handing it out. Nothing is cached, so two calls with the same id
 * give two separate processors. A new effect takes its include and one row; the lookup stays as it
 * is.
 */
#include "effect_chain/InternalPluginFactory.h"

#include "effects/dynamics/BitCrusherProcessor.h"
#include "effects/dynamics/ChilteraProcessor.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/GainProcessor.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "effects/dynamics/OverdriveProcessor.h"
#include "effects/filter_modulation/AutoFilterProcessor.h"
#include "effects/filter_modulation/ChorusProcessor.h"
#include "effects/filter_modulation/DynFilterProcessor.h"
#include "effects/filter_modulation/EnvFollowerProcessor.h"
#include "effects/filter_modulation/FFTProcessor.h"
#include "effects/filter_modulation/FlangerProcessor.h"
#include "effects/filter_modulation/GraphicEQProcessor.h"
#include "effects/filter_modulation/MultiBandEQProcessor.h"
#include "effects/filter_modulation/ParametricEQProcessor.h"
#include "effects/filter_modulation/RingModProcessor.h"
#include "effects/filter_modulation/TremoloProcessor.h"
#include "effects/filter_modulation/VibratoProcessor.h"
#include "effects/filter_modulation/WarpulseProcessor.h"
#include "effects/time_pitch/CavernixProcessor.h"
#include "effects/time_pitch/DelayProcessor.h"
#include "effects/time_pitch/GlitchMachineProcessor.h"
#include "effects/time_pitch/ReverbProcessor.h"
#include "effects/time_pitch/StutterProcessor.h"
#include "effects/time_pitch/Vocoder.h"
#include "plugin_base/InternalPlugin.h"

namespace
{
using Maker = std::unique_ptr<InternalPlugin> (*)();

// The maker is a plain function pointer, which lets the whole table be constexpr: it needs no
// set-up at start and no lock to read.
struct BuiltInEffect
{
    int typeId;
    Maker make;
};

// Each instantiation has the same signature whatever the processor's type, so different classes
// fit one table column. A processor must derive from InternalPlugin and be constructible without
// arguments, or its row does not compile.
template <typename Processor>
std::unique_ptr<InternalPlugin> make()
{
    return std::make_unique<Processor>();
}

// One entry per built-in effect, added with the effect itself: { id, &make<ItsProcessor> }. The ids
// are stored in presets and chains; a processor made here must record exactly its id as its type id.
constexpr BuiltInEffect builtInEffects[]{
    {EnvFollowerProcessor::followerTypeId, &make<EnvFollowerProcessor>},
    {AutoFilterProcessor::autoFilterTypeId, &make<AutoFilterProcessor>},
    {FFTProcessor::fftTypeId, &make<FFTProcessor>},
    {WarpulseProcessor::warpulseTypeId, &make<WarpulseProcessor>},
    {TremoloProcessor::tremoloTypeId, &make<TremoloProcessor>},
    {GainProcessor::gainTypeId, &make<GainProcessor>},
    {OverdriveProcessor::overdriveTypeId, &make<OverdriveProcessor>},
    {BitCrusherProcessor::bitCrusherTypeId, &make<BitCrusherProcessor>},
    {ChilteraProcessor::chilteraTypeId, &make<ChilteraProcessor>},
    {GaterProcessor::gaterTypeId, &make<GaterProcessor>},
    {MultiBandEQProcessor::multiBandTypeId, &make<MultiBandEQProcessor>},
    {GraphicEQProcessor::graphicEqTypeId, &make<GraphicEQProcessor>},
    {DynFilterProcessor::dynamicFilterTypeId, &make<DynFilterProcessor>},
    {ParametricEQProcessor::parametricTypeId, &make<ParametricEQProcessor>},
    {CompressorProcessor::compressorTypeId, &make<CompressorProcessor>},
    {LimiterProcessor::limiterTypeId, &make<LimiterProcessor>},
    {MBandCompressorProcessor::multibandTypeId, &make<MBandCompressorProcessor>},
    {FlangerProcessor::flangerTypeId, &make<FlangerProcessor>},
    {ChorusProcessor::chorusTypeId, &make<ChorusProcessor>},
    {VibratoProcessor::vibratoTypeId, &make<VibratoProcessor>},
    {RingModProcessor::ringModTypeId, &make<RingModProcessor>},
    {ReverbProcessor::reverbTypeId, &make<ReverbProcessor>},
    {GlitchMachineProcessor::glitchMachineTypeId, &make<GlitchMachineProcessor>},
    {Vocoder::vocoderTypeId, &make<Vocoder>},
    {CavernixProcessor::cavernixTypeId, &make<CavernixProcessor>},
    {DelayProcessor::delayTypeId, &make<DelayProcessor>},
    {StutterProcessor::stutterTypeId, &make<StutterProcessor>},
};
} // namespace

// The first matching row wins. The compiler does not report two rows with the same id; the later
// one would simply never be reached.
std::unique_ptr<InternalPlugin> createInternalPlugin (int typeId)
{
    for (const auto& entry : builtInEffects)
    {
        if (entry.typeId != typeId)
            continue;

        auto processor = entry.make();
        // Comes after the maker has returned: the object is then complete, so virtual calls made
        // from here reach the derived class, which calls from a base constructor would not.
        // Without this step the effect's parameters would stay unknown to the framework.
        processor->finishConstruction();
        return processor;
    }

    return nullptr;
}
