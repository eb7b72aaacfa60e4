// The processor's vector state, as the window hands the thread back to a click handler.
#pragma once

namespace orvane {

// Marks the upper halves of the AVX registers as unused (VZEROUPPER), where the processor has
// AVX; does nothing elsewhere. Cheap: a few cycles.
//
// Qt's raster painting can return with those halves in use (the AVX2 solid fill of Qt 6.4, which
// paints the list box's and the progress bar's background, does). Until something clears them,
// every SSE instruction the thread runs afterwards pays for the mixed state, and the program is
// built for plain x86-64, so the scan's and the run's string handling is full of them: once a
// keep-alive pass had repainted the window in the middle of the scan of 1,000,000 files, the scan
// took about twice its user time (0.27 s against 0.15 s) and 20 % longer in all. Called wherever
// the window gives the thread back to a handler after painting, or may have: when a handler
// starts, after a keep-alive pass of the event loop, and after the progress bar painted itself.
void clear_upper_vector_state();

}  // namespace orvane
