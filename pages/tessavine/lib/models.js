// What the pages know about each model, found from the device key ("Version"):
// its kind, the built-in configuration to read ("GetLocalConf") and the newest
// firmware version we ship. The first matching row wins.
export const MODELS = [
    { match: /KEYBD|KEYBOARD|^TK/i, kind: "keyboard", conf: "TK801", latestFirmware: "11" },
    { match: /M050|TM100/i, kind: "mouse", conf: "TM100", latestFirmware: "11" },
    { match: /M200|TM602/i, kind: "mouse", conf: "TM602", latestFirmware: "11" },
    { match: /MOUSE|^TM/i, kind: "mouse", conf: "TM601", latestFirmware: "11" },
];

export function modelFor(version) {
    return MODELS.find((m) => m.match.test(String(version || ""))) || { kind: "mouse", conf: "", latestFirmware: "" };
}

// Version numbers are two-character texts ("10", "11"); compared as hexadecimal numbers.
export function updateAvailable(device) {
    const model = modelFor(device.Version);
    const have = parseInt(device.LastVersionNum, 16);
    const latest = parseInt(model.latestFirmware, 16);
    return Number.isFinite(have) && Number.isFinite(latest) && have < latest;
}

// A short display name: the model part of the key ("TSV-MOUSE-M100" → "M100").
export function displayName(device) {
    const parts = String(device.Version || "").split("-").filter(Boolean);
    return parts.length ? parts[parts.length - 1] : String(device.Version || "");
}
