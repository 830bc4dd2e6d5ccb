#pragma once

#include "plugin_base/InternalPlugin.h"

/** A view's link to the processor it shows (a deck, a sample player): the processor while it exists,
    null once it has been deleted, so a view whose processor goes away turns inert instead of calling
    into freed memory. Processors live on the message thread's side; so do the views that hold this.
*/
template <typename ProcessorType>
class ProcessorReference
{
public:
    ProcessorReference (ProcessorType* processor = nullptr) : reference (processor) {}

    ProcessorReference& operator= (ProcessorType* processor)
    {
        reference = processor;
        return *this;
    }

    /** The processor, or null when none was given or it has been deleted. */
    ProcessorType* get() const noexcept { return static_cast<ProcessorType*> (reference.get()); }
    ProcessorType* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    /** True when a processor was given and has been deleted since. */
    bool wasDeleted() const noexcept { return reference.wasObjectDeleted(); }

private:
    juce::WeakReference<InternalPlugin> reference;
};
