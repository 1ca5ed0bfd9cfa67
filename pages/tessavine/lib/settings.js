// The settings page's tables: the system pointer commands with their ranges,
// and the licences of what the program is built from.
import { pointerSetting } from "./commands.js";

// Each pointer setting is one command with the number "Num". Acceleration is a row of the client's table
// (0 switches it off; rows 1, 3 and 2 are low, medium and high, listed in that order); the double-click time
// is 970 ms minus 70 ms a step, steps 0 to 11.
export const POINTER_SETTINGS = [
    { id: "acceleration", command: "modifyMouseAcce", choices: [0, 1, 3, 2], initial: 1 },
    { id: "speed", command: "ModifyWindowAcceleratedSpeed", min: 1, max: 20, initial: 10 },
    { id: "scrollLines", command: "ModifyMouseScrollLines", min: 1, max: 20, initial: 3 },
    { id: "scrollChars", command: "modifyMouseScrollLinesX", min: 1, max: 20, initial: 3 },
    { id: "doubleClick", command: "modifyMouseDoubleClick", min: 0, max: 11, initial: 5 },
];

export function pointerRequest(setting, value) {
    const low = setting.choices ? Math.min(...setting.choices) : setting.min;
    const high = setting.choices ? Math.max(...setting.choices) : setting.max;
    const n = Math.max(low, Math.min(high, Math.round(Number(value)) || 0));
    return pointerSetting(setting.command, n);
}

export function doubleClickMs(step) {
    return 970 - 70 * Math.max(0, Math.min(11, Math.round(Number(step)) || 0));
}

// [what, text key of its licence]
export const LICENCES = [
    ["Qt 5, QtWebEngine", "licence.lgpl3"],
    ["pugixml", "licence.mit"],
    ["cpp-httplib", "licence.mit"],
    ["liblzma (XZ Utils)", "licence.publicDomain"],
    ["libudev (systemd)", "licence.lgpl21"],
    ["libsndfile", "licence.lgpl21"],
    ["libmpg123", "licence.lgpl21"],
    ["TagLib", "licence.lgpl21"],
    ["PulseAudio (libpulse-simple)", "licence.lgpl21"],
    ["FFTW", "licence.gpl2"],
    ["Breakpad", "licence.bsd3"],
    ["Xlib, XTest", "licence.mitX"],
];
