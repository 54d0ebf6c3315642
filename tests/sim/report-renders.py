#!/usr/bin/python3
"""Opens report.html in headless Chromium: the page renders (the screenshot is not
blank and shows the map's and the timeline's colours) and the rendered page holds the
map and the timeline."""
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

LISTED = (0x1C, 0x7E, 0xD6)
BOOSTED = (0xE8, 0x59, 0x0C)
PLAYER = (0x2B, 0x8A, 0x3E)


def chromium(profile, *args):
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
               "--window-size=1280,2400", *args]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def near(pixel, colour, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(pixel[:3], colour))


def main(report):
    report = os.path.abspath(report)
    if not os.path.isfile(report):
        sys.exit(f"no report at {report}")
    work = tempfile.mkdtemp(prefix="zarvok-report-")
    try:
        shot = os.path.join(work, "report.png")
        result = chromium(os.path.join(work, "profile-a"), f"--screenshot={shot}", "file://" + report)
        if not os.path.isfile(shot):
            sys.exit(f"chromium made no screenshot:\n{result.stderr}")
        dom = chromium(os.path.join(work, "profile-b"), "--dump-dom", "file://" + report).stdout

        failures = []
        for needle, what in [('<svg id="sweep-map"', "the map"), ('<svg id="timeline"', "the timeline"),
                             ('class="sweep-circle"', "the 1800 circle"), ('class="actor player"', "the player"),
                             ('class="actor boosted"', "a boosted actor"), ('class="actor-panel"', "an actor's panel"),
                             ('class="skill"', "a skill line"), ('class="health"', "a health line"),
                             ('class="sweep-window"', "the sweep window"), ('class="notification"', "a notification")]:
            if needle not in dom:
                failures.append(f"the rendered page lacks {what} ({needle})")
        samples = dom.count('class="sample"')
        if samples != 180:
            failures.append(f"the map shows {samples} sample points, not 180")

        image = Image.open(shot).convert("RGB")
        width, height = image.size
        # (count, colour) for every colour of the screenshot.
        counts = image.getcolors(maxcolors=width * height)
        total = width * height
        background = max(counts)[1]
        busy = sum(n for n, c in counts if not near(c, background, 8)) / total
        colours = len(counts)
        if busy < 0.10 or colours < 200:
            failures.append(f"the screenshot looks blank: {busy:.0%} of it drawn, {colours} colours")
        for colour, what in [(LISTED, "listed blue"), (BOOSTED, "boosted orange"), (PLAYER, "player green")]:
            count = sum(n for n, c in counts if near(c, colour, 24))
            if count < 200:
                failures.append(f"the screenshot shows hardly any {what} ({count} pixels)")
        if failures:
            sys.exit("\n".join(failures))
        print(f"report renders: {width}x{height}, {busy:.0%} drawn, {colours} colours, {samples} sample points")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
