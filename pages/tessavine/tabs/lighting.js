// Lighting: the model's effect settings, and for keyboards a per-key editor
// on the lighting matrix: click or drag to select, fill with a colour, saved
// swatches, and a live preview through "NotifyRGBDevice" at most 60 frames a second.
import * as commands from "../lib/commands.js";
import { keyLabel, keys, keysBetween } from "../lib/keyboard.js";
import { LatestOnlySender } from "../lib/limiter.js";
import { el, labelled, select } from "./ui.js";

const hex = (n) => (n & 0xff).toString(16).toUpperCase().padStart(2, "0");

export function mountLighting(panel, ctx) {
    const { bridge, messages, undo, t, version, conf } = ctx;
    const light = conf.light;
    const mode = select("light-mode", [0, 1, 2, 3, 4].map((m) => [m, t("light.mode." + m)]), 1);
    const brightness = el("input", { type: "range", id: "light-brightness", min: 0, max: 4, value: 3 });
    const speed = el("input", { type: "range", id: "light-speed", min: 0, max: 4, value: 2 });
    const colour = el("input", { type: "color", id: "light-colour", value: "#" + (light.colourValue || "FF0000").slice(0, 6).toLowerCase() });
    const write = el("button", { type: "button", id: "light-apply", class: "primary", text: t("perf.apply"), onclick: async () => {
        try {
            if (light.mode)
                await bridge.request(commands.writeDeviceMultimedia(version, light.mode, hex(mode.value), 1));
            if (light.brightness)
                await bridge.request(commands.writeDeviceMultimedia(version, light.brightness, hex(brightness.value), 1));
            if (light.speed)
                await bridge.request(commands.writeDeviceMultimedia(version, light.speed, hex(speed.value), 1));
            if (light.colour)
                await bridge.request(commands.writeDeviceMultimedia(version, light.colour, colour.value.slice(1).toUpperCase(), 3));
            messages.show(t("perf.written"));
        } catch (e) {
            // shown by the bridge
        }
    } });
    panel.appendChild(el("div", { class: "panel" },
        el("div", { class: "row bottom" }, labelled(t("light.effect"), mode), labelled(t("light.brightness"), brightness),
            labelled(t("light.speed"), speed), labelled(t("light.colour"), colour), write)));
    if (conf.keyboard)
        panel.appendChild(perKeyEditor(ctx));
}

function perKeyEditor(ctx) {
    const { bridge, undo, t, version } = ctx;
    const colours = new Map(JSON.parse(localStorage.getItem("tessavine.keyColours." + version) || "[]"));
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
    function setColours(next) {
        colours.clear();
        next.forEach((v, k) => colours.set(k, v));
        localStorage.setItem("tessavine.keyColours." + version, JSON.stringify([...colours]));
        refresh();
    }

    const grid = el("div", { class: "lighting-grid", role: "group", "aria-label": t("tab.lighting") });
    let anchor = null;
    let dragging = false;
    for (const key of keys()) {
        const node = el("button", { type: "button", class: "lk", "data-key": key.name, text: keyLabel(key.name),
            "aria-label": key.name });
        node.style.gridColumn = String(key.column + 1);
        node.style.gridRow = String(key.row + 1);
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
        grid.appendChild(node);
    }
    window.addEventListener("mouseup", () => { dragging = false; });

    const fill = el("button", { type: "button", id: "key-fill", class: "primary", text: t("light.fill"), onclick: () => {
        const before = new Map(colours);
        const after = new Map(colours);
        selected.forEach((name) => after.set(name, pick.value.slice(1).toUpperCase()));
        selected.clear();
        undo.push({ label: t("light.fill"), apply: () => setColours(after), revert: () => setColours(before) });
    } });
    const clear = el("button", { type: "button", id: "key-clear", text: t("light.clear"), onclick: () => {
        const before = new Map(colours);
        selected.clear();
        undo.push({ label: t("light.clear"), apply: () => setColours(new Map()), revert: () => setColours(before) });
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
    return el("div", { class: "panel" }, el("h2", { text: t("light.perKey") }), grid,
        el("div", { class: "row bottom" }, labelled(t("light.colour"), pick), swatches, save, fill, clear, count,
            el("label", {}, preview, " " + t("light.preview"))));
}
