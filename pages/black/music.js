// Music lighting, in a view of its own at the address the client sends the
// spectrum to: choose and play a file ("RGBMusicPlay"), its tags and length
// ("GetMusicInfo"), the live spectrum of "OnRGBMusicData", and that spectrum
// as lighting frames ("NotifyRGBDevice") on the chosen keyboards.
import * as commands from "../tessavine/lib/commands.js";
import { LatestOnlySender } from "../tessavine/lib/limiter.js";
import { t as tr } from "../tessavine/lib/i18n.js";
import { displayName, modelFor } from "../tessavine/lib/models.js";
import { startPage } from "../tessavine/lib/page.js";
import { AutoGain, frameFor, logBands, parseMusicData } from "../tessavine/lib/spectrum.js";

const { bridge, t } = startPage({ section: "music", base: "../tessavine/", popup: true, title: tr("nav.music") });
const $ = (id) => document.getElementById(id);
const file = $("music-file");
const status = $("music-status");
const pause = $("music-pause");
const seek = $("music-seek");
const time = $("music-time");
const canvas = $("music-spectrum");
const keyboards = new Map(); // version → { box, sender }
const gain = new AutoGain({ floor: 300 });
let lengthText = "00:00";
let playing = false;
let lastData = 0;
let seeking = false;
window.tessavineMusicFrames = () => [...keyboards.values()].reduce((sum, k) => sum + k.sender.sent, 0);

const play = (event, members) => bridge.request(commands.musicPlay(event, members));
const msOf = (text) => {
    const [m, s] = String(text || "").split(":").map((n) => parseInt(n, 10));
    return Number.isFinite(m) && Number.isFinite(s) ? (m * 60 + s) * 1000 : 0;
};

function setStatus(key, params) {
    status.textContent = t(key, params);
    status.dataset.state = key;
}

async function showInfo() {
    try {
        const info = JSON.parse(await bridge.request(commands.getMusicInfo()));
        lengthText = info.Time || "00:00";
        seek.max = String(msOf(lengthText));
        seek.disabled = !msOf(lengthText);
        const parts = [info.Title, info.Artist, info.Album].filter(Boolean);
        $("music-track").textContent = parts.length ? parts.join(" · ") : t("music.noTags");
    } catch (e) {
        $("music-track").textContent = t("music.noInfo");
    }
}

// The last file chosen in the client's dialog: the one absolute path the client plays.
let chosenPath = "";

async function start() {
    const path = file.value.trim();
    if (!path) {
        setStatus("music.noFile");
        return;
    }
    // The client plays files below its application folder, named by a relative path, and the files the user
    // chose in its dialog, by their own path.
    if (path.startsWith("/") && path !== chosenPath) {
        setStatus("music.outside");
        return;
    }
    try {
        await play("PlayMusic", { Url: path });
        await play("SetPlayerVolume", { L: $("music-volume").value, R: $("music-volume").value });
    } catch (e) {
        return;
    }
    playing = true;
    pause.disabled = false;
    pause.textContent = t("music.pause");
    setStatus("music.starting", { file: path });
    const asked = performance.now();
    await showInfo();
    // The client answers success even for a file it cannot play: no spectrum soon after means nothing plays.
    setTimeout(() => {
        if (playing && lastData < asked)
            setStatus("music.notPlaying", { file: path });
    }, 3000);
}

$("music-play").addEventListener("click", start);
$("music-browse").addEventListener("click", () => bridge.request(commands.openFileDialog(), { timeoutMs: 600000 })
    .then((path) => { file.value = path; chosenPath = path; }).catch(() => {}));
pause.addEventListener("click", async () => {
    try {
        await play(playing ? "PauseMusic" : "ResumeMusic");
        playing = !playing;
        pause.textContent = t(playing ? "music.pause" : "music.resume");
        setStatus(playing ? "music.playing" : "music.paused", { file: file.value.trim() });
        if (!playing)
            dark();
    } catch (e) {
        // shown by the bridge
    }
});
seek.addEventListener("input", () => { seeking = true; });
seek.addEventListener("change", () => {
    seeking = false;
    play("SeekPosition", { RefreshPosition: seek.value }).catch(() => {});
});
$("music-volume").addEventListener("change", (event) =>
    play("SetPlayerVolume", { L: event.target.value, R: event.target.value }).catch(() => {}));
$("music-mute").addEventListener("change", (event) => {
    const level = event.target.checked ? "0" : "100";
    play("SetMute", { L: level, R: level }).catch(() => {});
});

function draw(heights, peak) {
    const g = canvas.getContext("2d");
    const width = canvas.width;
    const height = canvas.height;
    g.clearRect(0, 0, width, height);
    const bar = width / heights.length;
    heights.forEach((value, i) => {
        const h = Math.min(1, value / peak) * (height - 4);
        g.fillStyle = `hsl(${120 - Math.round(120 * Math.min(1, value / peak))}, 80%, 50%)`;
        g.fillRect(i * bar + 2, height - h, bar - 4, h);
    });
}

function dark() {
    for (const k of keyboards.values()) {
        if (k.box.checked)
            k.sender.push(new Map());
    }
}

// The client stops its events when the track ends; a quiet spell while playing is when to ask it where playback
// stands.
function watchForEnd() {
    clearTimeout(endCheck);
    endCheck = setTimeout(async () => {
        if (!playing)
            return;
        try {
            const info = JSON.parse(await bridge.request(commands.getMusicInfo()));
            if (info.State === "ended" || info.State === "stopped") {
                playing = false;
                pause.disabled = true;
                time.textContent = (info.CurTime || lengthText) + " / " + lengthText;
                seek.value = String(info.Position || 0);
                setStatus("music.ended", { file: file.value.trim() });
                return;
            }
        } catch (e) {
            // asked again at the next quiet spell
        }
        watchForEnd();
    }, 400);
}
let endCheck = 0;

// Closing the window stops the music (and the client gives the keyboards their lighting back), unless the
// person asked for it to go on.
window.addEventListener("pagehide", () => {
    if (playing && !$("music-background").checked)
        bridge.send(commands.musicPlay("StopMusic"));
});

bridge.on("OnRGBMusicData", (args) => {
    const data = parseMusicData(args[0]);
    if (!data)
        return;
    lastData = performance.now();
    watchForEnd();
    if (status.dataset.state !== "music.playing")
        setStatus("music.playing", { file: file.value.trim() });
    time.textContent = data.time + " / " + lengthText;
    if (!seeking)
        seek.value = String(data.position);
    const heights = logBands(data.levels);
    const peak = gain.update(heights);
    draw(heights, peak);
    canvas.setAttribute("aria-label", t("music.spectrumNow", { time: data.time }));
    const frame = frameFor(data.levels, peak, logBands);
    for (const k of keyboards.values()) {
        if (k.box.checked)
            k.sender.push(frame);
    }
});

async function listKeyboards() {
    const list = $("music-keyboards");
    list.textContent = "";
    keyboards.clear();
    const devices = commands.parseDevices(await bridge.request(commands.getDevicesList()).catch(() => "[]"))
        .filter((d) => modelFor(d.Version).kind === "keyboard");
    for (const device of devices) {
        const box = document.createElement("input");
        box.type = "checkbox";
        box.checked = true;
        box.id = "music-light-" + device.Version;
        box.addEventListener("change", () => { if (!box.checked) keyboards.get(device.Version).sender.push(new Map()); });
        // Spectrum frames go as music lighting; the empty frame that darkens the keys on a pause does not.
        const sender = new LatestOnlySender((frame) => bridge.request(commands.notifyRGBDevice(device.Version, frame,
            frame.size ? "music" : undefined)).catch(() => {}), { maxInFlight: 2 });
        keyboards.set(device.Version, { box, sender });
        const label = document.createElement("label");
        label.append(box, " " + displayName(device));
        list.appendChild(label);
    }
    if (!devices.length)
        list.textContent = t("music.noKeyboard");
}

bridge.on("DevicesChanged", () => listKeyboards());
setStatus("music.idle");
listKeyboards().then(() => {
    document.body.dataset.readyAt = String(Math.round(performance.now()));
    document.body.dataset.ready = "true";
});

