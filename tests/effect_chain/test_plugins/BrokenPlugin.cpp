// The binary of a VST3 bundle that cannot give a plug-in: its factory entry answers nothing, as a
// damaged or half-installed plug-in would.
extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory() { return nullptr; }
extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void*) { return true; }
extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit() { return true; }
