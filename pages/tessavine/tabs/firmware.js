// Firmware: installed and available version, the image the client knows for
// this device ("GetFirmwareOffer") as a one-click update, any other image file,
// "update" with a confirmation, progress by step from "RefreshUpdateState" and
// the result.
import * as commands from "../lib/commands.js";
import { confirmInPage } from "../lib/page.js";
import { el, labelled, progressBar } from "./ui.js";

export function mountFirmware(panel, ctx) {
    const { bridge, messages, t, device, version, model, showDevice } = ctx;
    const path = el("input", { type: "text", id: "firmware-path", placeholder: "/path/to/firmware.bin" });
    const browse = el("button", { type: "button", id: "firmware-browse", text: t("file.choose"),
        onclick: () => bridge.request(commands.openFileDialog(), { timeoutMs: 600000 }).then((p) => { path.value = p; }).catch(() => {}) });
    const progress = progressBar("firmware-progress", t("fw.update"));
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
            progress.hide();
            status.textContent = t("fw.failed");
            messages.show(t("fw.failed"), "error");
            return;
        }
        progress.set(value);
        status.textContent = value >= 100 ? t("fw.done") : stepText(value);
        if (value >= 100) {
            running = false;
            update.disabled = false;
            messages.show(t("fw.done"));
            // The device now reports its new version: show that one, here and in the page's heading.
            bridge.request(commands.getDevicesList()).then((reply) => {
                const now = commands.parseDevices(reply).find((d) => d.Version === version);
                if (now) {
                    showVersion(now.LastVersionNum);
                    showDevice(now);
                }
                // Asked once the client's list has the new version: nothing newer is offered then.
                findOffer();
            }).catch(() => {});
        }
    });
    // The client's steps: 5 restarting into the boot loader, 7 erasing, 10-90 writing, 92 checking, 95 restarting.
    function stepText(value) {
        if (value < 7)
            return t("fw.step.loader");
        if (value < 10)
            return t("fw.step.erase");
        if (value <= 90)
            return t("fw.progress", { percent: value });
        return value < 95 ? t("fw.step.check") : t("fw.step.restart");
    }
    async function start(file) {
        if (running)
            return;
        if (!(await confirmInPage(t("fw.confirm"))))
            return;
        running = true;
        update.disabled = true;
        offerButton.disabled = true;
        progress.set(0);
        status.textContent = stepText(0);
        bridge.send(commands.executeUpdateFirmware(version, file));
    }
    update.addEventListener("click", () => {
        if (!path.value.trim()) {
            status.textContent = t("fw.noImage");
            path.focus();
            return;
        }
        start(path.value.trim());
    });
    // The image the client knows for this model, newer than the one installed: one click.
    let offered = "";
    const offerText = el("p", { id: "firmware-offer-text", "aria-live": "polite" });
    // Named even while hidden (no offer): every control keeps an accessible name.
    const offerButton = el("button", { type: "button", id: "firmware-offer", class: "primary", hidden: "", text: t("fw.update"),
        onclick: () => { if (offered) start(offered); } });
    async function findOffer() {
        try {
            const offer = JSON.parse(await bridge.request(commands.getFirmwareOffer(version)));
            offered = offer.File || "";
            offerButton.hidden = !offered;
            offerButton.disabled = running;
            offerButton.textContent = offered ? t("fw.offerButton", { version: offer.Available }) : t("fw.update");
            offerText.textContent = offered ? t("fw.offer", { version: offer.Available }) : t("fw.offerNone");
        } catch (e) {
            offered = "";
            offerButton.hidden = true;
            offerText.textContent = t("fw.offerNone");
        }
    }
    findOffer();
    const current = el("td", { id: "firmware-current" });
    const state = el("p", { class: "summary", id: "firmware-state" });
    function showVersion(installed) {
        const upToDate = model.latestFirmware && parseInt(installed, 16) >= parseInt(model.latestFirmware, 16);
        current.textContent = installed;
        state.textContent = upToDate ? t("fw.upToDate") : t("home.updateAvailable");
    }
    showVersion(device.LastVersionNum);
    panel.appendChild(el("div", { class: "panel" },
        el("table", {}, el("tr", {}, el("th", { text: t("fw.current") }), current),
            el("tr", {}, el("th", { text: t("fw.available") }), el("td", { text: model.latestFirmware || "—" }))),
        state, offerText, offerButton, el("h3", { text: t("fw.otherImage") }),
        el("div", { class: "row bottom" }, labelled(t("fw.image"), path), browse), update, progress.node, status));
}
