#!/usr/bin/env python3
"""time_pairs.py: times a few commands against the first, with little around them.

    bench/time_pairs.py TIME_RUN ROUNDS 'PREPARE|COMMAND' 'PREPARE|COMMAND' ...

Each round runs every command once, in an order that moves on by one each
round; before each, PREPARE runs in a shell, then sync, then COMMAND under
TIME_RUN (build/release/bench/time_run). Prints for each command its median
and lower quartile, and for the second and later, the median of its ratios
to the first command of the same round with a 95 % interval of that median
(sign-test ranks), and how many of its runs took over 1.4 times the first
command's lower quartile.

run_bench.sh times its comparisons the same way, between its own steps
(making the images, checking outputs); this loop reruns a few of them on
images already made, without the rest. It checks no output: check each
command's once by hand first. Example, in a folder holding the benchmark's
image and file list:

    bench/time_pairs.py build/release/bench/time_run 31 \\
      'rm -rf out; mkdir out|build/release/bench/files_copy_baseline files.txt GAME.GOG out' \\
      'rm -rf dest; mkdir dest|build/release/cli/quarrow install GAME.GOG --dest dest'
"""
import math
import statistics
import subprocess
import sys
import tempfile


def interval(values):
    ordered = sorted(values)
    n = len(ordered)
    k = max(1, int(n / 2 - 0.98 * math.sqrt(n)))
    return ordered[k - 1], ordered[n - k]


def lower_quartile(values):
    return sorted(values)[(len(values) - 1) // 4]


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    time_run, rounds, commands = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    steps = [command.split('|', 1) for command in commands]
    if any(len(step) != 2 for step in steps):
        sys.exit('time_pairs.py: each command is PREPARE|COMMAND')
    times = [[] for _ in steps]
    with tempfile.NamedTemporaryFile() as cost:
        for round_number in range(rounds):
            for j in range(len(steps)):
                i = (round_number + j) % len(steps)
                prepare, command = steps[i]
                subprocess.run(prepare + '; sync', shell=True, check=True)
                subprocess.run([time_run, cost.name, 'sh', '-c', 'exec ' + command], check=False)
                with open(cost.name) as result:
                    times[i].append(float(result.read().split()[0]))
    first_quartile = lower_quartile(times[0])
    for i, (_, command) in enumerate(steps):
        line = f'{i}: median {statistics.median(times[i]):.4f} s, lower quartile {lower_quartile(times[i]):.4f} s'
        if i:
            ratios = [mine / first for mine, first in zip(times[i], times[0])]
            low, high = interval(ratios)
            stalled = sum(t > 1.4 * first_quartile for t in times[i])
            line += (f'; ratio to 0: {statistics.median(ratios):.3f} (95% interval {low:.3f} to {high:.3f});'
                     f' stalled {stalled} of {len(times[i])}')
        print(f'{line}\n   {command}')


if __name__ == '__main__':
    main()
