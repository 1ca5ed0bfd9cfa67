// Lighting: the effect settings the device holds, and for keyboards a per-key
// editor on the lighting matrix: click or drag to select, fill with a colour,
// saved swatches, and a live preview through "NotifyRGBDevice" at most 60
// frames a second. The keyboard does not store per-key colours: the client
// keeps the frame and sends it whenever the keyboard is connected; the editor
// opens on that kept frame. Writes and fills are undo steps of the device.
import * as commands from "../lib/commands.js";
import { keys, keysBetween } from "../lib/keyboard.js";
import { LatestOnlySender } from "../lib/limiter.js";
import { keyboardDrawing } from "./keyboard-drawing.js";
import { el, labelled, select } from "./ui.js";

const hex = (n) => (n & 0xff).toString(16).toUpperCase().padStart(2, "0");

// A one-byte block's number ("0x03" or "03"), or fallback.
function byteOf(block, fallback) {
    const n = block ? parseInt(String(block.value).replace(/^0x/i, ""), 16) : NaN;
    return Number.isFinite(n) ? n : fallback;
}

export function mountLighting(panel, ctx) {
    const { messages, undo, t, conf, deviceModel } = ctx;
    const light = conf.light;
    const mode = select("light-mode", [0, 1, 2, 3, 4].map((m) => [m, t("light.mode." + m)]), 1);
    const brightness = el("input", { type: "range", id: "light-brightness", min: 0, max: 4, value: 3 });
    const speed = el("input", { type: "range", id: "light-speed", min: 0, max: 4, value: 2 });
    const colour = el("input", { type: "color", id: "light-colour", value: "#ff0000" });
    // The controls show what the device holds (the model's table where it said nothing).
    function show() {
        mode.value = String(byteOf(light.mode && deviceModel.block(light.mode), 1));
        brightness.value = String(byteOf(light.brightness && deviceModel.block(light.brightness), 3));
        speed.value = String(byteOf(light.speed && deviceModel.block(light.speed), 2));
        const held = light.colour && deviceModel.block(light.colour);
        const text = String(held ? held.value : light.colourValue || "FF0000").replace(/^#/, "");
        colour.value = "#" + (/^[0-9a-fA-F]{6}$/.test(text) ? text : "FF0000").toLowerCase();
    }
    show();
    deviceModel.onChange(show);
    const write = el("button", { type: "button", id: "light-apply", class: "primary", text: t("perf.apply"), onclick: () => {
        const changes = [];
        const block = (index, value, length) => index && changes.push({ kind: "block", index: String(index), length: String(length), value });
        block(light.mode, "0x" + hex(mode.value), 1);
        block(light.brightness, "0x" + hex(brightness.value), 1);
        block(light.speed, "0x" + hex(speed.value), 1);
        block(light.colour, colour.value.slice(1).toUpperCase(), 3);
        const step = deviceModel.step(t("tab.lighting"), changes);
        if (!step) {
            messages.show(t("perf.unchanged"));
            return;
        }
        undo.push(step).then(() => messages.show(t("perf.written")), () => {});
    } });
    panel.appendChild(el("div", { class: "panel" },
        el("div", { class: "row bottom" }, labelled(t("light.effect"), mode), labelled(t("light.brightness"), brightness),
            labelled(t("light.speed"), speed), labelled(t("light.colour"), colour), write)));
    if (conf.keyboard)
        panel.appendChild(perKeyEditor(ctx));
}

function perKeyEditor(ctx) {
    const { bridge, undo, t, version, deviceModel } = ctx;
    // The frame the client keeps for this keyboard.
    const colours = deviceModel.keyColours();
    const selected = new Set();
    const nodes = new Map();
    const sender = new LatestOnlySender((frame) => bridge.request(commands.notifyRGBDevice(version, frame)).catch(() => {}),
        { maxInFlight: 2 });
    window.tessavineFramesSent = () => sender.sent;
    window.tessavineMostFramesUnderWay = () => sender.mostInFlight;
    window.tessavineFramesIdle = () => sender.idle();
    const preview = el("input", { type: "checkbox", id: "light-preview" });
    preview.checked = true;
    const pick = el("input", { type: "color", id: "key-colour", value: "#ff0000" });
    const count = el("span", { id: "key-count", class: "summary" });

    function frame() {
        const out = new Map(colours);
        for (const name of selected)
            out.set(name, pick.value.slice(1));
        return out;
    }
    // What each key shows now: only keys whose colour or selection changed are touched, so a drag
    // restyles a few keys a frame instead of all of them.
    const drawn = new Map();
    function refresh() {
        const shown = frame();
        for (const [name, node] of nodes) {
            const background = shown.has(name) ? "#" + shown.get(name) : "";
            const isSelected = selected.has(name);
            const before = drawn.get(name);
            if (before && before.background === background && before.isSelected === isSelected)
                continue;
            drawn.set(name, { background, isSelected });
            node.style.background = background;
            node.classList.toggle("selected", isSelected);
            node.setAttribute("aria-pressed", String(isSelected));
        }
        const counted = t("light.selected", { count: selected.size });
        if (count.textContent !== counted)
            count.textContent = counted;
        if (preview.checked)
            sender.push(shown);
    }
    // The editor follows the kept frame: after a fill, an undo, or a load.
    deviceModel.onChange(() => {
        const kept = deviceModel.keyColours();
        if (kept.size === colours.size && [...kept].every(([k, v]) => colours.get(k) === v))
            return;
        colours.clear();
        kept.forEach((v, k) => colours.set(k, v));
        refresh();
    });
    function edit(label, next) {
        const step = deviceModel.step(label, [{ kind: "keys", frame: next }]);
        if (step)
            undo.push(step).catch(() => {});
        else
            refresh();
    }

    const drawing = keyboardDrawing(t("tab.lighting"));
    const grid = drawing.node;
    let anchor = null;
    let dragging = false;
    for (const key of keys()) {
        const node = drawing.nodes.get(key.name);
        node.addEventListener("mousedown", (event) => {
            if (event.button !== 0)
                return;
            dragging = true;
            anchor = key;
            if (!event.ctrlKey)
                selected.clear();
            selected.add(key.name);
            refresh();
        });
        node.addEventListener("mouseenter", () => {
            if (!dragging)
                return;
            selected.clear();
            keysBetween(anchor, key).forEach((k) => selected.add(k.name));
            refresh();
        });
        node.addEventListener("keydown", (event) => {
            if (event.key === " " || event.key === "Enter") {
                event.preventDefault();
                selected.has(key.name) ? selected.delete(key.name) : selected.add(key.name);
                refresh();
            }
        });
        nodes.set(key.name, node);
    }
    window.addEventListener("mouseup", () => { dragging = false; });

    const fill = el("button", { type: "button", id: "key-fill", class: "primary", text: t("light.fill"), onclick: () => {
        const after = new Map(colours);
        selected.forEach((name) => after.set(name, pick.value.slice(1).toUpperCase()));
        selected.clear();
        edit(t("light.fill"), after);
    } });
    const clear = el("button", { type: "button", id: "key-clear", text: t("light.clear"), onclick: () => {
        selected.clear();
        edit(t("light.clear"), new Map());
    } });
    const swatches = el("div", { class: "swatches", role: "group", "aria-label": t("light.swatches") });
    const saved = JSON.parse(localStorage.getItem("tessavine.swatches") || '["#ff0000","#00ff00","#0000ff","#ffffff"]');
    function drawSwatches() {
        swatches.textContent = "";
        for (const value of saved) {
            const s = el("button", { type: "button", class: "swatch", "aria-label": value, onclick: () => { pick.value = value; refresh(); } });
            s.style.background = value;
            swatches.appendChild(s);
        }
    }
    const save = el("button", { type: "button", id: "swatch-save", text: t("light.saveSwatch"), onclick: () => {
        if (!saved.includes(pick.value))
            saved.push(pick.value);
        localStorage.setItem("tessavine.swatches", JSON.stringify(saved.slice(-12)));
        drawSwatches();
    } });
    pick.addEventListener("input", refresh);
    drawSwatches();
    refresh();
    return el("div", { class: "panel" }, el("h2", { text: t("light.perKey") }),
        el("p", { class: "summary", id: "light-kept", text: t("light.kept") }), grid,
        el("div", { class: "row bottom" }, labelled(t("light.colour"), pick), swatches, save, fill, clear, count,
            el("label", {}, preview, " " + t("light.preview"))));
}
