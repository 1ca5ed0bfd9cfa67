// Performance: DPI stages (count, values within the model's range, colours,
// active stage), report rate and lift-off distance → "WriteDeviceMultimedia".
import { el, labelled, select } from "./ui.js";

const hex = (n) => (n & 0xff).toString(16).toUpperCase().padStart(2, "0");

// The tab shows what the device holds (ctx.deviceModel); "Write" sends only the blocks that differ, as one undo step.
const fromBlock = (block, fallback) => {
    if (!block)
        return fallback;
    const text = String(block.value);
    const n = Number(block.length) === 1 ? parseInt(text.replace(/^0x/i, ""), 16) : parseInt(text, 10);
    return Number.isFinite(n) ? n : fallback;
};

export function mountPerformance(panel, ctx) {
    const { messages, undo, t, version, conf, deviceModel } = ctx;
    const stored = JSON.parse(localStorage.getItem("tessavine.dpiColours." + version) || "[]");
    // What the device holds, or the model's table where it said nothing.
    function held() {
        const at = (index, fallback) => (index ? fromBlock(deviceModel.block(index), fallback) : fallback);
        return {
            count: Math.max(1, Math.min(conf.stages.length, at(conf.stageCountIndex, conf.stageCount || conf.stages.length))),
            values: conf.stages.map((s) => at(s.index, s.dpi)),
            active: Math.max(1, at(conf.currentStageIndex, conf.currentStage)),
            rate: at(conf.reportRateIndex, conf.reportRate),
            lift: at(conf.liftIndex, conf.lift),
        };
    }
    let state = held();
    const colours = conf.stages.map((s, i) => stored[i] || ["#ff4040", "#40a0ff", "#40ff80", "#ffd040", "#d040ff"][i % 5]);

    // Each setting is one block; the device model sends those that differ, in this order.
    function changes(next) {
        const list = [];
        const block = (index, value, length) => list.push({ kind: "block", index: String(index), length: String(length), value });
        if (conf.stageCountIndex)
            block(conf.stageCountIndex, "0x" + hex(next.count), 1);
        next.values.forEach((dpi, i) => block(conf.stages[i].index, String(dpi), 5));
        if (conf.currentStageIndex)
            block(conf.currentStageIndex, "0x" + hex(next.active), 1);
        if (conf.reportRateIndex)
            block(conf.reportRateIndex, "0x" + hex(next.rate), 1);
        if (conf.liftIndex)
            block(conf.liftIndex, "0x" + hex(next.lift), 1);
        return list;
    }
    deviceModel.onChange(() => {
        state = held();
        render();
    });

    const body = el("div");
    function render() {
        body.textContent = "";
        // A device with none of these settings (a keyboard) says so instead of showing empty DPI controls.
        const hasStages = conf.stages.length > 0;
        if (!hasStages && !conf.reportRateIndex && !conf.liftIndex) {
            body.append(el("p", { class: "empty-hint", id: "perf-none", text: t("perf.none") }));
            return;
        }
        const count = select("stage-count", [1, 2, 3, 4, 5].slice(0, conf.stages.length).map((n) => [n, String(n)]), state.count);
        const table = el("table", { class: "stages" });
        const inputs = state.values.map((dpi, i) => {
            const input = el("input", { type: "number", id: "dpi-" + i, min: 50, max: conf.maxDpi, step: 50, value: dpi,
                "aria-label": t("perf.stage", { n: i + 1 }) });
            const colour = el("input", { type: "color", id: "dpi-colour-" + i, value: colours[i], "aria-label": t("light.colour") + " " + (i + 1),
                onchange: (e) => { colours[i] = e.target.value; localStorage.setItem("tessavine.dpiColours." + version, JSON.stringify(colours)); } });
            const active = el("input", { type: "radio", name: "active-stage", id: "active-" + i, value: i + 1,
                "aria-label": t("perf.active") + " " + (i + 1) });
            active.checked = state.active === i + 1;
            const row = el("tr", {}, el("td", { text: t("perf.stage", { n: i + 1 }) }), el("td", {}, input), el("td", {}, colour), el("td", {}, active));
            row.hidden = i >= state.count;
            table.appendChild(row);
            return input;
        });
        count.addEventListener("change", () => table.querySelectorAll("tr").forEach((row, i) => { row.hidden = i >= Number(count.value); }));
        const rate = select("report-rate", [[8, "125 Hz"], [4, "250 Hz"], [2, "500 Hz"], [1, "1000 Hz"]], state.rate);
        const lift = select("lift", [[1, "1 mm"], [2, "2 mm"]], state.lift);
        const range = el("p", { class: "summary", text: t("perf.range", { min: 50, max: conf.maxDpi }) });
        const problem = el("p", { class: "problem", id: "perf-problem", role: "alert" });
        const applyButton = el("button", { type: "button", id: "perf-apply", class: "primary", text: t("perf.apply"), onclick: () => {
            // A value outside the device's range is said, with the range, and nothing is written.
            problem.textContent = "";
            inputs.forEach((input) => input.removeAttribute("aria-invalid"));
            const wrong = inputs.findIndex((input, i) => i < (Number(count.value) || state.count)
                && !(Number(input.value) >= 50 && Number(input.value) <= conf.maxDpi));
            if (wrong >= 0) {
                inputs[wrong].setAttribute("aria-invalid", "true");
                problem.textContent = t("perf.outOfRange", { n: wrong + 1, value: inputs[wrong].value || "—", min: 50, max: conf.maxDpi });
                inputs[wrong].focus();
                return;
            }
            const values = inputs.map((input) => Math.max(50, Math.min(conf.maxDpi, Math.round((Number(input.value) || 50) / 50) * 50)));
            const checked = body.querySelector("input[name=active-stage]:checked");
            const next = { count: Number(count.value) || state.count, values, active: checked ? Number(checked.value) : 1,
                rate: Number(rate.value), lift: Number(lift.value) };
            const step = deviceModel.step(t("tab.performance"), changes(next));
            if (!step) {
                messages.show(t("perf.unchanged"));
                return;
            }
            undo.push(step).then(() => messages.show(t("perf.written")), () => {});
        } });
        if (hasStages)
            body.append(el("h2", { text: t("perf.stages") }), labelled(t("perf.stageCount"), count), range, table);
        body.append(el("div", { class: "row" }, conf.reportRateIndex ? labelled(t("perf.reportRate"), rate) : "",
            conf.liftIndex ? labelled(t("perf.lift"), lift) : ""), problem, applyButton);
    }
    render();
    panel.appendChild(el("div", { class: "panel" }, body));
}
