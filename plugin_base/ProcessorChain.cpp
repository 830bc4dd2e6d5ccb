/*
 * Keeps one process-wide maker of effect chains, which setMaker must install before make can
 * return a chain.
 */
#include "plugin_base/ProcessorChain.h"

#include "core/InstalledSource.h"

namespace
{
InstalledSource<std::unique_ptr<ProcessorChain>>& chainMaker()
{
    // Created on first use, so static initialisation order does not matter.
    static InstalledSource<std::unique_ptr<ProcessorChain>> instance;
    return instance;
}
} // namespace

std::unique_ptr<ProcessorChain> ProcessorChain::make() { return chainMaker().make(); }

void ProcessorChain::setMaker (std::function<std::unique_ptr<ProcessorChain>()> maker)
{
    chainMaker().install (std::move (maker));
}
