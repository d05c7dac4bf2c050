#!/usr/bin/env python3
"""The layers of Kavlo's code, lowest first, and the check that calls only run down them.

usage: check-layers.py BUILD_DIR
       check-layers.py --markdown          the table as docs/ARCHITECTURE.md shows it
       check-layers.py --check-doc FILE    fails when FILE's table differs from this one

Reads the compiled objects of kavlo_platform, kavlo_core and kavlo_ui in BUILD_DIR (nm): a
symbol one folder's objects use and another folder's objects define is a call from the first to
the second. A folder may call its own layer and the layers under it; a call to a layer above is
a call back up, and the check fails on any, printing each as "FROM -> TO  SYMBOL".

Inline code from a header counts as the including folder's own: only functions and data defined
out of line in another folder's objects are calls. moc's generated objects are left out (a
signal belongs to the class that declares it).
"""
import collections, os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

# Lowest first. Each line: the folder, then what belongs there. A folder may call itself and any
# folder above it in this table, never one below it.
LAYERS = [
    ("platform", "stand-ins for the desktop platform: files, volumes, keychain, camera, FTP, "
                 "faces, maps, updates; knows nothing of photos or marks"),
    ("marks", "the marks beside the photos: ratings, labels, tags, rotation, crop, IPTC, and "
              "the files and attributes that store them, with the value types they hold"),
    ("model", "the culling core: photos, the folder's list, selection, filter, sort, keys and "
              "AppState's own operations; it announces its moments, it calls no feature"),
    ("imaging", "decoding: thumbnails, previews, full images, their caches and prefetch"),
    ("navigation", "folders: the tree, the places, history, watching a folder, folder counts"),
    # The features, each on the ones before it.
    ("zoom", "zoom, loupe and crop arithmetic"),
    ("iptc", "IPTC editing, templates and code lists"),
    ("geo", "geotagging: tracks, places, the map's data"),
    ("focus", "sharpness, bursts, eyes, the face close-ups, compare links"),
    ("people", "faces and the people library"),
    ("preselect", "preselection and the learnt taste"),
    ("naming", "names the features share: the name pattern and the remembered folder names"),
    ("ingest", "card import"),
    ("fileops", "copy, move, rename, trash, drag out, other files"),
    ("export", "export and its presets"),
    ("upload", "upload servers, the queue and editor apps"),
    ("tether", "the camera: USB and the FTP receiver"),
    ("catalog", "the disk catalogue and the folder-name search"),
    ("search", "quick and advanced search, client selection, results"),
    ("contactsheet", "contact sheets"),
    ("settings", "settings, backups, the palette, updates"),
    ("features", "connects a new state's moments to the features' operations and answers"),
    # The widgets.
    ("views", "the main window's views and their parts (cells, drops, folder menus, the zoom "
               "view, the bars' buttons) and the widgets every window shares; a feature's "
               "sheet, panel or bar control comes from a maker app sets"),
    ("platform/ui", "the platform's own windows (updates)"),
    ("imaging/ui", "the decoding meters' windows"),
    ("zoom/ui", "the crop sheet and the zoom controls"),
    ("iptc/ui", "the IPTC sheet"),
    ("geo/ui", "the map sheet"),
    ("focus/ui", "the face panel"),
    ("people/ui", "the people sheet"),
    ("preselect/ui", "the preselection and taste sheets"),
    ("naming/ui", "the name pattern editor"),
    ("ingest/ui", "the import sheet"),
    ("fileops/ui", "the copy, move and rename sheets and their prompts"),
    ("navigation/ui", "the sidebar's tree and the breadcrumbs"),
    ("export/ui", "the export sheet"),
    ("upload/ui", "the upload sheet and the queue's indicator"),
    ("tether/ui", "the camera sheets and pill"),
    ("catalog/ui", "the catalogue panel"),
    ("search/ui", "the search sheets and banner"),
    ("contactsheet/ui", "the contact sheet window"),
    ("settings/ui", "the settings window and help"),
    ("app", "start-up, the menus' commands, the application object, and the makers that "
            "hand the main window its feature sheets, panels and bar controls"),
]
RANK = {name: i for i, (name, _) in enumerate(LAYERS)}
LIBRARIES = ("kavlo_platform.dir", "kavlo_core.dir", "kavlo_ui.dir")


def folder_of(library, rel):
    """The layer an object belongs to, from its path under the library's object folder."""
    parts = rel.split(os.sep)
    if parts[0].endswith("_autogen"):
        return None
    if library == "kavlo_ui.dir" and parts[0] not in ("views", "app"):
        return parts[0] + "/ui" if parts[0] in RANK else None
    if library == "kavlo_platform.dir":
        return "platform/ui" if "ui" in parts[1:-1] else "platform"
    return parts[0]


def objects(build):
    """The objects the build links, with their folders. CMake lists them in layer-objects.txt, so
    an object a moved or deleted source left behind in the tree is not read; without the list
    (a build configured before it existed) the tree is walked."""
    build = os.path.abspath(build)
    root = os.path.join(build, "Kavlo", "CMakeFiles")
    listed = os.path.join(build, "layer-objects.txt")
    if os.path.exists(listed):
        with open(listed, encoding="utf-8") as f:
            paths = [line.strip() for line in f if line.strip()]
    else:
        paths = [os.path.join(dp, f) for library in LIBRARIES
                 for dp, _, files in os.walk(os.path.join(root, library))
                 for f in files if f.endswith(".o")]
    found = []
    for path in paths:
        path = os.path.normpath(path if os.path.isabs(path) else os.path.join(build, path))
        for library in LIBRARIES:
            base = os.path.join(root, library)
            if path.startswith(base + os.sep):
                folder = folder_of(library, os.path.relpath(path, base))
                if folder:
                    found.append((path, folder))
    return found


def symbols(path):
    def nm(*args):
        return subprocess.run(["nm", "-C", *args, path], capture_output=True, text=True,
                              check=True).stdout.splitlines()
    defined = set()
    for line in nm("--defined-only", "-g"):
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "TtDdBbRr":
            defined.add(parts[2])
    used = {line.strip().split(" ", 1)[-1] for line in nm("-u")}
    return defined, used


def backcalls(build):
    objs = objects(build)
    if not objs:
        sys.exit(f"no objects under {build}/Kavlo/CMakeFiles: build first")
    unknown = sorted({f for _, f in objs if f not in RANK})
    if unknown:
        sys.exit("folders missing from the layer table: " + ", ".join(unknown))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        read = list(pool.map(lambda o: symbols(o[0]), objs))
    owner = collections.defaultdict(set)
    for (_, folder), (defined, _) in zip(objs, read):
        for sym in defined:
            owner[sym].add(folder)
    calls = set()
    for (_, folder), (_, used) in zip(objs, read):
        for sym in used:
            for target in owner.get(sym, ()):
                if RANK[target] > RANK[folder]:
                    calls.add(f"{folder} -> {target}  {sym}")
    return calls


DOC_BEGIN = "<!-- layers: begin -->"
DOC_END = "<!-- layers: end -->"


def markdown():
    rows = ["| layer | what belongs there |", "|---|---|"]
    rows += [f"| `{name}` | {what} |" for name, what in LAYERS]
    return "\n".join(rows)


def check_doc(path):
    """The map's table of layers, between its two markers, must be this table."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if DOC_BEGIN not in text or DOC_END not in text:
        print(f"{path} has no table of layers between {DOC_BEGIN} and {DOC_END}")
        return 1
    shown = text.split(DOC_BEGIN, 1)[1].split(DOC_END, 1)[0].strip()
    if shown != markdown():
        print(f"{path}'s table of layers differs from LAYERS in tools/check-layers.py; "
              "paste the output of tools/check-layers.py --markdown between its markers")
        return 1
    print(f"{path}: the table of layers is the check's own ({len(LAYERS)} layers)")
    return 0


def main():
    args = sys.argv[1:]
    if args == ["--markdown"]:
        print(markdown())
        return 0
    if len(args) == 2 and args[0] == "--check-doc":
        return check_doc(args[1])
    if len(args) != 1 or args[0].startswith("-"):
        print(__doc__)
        return 2
    calls = sorted(backcalls(args[0]), key=lambda c: (RANK[c.split(" ")[0]], c))
    for line in calls:
        print(f"call back up: {line}")
    edges = collections.Counter(c.split("  ")[0] for c in calls)
    print(f"{len(calls)} calls back up on {len(edges)} folder pairs")
    return 1 if calls else 0


if __name__ == "__main__":
    sys.exit(main())
