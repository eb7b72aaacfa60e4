#include "window/qt/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orvane {

#if defined(__x86_64__) || defined(__i386__)
namespace {

// Compiled for AVX on its own, so that the rest of the program stays plain x86-64; only called
// where the processor and the system have AVX.
__attribute__((target("avx"))) void zero_upper() {
  _mm256_zeroupper();
}

bool has_avx() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return avx;
}

}  // namespace

void clear_upper_vector_state() {
  if (has_avx()) zero_upper();
}
#else
void clear_upper_vector_state() {}
#endif

}  // namespace orvane
