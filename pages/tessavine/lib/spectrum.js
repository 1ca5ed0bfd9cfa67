// Music lighting: the host's level data ("VisualizeMusice(" + JSON + ")") and
// the spectrum turned into a lighting frame for a keyboard, one bar per column.
import { COLUMNS, ROWS, keys } from "./keyboard.js";

// The spectrum of an "OnRGBMusicData" text ("VisualizeMusice(" + level JSON + ")"):
// { levels (the two channels averaged), position (ms), time (text) }, or null.
export function parseMusicData(text) {
    const match = /^VisualizeMusice\(([\s\S]*)\)$/.exec(String(text || "").trim());
    if (!match)
        return null;
    try {
        const data = JSON.parse(match[1]);
        const left = Array.isArray(data.LeftChannel) ? data.LeftChannel : [];
        const right = Array.isArray(data.RightChannel) ? data.RightChannel : left;
        if (!left.length && !right.length)
            return null;
        const count = Math.max(left.length, right.length);
        const levels = [];
        for (let i = 0; i < count; ++i)
            levels.push(((Number(left[i]) || 0) + (Number(right[i]) || 0)) / 2);
        return { levels, position: Number(data.Position) || 0, time: String(data.CurTime || "") };
    } catch (e) {
        return null;
    }
}

// Averages the levels into count bands (low frequencies first).
export function bands(levels, count = COLUMNS) {
    const out = new Array(count).fill(0);
    if (!levels.length)
        return out;
    for (let b = 0; b < count; ++b) {
        const from = Math.floor(b * levels.length / count);
        const to = Math.max(from + 1, Math.floor((b + 1) * levels.length / count));
        let sum = 0;
        for (let i = from; i < to && i < levels.length; ++i)
            sum += levels[i];
        out[b] = sum / (to - from);
    }
    return out;
}

// Bands spaced evenly in pitch rather than in hertz: music keeps most of its energy in the lowest bins, so
// band b covers bins from 256^(b/count) to 256^((b+1)/count) (bin 0, the constant part, is left out).
export function logBands(levels, count = COLUMNS) {
    const out = new Array(count).fill(0);
    const top = Math.max(1, levels.length - 1);
    for (let b = 0; b < count; ++b) {
        const from = Math.max(1, Math.floor(Math.pow(top, b / count)));
        const to = Math.max(from + 1, Math.floor(Math.pow(top, (b + 1) / count)));
        let peak = 0;
        for (let i = from; i < to && i < levels.length; ++i)
            peak = Math.max(peak, levels[i]);
        out[b] = peak;
    }
    return out;
}

// A level scale that follows the music: the loudest recent band is full height, decaying slowly so
// quiet passages still move the bars; never below floor, so silence stays dark.
export class AutoGain {
    constructor({ decay = 0.97, floor = 200 } = {}) {
        this.decay = decay;
        this.floor = floor;
        this.peak = floor;
    }

    update(values) {
        this.peak = Math.max(this.floor, this.peak * this.decay, ...values);
        return this.peak;
    }
}

// Colour of a lit row: green at the bottom, through yellow, to red at the top.
export function rowColour(row) {
    const fromBottom = ROWS - 1 - row;
    const palette = ["00FF00", "7FFF00", "FFFF00", "FFBF00", "FF7F00", "FF0000"];
    return palette[Math.min(fromBottom, palette.length - 1)];
}

// The key → colour map of one spectrum: column c lights as many rows from the
// bottom as its band's share of maxLevel.
export function frameFor(levels, maxLevel = 100, bandsOf = bands) {
    const heights = bandsOf(levels).map((v) => Math.max(0, Math.min(ROWS, Math.round(v / maxLevel * ROWS))));
    const colours = new Map();
    for (const key of keys()) {
        if (ROWS - key.row <= heights[key.column])
            colours.set(key.name, rowColour(key.row));
    }
    return colours;
}
