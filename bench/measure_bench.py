#!/usr/bin/python3
"""vyrsample measure over a folder of images in one process, against one
vyrsample process per region and image (line and path), on the same regions.

    bench/measure_bench.py [VYRSAMPLE] [--images N] [--rois N]

Makes N copies of examples/sample.png and a GeoJSON set of N lines and
segmented lines inside it (a fixed random seed), then times both ways and
prints the figures. The per-process run writes each table to /dev/null.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vyrsample", nargs="?", default=os.path.join(ROOT, "build/release/tools/vyrsample/vyrsample"))
    parser.add_argument("--images", type=int, default=10)
    parser.add_argument("--rois", type=int, default=300)
    args = parser.parse_args()
    rng = random.Random(25)
    work = tempfile.mkdtemp(prefix="vyr-measure-bench-")
    try:
        images = []
        for i in range(args.images):
            path = os.path.join(work, f"image-{i:03d}.png")
            shutil.copyfile(os.path.join(ROOT, "examples/sample.png"), path)
            images.append(path)
        features, commands = [], []
        for r in range(args.rois):
            count = 2 if r % 2 == 0 else 4
            points = [[round(rng.uniform(5, 250), 2), round(rng.uniform(5, 250), 2)] for _ in range(count)]
            features.append({"type": "Feature", "id": f"roi-{r}", "properties": {"name": f"roi-{r}"},
                             "geometry": {"type": "LineString", "coordinates": points}})
            flat = [str(c) for p in points for c in p]
            commands.append((["path"] + ["IMAGE"] + flat))
        rois = os.path.join(work, "rois.geojson")
        with open(rois, "w") as f:
            json.dump({"type": "FeatureCollection", "features": features}, f)

        start = time.perf_counter()
        subprocess.run([args.vyrsample, "measure", *images, "--rois", rois, "-o", os.path.join(work, "all.csv")],
                       check=True)
        one = time.perf_counter() - start
        rows = sum(1 for _ in open(os.path.join(work, "all.csv"))) - 1

        start = time.perf_counter()
        for image in images:
            for command in commands:
                argv = [args.vyrsample] + [image if a == "IMAGE" else a for a in command] + ["-o", "/dev/null"]
                subprocess.run(argv, check=True)
        many = time.perf_counter() - start
        runs = len(images) * len(commands)
        print(f"{args.rois} regions x {args.images} images ({rows} samples):")
        print(f"  measure, one process:     {one:8.3f} s")
        print(f"  one process per profile:  {many:8.3f} s ({runs} runs, {1000 * many / runs:.2f} ms each)")
        print(f"  ratio:                    {many / one:8.1f} x")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
