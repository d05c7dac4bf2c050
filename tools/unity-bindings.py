#!/usr/bin/env python3
"""Finds names that a unity batch of test files binds to something else than the file alone does.

The test programs compile their files in batches, one translation unit each (tests/CMakeLists.txt).
A name at file scope of one file of a batch can then hide, for the files after it, an entity of
the same name that those files meant (from a shared header, or brought in by `using namespace`),
with no error. This compiles every test file alone and every batch, both without sanitizers and
with a section per function, and compares, for each test body and each function of an anonymous
namespace, the symbols it refers to. It prints each function whose references differ and exits 1
if there is one.

usage: tools/unity-bindings.py [BUILD_DIR] [FOLDER...]
  BUILD_DIR  a configured build tree of the tests (default: build-test); built as it is
  FOLDER     test folders to check (default: all)
"""

import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

SANITIZER_FLAGS = re.compile(
    r" -fsanitize=\S+| -fno-sanitize-recover=\S+| --param=asan-globals=0| -mllvm -asan-globals=0"
    r"| -g1\b| -g\b")
SECTION_SYMBOL = re.compile(r"\.(?:text|data|bss|rodata|data\.rel\.ro(?:\.local)?|data\.rel)\.(_Z\S+)$")


def compile_flags(command):
    flags = SANITIZER_FLAGS.sub("", command.split(" -o ")[0])
    return flags + " -O0 -g0 -ffunction-sections -fdata-sections -w"


def references(obj):
    """Symbols each function section of `obj` refers to, by the function's mangled name."""
    out = subprocess.run(["readelf", "-rW", obj], capture_output=True, text=True, check=True).stdout
    result = {}
    current = None
    for line in out.splitlines():
        header = re.match(r"Relocation section '\.rela\.text\.(\S+)'", line)
        if header:
            current = result.setdefault(header.group(1), set())
            continue
        if line.startswith("Relocation section"):
            current = None
            continue
        parts = line.split()
        if current is None or len(parts) < 5:
            continue
        name = parts[4]
        in_section = SECTION_SYMBOL.match(name)
        if in_section:
            name = in_section.group(1)
        elif name.startswith("."):
            continue
        current.add(name)
    return result


def demangle(names):
    text = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True,
                          check=True).stdout
    return text.splitlines()


def main():
    args = sys.argv[1:]
    build = os.path.abspath(args.pop(0) if args and os.path.isdir(args[0]) else "build-test")
    folders = set(args)
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    work = tempfile.mkdtemp(prefix="unity-bindings-")
    jobs = []  # (folder, source, flags, object, is_batch)
    for entry in commands:
        match = re.search(r"/tests/CMakeFiles/test_(\w+)\.dir/", entry["command"])
        if not match or "/Unity/" not in entry["file"]:
            continue
        folder = match.group(1)
        if folders and folder not in folders:
            continue
        flags = compile_flags(entry["command"])
        batch = entry["file"]
        name = os.path.basename(batch)
        jobs.append((folder, batch, flags, os.path.join(work, folder, name + ".o"), True))
        with open(batch) as f:
            for line in f:
                included = re.match(r'#include "(.+\.cpp)"', line)
                if included:
                    source = included.group(1)
                    obj = os.path.join(work, folder, "alone-" + os.path.basename(source) + ".o")
                    jobs.append((folder, source, flags, obj, False))
    if not jobs:
        sys.exit("no unity batches in %s: is it a build tree of the tests with g++?" % build)

    def build_one(job):
        folder, source, flags, obj, _ = job
        os.makedirs(os.path.dirname(obj), exist_ok=True)
        run = subprocess.run("%s -o %s -c %s" % (flags, obj, source), shell=True, cwd=build,
                             capture_output=True, text=True)
        return job, run.returncode, run.stderr

    failed = False
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for job, code, err in pool.map(build_one, jobs):
            if code != 0:
                print("does not compile: %s\n%s" % (job[1], err[-3000:]))
                failed = True
    if failed:
        return 1

    differing = 0
    for folder in sorted({job[0] for job in jobs}):
        alone, batched = {}, {}
        for job in jobs:
            if job[0] == folder:
                (batched if job[4] else alone).update(references(job[3]))
        for function, refs in sorted(alone.items()):
            other = batched.get(function)
            if other is None or refs == other:
                continue
            shown = demangle([function])[0]
            if not (shown.endswith("::TestBody()") or shown.startswith("(anonymous namespace)::")):
                continue
            differing += 1
            print("%s: %s" % (folder, shown))
            for label, names in (("  alone:   ", refs - other), ("  batched: ", other - refs)):
                for name in demangle(sorted(names)):
                    print(label + name)
    print("functions bound otherwise in a batch: %d" % differing)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
