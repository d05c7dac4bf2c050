// The main of kavlo_bench: an application for the Qt parts (widgets on the offscreen platform
// unless another is chosen), then Google Benchmark.

#include "BenchSupport.h"

#include "features/StateFeatures.h"
#include "model/AppState.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Caches and settings of this run only, wherever the process-wide caches are first made.
    BenchSupport::makeSandbox();
    // Every state made from here on hears its features, as in the application.
    AppState::setFeatureMaker(&StateFeatures::attach);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
