#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The JUCE runtime is set up once so that benchmarks may use message-thread objects.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
