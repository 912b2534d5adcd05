#!/usr/bin/env python3
"""The suite's schedule as ctest reads it: only the editable preview's two programs wait for all
others to end (RUN_SERIAL), and every test that holds several job slots starts before the
single-slot ones (its COST lies above any test's seconds), so that it does not wait for the others
to run out."""
import json
import subprocess
import sys

ctest, build = sys.argv[1], sys.argv[2]
listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True, capture_output=True, text=True)
failures = []
tests = json.loads(listing.stdout)["tests"]
for test in tests:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    name = test["name"]
    if properties.get("RUN_SERIAL") and not name.startswith("frame_tst_editable_preview"):
        failures.append(f"{name} runs alone (RUN_SERIAL)")
    if int(properties.get("PROCESSORS", 1)) > 1 and float(properties.get("COST", 0)) < 10000:
        failures.append(f"{name} holds {properties['PROCESSORS']} job slots and does not start first "
                        f"(COST {properties.get('COST', 'unset')})")
if len(tests) < 100:
    failures.append(f"only {len(tests)} tests listed")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
