// Macros: a list kept per device in the page's storage; an editor of steps
// with recording from the keyboard and mouse (real delays) and click positions
// through "mouseTracks"; repeat count; write to a button ("CustomButton"
// MACRO), save and load ".macro" files; a meter of the slot's memory.
import * as commands from "../lib/commands.js";
import { nameOf } from "../lib/i18n.js";
import * as macro from "../lib/macro.js";
import { successSentence } from "../lib/replies.js";
import { el, labelled, select } from "./ui.js";

export function savedMacros(version) {
    try {
        return JSON.parse(localStorage.getItem("tessavine.macros." + version) || "[]");
    } catch (e) {
        return [];
    }
}

export function mountMacros(panel, ctx) {
    const { bridge, messages, undo, t, version, conf, deviceModel } = ctx;
    let list = savedMacros(version);
    if (!list.length)
        list = [{ name: t("macro.defaultName", { n: 1 }), text: "", repeat: 1 }];
    let currentIndex = 0;
    let steps = macro.parse(list[0].text);
    const store = () => {
        list[currentIndex].text = macro.toText(steps);
        localStorage.setItem("tessavine.macros." + version, JSON.stringify(list));
    };

    const names = el("ul", { class: "macro-list", id: "macro-list" });
    const name = el("input", { type: "text", id: "macro-name" });
    const repeat = el("input", { type: "number", id: "macro-repeat", min: 1, max: 255, value: 1 });
    const table = el("table", { class: "steps", id: "macro-steps" });
    const meter = el("meter", { id: "macro-memory", min: 0, max: macro.SLOT_BYTES, "aria-labelledby": "macro-memory-text" });
    const memory = el("span", { class: "summary", id: "macro-memory-text" });

    function setSteps(next) {
        steps = next;
        store();
        renderSteps();
    }
    function edit(label, next) {
        const before = steps;
        undo.push({ label, apply: () => setSteps(next), revert: () => setSteps(before) });
    }
    function renderList() {
        names.textContent = "";
        list.forEach((m, i) => names.appendChild(el("li", {}, el("button", { type: "button", "aria-pressed": String(i === currentIndex),
            text: m.name, onclick: () => { currentIndex = i; steps = macro.parse(m.text); renderAll(); } }))));
    }
    const emptyHint = el("p", { class: "empty-hint", id: "macro-empty", text: t("macro.empty") });
    const recordingHint = el("p", { class: "summary", id: "macro-recording", text: t("macro.recording"), hidden: "" });
    const isMouseStep = (kind) => kind === "mouseDown" || kind === "mouseUp";
    function renderSteps() {
        table.textContent = "";
        emptyHint.hidden = steps.length > 0;
        steps.forEach((step, i) => {
            const kind = select("step-kind-" + i, Object.keys(macro.STEP_NAMES).map((k) => [k, t("step." + k)]), step.kind);
            kind.setAttribute("aria-label", t("macro.stepKind", { n: i + 1 }));
            // Mouse steps name the button in the client's words; the page shows them in its language.
            const value = isMouseStep(step.kind)
                ? select("step-value-" + i, macro.MOUSE_BUTTONS.map((b) => [b, nameOf("button.", b)]), step.value)
                : el("input", { type: "text", id: "step-value-" + i, value: step.value });
            value.setAttribute("aria-label", t("macro.stepValue", { n: i + 1 }));
            kind.addEventListener("change", () => edit("kind", steps.map((s, j) => {
                if (j !== i)
                    return s;
                // A step that turns into a mouse step starts with the left button.
                const keep = isMouseStep(kind.value) === isMouseStep(s.kind);
                return { kind: kind.value, value: keep ? s.value : (isMouseStep(kind.value) ? macro.MOUSE_BUTTONS[0] : "") || "1" };
            })));
            value.addEventListener("change", () => edit("value", steps.map((s, j) => (j === i ? { kind: s.kind, value: value.value } : s))));
            const remove = el("button", { type: "button", text: "×", "aria-label": t("macro.delete") + " " + (i + 1),
                onclick: () => edit("delete", steps.filter((s, j) => j !== i)) });
            table.appendChild(el("tr", {}, el("td", { text: String(i + 1) }), el("td", {}, kind), el("td", {}, value), el("td", {}, remove)));
        });
        const used = macro.deviceBytes(steps);
        meter.value = Math.min(used, macro.SLOT_BYTES);
        memory.textContent = t("macro.memory", { used, total: macro.SLOT_BYTES });
        memory.classList.toggle("over", used > macro.SLOT_BYTES);
    }
    function renderAll() {
        name.value = list[currentIndex].name;
        repeat.value = list[currentIndex].repeat || 1;
        renderList();
        renderSteps();
    }
    name.addEventListener("change", () => { list[currentIndex].name = name.value || list[currentIndex].name; store(); renderList(); });
    repeat.addEventListener("change", () => { list[currentIndex].repeat = Math.max(1, Math.min(255, Number(repeat.value) || 1)); store(); });

    // Recording: keys and buttons pressed on the pad, with the time between them.
    const pad = el("div", { class: "record-pad", id: "record-pad", tabindex: 0, role: "application", "aria-label": t("macro.record"),
        "data-hint": t("macro.pad") });
    let recorded = null;
    const capture = (event) => {
        if (!recorded)
            return;
        event.preventDefault();
        recorded.push({ type: event.type, code: event.code, button: event.button, deltaY: event.deltaY, at: event.timeStamp });
    };
    ["keydown", "keyup", "mousedown", "mouseup", "wheel"].forEach((type) => pad.addEventListener(type, capture));
    pad.addEventListener("contextmenu", (event) => event.preventDefault());
    const record = el("button", { type: "button", id: "macro-record", text: t("macro.record"), onclick: () => {
        if (recorded) {
            const events = recorded;
            recorded = null;
            record.textContent = t("macro.record");
            recordingHint.hidden = true;
            edit(t("macro.record"), steps.concat(macro.fromEvents(events)));
            return;
        }
        recorded = [];
        record.textContent = t("macro.stop");
        recordingHint.hidden = false;
        pad.focus();
    } });
    let trackStart = null;
    const clicks = el("button", { type: "button", id: "macro-clicks", text: t("macro.clicks"), onclick: async () => {
        try {
            if (trackStart === null) {
                trackStart = macro.timeOfDay();
                await bridge.request(commands.mouseTracks("开始"));
                clicks.textContent = t("macro.stop");
            } else {
                const track = await bridge.request(commands.mouseTracks("停止"));
                const since = trackStart;
                trackStart = null;
                clicks.textContent = t("macro.clicks");
                edit(t("macro.clicks"), steps.concat(macro.fromTrack(track, since)));
            }
        } catch (e) {
            trackStart = null;
            clicks.textContent = t("macro.clicks");
        }
    } });
    const add = el("button", { type: "button", id: "macro-add", text: t("macro.addStep"),
        onclick: () => edit("add", steps.concat([{ kind: "delay", value: "50" }])) });
    const target = select("macro-button", conf.buttons.map((b) => [b.index, b.label]), conf.buttons.length ? conf.buttons[0].index : "");
    const write = el("button", { type: "button", id: "macro-write", class: "primary", text: t("macro.write"), onclick: () => {
        const button = conf.buttons.find((b) => String(b.index) === target.value);
        if (!button || !steps.length)
            return;
        // Written as an undo step of the device: undoing it gives the button back what it held.
        const done = () => messages.show(t("buttons.written", { button: button.label, function: list[currentIndex].name }));
        const step = deviceModel.step(t("tab.macros"), [{ kind: "button", mode: "1", index: String(button.index),
            task: macro.toText(steps), type: "MACRO", count: String(list[currentIndex].repeat || 1), pointTo: button.name }]);
        if (step)
            undo.push(step).then(done, () => {});
        else
            done();
    } });
    const save = el("button", { type: "button", id: "macro-save", text: t("macro.save"), onclick: () => {
        bridge.request(commands.saveCommand(macro.toText(steps)), { timeoutMs: 600000 }).then(() => messages.show(successSentence("SaveCommand"))).catch(() => {});
    } });
    const load = el("button", { type: "button", id: "macro-load", text: t("macro.load"), onclick: () => {
        bridge.request(commands.loadCommand(), { timeoutMs: 600000 }).then((text) => edit(t("macro.load"), macro.parse(text))).catch(() => {});
    } });
    const create = el("button", { type: "button", id: "macro-new", text: t("macro.new"), onclick: () => {
        list.push({ name: t("macro.defaultName", { n: list.length + 1 }), text: "", repeat: 1 });
        currentIndex = list.length - 1;
        steps = [];
        store();
        renderAll();
    } });
    panel.append(el("div", { class: "columns list-and-editor" },
        el("div", { class: "panel" }, el("h2", { text: t("macro.list") }), names, create),
        el("div", { class: "panel" }, labelled(t("macro.name"), name), labelled(t("macro.repeatCount"), repeat),
            el("div", { class: "row" }, record, clicks, add), recordingHint, pad, emptyHint, table, el("div", { class: "row" }, meter, memory),
            el("div", { class: "row bottom" }, labelled(t("buttons.button"), target), write, save, load))));
    renderAll();
}
