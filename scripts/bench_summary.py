#!/usr/bin/env python3
"""Reads the benchmark result files and prints the summary lines:

summary <filter> <w>x<h> ours_ms=.. limit_ms=.. opencv_ms=.. vs_limit=ours/limit vs_opencv=opencv/ours
summary tick <spell> <w>x<h> ms=.. budget_share=ms/75
summary character-tick <spell> <w>x<h> frames=<n> ms=.. budget_share=ms/75
summary step-back <spell> <w>x<h> [frames=<n>] after=<ticks> ms=.. checkpoints=.. checkpoint_mib=.. under_one_tick=yes|no
summary read <hostile file> ms=.. peak_mib=.. under_1s=yes|no under_300mib=yes|no
summary export <file> scale=<n> ticks=600 ms=.. bytes=.. under_5s=yes|no

and after them, for the filters on each compiled target the CPU runs (the
summary's are the best target's):

target <TARGET> <filter> <w>x<h> ms=.. vs_limit=ms/limit
"""
import json
import sys

TICK_MS = 75.0
FILTERS = (("InvertImage", "BM_Invert", "BM_OpenCvInvert"),
           ("GrayscaleImage", "BM_Grayscale", "BM_OpenCvGrayscale"),
           ("MotionBlurImage", "BM_MotionBlur", "BM_OpenCvMotionBlur"))


def milliseconds(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def load(path, keep=None):
    """The fastest repetition of each benchmark: on a shared machine the
    others are the ones something else slowed down."""
    with open(path) as source:
        fastest = {}
        for entry in json.load(source)["benchmarks"]:
            if entry.get("run_type", "iteration") != "iteration":
                continue
            name = entry["name"].split("/min_time")[0].split("/iterations")[0].split("/repeats")[0]
            if name not in fastest or milliseconds(entry) < milliseconds(fastest[name]):
                fastest[name] = entry
        return {name: entry if keep else milliseconds(entry) for name, entry in fastest.items()}


def main(filters_path, tick_path, export_path=None, read_path=None):
    # "-" for no tick results (the Windows build has no tick benchmark).
    filters, ticks = load(filters_path), (load(tick_path, keep=True) if tick_path != "-" else {})
    if read_path:
        ticks.update(load(read_path, keep=True))
    for side in (512, 4096):
        limit = filters[f"BM_LimitComplement/{side}"]
        for name, ours_key, peer_key in FILTERS:
            ours, peer = filters[f"{ours_key}/{side}"], filters.get(f"{peer_key}/{side}")
            peer_ms, vs_peer = (f"{peer:.3f}", f"{peer / ours:.2f}") if peer else ("-", "-")
            print(f"summary {name} {side}x{side} ours_ms={ours:.3f} limit_ms={limit:.3f} opencv_ms={peer_ms} "
                  f"vs_limit={ours / limit:.2f} vs_opencv={vs_peer}")
    for key, entry in ticks.items():
        ms = milliseconds(entry)
        parts = key.split("/")
        if key.startswith("BM_StepBack/"):
            spell, side, after = parts[1:4]
            frames = f" frames={parts[4]}" if len(parts) > 4 else ""
            print(f"summary step-back {spell} {side}x{side}{frames} after={after} ms={ms:.3f} "
                  f"checkpoints={entry.get('checkpoints', 0):.0f} checkpoint_mib={entry.get('checkpoint_MiB', 0):.0f} "
                  f"under_one_tick={'yes' if ms < TICK_MS else 'no'}")
            continue
        if key.startswith("BM_CharacterTick/"):
            spell, side, frames = parts[1:4]
            print(f"summary character-tick {spell} {side}x{side} frames={frames} ms={ms:.3f} "
                  f"budget_share={ms / TICK_MS:.4f}")
            continue
        if key.startswith("BM_Read/"):
            print(f"summary read {parts[1]} ms={ms:.1f} peak_mib={entry.get('peak_MiB', 0):.1f} "
                  f"under_1s={'yes' if ms < 1000 else 'no'} under_300mib={'yes' if entry.get('peak_MiB', 0) < 300 else 'no'}")
            continue
        spell, side = parts[1:3]
        print(f"summary tick {spell} {side}x{side} ms={ms:.3f} budget_share={ms / TICK_MS:.4f}")
    if export_path:
        for key, entry in load(export_path, keep=True).items():
            _, out, scale = key.split("/")
            ms = milliseconds(entry)
            print(f"summary export {out} scale={scale} ticks=600 ms={ms:.0f} bytes={entry.get('bytes', 0):.0f} "
                  f"under_5s={'yes' if ms < 5000 else 'no'}")
    # Not part of the summary: the same filters on every target.
    names = {"Invert": "InvertImage", "Grayscale": "GrayscaleImage", "MotionBlur": "MotionBlurImage"}
    for key, ms in filters.items():
        if not key.startswith("BM_OnTarget/"):
            continue
        _, target, filter_name, side = key.split("/")
        limit = filters[f"BM_LimitComplement/{side}"]
        print(f"target {target} {names[filter_name]} {side}x{side} ms={ms:.3f} vs_limit={ms / limit:.2f}")


if __name__ == "__main__":
    main(*sys.argv[1:5])
