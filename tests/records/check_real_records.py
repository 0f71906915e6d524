"""The JSON records and powder CIFs of GSAS's real plots, read as their readers read them.

Converts every plot of the two folders of real GSAS plots (ZELK_GSAS_REAL, else shared/gsas-real
beside the source tree; ZELK_GSAS_REAL_2, else gsas-real-2 beside the first) with --json and
--cif, once with the values as drawn and once with --unscale, four jobs and one, and holds each
record's figures to its table's, read with Python's json; and each CIF, read with gemmi and with
PyCIFRW, to the data names of the IUCr's dictionaries (ZELK_CIF_DICTIONARIES, else cif beside
the first folder) and to its table's values. Exits 77 (skipped) without the folders.

Usage: check_real_records.py ZELK SOURCE_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# The facts GSAS's titles state, as the folders' notes list them: file (or page), then what the
# record must say.
TITLE_FACTS = {
    "powplot_GARNET_2phase_diff.json": dict(
        experiment="garnet plus a second (fictitious) garnet phase", histogram=1,
        wavelength=1.909, bank=None, cycle=18, kind="Obsd. and Diff. Profiles",
        x=("2-theta", "deg", "2\u0398, deg"), y=("intensity", "counts", "Counts")),
    "powplot_GARNET_obs.json": dict(histogram=1, wavelength=1.909, cycle=18,
                                    kind="Observed Profile"),
    "powplot_NICKEL_h2_narrowzoom.json": dict(
        experiment="Nickel powder TOF two banks", histogram=2, wavelength=None, bank=3,
        bank_2theta=148.3, cycle=None, kind="Obsd. and Diff. Profiles",
        x=("time of flight", "ms", "TOF, msec"),
        y=("intensity", "counts/\u00b5s", "Counts/\u03bcsec.")),
    "powplot_NICKEL_h2_diff_errors_3pages_page2.json": dict(
        kind="Normalized Error Distr.", y=("observed delta/sigma", None, "Observed \u0394/\u03c3")),
    "powplot_NICKEL_h2_diff_errors_3pages_page3.json": dict(
        kind="Normal Probability Plot", x=("expected delta/sigma", None, "Expected \u0394/\u03c3")),
    "powplot_PBSO4_4scales.json": dict(
        histogram=1, wavelength=1.5405, kind="Obsd. and Diff. Profiles",
        scale_ranges=[{"from": 40.0, "factor": 2.0}, {"from": 60.0, "factor": 4.0},
                      {"from": 90.0, "factor": 8.0}, {"from": 120.0, "factor": 16.0}]),
    "fitspec_VNB_bank1_maxcheb_6pages_page5.json": dict(kind="Normalized Error Distribution"),
}

# The profile's X as the powder dictionary names it, and the factor from the plot's unit.
X_NAMES = {"_pd_meas_2theta_scan": 1.0, "_pd_meas_time_of_flight": 1000.0,
           "_pd_proc_d_spacing": 1.0, "_pd_proc_recip_len_Q": 1.0}

failures = []


def fail(where, what):
    failures.append("%s: %s" % (where, what))


def folder(variable, fallback):
    given = os.environ.get(variable)
    if given:
        if not os.path.isdir(given):
            print("%s names %s, which is no folder" % (variable, given))
            sys.exit(1)
        return given
    return fallback if os.path.isdir(fallback) else None


def same(got, want, factor):
    """A value of the CIF against the table's: the same number, or its product by the factor
    to the dictionary's unit within a rounding."""
    if got is None or want is None:
        return got is None and want is None
    want *= factor
    return got == want if factor == 1 else abs(got - want) <= 1e-9 * abs(want)


def read_table(path):
    """An X-Y-Y-Y table: the header's names and each row's cells (None where empty)."""
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\r\n")
    assert lines[-1] == "", path + ": the last line has no CR LF"
    names = [cell.strip() for cell in lines[0].split("\t")][1:]
    rows = []
    for line in lines[1:-1]:
        cells = line.split("\t")
        rows.append([float(c) if c != "" else None for c in cells])
    return names, rows


def columns_of(names, rows):
    """Each column's points (x, y), in the table's order."""
    return {name: [(row[0], row[k + 1]) for row in rows if row[k + 1] is not None]
            for k, name in enumerate(names)}


def check_record(where, record, names, rows):
    columns = columns_of(names, rows)
    if [c["name"] for c in record["columns"]] != names:
        fail(where, "columns %s, the table's %s" % ([c["name"] for c in record["columns"]], names))
        return
    for c in record["columns"]:
        points = columns[c["name"]]
        if c["points"] != len(points):
            fail(where, "%s holds %d points, the table %d" % (c["name"], c["points"], len(points)))
        if not points:
            continue
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        # A figure of the record is the very number of the table's text.
        if c["x"] != [min(xs), max(xs)] or c["y"] != [min(ys), max(ys)]:
            fail(where, "%s ranges %s %s, the table's %s %s" % (
                c["name"], c["x"], c["y"], [min(xs), max(xs)], [min(ys), max(ys)]))
        label = re.sub(r"\d+$", "", c["name"])
        if c["category"] != label:
            fail(where, "%s is filed under %s" % (c["name"], c["category"]))
        # Every point lies in the calibrated frame, to a device unit.
        x_axis = record["axes"]["x"]
        low, high = sorted(x_axis["range"])
        unit = x_axis["device_unit"]
        if min(xs) < low - unit or max(xs) > high + unit:
            fail(where, "%s reaches beyond the X axis %s" % (c["name"], x_axis["range"]))
    for axis in ("x", "y"):
        a = record["axes"][axis]
        if not (a["device_unit"] > 0) or a["range"][0] >= a["range"][1]:
            fail(where, "axis %s: range %s, device unit %s" % (axis, a["range"], a["device_unit"]))


def check_facts(where, name, record):
    facts = TITLE_FACTS.get(name, {})
    for key, value in facts.items():
        if key in ("x", "y"):
            axis = record["axes"][key]
            got = (axis["quantity"], axis["unit"], axis["title"]["text"] if axis["title"] else None)
            if got != value:
                fail(where, "axis %s says %s, not %s" % (key, got, value))
        elif record[key] != value:
            fail(where, "%s is %r, not %r" % (key, record[key], value))
    for title in record["titles"]:
        if title["raw"] != title["raw"].rstrip() or not title["raw"]:
            fail(where, "title %r keeps trailing blanks or is blank" % title["raw"])


def dictionary_names(paths):
    """Every data name the dictionaries define, as definition or alias, in lower case."""
    names = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        i = 0
        while i < len(lines):
            m = re.match(r"\s*_(definition\.id|alias\.definition_id)\s*(\S*)\s*$", lines[i])
            i += 1
            if not m:
                continue
            if m.group(2):
                names.add(m.group(2).strip("'\"").lower())
                continue
            # A looped alias: the quoted names on the lines after it.
            while i < len(lines) and re.match(r"\s*'_[^\s']+'\s*$", lines[i]):
                names.add(lines[i].strip().strip("'").lower())
                i += 1
    return names


def cif_number(text):
    return float(re.sub(r"\(\d+\)$", "", text))


def check_cif(where, path, record, names, rows, known_names, gemmi, CifFile):
    stem = record["source"].rsplit(".", 1)[0]
    if record["page"]:
        stem += "_page%d" % record["page"]["number"]
    with open(path, "rb") as f:
        text = f.read()
    if text.startswith(b"#\\#CIF_1.1") and any(b > 0x7E or (b < 0x20 and b not in b"\t\n")
                                                for b in text):
        fail(where, "a CIF 1.1 holds a byte that is no printable ASCII")
    block = gemmi.cif.read_file(path).sole_block()
    if block.name != stem:
        fail(where, "block data_%s, not data_%s" % (block.name, stem))
    loops = []
    for item in block:
        if item.pair is not None:
            tags = [item.pair[0]]
        elif item.loop is not None:
            tags = list(item.loop.tags)
            loop = item.loop
            width = loop.width()
            values = [loop.val(r, c) for r in range(loop.length()) for c in range(width)]
            if len(values) != width * loop.length():
                fail(where, "loop %s is not rectangular" % tags)
            for v in values:
                if v != "?":
                    try:
                        cif_number(v)
                    except ValueError:
                        fail(where, "loop %s holds %r, no number" % (tags, v))
                        break
            loops.append({t: [loop.val(r, c) for r in range(loop.length())]
                          for c, t in enumerate(tags)})
        else:
            continue
        for tag in tags:
            if tag.lower() not in known_names:
                fail(where, "%s is defined in neither dictionary" % tag)
    profile = next((l for l in loops if any(n in l for n in X_NAMES)), None)
    if profile is None:
        fail(where, "no profile loop")
        return
    x_name = next(n for n in X_NAMES if n in profile)
    factor = X_NAMES[x_name]
    number = block.find_value("_pd_proc_number_of_points")
    if number is None or int(number) != len(profile[x_name]):
        fail(where, "_pd_proc_number_of_points %s for %d rows" % (number, len(profile[x_name])))
    if record["wavelength"] is not None:
        if cif_number(block.find_value("_diffrn_radiation_wavelength")) != record["wavelength"]:
            fail(where, "the wavelength is not the title's")

    # The profile is the table's observed and calculated columns, merged by X as the table is.
    columns = columns_of(names, rows)
    observed = max((n for n in names if re.match(r"EXP\d*$", n)), key=lambda n: len(columns[n]))
    calculated = [n for n in names if re.match(r"THE\d*$", n)]
    calculated = max(calculated, key=lambda n: len(columns[n])) if calculated else None
    k_obs = names.index(observed) + 1
    k_calc = names.index(calculated) + 1 if calculated else None
    expected = []
    for row in rows:
        obs = row[k_obs]
        calc = row[k_calc] if k_calc else None
        if obs is None and calc is None:
            continue
        expected.append([row[0], obs] + ([calc] if k_calc else []))
    value = lambda text: None if text == "?" else cif_number(text)
    got = [[value(profile[x_name][i]), value(profile["_pd_proc_intensity_total"][i])] +
           ([value(profile["_pd_calc_intensity_total"][i])] if k_calc else [])
           for i in range(len(profile[x_name]))]
    factors = [factor, 1, 1]
    mismatch = [i for i in range(min(len(got), len(expected)))
                if not all(same(g, w, f) for g, w, f in zip(got[i], expected[i], factors))]
    if len(got) != len(expected) or mismatch:
        first = mismatch[0] if mismatch else min(len(got), len(expected))
        fail(where, "profile row %d is %s, the table's %s (%d rows, the table %d)" % (
            first, got[first:first + 1], expected[first:first + 1], len(got), len(expected)))

    # The reflection positions: each phase's ticks, its table column in order.
    peaks = next((l for l in loops if "_pd_peak_id" in l), None)
    phases = next((l for l in loops if "_pd_refln_phase_id" in l), None)
    refs = [n for n in names if re.match(r"REF\d*$", n)]
    if peaks is not None and phases is not None:
        position = next(t for t in peaks if t != "_pd_peak_id")
        at = dict(zip(peaks["_pd_peak_id"], peaks[position]))
        for phase, ref in enumerate(refs, 1):
            ids = [p for p, f in zip(phases["_pd_refln_peak_id"], phases["_pd_refln_phase_id"])
                   if f == str(phase)]
            positions = [cif_number(at[i]) for i in ids]
            want = [x for x, _ in columns[ref]]
            if len(positions) != len(want) or not all(
                    same(g, w, factor) for g, w in zip(positions, want)):
                fail(where, "phase %d's positions are not the table's %s" % (phase, ref))
    elif refs and x_name == "_pd_meas_2theta_scan":
        fail(where, "no reflection positions for %s" % refs)

    # PyCIFRW, through which GSAS-II reads powder data, finds the block: an X and an
    # intensity of one length.
    cf = CifFile.ReadCif(path)
    found = [b for b in cf.keys()
             if x_name in cf[b] and "_pd_proc_intensity_total" in cf[b]
             and len(cf[b][x_name]) == len(cf[b]["_pd_proc_intensity_total"])]
    if found != [stem.lower()]:
        fail(where, "PyCIFRW finds the blocks %s" % found)


def convert(zelk, plots, directory, options):
    os.makedirs(directory)
    copies = []
    for plot in plots:
        copies.append(os.path.join(directory, os.path.basename(plot)))
        shutil.copyfile(plot, copies[-1])
    run = subprocess.run([zelk, "-q", "--json", "--cif"] + options + copies,
                         capture_output=True, text=True)
    return run


def main():
    zelk, source_dir = sys.argv[1], sys.argv[2]
    first = folder("ZELK_GSAS_REAL", os.path.join(source_dir, "..", "shared", "gsas-real"))
    second = folder("ZELK_GSAS_REAL_2",
                    os.path.join(os.path.dirname(os.path.abspath(first or source_dir)),
                                 "gsas-real-2"))
    if first is None or second is None:
        print("the folders of real GSAS plots are missing: skipped")
        return SKIPPED
    dictionaries = folder("ZELK_CIF_DICTIONARIES",
                          os.path.join(os.path.dirname(os.path.abspath(first)), "cif"))
    try:
        import gemmi  # the CIF reader of the check
        import CifFile  # PyCIFRW
    except ImportError as missing:
        print("%s: install python3-gemmi and python3-pycifrw" % missing)
        return 1 if os.environ.get("CI") else SKIPPED
    if dictionaries is None:
        print("the IUCr's dictionaries are missing beside the plots: skipped")
        return 1 if os.environ.get("CI") else SKIPPED
    known_names = dictionary_names([os.path.join(dictionaries, "cif_core.dic"),
                                    os.path.join(dictionaries, "cif_pow.dic")])
    plots = sorted(os.path.join(d, n) for d in (first, second) for n in os.listdir(d)
                   if n.upper().endswith((".PS", ".EPS")))

    records = []
    profiles = 0
    work = tempfile.mkdtemp()
    try:
        runs = {
            "drawn": convert(zelk, plots, os.path.join(work, "drawn"), ["-j", "4"]),
            "counted": convert(zelk, plots, os.path.join(work, "counted"), ["-j", "1", "--unscale"]),
        }
        for name, run in runs.items():
            if run.returncode != 0:
                fail(name, "exit status %d: %s" % (run.returncode, run.stderr))
        # Only what a profile plot gives is no CIF; nothing fails.
        for line in runs["drawn"].stderr.splitlines():
            if "no CIF" not in line and "drawn scaled" not in line:
                fail("drawn", "standard error says " + line)
        profiles = 0
        records = [n for n in sorted(os.listdir(os.path.join(work, "drawn")))
                   if n.endswith(".txt") and n != "log.txt"]
        for name in records:
            stem = name[:-4]
            for kind in ("drawn", "counted"):
                directory = os.path.join(work, kind)
                where = "%s/%s" % (kind, stem)
                names, rows = read_table(os.path.join(directory, name))
                with open(os.path.join(directory, stem + ".json"), encoding="utf-8") as f:
                    record = json.load(f)
                if record["table"] != name:
                    fail(where, "names the table %s" % record["table"])
                check_record(where, record, names, rows)
                check_facts(where, stem + ".json", record)
                cif = os.path.join(directory, stem + ".cif")
                if os.path.exists(cif) != record["profile"]:
                    fail(where, "a CIF for a profile, and only for one")
                if kind == "counted" and os.path.exists(cif):
                    profiles += 1
                    check_cif(where, cif, record, names, rows, known_names, gemmi, CifFile)
                    with open(cif, "rb") as a, open(os.path.join(work, "drawn", stem + ".cif"),
                                                   "rb") as b:
                        if a.read() != b.read():
                            fail(where, "the CIF differs from the one beside the drawn table")
        if profiles < 8:
            fail("all", "only %d CIFs checked" % profiles)
    finally:
        shutil.rmtree(work)
    for f in failures:
        print(f)
    print("%d tables' records and %d CIFs checked, %d failures" % (2 * len(records), profiles,
                                                                  len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
