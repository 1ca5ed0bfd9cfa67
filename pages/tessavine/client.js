// The start page: the attached devices as cards, following their arrival and
// removal; a help panel when there is none.
import * as commands from "./lib/commands.js";
import { deviceIcon } from "./lib/drawings.js";
import { displayName, modelFor, updateAvailable } from "./lib/models.js";
import { startPage } from "./lib/page.js";

const { bridge, messages, t } = startPage({ section: "home" });
const list = document.getElementById("devices");
const help = document.getElementById("help");
const summary = document.getElementById("summary");

function card(device) {
    const model = modelFor(device.Version);
    const item = document.createElement("li");
    const link = document.createElement("a");
    link.className = "card";
    link.href = "device.html?v=" + encodeURIComponent(device.Version);
    link.dataset.version = device.Version;
    link.setAttribute("aria-label", t("home.open", { name: displayName(device) }));
    link.appendChild(deviceIcon(model.kind));
    const name = document.createElement("div");
    name.className = "name";
    name.textContent = displayName(device);
    const kind = document.createElement("div");
    kind.className = "kind";
    kind.textContent = t("home.kind." + model.kind) + " · " + device.Version;
    const detail = document.createElement("div");
    detail.className = "detail";
    detail.textContent = [device.Sn ? t("home.serial", { serial: device.Sn }) : "",
        device.LastVersionNum ? t("home.firmware", { version: device.LastVersionNum }) : ""].filter(Boolean).join(" · ");
    link.append(name, kind, detail);
    if (updateAvailable(device)) {
        const mark = document.createElement("div");
        mark.className = "badge";
        mark.textContent = t("home.updateAvailable");
        link.appendChild(mark);
    }
    item.appendChild(link);
    return item;
}

function show(devices) {
    list.textContent = "";
    devices.forEach((device) => list.appendChild(card(device)));
    help.hidden = devices.length > 0;
    summary.textContent = devices.length === 1 ? t("home.countOne") : devices.length ? t("home.count", { count: devices.length }) : "";
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
}

function refresh() {
    summary.textContent = t("home.looking");
    // A failed list was shown in words by the bridge; the page then offers the help panel.
    return bridge.request(commands.getDevicesList())
        .then((reply) => commands.parseDevices(reply), () => [])
        .then(show);
}

bridge.on("DevicesChanged", (args) => {
    messages.show(args[0] === 2 ? t("home.arrived") : t("home.removed"));
    refresh();
});
document.getElementById("retry").addEventListener("click", refresh);
refresh();
