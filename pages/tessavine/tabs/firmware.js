// Firmware: installed and available version, the image to write, "update"
// with a confirmation, progress from "RefreshUpdateState" and the result.
import * as commands from "../lib/commands.js";
import { confirmInPage } from "../lib/page.js";
import { el, labelled } from "./ui.js";

export function mountFirmware(panel, ctx) {
    const { bridge, messages, t, device, version, model } = ctx;
    const path = el("input", { type: "text", id: "firmware-path", placeholder: "/path/to/firmware.bin" });
    const browse = el("button", { type: "button", id: "firmware-browse", text: t("file.choose"),
        onclick: () => bridge.request(commands.openFileDialog(), { timeoutMs: 600000 }).then((p) => { path.value = p; }).catch(() => {}) });
    const progress = el("progress", { id: "firmware-progress", max: 100, value: 0, "aria-label": t("fw.update") });
    const status = el("p", { id: "firmware-status", "aria-live": "polite" });
    const update = el("button", { type: "button", id: "firmware-update", class: "primary", text: t("fw.update") });
    let running = false;
    bridge.on("RefreshUpdateState", (args) => {
        if (!running)
            return;
        const value = parseInt(args[0], 10);
        if (value < 0) {
            running = false;
            update.disabled = false;
            status.textContent = t("fw.failed");
            messages.show(t("fw.failed"), "error");
            return;
        }
        progress.value = Math.min(100, value);
        status.textContent = value >= 100 ? t("fw.done") : t("fw.progress", { percent: value });
        if (value >= 100) {
            running = false;
            update.disabled = false;
            messages.show(t("fw.done"));
        }
    });
    update.addEventListener("click", async () => {
        if (running || !path.value.trim() || !(await confirmInPage(t("fw.confirm"))))
            return;
        running = true;
        update.disabled = true;
        progress.value = 0;
        status.textContent = t("fw.progress", { percent: 0 });
        bridge.send(commands.executeUpdateFirmware(version, path.value.trim()));
    });
    const upToDate = model.latestFirmware && parseInt(device.LastVersionNum, 16) >= parseInt(model.latestFirmware, 16);
    panel.appendChild(el("div", { class: "panel" },
        el("table", {}, el("tr", {}, el("th", { text: t("fw.current") }), el("td", { id: "firmware-current", text: device.LastVersionNum })),
            el("tr", {}, el("th", { text: t("fw.available") }), el("td", { text: model.latestFirmware || "—" }))),
        el("p", { class: "summary", text: upToDate ? t("fw.upToDate") : t("home.updateAvailable") }),
        el("div", { class: "row" }, labelled("Image", path), browse), update, el("div", { class: "row" }, progress), status));
}
