// VyrPyGil.h: CVyrPyGil, the GIL during one call: kept for small work, given
// up for large work and while the call waits for a lock.
//
//   CVyrPyGil gil;                                     // first: it takes the GIL back last
//   std::unique_lock<std::mutex> region(mutex, std::defer_lock);
//   gil.Acquire(region);                               // waits without the GIL
//   gil.ReleaseFor(samples);                           // long work runs without it
//   ... C++ only, no Python object touched ...
//
// Giving up the GIL costs little, but taking it back in a busy process costs
// a wait for the thread that holds it, up to the interpreter's switch
// interval: a call of a few microseconds that releases it makes threads
// slower than one thread. A call therefore releases it only when its work is
// large enough (GetThreshold samples).
//
// The rule that keeps the locks and the GIL free of deadlock: a thread never
// waits for a lock while it holds the GIL (Acquire tries, then releases the
// GIL and waits), and every lock is let go before the GIL is taken back.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>

class CVyrPyGil {
public:
  CVyrPyGil() = default;
  CVyrPyGil(const CVyrPyGil&) = delete;
  CVyrPyGil& operator=(const CVyrPyGil&) = delete;

  /// Work of at least this many samples (points along a path, pixels of a
  /// copy) runs without the GIL.
  static std::size_t GetThreshold() noexcept;
  /// Sets the threshold (0: always release) and returns the previous one;
  /// for benchmarks.
  static std::size_t SetThreshold(std::size_t samples) noexcept;

  /// Gives up the GIL until this object goes; once given up it stays so.
  void Release() {
    if (!m_Released) {
      m_Released.emplace();
    }
  }
  /// Gives up the GIL when `samples` reach the threshold.
  void ReleaseFor(std::size_t samples) {
    if (samples >= GetThreshold()) {
      Release();
    }
  }
  bool IsReleased() const noexcept { return m_Released.has_value(); }
  /// Locks `lock` (anything with try_lock and lock: std::unique_lock,
  /// std::shared_lock): at once when it is free, else without the GIL.
  template <class TLock> void Acquire(TLock& lock) {
    if (m_Released || !lock.try_lock()) {
      Release();
      lock.lock();
    }
  }

private:
  std::optional<pybind11::gil_scoped_release> m_Released;
};
