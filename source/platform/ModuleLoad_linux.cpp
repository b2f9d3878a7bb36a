// What the module does on Linux as soon as a host loads it, before any of JUCE's code in it runs.

#include "WindowManagerAtoms.h"

namespace shimbridge
{
namespace
{

// JUCE's VST3 client opens its display connection, and looks up the window manager's atoms, in
// the host's first createInstance, before any of the plug-in's own code runs; only loading comes
// earlier. The atoms are kept for as long as the module stays loaded.
const WindowManagerAtoms windowManagerAtomsForJuce;

} // namespace
} // namespace shimbridge
