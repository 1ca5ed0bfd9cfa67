// One device: its tabs are built from its model configuration ("GetLocalConf"),
// the command packet of the page's language and the key lists, and show what
// the device holds (lib/device-model.js, loaded again whenever the device may
// hold something else). Undo and redo cover every tab's writes.
import * as commands from "./lib/commands.js";
import { parseXml, readConf, readPacket } from "./lib/conf.js";
import { DeviceModel, NotWritable } from "./lib/device-model.js";
import { commandPacket, nameOf } from "./lib/i18n.js";
import { sidedKey } from "./lib/keyboard.js";
import { displayName, modelFor } from "./lib/models.js";
import { startPage } from "./lib/page.js";
import { mountButtons } from "./tabs/buttons.js";
import { mountFirmware } from "./tabs/firmware.js";
import { mountLighting } from "./tabs/lighting.js";
import { mountMacros } from "./tabs/macros.js";
import { mountPerformance } from "./tabs/performance.js";

const version = new URLSearchParams(location.search).get("v") || "";
const ctx = startPage({ section: "home", back: "client.html" });
const { bridge, messages, undo, t } = ctx;
const model = modelFor(version);
const deviceModel = new DeviceModel(bridge, version);

// Whether the device is attached now: failures say so, and the tabs are read-only while it is away.
let present = true;
messages.context = { connected: (key) => key !== version || present };

// While the device is away every control of the tabs is disabled (the ones a tab builds meanwhile too) and a
// note says why; controls that were disabled for reasons of their own stay so when it returns.
const offlineNote = document.createElement("p");
offlineNote.id = "offline-note";
offlineNote.className = "problem";
offlineNote.setAttribute("role", "alert");
offlineNote.hidden = true;
function lockControls(panels) {
    for (const control of panels.querySelectorAll("button, input, select, textarea, [tabindex='0']")) {
        if (control.dataset.offline)
            continue;
        if ("disabled" in control && control.tagName !== "path") {
            if (control.disabled)
                continue;
            control.disabled = true;
        } else {
            control.setAttribute("tabindex", "-1");
        }
        control.dataset.offline = "true";
    }
}
const lockWatch = new MutationObserver(() => lockControls(document.getElementById("panels")));
function setPresent(now) {
    const panels = document.getElementById("panels");
    present = now;
    offlineNote.hidden = now;
    offlineNote.textContent = now ? "" : t("device.offline", { device: displayName({ Version: version }) });
    panels.classList.toggle("offline", !now);
    panels.setAttribute("aria-disabled", String(!now));
    if (!now) {
        lockControls(panels);
        lockWatch.observe(panels, { childList: true, subtree: true });
        return;
    }
    lockWatch.disconnect();
    for (const control of panels.querySelectorAll("[data-offline]")) {
        if ("disabled" in control && control.tagName !== "path")
            control.disabled = false;
        else
            control.setAttribute("tabindex", "0");
        delete control.dataset.offline;
    }
    messages.clearError();
}

// Undo and Redo beside the page's heading, for every tab; each names the step it takes back or makes again.
function undoButtons() {
    const bar = document.createElement("div");
    bar.className = "undo-bar";
    const make = (id, key, action) => {
        const button = document.createElement("button");
        button.type = "button";
        button.id = id;
        button.textContent = t(key);
        button.addEventListener("click", () => Promise.resolve(action()).catch(() => {}));
        bar.appendChild(button);
        return button;
    };
    const undoButton = make("undo", "undo", () => undo.undo());
    const redoButton = make("redo", "redo", () => undo.redo());
    const show = () => {
        undoButton.disabled = !undo.canUndo || undo.busy || !present;
        redoButton.disabled = !undo.canRedo || undo.busy || !present;
        undoButton.title = undo.canUndo ? t("undo.named", { step: undo.undoLabel }) : t("undo.none");
        redoButton.title = undo.canRedo ? t("redo.named", { step: undo.redoLabel }) : t("redo.none");
        document.body.dataset.undoBusy = String(undo.busy);
    };
    undo.onChange(show);
    show();
    return { node: bar, show };
}
const undoBar = undoButtons();
// A step that could not be written says so (the bridge has said why a write failed); it stays on its stack.
undo.onFailure((error) => {
    if (error instanceof NotWritable)
        messages.show(t("undo.notWritable"), "error");
});

// The device may hold something else now: ask it again. Every tab renders from the answer.
let reloads = 0;
async function reload() {
    await deviceModel.load();
    document.body.dataset.settingsLoads = String(++reloads);
}

function tabs(list) {
    const tablist = document.getElementById("tabs");
    const panels = document.getElementById("panels");
    const buttons = list.map((tab, i) => {
        const button = document.createElement("button");
        button.type = "button";
        button.id = "tab-" + tab.id;
        button.setAttribute("role", "tab");
        button.setAttribute("aria-controls", "panel-" + tab.id);
        button.textContent = t("tab." + tab.id);
        const panel = document.createElement("section");
        panel.id = "panel-" + tab.id;
        panel.setAttribute("role", "tabpanel");
        panel.setAttribute("aria-labelledby", button.id);
        panels.appendChild(panel);
        button.addEventListener("click", () => select(i));
        button.addEventListener("keydown", (event) => {
            const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
            const to = step ? (i + step + list.length) % list.length : { Home: 0, End: list.length - 1 }[event.key];
            if (to !== undefined) {
                event.preventDefault();
                select(to);
                buttons[to].button.focus();
            }
        });
        tablist.appendChild(button);
        let mounted = false;
        return { button, panel, mount: () => { if (!mounted) { mounted = true; tab.mount(panel); } } };
    });
    function select(index) {
        buttons.forEach((b, i) => {
            b.button.setAttribute("aria-selected", String(i === index));
            b.button.tabIndex = i === index ? 0 : -1;
            b.panel.hidden = i !== index;
        });
        buttons[index].mount();
        history.replaceState(null, "", "?v=" + encodeURIComponent(version) + "#" + list[index].id);
    }
    const wanted = list.findIndex((tab) => "#" + tab.id === location.hash);
    select(wanted >= 0 ? wanted : 0);
}

let shown = null; // this device's summary line, once its tabs are built

async function start() {
    document.getElementById("heading").textContent = displayName({ Version: version });
    document.getElementById("summary").after(offlineNote);
    document.querySelector(".page-head").appendChild(undoBar.node);
    // The configuration and the packet depend only on the device key: ask for all three at once.
    const replies = Promise.all([
        model.conf ? bridge.request(commands.getLocalConf(model.conf)).catch(() => "") : Promise.resolve(""),
        bridge.request(commands.getLocalConf(commandPacket())).catch(() => ""),
    ]);
    const devices = commands.parseDevices(await bridge.request(commands.getDevicesList()).catch(() => "[]"));
    const device = devices.find((d) => d.Version === version);
    const summary = document.getElementById("summary");
    if (!device) {
        summary.textContent = t("device.notFound");
        document.body.dataset.ready = "true";
        return;
    }
    let note = "";
    const showDevice = (d) => {
        summary.textContent = [version, d.Sn ? t("home.serial", { serial: d.Sn }) : "",
            t("home.firmware", { version: d.LastVersionNum })].filter(Boolean).join(" · ") + note;
    };
    showDevice(device);
    const [confText, packetText] = await Promise.all([replies, reload()]).then(([r]) => r);
    const confDoc = parseXml(confText);
    const conf = confDoc ? readConf(confDoc) : null;
    // Mouse buttons carry the client's Chinese names, keyboards "LSHIFT" and the like; show them in the page's language.
    if (conf && !conf.keyboard)
        conf.buttons.forEach((b) => { b.label = nameOf("button.", b.name); });
    if (conf && conf.keyboard)
        conf.buttons.forEach((b) => {
            const sided = sidedKey(b.key);
            if (sided)
                b.label = t("key." + sided.side, { key: sided.key });
        });
    const all = { ...ctx, device, version, model, deviceModel, reload, conf, packet: readPacket(parseXml(packetText)), showDevice };
    const list = [];
    if (all.conf) {
        list.push({ id: "buttons", mount: (panel) => mountButtons(panel, all) });
        list.push({ id: "performance", mount: (panel) => mountPerformance(panel, all) });
        list.push({ id: "lighting", mount: (panel) => mountLighting(panel, all) });
        list.push({ id: "macros", mount: (panel) => mountMacros(panel, all) });
    } else {
        note = " — " + t("device.noConf");
        showDevice(device);
    }
    list.push({ id: "firmware", mount: (panel) => mountFirmware(panel, all) });
    tabs(list);
    shown = showDevice;
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
}

// Devices come and go: the tabs are built once, when this device is first seen (edits under way and an
// update's progress stay); afterwards the summary says whether it is still connected.
let handled = 0;
async function follow() {
    if (!shown) {
        await start();
    } else {
        const devices = commands.parseDevices(await bridge.request(commands.getDevicesList()).catch(() => "[]"));
        const device = devices.find((d) => d.Version === version);
        if (device)
            shown(device);
        else
            document.getElementById("summary").textContent = t("device.notFound");
        if (!!device !== present) {
            setPresent(!!device);
            undoBar.show();
            // Back from elsewhere: it may hold other settings now.
            if (device)
                await reload();
        }
    }
    document.body.dataset.devicesChanges = String(++handled);
}
let queue = start().catch(() => {});
bridge.on("DevicesChanged", () => { queue = queue.then(follow).catch(() => {}); });
// The client wrote its kept settings to the device again, or switched its profile: show what it holds now.
bridge.on("DeviceReapplied", (args) => {
    if (!args.length || args[0] === version)
        queue = queue.then(() => shown && reload()).catch(() => {});
});
bridge.on("ProfileActivated", (args) => {
    if (args[0] === version)
        queue = queue.then(() => shown && reload()).catch(() => {});
});
