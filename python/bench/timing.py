"""Timing shared by the benchmark scripts beside it."""
import time


def best(call, repeat, number):
    """The best time of one call, over `repeat` runs of `number` calls."""
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(number):
            call()
        times.append((time.perf_counter() - t0) / number)
    return min(times)
