// The profiles page's model: replies of the profile commands read safely,
// profile names checked as the client checks them, and the rule list of one
// device edited without touching the other devices' rules.

const parseArray = (text) => {
    try {
        const value = JSON.parse(text);
        return Array.isArray(value) ? value : [];
    } catch (e) {
        return [];
    }
};

// "ListProfiles": [{ name, active }]
export function parseProfiles(text) {
    return parseArray(text).filter((p) => p && typeof p.name === "string").map((p) => ({ name: p.name, active: p.active === true }));
}

// The list once profile name became the device's active one ("ProfileActivated"): only it marked active.
// null when the list does not hold that profile (saved elsewhere, renamed, or "" once the active one was
// deleted): the page then lists them again.
export function markActive(profiles, name) {
    if (!profiles.some((p) => p.name === name))
        return null;
    return profiles.map((p) => ({ ...p, active: p.name === name }));
}

// "GetProfileRules": [{ program, Version, profile }]
export function parseRules(text) {
    return parseArray(text).filter((r) => r && typeof r.Version === "string" && typeof r.profile === "string")
        .map((r) => ({ program: String(r.program || ""), Version: r.Version, profile: r.profile }));
}

// Characters a profile name cannot hold, as the client refuses them: control and format characters (a
// byte-order mark, zero-width and direction marks, which make two names look the same or a name look
// empty), lone surrogates, unassigned code points, line and paragraph separators.
const INVISIBLE = /[\p{Cc}\p{Cf}\p{Cs}\p{Cn}\p{Zl}\p{Zp}]/u;

// Why a profile name is refused (a text key), or "" when it is fine. The client's own check: no control
// or invisible character (looked for before normalising), then in its composed form (NFC, as the client
// stores it) 1 to 64 UTF-16 units, not only spaces.
export function nameProblem(name) {
    const text = String(name ?? "");
    if (INVISIBLE.test(text))
        return /[\p{Cc}]/u.test(text) ? "profiles.problem.control" : "profiles.problem.invisible";
    const stored = text.normalize("NFC");
    if (!stored.trim())
        return "profiles.problem.empty";
    if (stored.length > 64)
        return "profiles.problem.long";
    return "";
}

// The full rule list after one device's rules are replaced by mine (a program is a file name; one rule per
// program, the later one wins; rules without a profile are dropped).
export function mergeRules(all, version, mine) {
    const byProgram = new Map();
    for (const rule of mine) {
        const program = String(rule.program || "").trim();
        if (rule.profile)
            byProgram.set(program, { program, Version: version, profile: rule.profile });
    }
    return all.filter((r) => r.Version !== version).concat([...byProgram.values()]);
}

// A backup file name for a device and a day: "M100-2026-12-13.backup".
export function backupName(version, date = new Date()) {
    const model = String(version || "device").split("-").filter(Boolean).pop() || "device";
    const day = date.toISOString().slice(0, 10);
    return model.replace(/[^A-Za-z0-9._-]/g, "_") + "-" + day + ".backup";
}

// "RestoreDevice" dry run: [{ region, offset, old, new, what }]
export function parseChanges(text) {
    return parseArray(text).filter((c) => c && typeof c === "object").map((c) => ({
        region: String(c.region || ""), offset: String(c.offset || ""), old: String(c.old || ""), new: String(c.new || ""),
        what: String(c.what || ""),
    }));
}
