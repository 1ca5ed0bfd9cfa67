// Settings: the language of our texts and of the command packets, start with
// the desktop, what closing the window does, the system pointer, the client
// update and what this program is.
import * as commands from "./lib/commands.js";
import { language, LANGUAGES, setLanguage } from "./lib/i18n.js";
import { confirmInPage, startPage } from "./lib/page.js";
import { LICENCES, POINTER_SETTINGS, doubleClickMs, pointerRequest } from "./lib/settings.js";
import { el, labelled, progressBar, select } from "./tabs/ui.js";

const { bridge, messages, t } = startPage({ section: "settings" });
const $ = (id) => document.getElementById(id);

// Language: the page is built again in the chosen language.
const chooser = select("language", LANGUAGES.map((l) => [l.code, l.name]), language());
chooser.addEventListener("change", () => {
    setLanguage(chooser.value);
    location.reload();
});
$("language-panel").appendChild(labelled(t("settings.language"), chooser));

// Start with the desktop ("StartWithDesktop": "1" writes the autostart entry, "0" removes it, else reads).
const autostart = el("input", { type: "checkbox", id: "settings-autostart", disabled: "" });
const autostartResult = el("p", { class: "result", id: "settings-autostart-result", "aria-live": "polite" });
async function startWithDesktop(enable) {
    autostart.disabled = true;
    try {
        const answer = await bridge.request(commands.startWithDesktop(enable));
        autostart.checked = answer === "1";
        autostartResult.textContent = t(answer === "1" ? "desktop.autostartOn" : "desktop.autostartOff");
        autostartResult.className = "result";
        autostart.disabled = false;
    } catch (e) {
        autostartResult.textContent = t("desktop.autostartFailed");
        autostartResult.className = "result failed";
        autostart.disabled = enable === "?";
    }
}
autostart.addEventListener("change", () => startWithDesktop(autostart.checked ? "1" : "0"));
const tray = el("p", { class: "result", id: "settings-tray" });
$("desktop-panel").append(el("label", {}, autostart, " " + t("desktop.autostart")), autostartResult,
    el("h2", { text: t("desktop.close") }), tray);

// Closing the window hides it to the tray when the desktop has one; the client's own check says which.
async function trayState() {
    try {
        const report = JSON.parse(await bridge.request(commands.getDiagnostics(), { timeoutMs: 15000 }));
        const check = (report.Checks || []).find((c) => c.Name === "tray");
        tray.textContent = t(!check ? "desktop.trayUnknown" : check.Status === "ok" ? "desktop.trayOn" : "desktop.trayOff");
    } catch (e) {
        tray.textContent = t("desktop.trayUnknown");
    }
}

// The system pointer: each change is sent at once; the answer or the failure shows under the control.
const pointerNote = el("p", { class: "summary", text: t("pointer.note") });
$("pointer-panel").appendChild(pointerNote);
const stored = JSON.parse(localStorage.getItem("tessavine.pointer") || "{}");
for (const setting of POINTER_SETTINGS) {
    const id = "pointer-" + setting.id;
    const value = stored[setting.id] ?? setting.initial;
    const control = setting.choices
        ? select(id, setting.choices.map((n) => [n, t("pointer." + setting.id + "." + n)]), value)
        : el("input", { type: "range", id, min: setting.min, max: setting.max, value });
    const shown = el("span", { class: "summary", id: id + "-value" });
    const result = el("p", { class: "result", id: id + "-result", "aria-live": "polite" });
    const showValue = () => {
        shown.textContent = setting.id === "doubleClick" ? t("pointer.ms", { ms: doubleClickMs(control.value) })
            : setting.choices ? "" : String(control.value);
    };
    control.addEventListener("input", showValue);
    let last = value;
    control.addEventListener("change", async () => {
        showValue();
        result.textContent = t("pointer.sending");
        result.className = "result";
        try {
            await bridge.request(pointerRequest(setting, control.value));
            last = stored[setting.id] = Number(control.value);
            localStorage.setItem("tessavine.pointer", JSON.stringify(stored));
            result.textContent = t("pointer.done");
        } catch (e) {
            // Not set: the control goes back to what was set last.
            control.value = String(last);
            showValue();
            result.textContent = t("pointer.failed");
            result.className = "result failed";
        }
    });
    showValue();
    $("pointer-panel").append(el("div", { class: "row bottom" }, labelled(t("pointer." + setting.id), control), shown), result);
}

// Client update: the package lies in the application folder's update/ folder; the client unpacks it,
// reports "60" and quits for the updater, or reports "-1".
const updatePath = el("input", { type: "text", id: "update-path", placeholder: t("update.pathHint") });
const updateBrowse = el("button", { type: "button", id: "update-browse", text: t("file.choose"), onclick: () =>
    bridge.request(commands.openFileDialog(), { timeoutMs: 600000 }).then((p) => { updatePath.value = p; }).catch(() => {}) });
const updateProgress = progressBar("update-progress", t("update.title"));
const updateStatus = el("p", { class: "result", id: "update-status", "aria-live": "polite" });
let updating = null;
function updateEnded(key, failed) {
    clearTimeout(updating);
    updating = null;
    updateStatus.textContent = t(key);
    updateStatus.className = failed ? "result failed" : "result";
    updateInstall.disabled = false;
}
const updateInstall = el("button", { type: "button", id: "update-install", class: "primary", text: t("update.install"),
    onclick: async () => {
        const path = updatePath.value.trim();
        if (!path) {
            updateEnded("update.noPath", true);
            return;
        }
        if (!(await confirmInPage(t("update.confirm"))))
            return;
        updateInstall.disabled = true;
        updateProgress.set(10);
        updateStatus.textContent = t("update.unpacking");
        updateStatus.className = "result";
        // The command has no answer: the progress event or nothing. Nothing for a minute is said as such.
        updating = setTimeout(() => updateEnded("update.noAnswer", true), 60000);
        if (!bridge.send(commands.executeUpdateClient(path)))
            updateEnded("update.noBridge", true);
    } });
bridge.on("RefreshUpdateState", (args) => {
    if (updating === null)
        return;
    const value = parseInt(args[0], 10);
    if (value < 0) {
        updateProgress.hide();
        updateEnded("update.failed", true);
        messages.show(t("update.failed"), "error");
    } else {
        updateProgress.set(value);
        updateStatus.textContent = t("update.restarting");
    }
});
const updateField = labelled(t("update.path"), updatePath);
updateField.classList.add("wide");
$("update-panel").append(el("p", { class: "summary", text: t("update.intro") }),
    el("div", { class: "row bottom" }, updateField, updateBrowse), el("div", { class: "row" }, updateInstall), updateProgress.node,
    updateStatus);

// About: our version (kept equal to the build's by a test) and the licences.
const version = el("p", { id: "about-version", text: t("about.version", { version: "…" }) });
const licences = el("table", { class: "licences" });
for (const [name, licence] of LICENCES)
    licences.appendChild(el("tr", {}, el("td", { text: name }), el("td", { text: t(licence) })));
$("about-panel").append(version, el("p", { class: "summary", text: t("about.own") }),
    el("details", {}, el("summary", { text: t("about.licences") }), licences, el("p", { class: "summary", text: t("about.debian") })));
const aboutVersion = fetch("../package.json").then((r) => (r.ok ? r.json() : {})).then((p) => {
    version.textContent = t("about.version", { version: p.version || t("about.unknown") });
}).catch(() => { version.textContent = t("about.version", { version: t("about.unknown") }); });

trayState();
Promise.all([startWithDesktop("?"), aboutVersion]).then(() => {
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
});
