#!/usr/bin/python3
"""Opens each report.html in headless Chromium: the page renders (the screenshot is not
blank and shows the map's and the timeline's colours), the rendered page holds the map
and the timeline, no two of the map's name labels overlap as the browser lays them out
and none covers an actor's marker (nor with the white halo behind its letters), and
every skill point carries a title that names its value: for a boosted actor, a value
of account.json's boosts. The report has no scripts; the
layout is measured in a copy with a measuring script added."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

LISTED = (0x1C, 0x7E, 0xD6)
BOOSTED = (0xE8, 0x59, 0x0C)
PLAYER = (0x2B, 0x8A, 0x3E)

# Measures what the browser drew: the boxes of the map's labels, and the skill points'
# titles. Its answer goes into the page, which --dump-dom then shows.
MEASURE = """<script>
(() => {
  const boxes = [...document.querySelectorAll('#sweep-map text.label')].map(t => {
    const r = t.getBoundingClientRect();
    return {text: t.textContent, x0: r.left, y0: r.top, x1: r.right, y1: r.bottom};
  });
  const meet = (a, b, halo) =>
    a.x0 - halo < b.x1 && b.x0 < a.x1 + halo && a.y0 - halo < b.y1 && b.y0 < a.y1 + halo;
  const overlaps = [];
  for (let i = 0; i < boxes.length; ++i)
    for (let k = i + 1; k < boxes.length; ++k)
      if (meet(boxes[i], boxes[k], 0))
        overlaps.push(boxes[i].text + ' / ' + boxes[k].text);
  // The label's halo is a white stroke 3 pixels wide: it reaches 1.5 past the letters.
  const markers = [...document.querySelectorAll('#sweep-map g.actor > circle, #sweep-map g.actor > path')];
  const hidden = [];
  for (const m of markers) {
    const r = m.getBoundingClientRect();
    const box = {x0: r.left, y0: r.top, x1: r.right, y1: r.bottom};
    const title = m.parentNode.querySelector('title').textContent.split(' (')[0];
    for (const b of boxes)
      if (meet(b, box, 1.5))
        hidden.push(b.text + ' over ' + title);
  }
  // Each skill point's title, with the actor its panel names.
  const points = [...document.querySelectorAll('circle.skill-point')].map(p => {
    const t = p.querySelector('title');
    const name = p.closest('g.actor-panel').querySelector('text > title');
    return {actor: name ? name.textContent : null, title: t ? t.textContent : null};
  });
  const pre = document.createElement('pre');
  pre.id = 'zarvok-measure';
  pre.textContent = JSON.stringify({labels: boxes.length, overlaps, markers: markers.length, hidden,
                                   points});
  document.body.appendChild(pre);
})();
</script>"""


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


def measure(report, work):
    """The layout as the browser made it, from a copy of the page with MEASURE added."""
    copy = os.path.join(work, "measured.html")
    with open(report, encoding="utf-8") as f:
        page = f.read()
    with open(copy, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", MEASURE + "</body>"))
    dom = chromium(os.path.join(work, "profile-m"), "--dump-dom", "file://" + copy).stdout
    found = re.search(r'<pre id="zarvok-measure">(.*?)</pre>', dom, re.S)
    if not found:
        return None
    return json.loads(found.group(1).replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">"))


def skill_titles(account):
    """The title of every skill point that a boosted actor's panel may show, by actor, from
    account.json: each skill before the first boost, and after each boost, as the report
    writes a value (%.6g) and a time (seconds to three decimals)."""
    titles = {}
    for b in account["boosts"]:
        shown = titles.setdefault(b["actor"], set())
        if len(shown) == 0:
            shown.update(f"{s['name']} {s['before']:.6g} at the start" for s in b["skills"])
        shown.update(f"{s['name']} {s['after']:.6g} after the boost at {b['t']:.3f} s"
                     for s in b["skills"])
    return titles


def point_failures(points, account):
    """A boosted actor's points against the account's values; any other actor's (whose
    skills account.json does not hold) against the form of a title."""
    failures = []
    titles = skill_titles(account)
    held = 0
    for p in points:
        if p["title"] is None:
            failures.append(f"a skill point of {p['actor']} has no title")
        elif p["actor"] in titles:
            held += 1
            if p["title"] not in titles[p["actor"]]:
                failures.append(f"a skill point of {p['actor']} says {p['title']!r}, "
                                "which is no value of account.json's boosts")
        elif not re.fullmatch(r"[a-z]+ [0-9.e+-]+ at the start", p["title"]):
            failures.append(f"a skill point of {p['actor']}, never boosted, says {p['title']!r}")
    if titles and held == 0:
        failures.append("no skill point of a boosted actor: their values went unchecked")
    return failures


def check(report, work):
    failures = []
    shot = os.path.join(work, "report.png")
    result = chromium(os.path.join(work, "profile-a"), f"--screenshot={shot}", "file://" + report)
    if not os.path.isfile(shot):
        return [f"chromium made no screenshot:\n{result.stderr}"], ""
    dom = chromium(os.path.join(work, "profile-b"), "--dump-dom", "file://" + report).stdout

    for needle, what in [('<svg id="sweep-map"', "the map"), ('<svg id="timeline"', "the timeline"),
                         ('class="sweep-circle"', "the 1800 circle"), ('class="actor player"', "the player"),
                         ('class="actor boosted"', "a boosted actor"), ('class="actor-panel"', "an actor's panel"),
                         ('class="skill"', "a skill line"), ('class="health"', "a health line"),
                         ('class="sweep-window"', "the sweep window"), ('class="notification"', "a notification"),
                         ('class="label"', "a name label on the map"), ('id="verdicts"', "the actors' verdicts")]:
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

    m = measure(report, work)
    if m is None:
        failures.append("the measuring copy of the page gave no answer")
    else:
        if m["labels"] < 2:
            failures.append(f"the map shows {m['labels']} name labels")
        for pair in m["overlaps"]:
            failures.append(f"two labels of the map overlap: {pair}")
        for pair in m["hidden"]:
            failures.append(f"a label of the map covers a marker: {pair}")
        if len(m["points"]) < 11:
            failures.append(f"the timeline shows {len(m['points'])} skill points")
        with open(os.path.join(os.path.dirname(report), "account.json"), encoding="utf-8") as f:
            failures += point_failures(m["points"], json.load(f))
    summary = (f"{width}x{height}, {busy:.0%} drawn, {colours} colours, {samples} sample points, "
               f"{m and m['labels']} labels clear of {m and m['markers']} markers, "
               f"{m and len(m['points'])} skill points")
    return failures, summary


def main(reports):
    failures = []
    for report in reports:
        report = os.path.abspath(report)
        if not os.path.isfile(report):
            failures.append(f"no report at {report}")
            continue
        work = tempfile.mkdtemp(prefix="zarvok-report-")
        try:
            found, summary = check(report, work)
            failures += [f"{report}: {f}" for f in found]
            print(f"report renders: {report}: {summary}")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main(sys.argv[1:])
