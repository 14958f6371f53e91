// The choice of kernel set, and the plain set for builds without SSE2.
#include "VyrImageKernels.h"

#include <cstdlib>

namespace vyr::image {

namespace scalar {
namespace {

// Wraps PrepareScalar in the PrepareKernel signature. The plain loops take a first index so that
// vector kernels can hand them their tail; the 0 here makes them do the whole block.
template <bool kBilinear>
bool Prepare(const SGeometry& g, EFetch fetch, const PhsPoint* p, unsigned int n, SBlock& block) noexcept {
  return PrepareScalar<kBilinear>(g, fetch, p, 0, n, block);
}

template <class S, int C>
void Bilinear(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  ReadBilinearScalar<S, S, C>(src, block, 0, n, out);
}

template <class S, class D, int C>
void BilinearTo(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  ReadBilinearScalar<S, D, C>(src, block, 0, n, out);
}

template <class S, int C>
void Nearest(const SView& src, const SBlock& block, unsigned int n, std::uint8_t* out) noexcept {
  ReadNearestScalar<S, S, C>(src, block, 0, n, out);
}

} // namespace

// Initialised by position, so the entries must follow the member order of SVyrKernels; many share
// a type, and a swapped pair would still compile. The empty braces leave each nearestPoints entry
// null, which sends ReadBlocks to the block path.
const SVyrKernels kKernels = {
    "scalar",
    Prepare<true>,
    Prepare<false>,
    Bilinear<std::uint8_t, 1>,
    Bilinear<std::uint8_t, 3>,
    Bilinear<std::uint16_t, 1>,
    Bilinear<std::uint16_t, 3>,
    Bilinear<float, 1>,
    Bilinear<float, 3>,
    BilinearTo<std::uint8_t, double, 1>,
    Nearest<std::uint8_t, 1>,
    {},
    nullptr,
    nullptr,
};

} // namespace scalar

namespace {

const SVyrKernels& Choose() noexcept {
#ifdef VYR_IMAGE_AVX2
  __builtin_cpu_init();
  // Only the variable's presence counts: even a value of 0 keeps AVX2 off. Control then falls to
  // the SSE2 return, since VYR_IMAGE_AVX2 is defined only together with VYR_IMAGE_SSE2.
  if (__builtin_cpu_supports("avx2") && std::getenv("VYR_IMAGE_NO_AVX2") == nullptr) {
    return avx2::kKernels;
  }
#endif
#ifdef VYR_IMAGE_SSE2
  return sse2::kKernels;
#else
  return scalar::kKernels;
#endif
}

} // namespace

const SVyrKernels& Kernels() noexcept {
  // Initialised once even under concurrent first calls; later changes to the environment have no
  // effect.
  static const SVyrKernels& chosen = Choose();
  return chosen;
}

} // namespace vyr::image
