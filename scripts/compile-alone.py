#!/usr/bin/env python3
"""Compiles every source of a folder of the project on its own, as a build folder's compile_commands.json gives it,
without building anything else (no libraries, programs or dependencies), through ccache when there is one. A source
that leans on an include of another file (which a unity batch supplies) fails here.

    scripts/compile-alone.py BUILD_DIR FOLDER [JOBS]     e.g. scripts/compile-alone.py build/test-alone tests 2
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count()
    source = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    folder = os.path.join(source, sys.argv[2]) + os.sep
    with open(os.path.join(build, "compile_commands.json")) as file:
        entries = [e for e in json.load(file) if os.path.abspath(e["file"]).startswith(folder)]
    environment = dict(os.environ, CCACHE_BASEDIR=source, CCACHE_NOHASHDIR="true")
    launcher = "ccache " if shutil.which("ccache") else ""

    def compile_one(entry):
        words = entry["command"].split()
        if "-o" in words:
            output = words[words.index("-o") + 1]
            os.makedirs(os.path.join(entry["directory"], os.path.dirname(output)), exist_ok=True)
        run = subprocess.run(launcher + entry["command"], shell=True, cwd=entry["directory"], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return entry["file"], run.returncode, run.stdout

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, code, output in pool.map(compile_one, entries):
            if code != 0:
                failed += 1
                print(f"FAILED: {os.path.relpath(name, source)}\n{output}", flush=True)
    print(f"compiled {len(entries)} sources of {sys.argv[2]}/ on their own: {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
