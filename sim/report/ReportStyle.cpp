/*
 * Holds the page's style sheet and skill colours as constants, and turns arbitrary text into text
 * fit for HTML. ShownText cuts a text and hands the rest to EscapeHtml, which also serves alone
 * for text to be shown whole. A text must go through just one of the two, once, since a second
 * pass would escape the entities of the first.
 */
#include "sim/report/ReportStyle.h"

namespace sim {

// The header's extern declaration gives these constants external linkage; without that include
// they would be private to this unit. If SkillCount grew without new colours, the added entries
// would be null pointers.
const char* const SkillColours[SkillCount] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231",
                                              "#911eb4", "#42d4f4", "#f032e6", "#9a6324",
                                              "#469990", "#800000", "#808000"};

// Some numbers here depend on the markup: .cards has six columns for the six summary cards, and
// the 660-pixel column of .mapwrap has to hold the 640-pixel map.
const char* const PageCss = R"CSS(
:root { --ink:#1f2328; --muted:#656d76; --line:#d0d7de; --soft:#f6f8fa; --ok:#1a7f37; --bad:#cf222e; }
* { box-sizing: border-box; }
body { margin: 0; background: #eef1f4; color: var(--ink);
  font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif; }
main { max-width: 1180px; margin: 0 auto; padding: 28px 24px 48px; }
header { margin-bottom: 18px; }
.eyebrow { text-transform: uppercase; letter-spacing: .08em; font-size: 12px; color: var(--muted); font-weight: 600; }
h1 { font-size: 28px; margin: 4px 0 6px; }
h2 { font-size: 18px; margin: 0 0 4px; }
.lead { color: var(--muted); margin: 0 0 4px; max-width: 900px; }
.meta { color: var(--muted); font-size: 13px; }
.cards { display: grid; grid-template-columns: repeat(6, 1fr); gap: 12px; margin: 18px 0 22px; }
.card { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 12px 14px; }
.card .value { font-size: 24px; font-weight: 650; }
.card .label { color: var(--muted); font-size: 12px; }
.card.ok .value { color: var(--ok); } .card.bad .value { color: var(--bad); }
section { background: #fff; border: 1px solid var(--line); border-radius: 12px; padding: 18px 20px; margin-bottom: 20px; }
.sub { color: var(--muted); margin: 0 0 12px; font-size: 13px; }
.mapwrap { display: grid; grid-template-columns: 660px 1fr; gap: 22px; align-items: start; }
.legend { list-style: none; padding: 0; margin: 0 0 14px; }
.legend li { display: flex; align-items: center; gap: 8px; margin: 4px 0; font-size: 13px; }
.sw { display: inline-block; width: 12px; height: 12px; border-radius: 50%; flex: none; }
.sw.sq { border-radius: 2px; }
.facts { font-size: 13px; border-collapse: collapse; width: 100%; }
.facts td { padding: 3px 0; vertical-align: top; } .facts td:first-child { color: var(--muted); width: 42%; }
table.data { border-collapse: collapse; width: 100%; font-size: 12.5px; }
table.data th { text-align: left; color: var(--muted); font-weight: 600; border-bottom: 1px solid var(--line); padding: 6px 8px; }
table.data td { border-bottom: 1px solid #eaeef2; padding: 5px 8px; vertical-align: top; }
table.data td.nw, table.data td.num { white-space: nowrap; }
table.data td.num, table.data th.num { text-align: right; font-variant-numeric: tabular-nums; }
.chips { display: flex; flex-wrap: wrap; gap: 4px 10px; }
.chip { white-space: nowrap; font-variant-numeric: tabular-nums; }
.chip b { font-weight: 600; }
.chip.verdict { background: var(--soft); border: 1px solid var(--line); border-radius: 6px; padding: 0 6px; }
.pill { display: inline-block; padding: 1px 8px; border-radius: 999px; font-size: 12px; font-weight: 600; }
.pill.ok { background: #dafbe1; color: var(--ok); } .pill.bad { background: #ffebe9; color: var(--bad); }
.scroll { max-height: 460px; overflow: auto; }
svg text { font-family: system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; }
footer { color: var(--muted); font-size: 12px; text-align: center; }
.replay { margin-top: 10px; padding: 8px 12px; border-radius: 8px; background: #fff8c5; font-size: 13px; }
.replay ul { margin: 4px 0 0; padding-left: 20px; }
)CSS";

// Each input character is looked at once, so the & of an entity just written is not escaped again:
// a<b&c becomes a&lt;b&amp;c. Single quotes pass unchanged, so in an attribute the result belongs
// between double quotes.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace sim

namespace sim {

// The cut comes before the escaping, so the limit applies to the text itself and cannot split an
// entity, leaving something like "&am" on the page.
std::string ShownText(const std::string& text, size_t keep) {
    return EscapeHtml(CutText(text, keep));
}

} // namespace sim
